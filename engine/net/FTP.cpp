/*
 * Opens a file on an FTP server and delivers its bytes. OpenTransfer splits the URL, logs in
 * directly or through a proxy, selects directory and binary mode, asks for the size and then
 * starts the transfer through OpenPassive or OpenActive. Commands and replies go over
 * m_ctrlSocket, the file over m_dataSocket, which Read and ReadSome use after a successful Open.
 * The steps report REASON_ values, which MapReason turns into the PROTO_ results callers see.
 * Close may interrupt from another thread, so the longer steps look at m_bCancelled between their
 * calls.
 */
#include "engine/net/FTP.h"

#include "platform/TraceSink.h"

#include <QUrl>
#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <cstring>
#include <random>

namespace {

constexpr int kMaxReplyLines = 1000; // a hostile server cannot keep one reply going forever
// Further lines are still read to find the end of the reply, but no longer stored. The limit is
// tested before appending, so the text can pass it by one line.
constexpr qsizetype kMaxReplyBytes = 64 * 1024;
constexpr int kActivePortBase = 5800;
constexpr int kActivePortRange = 5000; // 5800 to 10799
constexpr int kActiveBindAttempts = 8;

// CR, LF and NUL would end a command early and start another one.
bool HasCommandBreak(const QString &text)
{
    for (QChar c : text)
        if (c == u'\r' || c == u'\n' || c == u'\0')
            return true;
    return false;
}

QString TrimmedRight(const QString &text)
{
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1).isSpace())
        --end;
    return text.left(end);
}

// Decimal digits only: a padded "010" is ten bytes, not eight.
uint64_t ParseDecimal(const QString &text)
{
    // Text that is no number, or too large, gives 0, which the callers take as an unknown size.
    bool ok = false;
    const qulonglong value = text.toULongLong(&ok, 10);
    return ok ? value : 0;
}

QString PeerAddress(const CTCPSocket &socket)
{
    char text[INET_ADDRSTRLEN] = {};
    const in_addr address = socket.GetPeerAddress().sin_addr;
    return inet_ntop(AF_INET, &address, text, sizeof text) ? QString::fromLatin1(text) : QString();
}

} // namespace

const QString CFTP::ANONYMOUS_PASSWORD = QStringLiteral("anonymous@quarn.org");

CFTP::CFTP() = default;

CFTP::~CFTP()
{
    CloseAll();
}

void CFTP::CloseAll()
{
    m_ctrlSocket.Close();
    m_dataSocket.Close();
    m_listenSocket.Close();
}

void CFTP::Close()
{
    // May come from another thread: the sockets shut down under the owner's
    // blocked call, which then fails.
    m_bFailed = 0;
    m_bCancelled = 1;
    CloseAll();
}

int CFTP::MapReason(int reason)
{
    switch (reason) {
    case REASON_NO_SERVER:
    case REASON_BUSY:
        return PROTO_CONNECT_FAILED;
    case REASON_LOGIN_REFUSED:
        return PROTO_AUTH_REQUIRED;
    case REASON_NO_PROXY:
        return PROTO_PROXY_CONNECT_FAILED;
    case REASON_PROXY_LOGIN:
        return PROTO_PROXY_AUTH_REQUIRED;
    case REASON_NOT_FOUND:
        return PROTO_NOT_FOUND;
    default: // cancelled, no reply, unexpected reply
        return PROTO_FAILED;
    }
}

