/*
 * Serves one browser request from frame to reply. NativeHostMain reads and decodes the frame,
 * HandleNativeRequest parses it, and for a download LaunchAndDeliver builds the record texts,
 * starts the installed program, finds its window and sends the records. State passes between the
 * steps through members: RequestMode and RequestText must be set before LaunchAndDeliver runs, and
 * m_texts must be filled before DeliverToMainWindow. Each outcome of a launch is folded into a
 * result code, which ReplyWord turns into the one word written back.
 */
#include "nativehost/NativeHost.h"

#include "nativehost/NativeBatch.h"
#include "nativehost/NativeMessage.h"
#include "nativehost/NativeRequest.h"
#include "platform/DetachedProcess.h"
#include "platform/Folders.h"
#include "platform/Registry.h"
#include "platform/TraceSink.h"
#include "platform/WindowChannel.h"
#include "platform/WindowChannelClient.h"
#include "util/CopyDataCommand.h"
#include "util/InstallInfo.h"

#include <ctime>

namespace {
// Spelled as the installation writes it; key paths compare without regard to case.
const QString kProductKey = QStringLiteral("SOFTWARE\\Quarn Software\\QuarnDM");

void SleepMs(int ms)
{
    // The modulo keeps the nanoseconds below one second, as nanosleep demands: 200 ms gives 0 s
    // and 200000000 ns, 1500 ms gives 1 s and 500000000 ns. ms must be zero or more.
    timespec pause {ms / 1000, long(ms % 1000) * 1000000L};
    // When a signal cuts the pause short, nanosleep stores the time left in its second argument,
    // so the next round sleeps only the rest.
    while (nanosleep(&pause, &pause) != 0) { }
}

// A REG_SZ value's UTF-16 text up to its first zero unit.
QString StringValue(const QByteArray &data)
{
    // Two bytes make one unit, low byte first (2F 00 is '/'); an odd last byte is dropped by the
    // division.
    QString text(data.size() / 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i)
        text[i] = QChar(ushort(uchar(data[2 * i]) | uchar(data[2 * i + 1]) << 8));
    // Stored strings commonly carry their terminator; without this cut it would become part of the
    // folder name.
    const qsizetype zero = text.indexOf(QChar(0));
    return zero < 0 ? text : text.left(zero);
}
} // namespace

CNativeHost::CNativeHost(int inFd, int outFd, int lookCount, int lookIntervalMs)
    : m_inFd(inFd)
    , m_outFd(outFd)
    , m_lookCount(lookCount)
    , m_lookIntervalMs(lookIntervalMs)
{
}

int CNativeHost::NativeHostMain()
{
    try {
        QByteArray frame;
        const NATIVE_MESSAGE::ReadResult read = NATIVE_MESSAGE::Read(m_inFd, &frame);
        if (read != NATIVE_MESSAGE::ReadResult::Message) {
            // A cut or oversized frame is not a request: nothing is started or answered.
            platform::TraceSink::WriteF("CNativeHost::NativeHostMain-%d\r\n", int(read));
            return 0;
        }
        // The frame may be tens of megabytes, so its bytes are released as soon as the text
        // exists.
        const QString text = NATIVE_REQUEST::TextOfFrame(frame);
        frame.clear();
        // This form has no "type:" field, so Parse would class it as Ignored and no reply would be
        // sent; it has to be caught first.
        if (NATIVE_REQUEST::IsBarePing(text)) {
            WriteNativeReply(QStringLiteral("pong"));
            return 0;
        }
        HandleNativeRequest(text);
    } catch (const std::exception &) {
        // Nothing may escape to the browser as a crash; a failure is an orderly end.
        platform::TraceSink::Write("CNativeHost::NativeHostMain-9\r\n");
    }
    return 0;
}

void CNativeHost::HandleNativeRequest(const QString &text)
{
    const NATIVE_REQUEST request = NATIVE_REQUEST::Parse(text);
    switch (request.kind) {
    case NATIVE_REQUEST::Ignored:
        return;
    case NATIVE_REQUEST::Ping:
        WriteNativeReply(QStringLiteral("pong"));
        return;
    case NATIVE_REQUEST::Download:
    case NATIVE_REQUEST::BatchDownload:
        // LaunchAndDeliver takes no arguments: its RecordTexts step reads these two members, so
        // they are set before the call.
        RequestMode = request.RequestMode;
        RequestText = request.RequestText;
        // The launch runs to its end before a byte of the reply is written, so the word tells the
        // final outcome.
        WriteNativeReply(ReplyWord(LaunchAndDeliver()));
        return;
    }
}

int CNativeHost::LaunchAndDeliver()
{
    const QString installDir = ReadInstallDir();
    if (installDir.isEmpty())
        return LAUNCH_NOT_INSTALLED;
    // A relative folder would be looked up from wherever the browser runs us.
    if (!installDir.startsWith(QLatin1Char('/')))
        return LAUNCH_RUN_ERROR;
    // What cannot be delivered is refused before anything is started.
    if (!RecordTexts(&m_texts))
        return LAUNCH_RUN_ERROR;

    QString why;
    const pid_t child = platform::DetachedProcess::Start(MainProgramFile(installDir), {}, QString(), &why);
    if (child < 0) {
        platform::TraceSink::Write("CNativeHost::LaunchAndDeliver-1\r\n");
        return LAUNCH_RUN_ERROR;
    }
    platform::WindowChannelClient window;
    if (!FindMainWindow(window, child)) {
        // The started copy is left running: it may still open its window.
        platform::TraceSink::Write("CNativeHost::LaunchAndDeliver-2\r\n");
        return LAUNCH_RUN_ERROR;
    }
    // The channel is closed before the wait, and the wait is made after a failed delivery too, so
    // the reply is held back until the started copy has ended.
    const bool delivered = DeliverToMainWindow(window);
    window.Close();
    platform::DetachedProcess::Wait(child);
    return delivered ? LAUNCH_OK : LAUNCH_RUN_ERROR;
}

