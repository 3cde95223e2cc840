#pragma once

#include "engine/net/GenericProtocol.h"
#include "engine/net/TCPSocket.h"

#include <QByteArray>
#include <QString>
#include <atomic>
#include <cstdint>

// The FTP transfer client: logs in (directly or through an FTP proxy of kind 3,
// 4 or 5), changes to the file's folder, learns the size, opens a binary data
// connection in passive or active mode, restarts at the connection's offset and
// leaves the data connection ready for Read.
//
// Limits and safety: the passive data connection goes to the control
// connection's peer (the address in the 227 reply is ignored, only its port is
// used); active mode listens on the control connection's local address and takes
// only a connection from the server's address, within the reply time-out. CR, LF
// and NUL in the path or a login refuse the request. The URL path is
// percent-decoded before it is sent. Every reply is awaited for 120 seconds.
class CFTP : public CGenericProtocol
{
public:
    // The code of a successful Open. The size goes out as the result's length:
    // the low 32 bits of a size could read as 0 or as a result code.
    static constexpr int FTP_OPEN_SUCCESS = 1;
    static constexpr int REPLY_TIMEOUT = 120;
    // The e-mail-shaped password of anonymous logins (a convention, not a secret).
    static const QString ANONYMOUS_PASSWORD;

    CFTP();
    ~CFTP() override;

    bool IsFailed() const override { return m_bFailed.load() != 0; }
    OPEN_RESULT Open(const OPEN_REQUEST &request) override;
    // Exactly count bytes, or 0 (data connection closed, failed flag set).
    uint32_t Read(void *buffer, uint32_t count, uint32_t timeout) override;
    uint32_t ReadSome(void *buffer, uint32_t minimum, uint32_t count, uint32_t timeout) override;
    void Close() override;
    int GetProtocolKind() const override { return PROTOCOL_KIND_FTP; }

    // Reads one reply (several lines for "xyz-" ... "xyz "); reply holds every
    // line. Returns the length of the first line, 0 when a read failed.
    static int ReadReply(CTCPSocket &socket, QByteArray &reply, int timeout);
    // The port of "227 ... (h1,h2,h3,h4,p1,p2)"; 0 when there is none.
    static uint16_t ParsePasvReply(const QByteArray &reply);
    // The byte count of "150 ... <file> (<count> bytes)"; 0 when not found.
    static uint64_t ParseSizeFrom150(const QByteArray &reply, const QString &fileName);

private:
    // Internal reasons of a failed Open, mapped to result codes by MapReason.
    enum Reason {
        REASON_CANCELLED = 0,
        REASON_NO_SERVER = 1,
        REASON_BUSY = 2,
        REASON_LOGIN_REFUSED = 5,
        REASON_NO_REPLY = 6,
        REASON_NO_PROXY = 7,
        REASON_PROXY_LOGIN = 8,
        REASON_UNEXPECTED = 9,
        REASON_NOT_FOUND = 10,
        REASON_NONE = -1,
    };
    static int MapReason(int reason);
    int OpenTransfer(const OPEN_REQUEST &request, uint64_t &length);

    bool SendCommand(CTCPSocket &socket, const QString &command);
    // Sends a command and reads its reply; REASON_NONE with the reply's first
    // byte in code, or REASON_NO_REPLY.
    int Command(const QString &command, char &code, QByteArray *reply = nullptr);
    int ConnectControl(const QString &host, uint16_t port, int noServerReason);
    int UserPass(const QString &user, const QString &password);
    int LoginDirect(const QString &host, uint16_t port, const QString &user, const QString &password);
    int LoginProxy(const PROXY_SETTINGS &proxy, const QString &host, uint16_t port, const QString &user,
                   const QString &password);
    int OpenPassive(const QString &startText, QByteArray &retrReply);
    int OpenActive(const QString &startText, QByteArray &retrReply);
    void CloseAll();

    std::atomic<uint32_t> m_bFailed {0};
    QString m_strDirectory;
    QString m_strFileName;
    CTCPSocket m_ctrlSocket;
    CTCPSocket m_dataSocket;
    CTCPSocket m_listenSocket;
    std::atomic<uint32_t> m_bCancelled {0};
};
