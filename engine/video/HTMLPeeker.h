#pragma once

#include "engine/video/ParserLibrary.h"

#include <QString>
#include <QtGlobal>
#include <functional>
#include <memory>
#include <mutex>

class CSettings;
class CTCPSocket;

// What a page fetch needs of the settings, copied on the caller's thread when
// the fetch starts, so a fetch thread that outlives its caller never reads the
// settings object.
struct PEEK_SETTINGS
{
    quint32 HttpEnabled = 0;
    QString HttpProxy;
    quint32 HttpPort = 0;
    quint32 HttpLogin = 0;
    QString HttpUsername;
    QString HttpPassword;
    QString UserAgentString;
    quint32 YouTubeVideoDownloadQuality = 0;
};

// Turns the address of a video page into the address of a downloadable stream
// and a file name made from the page's title. One object serves one request at
// a time: PeekHTMLFile fetches the page on a thread of its own, hands it to the
// parser library, picks a stream, and blocks its caller for at most the wait
// limit (60 s).
//
// Two fetch paths: the program's own HTTP/1.1 request over CTCPSocket (http
// only; cookies are collected) and the HTTP/TLS layer (http and https). An
// https page always goes through the layer, never as plain http.
//
// Stopping is cooperative: the abort flag plus a shutdown of the connection.
// Everything the fetch thread touches lives in a shared state that the thread
// co-owns, so a thread that finishes after its caller gave up, or after the
// peeker was destroyed, writes only into that state.
//
// The answer of the socket path is read through the HTTP client's readers
// (CHTTPHeaderReader, CHTTPSocketReader); on both paths only an answer whose
// data a client would take (200-206) is the page.
//
// Limits: a body is refused above kMaxBodyBytes (announced or received), a
// response header above kMaxHeaderBytes; the page text is the first 204,800
// bytes decoded as UTF-8 with replacement (what a 1252 code page gave for
// pages in that range).
class CHTMLPeeker
{
public:
    static constexpr quint32 UM_SHOW_VIDEO_QUALITY = 0x0400 + 24;
    static constexpr qsizetype kMaxBodyBytes = 16 * 1024 * 1024;
    static constexpr qsizetype kMaxHeaderBytes = 64 * 1024;
    static constexpr qsizetype kMaxPageTextBytes = 204800;
    static constexpr int kPeekSuccess = -7;
    static constexpr int kPeekFailure = -1;

    // Posts a message to the download list view (the quality notice). The
    // program sets it once; wParam points to static text.
    using Poster = std::function<void(quint32 message, quintptr wParam, qintptr lParam)>;
    static void SetNoticePoster(Poster poster);
    // Where fetches read their settings; the program sets it once.
    static void SetSettingsSource(std::function<PEEK_SETTINGS()> source);
    // The fetch's values out of the program's settings (proxy, connection and
    // download groups), for a settings source.
    static PEEK_SETTINGS SettingsFrom(const CSettings &settings);
    // The caller's wait; 60,000 ms unless a test shortens it.
    static void SetWaitLimit(quint32 milliseconds);
    static quint32 WaitLimit();
    // The parser library for fetches; CParserLibrary::Current() unless set.
    static void SetParserLibrary(std::shared_ptr<CParserLibrary> library);

    CHTMLPeeker();
    ~CHTMLPeeker();
    CHTMLPeeker(const CHTMLPeeker &) = delete;
    CHTMLPeeker &operator=(const CHTMLPeeker &) = delete;

    // -7 with "video URL/name.type" in `result` and the page's cookies, or -1.
    // The cancel flag is accepted and not consulted; Abort stops a fetch.
    int PeekHTMLFile(const QString &pageUrl, const void *cancel, QString &result, QString &cookies,
                     int useWinINet);
    // Stops a running fetch: flag, connection shut, up to 10 x 500 ms for the
    // thread to end, then the thread is abandoned and the caller released.
    void Abort();

    // Routines of the fetch, public for their tests.
    static QString CleanTitle(const QString &title);
    static void RemoveQueryParameter(QString &url, const QString &key);
    static void SplitURL(const QString &url, QString &host, QString &path, quint16 &port);
    static QString CollectCookies(const QString &header);

    struct PEEK_STATE;

private:
    friend class CHTMLPeekerMap;
    static quint32 HTMLPeekerThreadFunc(void *argument);
    static quint32 HTMLPeekerThreadFuncInet(void *argument);
    static void AbortState(const std::shared_ptr<PEEK_STATE> &state);

    std::mutex m_stateLock; // m_state is read by CHTMLPeekerMap::AbortAll on another thread
    std::shared_ptr<PEEK_STATE> m_state;
    void *m_mapKey;
    void *m_listNode = nullptr;
};
