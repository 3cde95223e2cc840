// End-to-end: downloads handed to the running Quarn by a second start complete,
// checked by SHA-256 against the file nginx serves.
#include "core/QNDownloadDoc.h"
#include "platform/Folders.h"
#include "platform/WindowChannel.h"
#include "platform/WindowChannelClient.h"
#include "store/Settings.h"
#include "support/FaultyHttpServer.h"
#include "support/NginxServer.h"
#include "support/SavedSettings.h"
#include "support/TempHome.h"
#include "support/TestFiles.h"
#include "util/CopyDataCommand.h"
#include "util/LanguageText.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>

using namespace quarn::test;

namespace {

// QUARN_PROGRAM_DIR is pasted to "/Quarn" while compiling, so the build must define it as a string
// literal.
const QString kProgram = QStringLiteral(QUARN_PROGRAM_DIR "/Quarn");

// Gives each test its own home with silent, immediately starting downloads, and owns the processes
// it starts. A test first calls Start({}), then waits for WindowAnswers, then hands addresses over
// with RunToEnd. The order matters because StopFirst takes the oldest process in the list to be
// the running instance.
class QuarnAdding : public ::testing::Test
{
protected:
    void SetUp() override
    {
        static int argc = 1;
        static char name[] = "test_app";
        static char *argv[] = {name, nullptr};
        // QCoreApplication keeps a reference to argc and the argv pointers, hence the statics. The
        // object is left in place, so later tests in the same run find it and skip this step.
        if (!QCoreApplication::instance())
            new QCoreApplication(argc, argv);
        // Saved before a test can call Start, so the program comes up with these choices and no
        // dialog waits for an answer that an offscreen run cannot give.
        SaveDownloadSettings(Downloads(), [](DOWNLOAD_OPTIONS &download) {
            download.OnStartDL = 1;    // silent
            download.StartSetting = 1; // start now
        });
        QDir().mkpath(Downloads());
    }
    void TearDown() override
    {
        // Runs while m_home still exists, because members are destroyed after TearDown. The wait
        // after each kill keeps a dying process from working in a folder that is going away.
        for (auto &process : m_processes) {
            process->kill();
            process->waitForFinished(10000);
        }
    }

    QString Downloads() const { return m_home.Path() + QStringLiteral("/dl"); }

    // The returned reference stays valid when later calls grow the vector, since the vector holds
    // pointers and the QProcess objects do not move.
    QProcess &Start(const QStringList &arguments)
    {
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        process->setProcessEnvironment(environment);
        // The child's error output goes straight to the test's own, so it shows up in the log but
        // cannot be inspected by a test here.
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process->start(kProgram, arguments);
        EXPECT_TRUE(process->waitForStarted(10000));
        m_processes.push_back(std::move(process));
        return *m_processes.back();
    }

    // Succeeds once the channel accepts a connection for the expected title. Without this wait a
    // second start could run before the first instance is ready, and the test would measure
    // start-up timing instead of the hand-over.
    bool WindowAnswers()
    {
        platform::WindowChannelClient client;
        return client.ConnectWithRetry(platform::WindowChannel::SocketPath(platform::Folders::RuntimeDir(),
                                                                           kQuarnWindowClass),
                                       kQuarnWindowTitle, 20000);
    }

    // A timeout and a crash both give -1, so a result of 0 means the program ended normally with
    // status 0. After a timeout the process stays in the list and TearDown kills it.
    int RunToEnd(const QStringList &arguments)
    {
        QProcess &process = Start(arguments);
        if (!process.waitForFinished(30000))
            return -1;
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }

    // Waits until the file exists with the digest; bounded.
    static bool WaitForFile(const QString &path, const std::string &digest, int timeoutMs = 60000)
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < timeoutMs) {
            // Existence alone is not enough, as a file may appear before its content is complete.
            // The digest is computed again on each round until it matches.
            if (QFile::exists(path) && FileSha256(path) == digest)
                return true;
            QThread::msleep(100);
        }
        return false;
    }

    void StopFirst()
    {
        // A kill gives the program no chance to save on the way out, so whatever the test reads
        // afterwards had already been stored. The wait makes sure the process is gone before the
        // store is opened here.
        m_processes.front()->kill();
        m_processes.front()->waitForFinished(10000);
    }

    TempHome m_home;
    std::vector<std::unique_ptr<QProcess>> m_processes;
};

