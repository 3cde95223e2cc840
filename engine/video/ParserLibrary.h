#pragma once

#include "parser/URLParse.h"

#include <QString>
#include <memory>
#include <vector>

// One stream that the parser library reports for a page.
struct VIDEO_STREAM
{
    QString strITag;
    QString strQuality;
    QString strType;
    QString strURL;
};

// The video-page parser library, bound at run time: libparse.so is loaded by
// absolute path (never through the library search path, where another file of
// that name could be planted) and bound only when all nine exports are there.
//
// The binding is shared-owned: each parse holds it for its whole run, so the
// library is unloaded only after the last parse has left it, however late an
// abandoned thread finishes.
class CParserLibrary
{
public:
    // Loads and binds the library at an absolute path; null when the path is
    // relative, the file is missing, or an export is missing.
    static std::shared_ptr<CParserLibrary> Load(const QString &absolutePath);
    // "libparse.so" in the program folder.
    static QString DefaultPath();

    // The binding the page fetcher uses; set by the video parse service.
    static std::shared_ptr<CParserLibrary> Current();
    static void SetCurrent(std::shared_ptr<CParserLibrary> library);

    ~CParserLibrary();
    CParserLibrary(const CParserLibrary &) = delete;
    CParserLibrary &operator=(const CParserLibrary &) = delete;

    // Runs the whole call sequence on the calling thread: init, parse, title
    // and streams when the page resolved, free. True when it resolved.
    bool ParseVideoPage(const QString &pageUrl, const QString &pageText, QString &title,
                        std::vector<VIDEO_STREAM> &streams) const;

private:
    CParserLibrary() = default;

    void *m_module = nullptr;
    PFN_URLParseInit m_urlParseInit = nullptr;
    PFN_URLServerParse m_urlServerParse = nullptr;
    PFN_URLParseGetTitle m_urlParseGetTitle = nullptr;
    PFN_URLParseGetURLCnt m_urlParseGetURLCnt = nullptr;
    PFN_URLParseGetStreamText m_urlParseGetITag = nullptr;
    PFN_URLParseGetStreamText m_urlParseGetQuality = nullptr;
    PFN_URLParseGetStreamText m_urlParseGetType = nullptr;
    PFN_URLParseGetStreamText m_urlParseGetURL = nullptr;
    PFN_URLParseFree m_urlParseFree = nullptr;
};