// Returns the length of the first line, or 0 when the reply fails or breaks off midway. Callers
// compare it with 3 to be sure that a whole code is there.
int CFTP::ReadReply(CTCPSocket &socket, QByteArray &reply, int timeout)
{
    reply.clear();
    char line[4096];
    const size_t first = ReadSocketLine(socket, line, sizeof line, timeout);
    if (first == 0)
        return 0;
    reply = QByteArray(line, qsizetype(first));
    // A dash after the code opens a reply of several lines: "230-Welcome" goes on until a line
    // begins with "230 ". Lines in between may hold anything, even the same code with a dash.
    if (first >= 4 && line[3] == '-') {
        const QByteArray code(line, 3);
        for (int count = 0;; ++count) {
            if (count >= kMaxReplyLines)
                return 0;
            const size_t length = ReadSocketLine(socket, line, sizeof line, timeout);
            if (length == 0)
                return 0;
            if (reply.size() < kMaxReplyBytes)
                reply.append(line, qsizetype(length));
            if (length > 3 && std::memcmp(line, code.constData(), 3) == 0 && line[3] == ' ')
                break;
        }
    }
    return int(first);
}

// The last two of the six numbers form the port: 19 and 137 give 19 * 256 + 137 = 5001. The result
// is 0 for a malformed reply, which OpenPassive treats as no server.
uint16_t CFTP::ParsePasvReply(const QByteArray &reply)
{
    // The text between the first parenthesis and the next one.
    const QString text = QString::fromUtf8(reply);
    const auto isParenthesis = [](QChar c) { return c == u'(' || c == u')'; };
    const auto open = std::find_if(text.begin(), text.end(), isParenthesis);
    const auto close = open == text.end() ? text.end() : std::find_if(open + 1, text.end(), isParenthesis);
    if (close == text.end())
        return 0;
    const QStringList numbers = QString(open + 1, close - open - 1).split(u',');
    if (numbers.size() != 6)
        return 0;
    int values[6];
    for (int i = 0; i < 6; ++i) {
        bool ok = false;
        values[i] = numbers.at(i).trimmed().toInt(&ok, 10);
        if (!ok || values[i] < 0 || values[i] > 255)
            return 0;
    }
    return uint16_t(values[4] * 256 + values[5]);
}

// Reads the size from a text such as "150 Opening connection for a.bin (2048 bytes)", here 2048.
// Both sides are lower-cased, so the case of the name does not matter; 0 means that no size was
// found.
uint64_t CFTP::ParseSizeFrom150(const QByteArray &reply, const QString &fileName)
{
    QString text = QString::fromUtf8(reply);
    const qsizetype at = text.indexOf(QLatin1String("150 "));
    const QString name = TrimmedRight(fileName).toLower();
    if (at < 0 || name.isEmpty())
        return 0;
    text = text.mid(at).toLower();
    // The name followed by " (": a name that also occurs earlier in the text
    // ("data" in "data connection") is not taken for it.
    const qsizetype found = text.indexOf(name + QLatin1String(" ("));
    if (found < 0)
        return 0;
    // Skips the name, the blank and the parenthesis. The number must be followed by a blank, so
    // "(2048)" gives 0.
    const qsizetype start = found + name.size() + 2;
    const qsizetype blank = text.indexOf(u' ', start);
    if (blank < 0)
        return 0;
    return ParseDecimal(text.mid(start, blank - start));
}

// Adds the line end itself, so the text must not contain one; OpenTransfer checks the parts before
// the first command goes out.
bool CFTP::SendCommand(CTCPSocket &socket, const QString &command)
{
    const QByteArray bytes = (command + QLatin1String("\r\n")).toUtf8();
    return socket.SendAll(bytes.constData(), size_t(bytes.size()));
}

// REASON_NONE says only that a reply came, even a refusal: the caller has to judge `code`, the
// reply's first digit. On failure `code` and `replyOut` are left as they were.
int CFTP::Command(const QString &command, char &code, QByteArray *replyOut)
{
    QByteArray reply;
    if (!SendCommand(m_ctrlSocket, command) || ReadReply(m_ctrlSocket, reply, REPLY_TIMEOUT) < 3)
        return REASON_NO_REPLY;
    code = reply.at(0);
    if (replyOut != nullptr)
        *replyOut = reply;
    return REASON_NONE;
}