bool CNativeHost::DeliverToMainWindow(platform::WindowChannelClient &window)
{
    // Each send overwrites this answer, so it must be looked at before the next record goes out.
    uint64_t result = 0;
    if (!window.SendMessage(platform::UM_BRING_TO_FRONT, 0, 0, QByteArray(), &result))
        return false;
    int refused = 0;
    // With no records only bring-to-front is sent and the result is true.
    for (const QByteArray &text : m_texts) {
        const COPYDATA_COMMAND record =
            COPYDATA_COMMAND::Make(COPYCMD_LINK, LINKTYPE_UTF8_PAIR, text, QByteArray());
        // A failed send ends the loop at once, unlike a refusal: the records after it are not
        // tried.
        if (!window.SendCopyData(0, 0, record.Encode(), &result))
            return false;
        if (result == COPYDATA_COMMAND::kAnswerRefused)
            ++refused; // the others of a batch are still handed over
    }
    if (refused > 0)
        platform::TraceSink::WriteF("CNativeHost::DeliverToMainWindow-1-%d\r\n", refused);
    // One refusal is enough for false: of five records with one refused, four are taken and the
    // add-on still reads "runerror".
    return refused == 0;
}

void CNativeHost::WriteNativeReply(const QString &word)
{
    NATIVE_MESSAGE::Write(m_outFd, NATIVE_MESSAGE::ReplyFrame(word));
}

bool CNativeHost::RecordTexts(std::vector<QByteArray> *texts) const
{
    texts->clear();
    if (RequestMode == REQUEST_MODE_SINGLE) {
        const QByteArray text = RequestText.toUtf8();
        // The limit counts UTF-8 bytes, not characters, so the text is converted before it is
        // measured; exactly 4096 bytes still pass.
        if (text.size() > CNativeBatch::kMaxRecordText) {
            platform::TraceSink::Write("CNativeHost::RecordTexts-1\r\n");
            return false;
        }
        texts->push_back(text);
        return true;
    }
    int skipped = 0;
    QString why;
    if (!CNativeBatch::RecordTexts(RequestText, texts, &skipped, &why)) {
        platform::TraceSink::Write("CNativeHost::RecordTexts-2\r\n");
        return false;
    }
    // Skipped elements are only traced; the usable ones of the batch are still delivered.
    if (skipped > 0)
        platform::TraceSink::WriteF("CNativeHost::RecordTexts-3-%d\r\n", skipped);
    return true;
}

bool CNativeHost::FindMainWindow(platform::WindowChannelClient &window, pid_t started) const
{
    const QString runtime = platform::Folders::RuntimeDir();
    if (runtime.isEmpty())
        return false;
    const QString socket =
        platform::WindowChannel::SocketPath(runtime, QString::fromLatin1(kQuarnWindowClass));
    // The pause comes before every look but the first: 150 looks at 200 ms make 149 pauses, 29.8
    // s, plus the time the looks take.
    for (int look = 0; look < m_lookCount; ++look) {
        if (look > 0)
            SleepMs(m_lookIntervalMs);
        // Asked before the look, so that a window opened just before the end still counts.
        const bool ended = platform::DetachedProcess::HasEnded(started);
        if (window.Connect(socket, QString::fromLatin1(kQuarnWindowTitle))
            == platform::WindowChannelClient::ConnectResult::Connected)
            return true;
        if (ended)
            return false; // a copy that crashed, or handed over to a window that is gone
    }
    return false;
}

QString CNativeHost::ReadInstallDir()
{
    // The machine key is tried only when the user key cannot be opened. A user key that opens but
    // has no "Install_Dir" gives an empty result, without falling back.
    platform::HKEY key = nullptr;
    if (platform::RegOpenKey(platform::HKEY_CURRENT_USER, kProductKey, &key) != platform::ERROR_SUCCESS
        && platform::RegOpenKey(platform::HKEY_LOCAL_MACHINE, kProductKey, &key) != platform::ERROR_SUCCESS)
        return {};
    QByteArray data;
    quint32 type = 0;
    const long rc = platform::RegQueryValue(key, QStringLiteral("Install_Dir"), &type, &data);
    // Closed before the result is judged, so both ways out leave no open key behind.
    platform::RegCloseKey(key);
    if (rc != platform::ERROR_SUCCESS || (type != platform::REG_SZ && type != platform::REG_EXPAND_SZ))
        return {};
    // The text of a REG_EXPAND_SZ value is returned as stored; variables in it are not expanded.
    return StringValue(data);
}

QString CNativeHost::ReplyWord(int launchResult)
{
    switch (launchResult) {
    case LAUNCH_OK:
        return QStringLiteral("successful");
    case LAUNCH_NOT_INSTALLED:
        return QStringLiteral("noinstalled");
    // LAUNCH_RUN_ERROR and any other number end here, so the add-on gets no word but these three.
    default:
        return QStringLiteral("runerror");
    }
}
