#pragma once

#include <QString>
#include <cstdint>

// Result codes of CGenericProtocol::Open shared by the HTTP, HTTPS and FTP
// clients. A result from -12 to -1 is one of these codes; any other value is
// success (the FTP client returns a success value of its own). -7, -8 and -9 ask
// the caller to act; they are not failures.
enum : int {
    PROTO_OK = 0,
    PROTO_FAILED = -1,
    PROTO_CONNECT_FAILED = -2,
    PROTO_AUTH_REQUIRED = -3,
    PROTO_NOT_FOUND = -4,
    PROTO_PROXY_AUTH_REQUIRED = -5,
    PROTO_PROXY_CONNECT_FAILED = -6,
    PROTO_REDIRECT = -7,
    PROTO_SERVER_FILENAME = -8,
    PROTO_CHUNKED = -9,
    PROTO_CLIENT_ERROR = -10,
    PROTO_SERVER_ERROR = -11,
    PROTO_UNSUPPORTED_STATUS = -12,
};

// Answers of CGenericProtocol::GetProtocolKind.
enum : int {
    PROTOCOL_KIND_HTTP = 0,
    PROTOCOL_KIND_FTP = 1,
    PROTOCOL_KIND_HTTPS = 2,
    // Never a client's answer: a scheme no client speaks, or not decided yet.
    PROTOCOL_KIND_UNKNOWN = 3,
};

// FTP proxy kinds of PROXY_SETTINGS::FtpType.
enum : uint32_t {
    FTP_PROXY_NONE = 0,
    FTP_PROXY_USER = 3, // "USER user@server:port" to the proxy
    FTP_PROXY_OPEN = 4, // "OPEN server" after the proxy login
    FTP_PROXY_SITE = 5, // "SITE server" after the proxy login
};

// True for -12..-1, whatever the code means.
bool IsProtocolResultCode(int result);
// True for the codes that report a failure (all codes but -7, -8 and -9).
bool IsProtocolFailure(int result);

// The proxy description the engine builds for every connection from the settings'
// proxy group. HTTPS ignores it.
struct PROXY_SETTINGS
{
    uint32_t HttpEnabled = 0; // 1: HTTP requests go through HttpProxy
    QString HttpProxy;
    uint32_t HttpPort = 0;
    uint32_t HttpLogin = 0; // non-zero: send HttpUsername/HttpPassword with every request
    QString HttpUsername;
    QString HttpPassword;
    uint32_t FtpType = FTP_PROXY_NONE;
    QString FtpProxy;
    uint32_t FtpPort = 0;
    uint32_t FtpLogin = 0;
    QString FtpUsername;
    QString FtpPassword;
    uint32_t PasvMode = 0; // non-zero: passive FTP data connections
};

// What one Open asks of a server. The engine builds it from the download's
// task; the clients read only what their protocol has (HTTPS and FTP ignore End,
// Timeout, ExtraHeader; FTP the cookie too).
struct OPEN_REQUEST
{
    PROXY_SETTINGS Proxy;
    QString URL;
    uint64_t Start = 0; // first byte
    uint64_t End = 0;   // last byte; 0: to the end of the file
    QString User;
    QString Password;
    uint32_t Timeout = 120; // seconds, per wait
    QString ExtraHeader;    // whole header lines, each ended by CR LF
    QString Cookie;
};

// What one Open found out. Every Open writes all of it, so a value never
// comes from an earlier attempt.
struct OPEN_RESULT
{
    int Code = PROTO_FAILED; // 0 (or a client's own success value) or a PROTO_* code
    uint32_t LengthKnown = 1;
    uint32_t Resumable = 0;
    uint64_t Length = 0;    // the file's size, or the answer's length
    QString Location;       // with PROTO_REDIRECT
    QString ServerFileName; // with PROTO_SERVER_FILENAME
    // With PROTO_UNSUPPORTED_STATUS: a request from an offset was answered
    // with data that begins elsewhere (the server takes no ranges).
    bool RangeIgnored = false;
    // With PROTO_AUTH_REQUIRED from a client that follows redirects itself:
    // the address that asked for the login when it is not the one opened.
    QString AnsweredURL;
};

// One transfer connection to a server, owned by one connection thread. Only
// Close may be called from another thread: it breaks a blocking Open or Read,
// which then fails.
class CGenericProtocol
{
public:
    virtual ~CGenericProtocol();

    virtual bool IsFailed() const = 0;

    // Connects, sends the request and reads the answer up to the first data byte.
    virtual OPEN_RESULT Open(const OPEN_REQUEST &request) = 0;

    // Reads the next bytes of the data stream; 0 on failure (see each client).
    virtual uint32_t Read(void *buffer, uint32_t count, uint32_t timeout) = 0;

    // Reads at least `minimum` and at most `count` bytes: waits (each wait up
    // to `timeout` seconds) until `minimum` bytes arrived, then takes what else
    // has arrived by then without waiting for more. The bytes read, 0 on
    // failure. The default reads exactly `minimum` through Read.
    virtual uint32_t ReadSome(void *buffer, uint32_t minimum, uint32_t count, uint32_t timeout);

    // Cancels and closes the connections; safe from another thread.
    virtual void Close() = 0;

    virtual int GetProtocolKind() const = 0;
};