// Serves both the server and a proxy: `noServerReason` tells which of them could not be reached. A
// greeting starting with 4 means busy in either case.
int CFTP::ConnectControl(const QString &host, uint16_t port, int noServerReason)
{
    if (!m_ctrlSocket.Connect(host.toUtf8().constData(), port)) {
        m_ctrlSocket.Close();
        return noServerReason;
    }
    QByteArray greeting;
    if (ReadReply(m_ctrlSocket, greeting, REPLY_TIMEOUT) < 3)
        return REASON_NO_REPLY;
    if (greeting.at(0) == '2')
        return REASON_NONE;
    return greeting.at(0) == '4' ? REASON_BUSY : noServerReason;
}

int CFTP::UserPass(const QString &user, const QString &password)
{
    char code = 0;
    QByteArray reply;
    if (const int reason = Command(QStringLiteral("USER ") + user, code); reason != REASON_NONE)
        return reason;
    // Accepted without a password, so PASS is not sent; a 3 asks for one.
    if (code == '2')
        return REASON_NONE;
    if (code != '3')
        return REASON_NO_SERVER;
    if (const int reason = Command(QStringLiteral("PASS ") + password, code, &reply); reason != REASON_NONE)
        return reason;
    if (code == '2')
        return REASON_NONE;
    // Only 530 counts as wrong login data. Other refusals are reported as no server, so they do
    // not lead to a request for a login.
    return reply.startsWith("530") ? REASON_LOGIN_REFUSED : REASON_NO_SERVER;
}

int CFTP::LoginDirect(const QString &host, uint16_t port, const QString &user, const QString &password)
{
    if (const int reason = ConnectControl(host, port, REASON_NO_SERVER); reason != REASON_NONE)
        return reason;
    return UserPass(user, password);
}

int CFTP::LoginProxy(const PROXY_SETTINGS &proxy, const QString &host, uint16_t port, const QString &user,
                     const QString &password)
{
    if (const int reason = ConnectControl(proxy.FtpProxy, uint16_t(proxy.FtpPort), REASON_NO_PROXY);
        reason != REASON_NONE)
        return reason;
    char code = 0;
    // The proxy's own login comes first and is separate from the server's. A 2 after USER is
    // enough, and the final test covers both the USER and the PASS answer.
    if (proxy.FtpLogin != 0) {
        if (const int reason = Command(QStringLiteral("USER ") + proxy.FtpUsername, code);
            reason != REASON_NONE)
            return reason;
        if (code == '3') {
            if (const int reason = Command(QStringLiteral("PASS ") + proxy.FtpPassword, code);
                reason != REASON_NONE)
                return reason;
        }
        if (code != '2')
            return REASON_PROXY_LOGIN;
    }
    // The target travels inside the user name, as user@host:21, so the login that follows reaches
    // the server through the proxy without another command.
    if (proxy.FtpType == FTP_PROXY_USER)
        return UserPass(user + u'@' + host + u':' + QString::number(port), password);
    const QString verb = proxy.FtpType == FTP_PROXY_OPEN ? QStringLiteral("OPEN ") : QStringLiteral("SITE ");
    if (const int reason = Command(verb + host, code); reason != REASON_NONE)
        return reason;
    // The proxy must answer with a 3, asking for the server's login, before UserPass can start.
    if (code != '3')
        return REASON_NO_SERVER;
    return UserPass(user, password);
}

