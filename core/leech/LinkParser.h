#pragma once

#include <QByteArray>
#include <QString>
#include <atomic>
#include <functional>
#include <vector>

// One file a page links to: its address and the name it would be saved under.
struct FOUND_LINK
{
    QString URL;
    QString FileName;
};

// Finds the files one page links to. The page is parsed by libxml2's HTML
// parser in recovery mode with no network access and no scripts: a page can
// neither make us fetch anything nor run code. Elements are visited in
// document order: anchors (href), images (src, only when asked for), embeds
// (src) and objects (the "src=" inside their markup). Addresses are made by
// CLinkRules::AddressOf against the page's address, or against the address of
// its first base element when it has one; each address is taken once (exact
// text), and one whose file name is empty gives nothing.
class CLinkParser
{
public:
    // Readies libxml2 once per process; the window's thread calls it before
    // the first parse thread starts (ParseLinks calls it too).
    static void Init();

    // pageURL: the address the page came from (after redirects). abort: read
    // between elements; when it is set the parse ends with what it found.
    // The page's bytes end at the first zero byte; their encoding is the one
    // the page declares, else UTF-8, else Latin-1.
    static std::vector<FOUND_LINK> ParseLinks(const QByteArray &page, const QString &pageURL, bool images,
                                              const std::atomic<int> *abort = nullptr);
};
