// End-to-end: the built Quarn program started the way other programs start it,
// each test with its own temporary home, configuration and runtime folder.
#include "core/QuarnCommandLine.h"
#include "platform/Folders.h"
#include "platform/InstanceLock.h"
#include "platform/Registry.h"
#include "platform/RegistryText.h"
#include "platform/WindowChannel.h"
#include "platform/WindowChannelClient.h"
#include "platform/WindowChannelServer.h"
#include "store/AccountPersistence.h"
#include "store/DownloadStore.h"
#include "store/Settings.h"
#include "support/LoopbackListener.h"
#include "support/TempHome.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

const QString kProgram = QStringLiteral(QUARN_PROGRAM_DIR "/Quarn");

// processEvents, which the waiting loops below call, needs an application object. The statics keep
// argc and argv alive for as long as that object refers to them.
void EnsureApplication()
{
    static int argc = 1;
    static char name[] = "test_app";
    static char *argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv); // lives as long as the test program
}

// Tests hold their processes in local pointers, and QProcess kills a child that still runs when it
// is destroyed. A failed ASSERT that leaves a test early therefore leaves no program behind, and
// the children are gone before m_home is.
class QuarnProgram : public ::testing::Test
{
protected:
    void SetUp() override { EnsureApplication(); }

    // Starts Quarn offscreen in the temporary home, with trace lines on.
    std::unique_ptr<QProcess> Start(const QStringList &arguments)
    {
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        // Standard error stays on a pipe, because the tests recognise what the program did by the
        // trace lines it writes there.
        environment.insert("QUARN_TRACE", "1");
        process->setProcessEnvironment(environment);
        process->start(kProgram, arguments);
        EXPECT_TRUE(process->waitForStarted(10000)) << process->errorString().toStdString();
        return process;
    }

    // Runs a second start to its end; its exit status, -1 when it did not end.
    int RunToEnd(const QStringList &arguments, QByteArray *errors = nullptr, int timeoutMs = 20000)
    {
        auto process = Start(arguments);
        QElapsedTimer clock;
        clock.start();
        // Alternates between this process's events and the child. A plain long wait would block
        // whatever the test itself serves from its event loop.
        while (process->state() != QProcess::NotRunning && clock.elapsed() < timeoutMs) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            process->waitForFinished(20);
        }
        // Replaces the caller's buffer instead of adding to it, and is done before the kill so
        // that a hanging run still reports what it had written.
        if (errors)
            *errors = process->readAllStandardError();
        // A run that had to be killed gives -1, as does a crash below, so neither can be mistaken
        // for an exit status the program chose.
        if (process->state() != QProcess::NotRunning) {
            process->kill();
            process->waitForFinished(5000);
            return -1;
        }
        return process->exitStatus() == QProcess::NormalExit ? process->exitCode() : -1;
    }

    // Used by the connection probe and also by the test that opens a window of its own, so both
    // sides meet at the same path.
    QString SocketPath() const
    {
        return platform::WindowChannel::SocketPath(platform::Folders::RuntimeDir(), kQuarnWindowClass);
    }

    bool WindowAnswers(int timeoutMs = 20000) const
    {
        platform::WindowChannelClient client;
        return client.ConnectWithRetry(SocketPath(), kQuarnWindowTitle, timeoutMs);
    }

    // Waits until the process wrote a line containing text to standard error.
    static bool WaitForTrace(QProcess &process, QByteArray &seen, const QByteArray &text,
                             int timeoutMs = 10000)
    {
        // The whole of seen is searched, not just the newest piece, so a line split across two
        // reads is still found. Since seen grows over several calls, text from an earlier wait
        // returns at once, and callers can count occurrences afterwards.
        QElapsedTimer clock;
        clock.start();
        while (!seen.contains(text) && clock.elapsed() < timeoutMs) {
            process.waitForReadyRead(50);
            seen += process.readAllStandardError();
        }
        return seen.contains(text);
    }

    static void Stop(QProcess &process)
    {
        // On Unix this is SIGKILL, so the program runs no exit code of its own. Tests of an
        // orderly end send a signal themselves instead.
        process.kill();
        process.waitForFinished(10000);
    }

    // Builds the hand-over in the test with the program's own parser and hashes its last record.
    // The trace line carries the same SHA-256 in hex, so a match shows that the record arrived
    // byte for byte without the trace having to print it.
    static QByteArray RecordDigest(const QStringList &arguments)
    {
        CQuarnCommandLine line;
        line.ParseCommandLine(arguments, {});
        const QByteArray record = line.BuildHandOver(1).back().record;
        return QCryptographicHash::hash(record, QCryptographicHash::Sha256).toHex();
    }

    quarn::test::TempHome m_home;
};