int CFTP::OpenPassive(const QString &startText, QByteArray &retrReply)
{
    char code = 0;
    QByteArray reply;
    if (Command(QStringLiteral("PASV"), code, &reply) != REASON_NONE || code != '2')
        return REASON_UNEXPECTED;
    // Only the port is taken: the data connection goes where the control
    // connection goes, never to an address the server names.
    const uint16_t port = ParsePasvReply(reply);
    const QString host = PeerAddress(m_ctrlSocket);
    if (const int reason = Command(QStringLiteral("REST ") + startText, code); reason != REASON_NONE)
        return reason;
    if (code != '3')
        return REASON_UNEXPECTED;
    // Sent without waiting for the answer, since a server may hold it back until the data
    // connection exists. The answer is read after connecting.
    if (!SendCommand(m_ctrlSocket, QStringLiteral("RETR ") + m_strFileName))
        return REASON_NO_REPLY;
    // A Close during the exchange has only shut the sockets that existed then, so the flag is
    // checked before a new one is created.
    if (m_bCancelled.load())
        return REASON_CANCELLED;
    if (!m_dataSocket.Create())
        return REASON_NO_REPLY;
    if (port == 0 || host.isEmpty() || !m_dataSocket.Connect(host.toLatin1().constData(), port)) {
        m_dataSocket.Close();
        return REASON_NO_SERVER;
    }
    if (ReadReply(m_ctrlSocket, retrReply, REPLY_TIMEOUT) < 3)
        return REASON_NO_REPLY;
    // A 1 announces that the transfer is starting; anything else is taken as a missing file.
    return retrReply.at(0) == '1' ? REASON_NONE : REASON_NOT_FOUND;
}

// The server connects to us here, so the socket must be listening before PORT names it. The RETR
// answer can be read before Accept, because a connection arriving meanwhile waits in the listen
// queue.
int CFTP::OpenActive(const QString &startText, QByteArray &retrReply)
{
    char local[INET_ADDRSTRLEN] = {};
    if (!m_ctrlSocket.GetLocalAddress(local, sizeof local))
        return REASON_NO_REPLY;
    if (m_bCancelled.load())
        return REASON_CANCELLED;

    // Listen only where the server reached us, on a port from 5800 to 10799.
    static thread_local std::mt19937 random(std::random_device {}());
    std::uniform_int_distribution<int> pick(0, kActivePortRange - 1);
    int port = 0;
    bool bound = false;
    for (int attempt = 0; attempt < kActiveBindAttempts && !bound; ++attempt) {
        port = kActivePortBase + pick(random);
        // A new socket for each attempt; a taken port leads to another random one, but a failing
        // Create ends the attempts at once.
        if (!m_listenSocket.Create())
            return REASON_NO_REPLY;
        bound = m_listenSocket.Bind(uint16_t(port), local);
        if (!bound)
            platform::TraceSink::WriteF("Bind Port %d FAILED\r\n", port);
    }
    if (!bound || !m_listenSocket.Listen())
        return REASON_NO_REPLY;

    // PORT wants commas instead of dots and the port as two bytes: 5801 becomes 22,169, as 22 *
    // 256 + 169 = 5801.
    const QString address = QString::fromLatin1(local).replace(u'.', u',');
    char code = 0;
    const QString portCommand = QStringLiteral("PORT %1,%2,%3").arg(address).arg(port / 256).arg(port % 256);
    if (const int reason = Command(portCommand, code); reason != REASON_NONE)
        return reason;
    if (code != '2')
        return REASON_UNEXPECTED;
    if (const int reason = Command(QStringLiteral("REST ") + startText, code); reason != REASON_NONE)
        return reason;
    if (code != '3')
        return REASON_UNEXPECTED;
    if (const int reason = Command(QStringLiteral("RETR ") + m_strFileName, code, &retrReply);
        reason != REASON_NONE)
        return reason;
    if (code != '1')
        return REASON_NOT_FOUND;

    // Only the server may connect, and only within the reply time-out.
    using namespace std::chrono;
    // Fixed once before the loop, so connections from other addresses use up the wait instead of
    // renewing it.
    const auto deadline = steady_clock::now() + seconds(REPLY_TIMEOUT);
    const in_addr server = m_ctrlSocket.GetPeerAddress().sin_addr;
    for (;;) {
        // Whole seconds, rounded down: with less than one second left the wait is over.
        const auto left = duration_cast<seconds>(deadline - steady_clock::now()).count();
        if (left <= 0 || m_bCancelled.load())
            return REASON_NO_REPLY;
        std::unique_ptr<CTCPSocket> accepted = m_listenSocket.Accept(int(left));
        if (!accepted)
            return REASON_NO_REPLY;
        // A connection from elsewhere is dropped at the end of this pass and the wait goes on.
        if (accepted->GetPeerAddress().sin_addr.s_addr == server.s_addr) {
            m_dataSocket.Attach(*accepted);
            return REASON_NONE;
        }
    }
}

