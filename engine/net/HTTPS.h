#pragma once

#include "engine/net/GenericProtocol.h"
#include "platform/InetRequest.h"
#include "platform/InetSession.h"

#include <QString>
#include <atomic>
#include <cstdint>

// The HTTPS transfer client: one verified TLS GET per Open over the program's
// HTTP/TLS layer, which follows redirects, de-chunks and takes its proxy from the
// environment (the proxy record is not used). At a start offset above 0 it asks
// for "Range: bytes=<start>-" and takes the data only from a 206 whose
// Content-Range starts there, so no byte is ever delivered for the wrong offset.
// The download's login goes out as Basic authorisation where it may follow the
// URL (its origin, or that origin's upgrade to https) and its cookie as a Cookie
// header to the URL's host. A login asked for by a site it was redirected to
// is reported with that site's address (AnsweredURL).
class CHTTPS : public CGenericProtocol
{
public:
    CHTTPS();
    ~CHTTPS() override;

    bool IsFailed() const override { return m_failed.load() != 0; }
    OPEN_RESULT Open(const OPEN_REQUEST &request) override;
    // Fills the buffer unless the data ends; 0 at the end or on failure.
    uint32_t Read(void *buffer, uint32_t count, uint32_t timeout) override;
    // At least minimum bytes and whatever else the layer already holds (many
    // TLS records per call); 0 when the data ends first or fails.
    uint32_t ReadSome(void *buffer, uint32_t minimum, uint32_t count, uint32_t timeout) override;
    void Close() override;
    int GetProtocolKind() const override { return PROTOCOL_KIND_HTTPS; }

    // The text after "https://": host (with any ":port") up to the first '/',
    // '?' or '#', the object path from there ("/" when there is none, "/?q" for
    // a bare query). False when the URL has no "https://" or no host.
    static bool SplitURL(const QString &url, QString &host, QString &objectPath);

private:
    int OpenRequest(const OPEN_REQUEST &request, OPEN_RESULT &result);
    int MapStatus(OPEN_RESULT &result);
    // Drops the connection of an earlier attempt or of a finished body.
    void CloseRequest();

    QString m_host;
    QString m_objectPath;
    platform::InetSession m_session; // the root
    platform::InetRequest m_request; // connection and request; lives as long as the object
    std::atomic<uint32_t> m_failed {0};
    std::atomic<uint32_t> m_cancelled {0};
};