TEST_F(QuarnProgram, ASecondStartHandsItsAddressToTheFirstAndEnds)
{
    auto first = Start({});
    ASSERT_TRUE(WindowAnswers()) << "the first Quarn opens its window channel";
    platform::InstanceLock probe;
    // An answering window does not prove who holds the lock, so it is tried separately.
    // HeldByOther means a further start must take the hand-over path.
    EXPECT_EQ(probe.Acquire(platform::Folders::RuntimeDir()), platform::InstanceLock::Result::HeldByOther);

    // The space is inside a single argument, so the whole address has to reach the record uncut.
    const QStringList second = {"/URL:http://127.0.0.1:9/a file.zip"};
    QByteArray errors;
    EXPECT_EQ(RunToEnd(second, &errors), 0) << errors.toStdString();

    QByteArray seen;
    // A download to add switches to the download side, whose queue carries it out.
    const QByteArray expected = "CQNDownloadMainFrame::ProcessCopyData-0-6-" + RecordDigest(second);
    EXPECT_TRUE(WaitForTrace(*first, seen, expected)) << "the first receives exactly that record:\n"
                                                      << seen.toStdString();
    // The probe in WindowAnswers connects too but hands over no record, so one request must leave
    // exactly one trace.
    EXPECT_EQ(seen.count("ProcessCopyData"), 1);
    EXPECT_EQ(first->state(), QProcess::Running) << "the first instance keeps running";
    platform::HKEY product = nullptr;
    ASSERT_EQ(platform::RegOpenKey(platform::HKEY_CURRENT_USER, CSettings::KeyPath(), &product),
              platform::ERROR_SUCCESS);
    quint32 type = 0;
    QByteArray language;
    EXPECT_EQ(platform::RegQueryValue(product, "LanguageID", &type, &language), platform::ERROR_SUCCESS)
        << "the first instance's language manager read its language";
    platform::RegCloseKey(product);
    CSettings settings;
    settings.Load();
    EXPECT_EQ(settings.GetURLCatcher().ExtensionsEnabled, CSettings::DefaultExtensions())
        << "a first start leaves the caught file types at their default";
    Stop(*first);
}

TEST_F(QuarnProgram, AnAddressTooLongForARecordIsRefusedNotCut)
{
    auto first = Start({});
    ASSERT_TRUE(WindowAnswers());
    const QString base = QStringLiteral("http://127.0.0.1:9/");
    QByteArray errors;
    // The base address has 19 characters. Adding 10,221 gives 10,240, one byte over the limit, and
    // the fitting request below adds 10,220 to reach exactly 10,239, so both sides of the boundary
    // are tested.
    EXPECT_EQ(RunToEnd({"/URL:" + base + QString(10240 - int(base.size()), QLatin1Char('x'))}, &errors), 1);
    EXPECT_TRUE(errors.contains("longer than 10239 bytes")) << errors.toStdString();

    // The next request that fits is the only one the first instance receives.
    const QStringList fitting = {"/URL:" + base + QString(10239 - int(base.size()), QLatin1Char('y'))};
    EXPECT_EQ(RunToEnd(fitting, &errors), 0) << errors.toStdString();
    QByteArray seen;
    EXPECT_TRUE(WaitForTrace(*first, seen, "ProcessCopyData-0-6-" + RecordDigest(fitting)))
        << seen.toStdString();
    EXPECT_EQ(seen.count("ProcessCopyData"), 1) << "nothing of the cut address arrived";
    Stop(*first);
}