OPEN_RESULT CFTP::Open(const OPEN_REQUEST &request)
{
    OPEN_RESULT result;
    result.Code = OpenTransfer(request, result.Length);
    return result;
}

// Everything of an Open up to the data connection; FTP_OPEN_SUCCESS with the
// file's size in length, or a result code.
int CFTP::OpenTransfer(const OPEN_REQUEST &request, uint64_t &length)
{
    const PROXY_SETTINGS &proxy = request.Proxy;
    const QString &url = request.URL;
    const uint64_t start = request.Start;
    // Clears an earlier cancel and closes leftover connections, so one object can open several
    // files in turn.
    m_bCancelled = 0;
    CloseAll();
    const QString startText = QString::number(qulonglong(start));

    // Leaving through this keeps the rule that a failed open has no socket left open and has
    // m_bFailed set.
    const auto fail = [this](int reason) {
        m_bFailed = 1;
        CloseAll();
        return MapReason(reason);
    };

    // ftp://host[:port]/dir/file: the host between the second and third '/'.
    const qsizetype slash1 = url.indexOf(u'/');
    const qsizetype slash2 = slash1 < 0 ? -1 : url.indexOf(u'/', slash1 + 1);
    if (slash2 < 0)
        return fail(REASON_NO_SERVER);
    const qsizetype slash3 = url.indexOf(u'/', slash2 + 1);
    // With slashes at 4, 5 and 10, the host is the four characters from 6 on. Without a third
    // slash the length -1 takes the rest.
    QString host = url.mid(slash2 + 1, slash3 < 0 ? -1 : slash3 - slash2 - 1);
    host = host.mid(host.lastIndexOf(u'@') + 1); // a login in the URL comes through the arguments
    uint16_t port = 21;
    if (const qsizetype colon = host.indexOf(u':'); colon >= 0) {
        bool ok = false;
        const uint number = host.mid(colon + 1).toUInt(&ok, 10);
        if (!ok || number == 0 || number > 65535)
            return fail(REASON_NO_SERVER);
        port = uint16_t(number);
        host = host.left(colon);
    }
    const QString path = slash3 < 0 ? QString() : url.mid(slash3);
    const qsizetype last = path.lastIndexOf(u'/');
    // Split first and decoded afterwards, so an encoded slash in the file name does not act as a
    // separator: "/pub/a%20b.bin" gives "/pub/" and "a b.bin".
    m_strDirectory = QUrl::fromPercentEncoding(path.left(last + 1).toUtf8());
    m_strFileName = TrimmedRight(QUrl::fromPercentEncoding(path.mid(last + 1).toUtf8()));

    const QString user = request.User.isEmpty() ? QStringLiteral("anonymous") : request.User;
    const QString password = request.Password.isEmpty() ? ANONYMOUS_PASSWORD : request.Password;
    // Has to follow the decoding, because "%0D%0A" turns into a line break only there, and come
    // before the first command that uses these texts.
    for (const QString *text :
         std::initializer_list<const QString *> {&host, &m_strDirectory, &m_strFileName, &user, &password,
                                                 &proxy.FtpUsername, &proxy.FtpPassword, &proxy.FtpProxy})
        if (HasCommandBreak(*text))
            return fail(REASON_NO_REPLY);
    if (host.isEmpty())
        return fail(REASON_NO_SERVER);
    if (m_strFileName.isEmpty())
        return fail(REASON_NOT_FOUND);

    if (m_bCancelled.load() || !m_ctrlSocket.Create())
        return fail(REASON_CANCELLED);

    int reason = REASON_NONE;
    switch (proxy.FtpType) {
    case FTP_PROXY_NONE:
        reason = LoginDirect(host, port, user, password);
        break;
    case FTP_PROXY_USER:
    case FTP_PROXY_OPEN:
    case FTP_PROXY_SITE:
        reason = LoginProxy(proxy, host, port, user, password);
        break;
    default:
        m_bFailed = 1;
        CloseAll();
        return PROTO_FAILED;
    }
    if (reason != REASON_NONE)
        return fail(reason);

    char code = 0;
    if ((reason = Command(QStringLiteral("CWD ") + m_strDirectory, code)) != REASON_NONE)
        return fail(reason);
    if (code != '2')
        return fail(REASON_NOT_FOUND);
    // In binary mode the bytes arrive unchanged, so the size and the restart offset count the same
    // bytes as the file.
    if ((reason = Command(QStringLiteral("TYPE I"), code)) != REASON_NONE)
        return fail(reason);
    if (code != '2')
        return fail(REASON_UNEXPECTED);
    QByteArray reply;
    if ((reason = Command(QStringLiteral("SIZE ") + m_strFileName, code, &reply)) != REASON_NONE)
        return fail(reason);
    uint64_t size = 0;
    // A server that refuses SIZE does not fail the open; the size stays 0 and is looked for in the
    // RETR answer.
    if (code == '2') {
        // Only the first line counts: "213 2048" gives 2048.
        const QString line = TrimmedRight(QString::fromUtf8(reply.left(reply.indexOf('\n'))));
        const qsizetype blank = line.indexOf(u' ');
        if (blank >= 0)
            size = ParseDecimal(line.mid(blank + 1));
    }
    if ((reason = Command(QStringLiteral("TYPE I"), code)) != REASON_NONE)
        return fail(reason);
    if (code != '2')
        return fail(REASON_UNEXPECTED);

    QByteArray retrReply;
    reason = proxy.PasvMode != 0 ? OpenPassive(startText, retrReply) : OpenActive(startText, retrReply);
    if (reason != REASON_NONE)
        return fail(reason);
    if (size == 0)
        size = ParseSizeFrom150(retrReply, m_strFileName);
    // Zero stands for an unknown size here, and without a size the open fails although the
    // transfer has started.
    if (size == 0)
        return fail(REASON_NOT_FOUND);
    length = size;
    m_bFailed = 0;
    return FTP_OPEN_SUCCESS;
}

// All or nothing: the result is `count` or 0. The caller's time-out is ignored in favour of
// REPLY_TIMEOUT. A failure closes the data connection, so reading on needs a new Open.
uint32_t CFTP::Read(void *buffer, uint32_t count, uint32_t /*timeout*/)
{
    if (buffer != nullptr && count > 0 && m_dataSocket.ReceiveExact(buffer, count, REPLY_TIMEOUT)) {
        m_bFailed = 0;
        return count;
    }
    m_dataSocket.Close();
    m_bFailed = 1;
    return 0;
}

// Unlike Read, it may return fewer bytes than `count`, so the caller must go by the result. On 0
// the data connection is closed, while the control connection stays open until Close or the next
// Open.
uint32_t CFTP::ReadSome(void *buffer, uint32_t minimum, uint32_t count, uint32_t /*timeout*/)
{
    // The same wait as Read's for each piece.
    const size_t got = m_dataSocket.ReceiveSome(buffer, minimum, count, REPLY_TIMEOUT);
    if (got > 0) {
        m_bFailed = 0;
        return uint32_t(got);
    }
    m_dataSocket.Close();
    m_bFailed = 1;
    return 0;
}