TEST_F(QuarnAdding, ASecondStartHandsItsAddressAndTheDownloadCompletes)
{
    NginxServer nginx;
    // The 17 extra bytes make the size 3,145,745, no multiple of a usual block size, and random
    // content makes a lost, repeated or swapped piece change the digest.
    QByteArray data(3 * 1024 * 1024 + 17, '\0');
    for (char &c : data)
        c = char(QRandomGenerator::global()->generate());
    ASSERT_TRUE(nginx.WriteFile(QStringLiteral("files/big file.bin"), data));
    ASSERT_TRUE(nginx.Start()) << nginx.Error().toStdString();

    Start({});
    ASSERT_TRUE(WindowAnswers());
    // The space is treated differently in each place: it stays raw in the argument, which QProcess
    // passes as one piece, becomes %20 in the stored address and an underscore in the file name
    // big_file.bin.
    const QString url = nginx.Url(QStringLiteral("/files/big file.bin"));
    EXPECT_EQ(RunToEnd({QStringLiteral("/URL:") + url}), 0);
    const QString target = Downloads() + QStringLiteral("/big_file.bin");
    EXPECT_TRUE(WaitForFile(target, Sha256(data))) << target.toStdString();

    // A video record with a UTF-8 title, as the launcher sends one.
    ASSERT_TRUE(nginx.WriteFile(QStringLiteral("v/clip"), data.left(100000)));
    // %C3%9C is the UTF-8 form of Ü, so the expected name is Über.mp4. The address ends in "clip"
    // without an extension, so the name has to come from the title.
    EXPECT_EQ(RunToEnd({QStringLiteral("/videodownload"), QStringLiteral("/URL:") + nginx.Url("/v/clip"),
                        QStringLiteral("/TITLE-UTF8:%C3%9Cber.mp4")}),
              0);
    // A video goes to the video category's folder below the download folder.
    EXPECT_TRUE(WaitForFile(Downloads() + QStringLiteral("/") + CLanguageText::Load(493).mid(1)
                                + QStringLiteral("/Über.mp4"),
                            Sha256(data.left(100000))));
    StopFirst();

    // The list holds both, completed.
    CQNDownloadDoc doc;
    ASSERT_TRUE(doc.IsStoreOpen());
    ASSERT_EQ(doc.Store().GetCount(), 2u);
    DOWNLOAD_ITEM item;
    ASSERT_TRUE(doc.Store().GetItem(1, item));
    EXPECT_EQ(item.Status, STATUS_COMPLETED);
    EXPECT_EQ(item.URLorg, nginx.Url(QStringLiteral("/files/big%20file.bin")));
    EXPECT_EQ(item.FileName, target);
}

TEST_F(QuarnAdding, StopSignalsEndTheProgramAsExitDoesAndTheStoreMatchesTheDisk)
{
    // One connection, so the temporary file holds exactly the bytes written.
    {
        // Load puts the stored values over the defaults, so the choices made in SetUp survive the
        // Save and just the connection count changes.
        CSettings settings;
        settings.SetDefaults();
        settings.Load();
        CONNECTION_OPTIONS connection = settings.GetConnection();
        connection.ConcurrentConnections = 1;
        settings.SetConnection(connection);
        settings.Save();
    }
    QByteArray data(16 * 1024 * 1024, '\0');
    for (char &c : data)
        c = char(QRandomGenerator::global()->generate());
    FaultyHttpServer server(data);
    FaultyHttpServer::Options slow;
    // 16 MiB in 16 KiB pieces is 1024 pieces. With 20 ms after each, the download needs about 20
    // seconds, while the first 1 MiB (64 pieces) takes about 1.3, which leaves ample time to stop
    // it midway.
    slow.pieceBytes = 16 * 1024;
    slow.pauseMs = 20;
    server.SetOptions(slow);
    ASSERT_TRUE(server.Start());

    QProcess &quarn = Start({});
    ASSERT_TRUE(WindowAnswers());
    EXPECT_EQ(RunToEnd({QStringLiteral("/URL:") + server.Url()}), 0);
    // Well into the download, long before its first periodic state save.
    QString temporary;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 30000) {
        const QStringList found = QDir(Downloads()).entryList({QStringLiteral("*.qn#")}, QDir::Files);
        if (!found.isEmpty()
            && QFileInfo(Downloads() + QLatin1Char('/') + found.front()).size() > 1024 * 1024) {
            temporary = Downloads() + QLatin1Char('/') + found.front();
            break;
        }
        QThread::msleep(50);
    }
    ASSERT_FALSE(temporary.isEmpty()) << "the download did not get going";
    ::kill(pid_t(quarn.processId()), SIGTERM);
    ASSERT_TRUE(quarn.waitForFinished(30000));
    EXPECT_EQ(quarn.exitStatus(), QProcess::NormalExit) << "an orderly end, not death by the signal";
    EXPECT_EQ(quarn.exitCode(), 0);

    CQNDownloadDoc doc;
    ASSERT_TRUE(doc.IsStoreOpen());
    DOWNLOAD_ITEM item;
    ASSERT_TRUE(doc.Store().GetItem(1, item));
    EXPECT_NE(item.Status, STATUS_COMPLETED);
    // Measured after the process has ended, so no late write can change the size between this line
    // and the comparison.
    const qint64 onDisk = QFileInfo(temporary).size();
    EXPECT_GT(item.TotalBytesReceived, 1024 * 1024);
    // Equality guards both directions: a larger record would make a resumed download skip bytes, a
    // smaller one would forget bytes already written.
    EXPECT_EQ(item.TotalBytesReceived, onDisk) << "the recorded progress is what is on disk";
    QFile file(temporary);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Compared inside EXPECT_TRUE so that a failure does not print megabytes of binary data.
    EXPECT_TRUE(file.readAll() == data.left(onDisk)) << "and those are the file's first bytes";
}

} // namespace