TEST_F(QuarnProgram, InterruptAndHangUpEndTheProgramInOrder)
{
    // Both rounds share one home, so the second also shows that the first orderly end left nothing
    // that blocks a new start.
    for (const int signal : {SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal);
        auto quarn = Start({});
        ASSERT_TRUE(WindowAnswers());
        ::kill(pid_t(quarn->processId()), signal);
        QByteArray seen;
        // The exit status alone would not tell how the program ended. This trace shows that it
        // went through its orderly stop.
        EXPECT_TRUE(WaitForTrace(*quarn, seen, "CQuarnApp::OrderlyStop-0")) << seen.toStdString();
        // Reading its trace may already have seen it end.
        ASSERT_TRUE(quarn->state() == QProcess::NotRunning || quarn->waitForFinished(30000));
        EXPECT_EQ(quarn->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(quarn->exitCode(), 0);
    }
}

TEST_F(QuarnProgram, ASettingsFileThatIsAFolderIsReportedOnce)
{
    const QString hive = platform::RegHiveFile(platform::HKEY_CURRENT_USER);
    // Creates a folder at the very path where the settings file belongs, so reading and writing it
    // as a file must fail.
    ASSERT_TRUE(QDir().mkpath(hive));
    auto quarn = Start({});
    ASSERT_TRUE(WindowAnswers());
    QByteArray seen;
    // Waits for a later point of start-up, so that a repeated report has had its chance to appear
    // before the count below.
    EXPECT_TRUE(WaitForTrace(*quarn, seen, "CQNDownloadMainFrame::ActivateDownloadChild-1"))
        << seen.toStdString();
    // The result is ignored on purpose: if the text is missing, the count in the next check fails
    // and shows the trace.
    WaitForTrace(*quarn, seen, "cannot be read or written");
    EXPECT_EQ(seen.count("cannot be read or written"), 1) << seen.toStdString();
    EXPECT_TRUE(seen.contains(hive.toLocal8Bit()));
    Stop(*quarn);
    EXPECT_TRUE(QFileInfo(hive).isDir()) << "the folder is left alone";
}

// A start-up message box (the settings file is a folder) runs its own event
// loop. A hand-over that arrives meanwhile waits for the download service
// instead of hanging the program on it, and a SIGTERM closes the box and ends
// the program in order, with the hand-over stored.
TEST_F(QuarnProgram, AHandOverAndAStopDuringAStartUpBoxNeitherHangNorGetLost)
{
    // With -displayfd 1 the server picks a free display and writes its number to standard output,
    // so no fixed number can clash with a display already in use.
    QProcess xvfb;
    xvfb.start(QStringLiteral("Xvfb"),
               {"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "1024x768x24"});
    if (!xvfb.waitForStarted(10000))
        GTEST_SKIP() << "Xvfb cannot be started here: a start-up box needs a display";
    QByteArray display;
    QElapsedTimer clock;
    clock.start();
    // The newline marks the number as complete. Without waiting for it, a read that got just the
    // "1" of "12" would name the wrong display.
    while (!display.contains('\n') && clock.elapsed() < 20000 && xvfb.state() == QProcess::Running) {
        xvfb.waitForReadyRead(100);
        display += xvfb.readAllStandardOutput();
    }
    ASSERT_TRUE(display.contains('\n')) << "Xvfb names its display";
    const QString hive = platform::RegHiveFile(platform::HKEY_CURRENT_USER);
    ASSERT_TRUE(QDir().mkpath(hive));

    auto quarn = std::make_unique<QProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "xcb");
    // Trimming removes the newline, so output of "12" and a line end becomes ":12".
    environment.insert("DISPLAY", ":" + QString::fromLatin1(display.trimmed()));
    environment.insert("QUARN_TRACE", "1");
    quarn->setProcessEnvironment(environment);
    quarn->start(kProgram, {});
    ASSERT_TRUE(quarn->waitForStarted(10000));
    QByteArray seen;
    ASSERT_TRUE(WaitForTrace(*quarn, seen, "cannot be read or written", 30000)) << seen.toStdString();
    ASSERT_TRUE(WindowAnswers()) << "the window channel is open while the box is";

    // A server that takes the connection and never answers: the download is
    // still running when the stop comes (a failed one would raise its notice).
    quarn::test::LoopbackListener silent;
    ASSERT_TRUE(silent.Open(16));
    const QString url = QStringLiteral("http://127.0.0.1:%1/boxed.zip").arg(silent.Port());
    // Started without RunToEnd, because this process is expected to keep waiting while the box is
    // open.
    auto second = Start({"/URL:" + url});
    clock.restart();
    // The loop keeps collecting the trace meanwhile, so the pipe does not fill up and later checks
    // see the complete output.
    while (clock.elapsed() < 1500) { // a wait for something that must not happen
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        quarn->waitForReadyRead(20);
        seen += quarn->readAllStandardError();
    }
    EXPECT_EQ(second->state(), QProcess::Running) << "its download is not stored before the service runs";

    ::kill(pid_t(quarn->processId()), SIGTERM);
    EXPECT_TRUE(WaitForTrace(*quarn, seen, "CQuarnApp::OrderlyStop-0", 30000)) << seen.toStdString();
    // The state is checked first because waitForFinished returns false for a process that has
    // already ended, which reading the trace may have noticed.
    const bool ended = quarn->state() == QProcess::NotRunning || quarn->waitForFinished(60000);
    // Collects what was written after the awaited line, before the assertion, so that a failure
    // message shows it too.
    seen += quarn->readAllStandardError();
    ASSERT_TRUE(ended) << "the stop ends the program once the box is closed:\n" << seen.toStdString();
    EXPECT_EQ(quarn->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(quarn->exitCode(), 0);
    ASSERT_TRUE(second->state() == QProcess::NotRunning || second->waitForFinished(30000));
    EXPECT_EQ(second->exitCode(), 0) << second->readAllStandardError().toStdString();

    // Opened after both programs have ended, so the test reads what the orderly stop left on disk.
    CDownloadStore store;
    store.Init();
    ASSERT_EQ(store.Open(0), 1u);
    int stored = 0;
    // Ids start at 1 and the loop runs one past the count, so with one item it tries 1 and 2. Ids
    // without an item are skipped. Counting matches instead of stopping at the first also exposes
    // a hand-over stored twice.
    for (uint32_t id = 1; id <= store.GetCount() + 1; ++id) {
        DOWNLOAD_ITEM item;
        if (store.GetItem(id, item) && item.URLorg == url)
            ++stored;
    }
    store.Close();
    EXPECT_EQ(stored, 1) << "the hand-over taken during the box is a download";
    // The display goes last, since the program under test depended on it until its end.
    xvfb.terminate();
    xvfb.waitForFinished(10000);
}

// A valid settings file of 4.5 MB (64,000 keys of other parts): start-up and
// an orderly stop write it a few times, not once per value.
TEST_F(QuarnProgram, ALargeSettingsFileIsWrittenOnlyAFewTimes)
{
    const QString hive = platform::RegHiveFile(platform::HKEY_CURRENT_USER);
    QByteArray text = "Windows Registry Editor Version 5.00\r\n";
    // Each entry takes about 72 bytes, so 64,000 of them come to roughly 4.6 million, just above
    // the size asserted below.
    for (int i = 0; i < 64000; ++i)
        text += "\r\n[HKEY_CURRENT_USER\\Software\\Other\\Part" + QByteArray::number(i) + "]\r\n\"Value\"=\""
            + QByteArray(12, char('a' + i % 26)) + "\"\r\n";
    ASSERT_GT(text.size(), 4500000);
    // No program has run in this home yet, so the folder for the settings file may not exist.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(hive).absolutePath()));
    QFile file(hive);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(text), text.size());
    // Closing flushes the buffer. Otherwise the program could start on a file that lacks its end.
    file.close();

    auto quarn = Start({});
    // Allows three times the usual wait, as start-up has to read the large file first.
    ASSERT_TRUE(WindowAnswers(60000));
    QByteArray seen;
    QElapsedTimer stop;
    // Started right before the signal, so the time covers the whole stop, including its saves.
    stop.start();
    ::kill(pid_t(quarn->processId()), SIGTERM);
    EXPECT_TRUE(WaitForTrace(*quarn, seen, "CQuarnApp::OrderlyStop-0", 30000));
    ASSERT_TRUE(quarn->state() == QProcess::NotRunning || quarn->waitForFinished(60000));
    const qint64 stopMs = stop.elapsed();
    // Writes made during the exit are traced late, so the rest of the output must be read before
    // counting.
    seen += quarn->readAllStandardError();
    EXPECT_EQ(quarn->exitCode(), 0);
    const qsizetype writes = seen.count(QByteArray("RegistryHive: ") + hive.toUtf8() + " written");
    // The language and install folder, the rest of start-up's values, the exit's saves.
    EXPECT_LE(writes, 3) << seen.toStdString();
    // The duration is printed for information. Just the number of writes has a limit of its own.
    std::printf("[ settings ] 4.5 MB settings file: %lld writes from start to end, orderly stop %lld ms\n",
                static_cast<long long>(writes), static_cast<long long>(stopMs));
    platform::HKEY other = nullptr;
    // Part63999 is the last entry written above, so a file cut short by a rewrite would lose it
    // first.
    EXPECT_EQ(platform::RegOpenKey(platform::HKEY_CURRENT_USER, QStringLiteral("Software\\Other\\Part63999"),
                                   &other),
              platform::ERROR_SUCCESS)
        << "the other parts' keys are kept";
    // A failed EXPECT does not end the test, so the handle may still be null here.
    if (other)
        platform::RegCloseKey(other);
    CSettings settings;
    settings.Load();
    EXPECT_TRUE(settings.LoadError().isEmpty()) << "the file is still a valid settings file";
}

TEST_F(QuarnProgram, AKilledFirstLeavesNoStaleLockOrSocket)
{
    auto first = Start({"/minimized"});
    ASSERT_TRUE(WindowAnswers());
    Stop(*first); // SIGKILL: no clean-up of its own

    // Starts in the same home, with whatever the killed process left there, and must still get the
    // lock and open the socket.
    auto next = Start({});
    ASSERT_TRUE(WindowAnswers()) << "a new start becomes the first instance";
    QByteArray errors;
    // A further start ending with 0 shows that the new instance takes requests, beyond merely
    // answering on its channel.
    EXPECT_EQ(RunToEnd({"/showoptions"}, &errors), 0) << errors.toStdString();
    QByteArray seen;
    // The text stops before the digest: here the kind of request matters, not its exact bytes.
    EXPECT_TRUE(WaitForTrace(*next, seen, "ProcessCopyData-1-0-")) << seen.toStdString();
    Stop(*next);
}

TEST_F(QuarnProgram, ASecondStartWaitsForAFirstThatIsStillStarting)
{
    // This test plays a first instance that holds the lock but opens its
    // window only a second later.
    platform::InstanceLock lock;
    // The lock lives until the test ends, so the started program finds it taken throughout and
    // cannot become the first instance itself.
    ASSERT_EQ(lock.Acquire(platform::Folders::RuntimeDir()), platform::InstanceLock::Result::Acquired);
    std::vector<std::pair<quint32, QByteArray>> received;
    // Records each message in order of arrival and answers 1 to UM_BRING_TO_FRONT and 0 to others.
    // The list is declared before the window, so it outlives the callback that refers to it.
    // Nothing can connect until Listen is called further down.
    platform::WindowChannelServer window(kQuarnWindowTitle,
                                         [&](quint32 message, quint64, quint64, const QByteArray &payload) {
                                             received.emplace_back(message, payload);
                                             return quint64(message == platform::UM_BRING_TO_FRONT ? 1 : 0);
                                         });

    // A stored account value that a load-and-save would renumber away: the
    // second start must leave the running instance's accounts alone.
    const QByteArray damaged("not an account");
    platform::HKEY accounts = nullptr;
    // This handle stays open to the end, where the same value is read again and compared.
    ASSERT_EQ(platform::RegCreateKey(platform::HKEY_CURRENT_USER, AccountsKeyPath(), &accounts),
              platform::ERROR_SUCCESS);
    ASSERT_EQ(platform::RegSetValue(accounts, "0", platform::REG_BINARY, damaged.constData(),
                                    quint32(damaged.size())),
              platform::ERROR_SUCCESS);

    const QStringList arguments = {"/newdownload:", "/URL:http://127.0.0.1:9/x?a=1 b", "/linktype:6"};
    auto second = Start(arguments);
    QElapsedTimer clock;
    clock.start();
    // One second without a socket: the second start has to keep trying instead of giving up at the
    // first refusal.
    while (clock.elapsed() < 1000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_EQ(second->state(), QProcess::Running) << "it is still waiting for the window";
    ASSERT_TRUE(window.Listen(SocketPath()));
    // The window lives in this thread, so events must be processed for it to answer. A single long
    // waitForFinished would leave both sides waiting for each other. The clock still runs from the
    // start, so the first second counts towards the 20.
    while (second->state() != QProcess::NotRunning && clock.elapsed() < 20000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        second->waitForFinished(10);
    }
    ASSERT_EQ(second->state(), QProcess::NotRunning);
    EXPECT_EQ(second->exitCode(), 0) << second->readAllStandardError().toStdString();

    CQuarnCommandLine line;
    line.ParseCommandLine(arguments, {});
    const std::vector<WINDOW_MESSAGE> expected = line.BuildHandOver(1);
    // Must stop the test on a mismatch, because the loop below indexes both lists by the same
    // number.
    ASSERT_EQ(received.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(received[i].first, expected[i].message);
        // WM_COPYDATA must carry its encoded record, while other messages must arrive with an
        // empty payload.
        const QByteArray payload = expected[i].message == platform::WM_COPYDATA
            ? platform::WindowChannel::EncodeCopyData(0, expected[i].record)
            : QByteArray();
        EXPECT_EQ(received[i].second, payload) << "message " << i;
    }

    QByteArray stored;
    quint32 type = 0;
    EXPECT_EQ(platform::RegQueryValue(accounts, "0", &type, &stored), platform::ERROR_SUCCESS);
    EXPECT_EQ(stored, damaged) << "the second start saved no accounts";
    platform::RegCloseKey(accounts);
    platform::HKEY product = nullptr;
    ASSERT_EQ(platform::RegOpenKey(platform::HKEY_CURRENT_USER, CSettings::KeyPath(), &product),
              platform::ERROR_SUCCESS);
    // The first test finds this value after a full start, so its absence here shows that a start
    // which merely hands over does not go that far.
    EXPECT_EQ(platform::RegQueryValue(product, "LanguageID", &type, &stored), platform::ERROR_FILE_NOT_FOUND)
        << "the second start made no language manager";
    platform::RegCloseKey(product);
}

TEST_F(QuarnProgram, ARequestThatNoWindowTakesIsAnErrorNotSilence)
{
    // Holding the lock without opening a window leaves the program neither way out: it cannot
    // become the first instance and finds nobody to hand its request to.
    platform::InstanceLock lock;
    ASSERT_EQ(lock.Acquire(platform::Folders::RuntimeDir()), platform::InstanceLock::Result::Acquired);
    QByteArray errors;
    // The limit is raised because the program first waits for a window. If RunToEnd gave up
    // sooner, it would return -1 instead of the expected 1.
    EXPECT_EQ(RunToEnd({"/URL:http://127.0.0.1:9/f"}, &errors, 30000), 1);
    EXPECT_TRUE(errors.contains("could not be handed")) << errors.toStdString();
}

TEST_F(QuarnProgram, ARuntimeFolderOpenToOthersIsRefused)
{
    const QString folder = m_home.RuntimeHome() + "/quarn";
    ASSERT_EQ(mkdir(folder.toUtf8().constData(), 0700), 0);
    // Set separately because the umask trims the mode given to mkdir: with a mask of 022, asking
    // for 0777 would yield 0755 and the folder would not be writable by others.
    ASSERT_EQ(chmod(folder.toUtf8().constData(), 0777), 0);
    QByteArray errors;
    EXPECT_EQ(RunToEnd({}, &errors), 1);
    EXPECT_TRUE(errors.contains("runtime folder " + folder.toUtf8())) << errors.toStdString();
    struct stat info
    {
    };
    // lstat does not follow links, so even a dangling link under this name would count as
    // something made there.
    EXPECT_NE(lstat((folder + "/Quarn5Instance.lock").toUtf8().constData(), &info), 0)
        << "nothing was made there";
}

} // namespace
