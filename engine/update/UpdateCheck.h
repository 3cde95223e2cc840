#pragma once

#include "engine/video/VideoParseService.h"

#include <QString>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace platform {
class InetRequest;
}

// Where the update check asks: the settings "UpdateHost" (host with an
// optional ":port") and "UpdatePath" beside the program's other settings.
struct UPDATE_CHECK_SETTINGS
{
    QString strHost = QStringLiteral("www.quarnsoft.com");
    QString strPath = QStringLiteral("/quarndm/version.php");

    static UPDATE_CHECK_SETTINGS Read();
};

// What one answer of the update server says.
struct UPDATE_REPLY
{
    QString strVersion;
    QString strLink;           // the new version's download, only when it is an http(s) address
    QString strChangeLog;      // lines ended with CR LF
    QString strNoticeTarget;   // what a click on the notice opens, only when it is an http(s) address
    bool bHasSiteList = false; // a "XML_SITE_LIST" element was found
    std::vector<SITE_INFO> sites;
};

// The question to the update server and the reading of its answer. The
// exchange runs over https with the platform's certificate checks, so the
// answer (which decides an address the user may open and the video-site
// table) comes from the update server and nobody on the way. No windows:
// the download window runs Check on a worker thread and takes the result on
// its own thread.
class CUpdateCheck
{
public:
    static constexpr const char *kProgramVersion = "6.2.2.3300";
    static constexpr qint64 kMaxReplyBytes = 1024 * 1024;
    static constexpr int kTimeoutSec = 30;

    // "/path?g=...&i=quarndm_en&v=...&p=qn&s=...&t=N", each value percent-encoded.
    static QString BuildRequestPath(const QString &path, const QString &installID,
                                    const QString &osDescription, quint32 downloadCount);
    // The value between two tags, searched without regard to case, cut from
    // the text as received; with the clamps of a missing tag.
    static QString CutValue(const QString &reply, const QString &lowered, const QString &tag);
    static UPDATE_REPLY ParseReply(const QString &reply);
    // The sites of an "XML_SITE_LIST" text; false when there is no such
    // element. Sites without a domain of at least two labels are dropped.
    static bool ParseSiteList(const QString &xml, std::vector<SITE_INFO> &sites);
    // Any difference in the version text, case aside, counts as a new
    // version; no version at all does not.
    static bool IsNewVersion(const QString &running, const QString &offered);

    CUpdateCheck();
    ~CUpdateCheck();
    CUpdateCheck(const CUpdateCheck &) = delete;
    CUpdateCheck &operator=(const CUpdateCheck &) = delete;

    // The exchange, blocking (any thread but the user interface's): true with
    // the parsed answer; false with the reason on no connection, a refused
    // certificate, a status other than 200, an answer over kMaxReplyBytes, or
    // a cancel.
    bool Check(const UPDATE_CHECK_SETTINGS &settings, const QString &installID, const QString &osDescription,
               quint32 downloadCount, UPDATE_REPLY &out, QString *error = nullptr);
    // Any thread: ends a running Check soon.
    void Cancel();

private:
    bool Fetch(const QString &url, QByteArray &body, QString *error);

    std::atomic<bool> m_cancelled {false};
    std::mutex m_requestLock; // guards m_request against Cancel
    platform::InetRequest *m_request = nullptr;
};
