// The built QuarnNative run as a browser runs it: framed request on standard
// input, reply frame on standard output; the main program is a fake script or
// the real Quarn, its window a test receiver or the real one.
#include "nativehost/NativeMessage.h"
#include "platform/Folders.h"
#include "platform/Registry.h"
#include "platform/WindowChannel.h"
#include "platform/WindowChannelClient.h"
#include "store/DownloadStore.h"
#include "store/Settings.h"
#include "support/FakeMainProgram.h"
#include "support/FakeMainWindow.h"
#include "support/NginxServer.h"
#include "support/ProgramRun.h"
#include "support/SavedSettings.h"
#include "support/SmallTmpfs.h"
#include "support/TempHome.h"
#include "support/TestFiles.h"
#include "util/CopyDataCommand.h"
#include "util/RegistryRoutines.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <algorithm>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <signal.h>

namespace {

using quarn::test::FakeMainProgram;
using quarn::test::FakeMainWindow;
using quarn::test::FileSha256;
using quarn::test::NginxServer;
using quarn::test::PROGRAM_RUN;
using quarn::test::RunProgram;
using quarn::test::SaveDownloadSettings;
using quarn::test::Sha256;
using quarn::test::SmallTmpfs;

const QString kHost = QStringLiteral(QUARN_PROGRAM_DIR "/QuarnNative");
const QString kProductKey = QStringLiteral("Software\\Quarn Software\\QuarnDM");

void EnsureApplication()
{
    static int argc = 1;
    static char name[] = "test_nativehost";
    static char *argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv); // lives as long as the test program
}

QByteArray Frame(const QByteArray &body)
{
    const auto count = quint32(body.size());
    QByteArray frame;
    for (int shift = 0; shift < 32; shift += 8)
        frame.append(char(count >> shift & 0xFF));
    return frame + body;
}

QByteArray Reply(const char *word)
{
    return NATIVE_MESSAGE::ReplyFrame(QString::fromLatin1(word));
}

void SetInstallDir(platform::HKEY root, const QString &folder)
{
    platform::HKEY key = nullptr;
    ASSERT_EQ(platform::RegCreateKey(root, kProductKey, &key), platform::ERROR_SUCCESS);
    RegWriteString(key, QStringLiteral("Install_Dir"), folder);
    platform::RegCloseKey(key);
}

#ifdef QUARN_HAVE_MAIN_PROGRAM
QByteArray RecordDigest(const QByteArray &text)
{
    const QByteArray record = COPYDATA_COMMAND::Make(COPYCMD_LINK, LINKTYPE_UTF8_PAIR, text, {}).Encode();
    return QCryptographicHash::hash(record, QCryptographicHash::Sha256).toHex();
}
#endif

class NativeHostProcess : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureApplication();
        SetInstallDir(platform::HKEY_CURRENT_USER, m_program.InstallDir());
    }

    quarn::test::TempHome m_home;
    FakeMainProgram m_program {m_home.Path() + QStringLiteral("/program")};
};

struct HostCase
{
    const char *name;
    QByteArray input;
    QByteArray reply;               // empty: no reply at all
    std::vector<const char *> seen; // what the window received
    bool starts;
};

TEST_F(NativeHostProcess, FramedRequestsGiveTheirRepliesAndRecords)
{
    const QByteArray batch3 =
        R"("type:batchDownload||data:[{\"url\":\"http://h/1.mp4\",\"type\":\"mp4\",\"size\":\"10\",\"name\":\"first%20one\"},)"
        R"({\"url\":\"http://h/2.zip\",\"type\":\"zip\",\"size\":20,\"name\":\"a%7Cb\"},)"
        R"({\"url\":\"http://h/3\",\"type\":\"webm\",\"size\":\"0\",\"name\":\"third\"}]||")";
    const HostCase cases[] = {
        {"bare ping", Frame("\"ping\""), Reply("pong"), {}, false},
        {"typed ping", Frame("\"type:ping||\""), Reply("pong"), {}, false},
        {"one download",
         Frame("\"type:download||url:http://h/v?id=1||title:My%20clip%7C1||extension:webm||\""),
         Reply("successful"),
         {"front", "0/8/http://h/v?id=1||My_clip_1.webm"},
         true},
        {"download without title or extension",
         Frame("\"type:download||url:http://h/v||\""),
         Reply("successful"),
         {"front", "0/8/http://h/v||Unknow_File_Name.mp4"},
         true},
        {"download with extra fields",
         Frame("\"type:download||tab:7||url:http://h/x.bin||referrer:http://r/||title:x||extension:bin||\""),
         Reply("successful"),
         {"front", "0/8/http://h/x.bin||x.bin"},
         true},
        {"batch of three",
         Frame(batch3),
         Reply("successful"),
         {"front", "0/8/http://h/1.mp4||first one.mp4", "0/8/http://h/2.zip||a_b.zip",
          "0/8/http://h/3||third.webm"},
         true},
        {"malformed batch",
         Frame(R"("type:batchDownload||data:[{\"url\":||")"),
         Reply("runerror"),
         {},
         false},
        {"unknown kind", Frame("\"type:upload||url:http://h/v||\""), {}, {}, false},
        {"no type", Frame("\"url:http://h/v||\""), {}, {}, false},
        {"zero length", Frame(""), {}, {}, false},
        {"oversize length", QByteArray("\xFF\xFF\xFF\x7F", 4) + "\"ping\"", {}, {}, false},
        {"truncated frame", Frame("\"type:download||url:http://h/v||\"").left(20), {}, {}, false},
        {"no input", QByteArray(), {}, {}, false},
    };
    for (const HostCase &c : cases) {
        SCOPED_TRACE(c.name);
        FakeMainWindow window;
        ASSERT_TRUE(window.Listen());
        const qsizetype startsBefore = m_program.Starts().size();
        const PROGRAM_RUN run = RunProgram(kHost, {}, c.input);
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.output, c.reply);
        std::vector<QString> seen;
        for (const char *line : c.seen)
            seen.push_back(QString::fromUtf8(line));
        EXPECT_EQ(window.Summary(), seen);
        if (c.starts) {
            ASSERT_TRUE(m_program.WaitForStarts(int(startsBefore) + 1));
            EXPECT_EQ(m_program.Starts().back(), QString()) << "started without arguments";
        }
        EXPECT_EQ(m_program.Starts().size(), startsBefore + (c.starts ? 1 : 0));
    }
}

TEST_F(NativeHostProcess, LargeBatchesAreReadInOnePassAndBoundedInItems)
{
    const QByteArray element = R"({\"url\":\"http://h/x\",\"type\":\"zip\",\"name\":\"x\"})";
    QByteArray overBound = R"("type:batchDownload||data:[)";
    for (int i = 0; i <= 10000; ++i)
        overBound += (i == 0 ? "" : ",") + element;
    overBound += R"(]||")";
    // A million objects inside one element: reading them must not cost the
    // square of their number.
    QByteArray crowded =
        R"("type:batchDownload||data:[{\"url\":\"http://h/y\",\"type\":\"zip\",\"name\":\"y\",)"
        R"(\"size\":[)";
    for (int i = 0; i < 1000000; ++i)
        crowded += i == 0 ? "{}" : ",{}";
    crowded += R"(]}]||")";
    const HostCase cases[] = {
        {"more items than the bound", Frame(overBound), Reply("runerror"), {}, false},
        {"a million nested objects",
         Frame(crowded),
         Reply("successful"),
         {"front", "0/8/http://h/y||y.zip"},
         true},
    };
    for (const HostCase &c : cases) {
        SCOPED_TRACE(c.name);
        FakeMainWindow window;
        ASSERT_TRUE(window.Listen());
        const qsizetype startsBefore = m_program.Starts().size();
        const PROGRAM_RUN run = RunProgram(kHost, {}, c.input, {}, 60000);
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.output, c.reply);
        std::vector<QString> seen;
        for (const char *line : c.seen)
            seen.push_back(QString::fromUtf8(line));
        EXPECT_EQ(window.Summary(), seen);
        if (c.starts)
            EXPECT_TRUE(m_program.WaitForStarts(int(startsBefore) + 1));
        else
            EXPECT_EQ(m_program.Starts().size(), startsBefore) << "nothing is started for a refused batch";
    }
}

TEST_F(NativeHostProcess, TheInstallFolderComesFromTheUserKeyElseTheMachineKey)
{
    const QByteArray request = Frame("\"type:download||url:http://h/v||\"");
    ASSERT_EQ(platform::RegDeleteTree(platform::HKEY_CURRENT_USER, kProductKey), platform::ERROR_SUCCESS);
    {
        const PROGRAM_RUN run = RunProgram(kHost, {}, request);
        EXPECT_EQ(run.output, Reply("noinstalled")) << "no key anywhere";
    }
    SetInstallDir(platform::HKEY_LOCAL_MACHINE, m_program.InstallDir());
    {
        FakeMainWindow window;
        ASSERT_TRUE(window.Listen());
        const PROGRAM_RUN run = RunProgram(kHost, {}, request);
        EXPECT_EQ(run.output, Reply("successful")) << "the machine key names the folder";
        EXPECT_EQ(window.Summary().size(), 2u);
        EXPECT_EQ(m_program.Starts().size(), 1);
    }
    platform::HKEY key = nullptr;
    ASSERT_EQ(platform::RegCreateKey(platform::HKEY_CURRENT_USER, kProductKey, &key),
              platform::ERROR_SUCCESS);
    platform::RegCloseKey(key);
    {
        const PROGRAM_RUN run = RunProgram(kHost, {}, request);
        EXPECT_EQ(run.output, Reply("noinstalled")) << "a user key without the value does not fall back";
        EXPECT_EQ(m_program.Starts().size(), 1);
    }
    SetInstallDir(platform::HKEY_CURRENT_USER, QStringLiteral("123"));
    {
        const PROGRAM_RUN run = RunProgram(kHost, {}, request);
        EXPECT_EQ(run.output, Reply("runerror")) << "the launcher's placeholder is not a folder";
    }
    SetInstallDir(platform::HKEY_CURRENT_USER, m_home.Path() + QStringLiteral("/nothing/"));
    {
        const PROGRAM_RUN run = RunProgram(kHost, {}, request);
        EXPECT_EQ(run.output, Reply("runerror")) << "no program file there";
    }
}

TEST_F(NativeHostProcess, AWindowThatNeverAppearsIsARunError)
{
    const PROGRAM_RUN run = RunProgram(kHost, {}, Frame("\"type:download||url:http://h/v||\""));
    EXPECT_TRUE(run.finished);
    EXPECT_EQ(run.output, Reply("runerror"));
    EXPECT_EQ(m_program.Starts().size(), 1) << "the program was started and left alone";
}

// A program slow to open its window (a cold start on a busy machine) is still
// found while it runs, and the reply waits until it has ended.
TEST_F(NativeHostProcess, ASlowWindowIsFoundAndTheReplyWaitsUntilTheStartedProgramEnds)
{
    m_program.SetLingering(true);
    QProcess host;
    host.start(kHost, {});
    ASSERT_TRUE(host.waitForStarted(10000));
    host.write(Frame("\"type:download||url:http://h/v||\""));
    ASSERT_TRUE(host.waitForBytesWritten(10000));
    host.closeWriteChannel();
    EXPECT_FALSE(host.waitForFinished(8000)) << "still looking for the window";
    FakeMainWindow window;
    ASSERT_TRUE(window.Listen());
    QElapsedTimer clock;
    clock.start();
    while (window.Summary().size() < 2 && clock.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_EQ(window.Summary().size(), 2u) << "delivered while the program still runs";
    EXPECT_FALSE(host.waitForFinished(300));
    EXPECT_TRUE(host.readAllStandardOutput().isEmpty()) << "no reply before the program ended";
    m_program.Release();
    ASSERT_TRUE(host.waitForFinished(20000));
    EXPECT_EQ(host.readAllStandardOutput(), Reply("successful"));
}

#ifdef QUARN_HAVE_MAIN_PROGRAM

const QString kQuarn = QStringLiteral(QUARN_PROGRAM_DIR "/Quarn");
const QString kLauncher = QStringLiteral(QUARN_PROGRAM_DIR "/QNLauncher");

// The temporary home is already in the environment that the programs inherit.
const std::map<QString, QString> kQuarnEnvironment = {{"QT_QPA_PLATFORM", "offscreen"}, {"QUARN_TRACE", "1"}};

QProcessEnvironment QuarnProcessEnvironment()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const auto &[name, value] : kQuarnEnvironment)
        environment.insert(name, value);
    return environment;
}

bool WindowAnswers(int timeoutMs = 30000)
{
    platform::WindowChannelClient client;
    return client.ConnectWithRetry(platform::WindowChannel::SocketPath(platform::Folders::RuntimeDir(),
                                                                       QString::fromLatin1(
                                                                           kQuarnWindowClass)),
                                   QString::fromLatin1(kQuarnWindowTitle), timeoutMs);
}

bool Alive(pid_t pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')');
    return close > 0 && line.mid(close + 2, 1) != "Z"; // a zombie has ended
}

// The real Quarn as the program of an install folder of the test's, behind a
// script that notes each start's process id and keeps its trace: whoever
// starts it (the test, the launcher, the host), the test can follow and end
// every copy it caused.
class QuarnInstall
{
public:
    explicit QuarnInstall(const QString &folder)
        : m_folder(folder)
    {
        QDir().mkpath(folder);
        QFile script(folder + QStringLiteral("/Quarn"));
        script.open(QIODevice::WriteOnly);
        script.write(QStringLiteral("#!/bin/sh\necho $$ >> '%1/pids'\nexec '%2' \"$@\" 2>> '%1/trace'\n")
                         .arg(folder, kQuarn)
                         .toUtf8());
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        SetInstallDir(platform::HKEY_CURRENT_USER, InstallDir());
    }
    ~QuarnInstall() { StopAll(SIGKILL, 10000); }

    QString InstallDir() const { return m_folder + QLatin1Char('/'); }

    // Starts it as a user does and waits until its window answers.
    bool Start(const QStringList &arguments = {})
    {
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(QuarnProcessEnvironment());
        process->setStandardOutputFile(QProcess::nullDevice());
        process->start(m_folder + QStringLiteral("/Quarn"), arguments);
        if (!process->waitForStarted(10000))
            return false;
        m_started.push_back(std::move(process));
        return WindowAnswers(90000); // a busy machine starts the browser engine slowly
    }

    QByteArray Trace() const { return quarn::test::FileContent(m_folder + QStringLiteral("/trace")); }

    std::vector<pid_t> Running() const
    {
        std::vector<pid_t> running;
        for (const QByteArray &line :
             quarn::test::FileContent(m_folder + QStringLiteral("/pids")).split('\n')) {
            const pid_t pid = pid_t(line.trimmed().toLong());
            if (pid > 0 && Alive(pid))
                running.push_back(pid);
        }
        return running;
    }

    // Ends every copy that still runs (SIGTERM: the orderly stop) and waits for
    // them; true when all ended in time.
    bool StopAll(int signal = SIGTERM, int timeoutMs = 60000)
    {
        for (const pid_t pid : Running())
            ::kill(pid, signal);
        QElapsedTimer clock;
        clock.start();
        while (!Running().empty() && clock.elapsed() < timeoutMs) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            for (auto &process : m_started)
                process->waitForFinished(10);
        }
        return Running().empty();
    }

private:
    QString m_folder;
    std::vector<std::unique_ptr<QProcess>> m_started;
};

const QByteArray kBatch2 =
    R"("type:batchDownload||data:[{\"url\":\"http://127.0.0.1:9/a.zip\",\"type\":\"zip\",\"size\":\"1\",\"name\":\"a\"},)"
    R"({\"url\":\"http://127.0.0.1:9/b.zip\",\"type\":\"zip\",\"size\":\"1\",\"name\":\"b%20c\"}]||")";

// The download store, read from a copy of its files so that a running
// program's own files are never opened twice.
bool ReadStoreCopy(const quarn::test::TempHome &home, std::vector<DOWNLOAD_ITEM> &items)
{
    items.clear();
    const QString copy = home.Path() + QStringLiteral("/store-copy");
    QDir(copy).removeRecursively();
    QDir().mkpath(copy);
    CDownloadStore running;
    const QDir data(running.GetDataFolder());
    for (const QString &name : data.entryList({QStringLiteral("*.qdb")}, QDir::Files))
        QFile::copy(data.filePath(name), copy + QLatin1Char('/') + name);
    CDownloadStore store;
    store.SetDataFolder(copy);
    store.Init();
    if (store.Open() == 0)
        return false;
    // Ids in the order they were given; an add that failed used one up.
    std::vector<uint32_t> ids;
    store.GetAllURLIDs(ids);
    std::sort(ids.begin(), ids.end());
    for (const uint32_t id : ids) {
        DOWNLOAD_ITEM item;
        if (store.GetItem(id, item))
            items.push_back(item);
    }
    store.Close();
    return true;
}

// Waits, up to a minute, until the store holds two completed downloads;
// `items` is what the store held last.
bool WaitForTwoCompleted(const quarn::test::TempHome &home, std::vector<DOWNLOAD_ITEM> &items)
{
    auto done = [&items] {
        return items.size() == 2 && items[0].Status == STATUS_COMPLETED
            && items[1].Status == STATUS_COMPLETED;
    };
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 60000 && !(ReadStoreCopy(home, items) && done()))
        QThread::msleep(200);
    return done();
}

// One hand-over by each way a browser hands one over.
enum class HAND_OVER { Quarn, Launcher, Host };

// The host's tests against the real Quarn, whose program folder is the test's.
class QuarnHostProcess : public ::testing::Test
{
protected:
    void SetUp() override { EnsureApplication(); }

    // Added without the new-download dialog; started at once unless told not to.
    void SaveSettings(uint32_t startSetting = 1)
    {
        SaveDownloadSettings(m_downloads, [startSetting](DOWNLOAD_OPTIONS &download) {
            download.OnStartDL = 1;
            download.StartSetting = startSetting;
        });
    }

    void RunBursts(HAND_OVER way, const char *name);

    quarn::test::TempHome m_home;
    const QString m_downloads = m_home.Path() + QStringLiteral("/dl");
    QuarnInstall m_quarn {m_home.Path() + QStringLiteral("/program")};
};

TEST_F(QuarnHostProcess, ARunningQuarnTurnsTheBatchIntoDownloads)
{
    NginxServer nginx;
    const QByteArray first(200000, 'a');
    QByteArray second(300001, '\0');
    for (int i = 0; i < second.size(); ++i)
        second[i] = char(i * 7 % 251);
    ASSERT_TRUE(nginx.WriteFile(QStringLiteral("a.zip"), first));
    ASSERT_TRUE(nginx.WriteFile(QStringLiteral("b.zip"), second));
    ASSERT_TRUE(nginx.Start()) << nginx.Error().toStdString();
    SaveSettings();
    ASSERT_TRUE(m_quarn.Start());

    const QString urlA = nginx.Url(QStringLiteral("/a.zip"));
    const QString urlB = nginx.Url(QStringLiteral("/b.zip"));
    const QByteArray batch = R"("type:batchDownload||data:[{\"url\":\")" + urlA.toUtf8()
        + R"(\",\"type\":\"zip\",\"name\":\"a\"},{\"url\":\")" + urlB.toUtf8()
        + R"(\",\"type\":\"zip\",\"name\":\"b%20c\"}]||")";
    const PROGRAM_RUN run = RunProgram(kHost, {}, Frame(batch), kQuarnEnvironment, 60000);
    EXPECT_EQ(run.output, Reply("successful")) << "the started copy handed over and ended";

    // Both become downloads of the store, in array order, and complete; the
    // names are made valid file names (a blank becomes "_").
    std::vector<DOWNLOAD_ITEM> items;
    ASSERT_TRUE(WaitForTwoCompleted(m_home, items)) << items.size() << " downloads in the store";
    EXPECT_EQ(items[0].URLorg, urlA);
    EXPECT_EQ(items[1].URLorg, urlB);
    EXPECT_TRUE(items[0].FileName.startsWith(m_downloads + QLatin1Char('/')))
        << items[0].FileName.toStdString();
    EXPECT_TRUE(items[0].FileName.endsWith(QStringLiteral("/a.zip")));
    EXPECT_TRUE(items[1].FileName.endsWith(QStringLiteral("/b_c.zip"))) << items[1].FileName.toStdString();
    EXPECT_EQ(FileSha256(items[0].FileName), Sha256(first));
    EXPECT_EQ(FileSha256(items[1].FileName), Sha256(second));
}

// A fresh user: Quarn started once names its folder for the helpers, and both
// helpers hand their downloads to it with no hand edit of the registry. The
// test sets only what a user sets in the program: the download options (added
// downloads start without the dialog) and, through the launcher's own switch,
// no question before a download is taken.
TEST_F(QuarnHostProcess, QuarnStartedOnceMakesTheLauncherAndTheHostWork)
{
    platform::RegDeleteTree(platform::HKEY_CURRENT_USER, kProductKey); // no folder named yet
    NginxServer nginx;
    QByteArray first(250000, '\0'), second(180001, '\0');
    for (int i = 0; i < first.size(); ++i)
        first[i] = char(i * 13 % 251);
    for (int i = 0; i < second.size(); ++i)
        second[i] = char(i * 7 % 253);
    ASSERT_TRUE(nginx.WriteFile(QStringLiteral("launched.zip"), first));
    ASSERT_TRUE(nginx.WriteFile(QStringLiteral("hosted.zip"), second));
    ASSERT_TRUE(nginx.Start()) << nginx.Error().toStdString();
    SaveSettings();
    ASSERT_TRUE(m_quarn.Start());

    PROGRAM_RUN run = RunProgram(kLauncher, {"/MOZ", "/turnoffpromptff"}, {}, kQuarnEnvironment);
    ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
    const QString urlA = nginx.Url(QStringLiteral("/launched.zip"));
    run = RunProgram(kLauncher, {"/MOZ", "/URL:" + urlA}, {}, kQuarnEnvironment);
    EXPECT_EQ(run.exitCode, 0) << "the launcher found the program: " << run.errors.toStdString();

    const QString urlB = nginx.Url(QStringLiteral("/hosted.zip"));
    run = RunProgram(kHost, {},
                     Frame("\"type:download||url:" + urlB.toUtf8() + "||title:hosted||extension:zip||\""),
                     kQuarnEnvironment, 60000);
    EXPECT_EQ(run.output, Reply("successful"));

    std::vector<DOWNLOAD_ITEM> items;
    ASSERT_TRUE(WaitForTwoCompleted(m_home, items)) << items.size() << " downloads in the store";
    std::map<QString, QString> files;
    for (const DOWNLOAD_ITEM &item : items)
        files[item.URLorg] = item.FileName;
    EXPECT_EQ(FileSha256(files[urlA]), Sha256(first)) << files[urlA].toStdString();
    EXPECT_EQ(FileSha256(files[urlB]), Sha256(second)) << files[urlB].toStdString();
    EXPECT_TRUE(files[urlB].endsWith(QStringLiteral("/hosted.zip"))) << files[urlB].toStdString();
}

TEST_F(QuarnHostProcess, ARefusedAddressIsARunErrorAndNoBoxHoldsTheNextHandOvers)
{
    NginxServer nginx;
    const QByteArray first(100000, 'a');
    const QByteArray second(200000, 'b');
    ASSERT_TRUE(nginx.WriteFile(QStringLiteral("a.zip"), first));
    ASSERT_TRUE(nginx.WriteFile(QStringLiteral("b.zip"), second));
    ASSERT_TRUE(nginx.Start()) << nginx.Error().toStdString();
    SaveSettings();
    ASSERT_TRUE(m_quarn.Start());

    auto batch = [](const QStringList &urls) {
        QByteArray text = R"("type:batchDownload||data:[)";
        for (const QString &url : urls)
            text += QByteArray(text.endsWith('[') ? "" : ",") + R"({\"url\":\")" + url.toUtf8()
                + R"(\",\"type\":\"zip\",\"name\":\"n)" + QByteArray::number(text.size()) + R"(\"})";
        return Frame(text + R"(]||")");
    };
    const QString urlA = nginx.Url(QStringLiteral("/a.zip"));
    const QString urlB = nginx.Url(QStringLiteral("/b.zip"));
    // Neither a file address nor an http address without a host makes a download.
    for (const char *refused : {"file:///etc/hosts", "http://", "http://:80/x.zip", "https://user@/x.zip"}) {
        SCOPED_TRACE(refused);
        const PROGRAM_RUN run =
            RunProgram(kHost, {}, batch({QString::fromLatin1(refused), urlA}), kQuarnEnvironment, 60000);
        EXPECT_EQ(run.output, Reply("runerror")) << "the refused address reaches the reply";
    }
    // A second hand-over of A meets "already listed"; B behind it is not held.
    const PROGRAM_RUN run = RunProgram(kHost, {}, batch({urlA, urlB}), kQuarnEnvironment, 60000);
    EXPECT_EQ(run.output, Reply("successful"));

    std::vector<DOWNLOAD_ITEM> items;
    ASSERT_TRUE(WaitForTwoCompleted(m_home, items)) << items.size() << " downloads in the store";
    EXPECT_EQ(items[0].URLorg, urlA);
    EXPECT_EQ(items[1].URLorg, urlB);
}

TEST_F(QuarnHostProcess, WithoutARunningQuarnTheHostStartsIt)
{
    QProcess host;
    host.setProcessEnvironment(QuarnProcessEnvironment());
    host.start(kHost, {});
    ASSERT_TRUE(host.waitForStarted(10000));
    host.write(Frame(kBatch2));
    ASSERT_TRUE(host.waitForBytesWritten(10000));
    host.closeWriteChannel();

    const QByteArray second = RecordDigest("http://127.0.0.1:9/b.zip||b c.zip");
    QElapsedTimer clock;
    clock.start();
    while (!m_quarn.Trace().contains(second) && clock.elapsed() < 60000)
        QThread::msleep(50);
    const QByteArray trace = m_quarn.Trace();
    EXPECT_TRUE(trace.contains("ProcessCopyData-0-8-" + RecordDigest("http://127.0.0.1:9/a.zip||a.zip")))
        << trace.toStdString();
    EXPECT_TRUE(trace.contains("ProcessCopyData-0-8-" + second));
    EXPECT_FALSE(host.waitForFinished(200)) << "the host waits for the program it started";

    ASSERT_EQ(m_quarn.Running().size(), 1u);
    ASSERT_TRUE(m_quarn.StopAll());
    ASSERT_TRUE(host.waitForFinished(20000));
    EXPECT_EQ(host.readAllStandardOutput(), Reply("successful"));
}

// With the store's disk full, a hand-over is refused by every way it comes
// (the browser keeps it), and nothing of it is left in the store; with room
// again the same address is taken and downloads.
TEST_F(QuarnHostProcess, AHandOverTheStoreCannotWriteIsRefused)
{
    CDownloadStore paths;
    SmallTmpfs disk(paths.GetDataFolder(), 512);
    if (!disk.Mounted())
        GTEST_SKIP() << "no tmpfs could be mounted here (the test needs root): the full disk is not tried";
    NginxServer nginx;
    QByteArray content(150001, '\0');
    for (int i = 0; i < content.size(); ++i)
        content[i] = char(i * 11 % 249);
    ASSERT_TRUE(nginx.WriteFile(QStringLiteral("full.zip"), content));
    ASSERT_TRUE(nginx.Start()) << nginx.Error().toStdString();
    SaveSettings();
    ASSERT_EQ(RunProgram(kLauncher, {"/MOZ", "/turnoffpromptff"}, {}, kQuarnEnvironment).exitCode, 0);
    ASSERT_TRUE(m_quarn.Start());

    disk.Fill();
    const QString url = nginx.Url(QStringLiteral("/full.zip"));
    PROGRAM_RUN run =
        RunProgram(kHost, {},
                   Frame("\"type:download||url:" + url.toUtf8() + "||title:full||extension:zip||\""),
                   kQuarnEnvironment, 60000);
    EXPECT_EQ(run.output, Reply("runerror"));
    run = RunProgram(m_quarn.InstallDir() + QStringLiteral("Quarn"), {"/URL:" + url}, {}, kQuarnEnvironment,
                     60000);
    EXPECT_EQ(run.exitCode, 1) << run.errors.toStdString();
    run = RunProgram(kLauncher, {"/MOZ", "/URL:" + url}, {}, kQuarnEnvironment, 60000);
    EXPECT_EQ(run.exitCode, 1) << run.errors.toStdString();

    disk.Free();
    std::vector<DOWNLOAD_ITEM> items;
    ASSERT_TRUE(ReadStoreCopy(m_home, items));
    EXPECT_TRUE(items.empty()) << "no phantom download";
    run = RunProgram(kHost, {},
                     Frame("\"type:download||url:" + url.toUtf8() + "||title:full||extension:zip||\""),
                     kQuarnEnvironment, 60000);
    EXPECT_EQ(run.output, Reply("successful"));
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 60000
           && !(ReadStoreCopy(m_home, items) && items.size() == 1 && items[0].Status == STATUS_COMPLETED))
        QThread::msleep(200);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].Status, STATUS_COMPLETED);
    EXPECT_EQ(FileSha256(items[0].FileName), Sha256(content));

    // After an orderly stop and a new start the store still holds exactly that one.
    ASSERT_TRUE(m_quarn.StopAll());
    ASSERT_TRUE(m_quarn.Start());
    ASSERT_TRUE(m_quarn.StopAll());
    ASSERT_TRUE(ReadStoreCopy(m_home, items));
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].URLorg, url);
}

struct HAND_OVER_RUN
{
    QString url;
    std::unique_ptr<QProcess> process;
    bool taken = false;
};

std::unique_ptr<QProcess> StartHandOver(HAND_OVER way, const QString &program, const QString &url)
{
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(QuarnProcessEnvironment());
    switch (way) {
    case HAND_OVER::Quarn:
        process->start(program, {"/URL:" + url});
        break;
    case HAND_OVER::Launcher:
        process->start(kLauncher, {"/MOZ", "/URL:" + url});
        break;
    case HAND_OVER::Host:
        process->start(kHost, {});
        process->write(Frame("\"type:download||url:" + url.toUtf8() + "||title:t||extension:zip||\""));
        process->closeWriteChannel();
        break;
    }
    return process;
}

// Starts `count` hand-overs at once and waits until each has ended; a copy of
// Quarn that one of them made the running program keeps running (and so does
// the host that started it), so those are ended at the end of the wait.
std::vector<HAND_OVER_RUN> HandOverBurst(HAND_OVER way, QuarnInstall &quarn, const QString &tag, int count,
                                         bool cold)
{
    std::vector<HAND_OVER_RUN> runs(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        runs[size_t(i)].url = QStringLiteral("http://127.0.0.1:9/%1-%2.zip").arg(tag).arg(i);
        runs[size_t(i)].process =
            StartHandOver(way, quarn.InstallDir() + QStringLiteral("Quarn"), runs[size_t(i)].url);
    }
    auto running = [&runs] {
        int n = 0;
        for (const HAND_OVER_RUN &run : runs)
            n += run.process->state() != QProcess::NotRunning ? 1 : 0;
        return n;
    };
    QElapsedTimer clock;
    clock.start();
    // At most one waits for the program it made: the host waits for it to end,
    // and Quarn's first start is that program.
    const int staying = cold && way != HAND_OVER::Launcher ? 1 : 0;
    while (running() > staying && clock.elapsed() < 180000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        for (HAND_OVER_RUN &run : runs)
            run.process->waitForFinished(1);
    }
    return runs;
}

// Checks a burst: every hand-over that said it was taken is stored exactly
// once, every other one ended with a failure and is not stored (a Quarn that
// became the program took its own address from its command line).
void ExpectStoredOrRefused(HAND_OVER way, std::vector<HAND_OVER_RUN> &runs,
                           const std::vector<DOWNLOAD_ITEM> &items, int &taken)
{
    std::map<QString, int> stored;
    for (const DOWNLOAD_ITEM &item : items)
        ++stored[item.URLorg];
    taken = 0;
    for (HAND_OVER_RUN &run : runs) {
        SCOPED_TRACE(run.url.toStdString());
        ASSERT_EQ(run.process->state(), QProcess::NotRunning) << "every hand-over ended";
        const QByteArray output = run.process->readAllStandardOutput();
        const bool ok = run.process->exitStatus() == QProcess::NormalExit && run.process->exitCode() == 0
            && (way != HAND_OVER::Host || output == Reply("successful"));
        if (ok) {
            ++taken;
            EXPECT_EQ(stored[run.url], 1) << "taken, so stored exactly once";
        } else {
            EXPECT_EQ(stored[run.url], 0) << "refused, so not stored: " << output.toStdString()
                                          << run.process->readAllStandardError().toStdString();
            if (way != HAND_OVER::Host)
                EXPECT_EQ(run.process->exitCode(), 1);
            else
                EXPECT_EQ(output, Reply("runerror"));
        }
    }
}

// 60 hand-overs at once, into no running Quarn (the burst starts it) and then
// into the running one: each is stored exactly once or refused with a failure.
void QuarnHostProcess::RunBursts(HAND_OVER way, const char *name)
{
    SaveSettings(0); // stored only: no download starts
    PROGRAM_RUN off = RunProgram(kLauncher, {"/MOZ", "/turnoffpromptff"}, {}, kQuarnEnvironment);
    ASSERT_EQ(off.exitCode, 0) << off.errors.toStdString();
    constexpr int kBurst = 60;
    std::vector<HAND_OVER_RUN> cold =
        HandOverBurst(way, m_quarn, QStringLiteral("%1-cold").arg(name), kBurst, true);
    ASSERT_TRUE(WindowAnswers()) << "the burst started Quarn";
    std::vector<HAND_OVER_RUN> warm =
        HandOverBurst(way, m_quarn, QStringLiteral("%1-warm").arg(name), kBurst, false);
    ASSERT_EQ(m_quarn.Running().size(), 1u) << "one Quarn took them all";
    ASSERT_TRUE(m_quarn.StopAll()) << "the orderly stop ends it";
    for (std::vector<HAND_OVER_RUN> *runs : {&cold, &warm}) {
        for (HAND_OVER_RUN &run : *runs)
            run.process->waitForFinished(20000); // the host that started Quarn
    }
    std::vector<DOWNLOAD_ITEM> items;
    ASSERT_TRUE(ReadStoreCopy(m_home, items));
    int coldTaken = 0, warmTaken = 0;
    ExpectStoredOrRefused(way, cold, items, coldTaken);
    ExpectStoredOrRefused(way, warm, items, warmTaken);
    // A sender whose bounded wait ran out on a starved machine is refused, and
    // its browser keeps the download: what counts is that none is lost.
    EXPECT_GT(warmTaken, 0) << "a running Quarn takes a burst";
    EXPECT_GT(coldTaken, 0);
    std::printf("[ burst    ] %s: cold %d of %d taken, warm %d of %d\n", name, coldTaken, kBurst, warmTaken,
                kBurst);
}

TEST_F(QuarnHostProcess, BurstsOfSecondStartsAreStoredExactlyOnceOrRefused)
{
    RunBursts(HAND_OVER::Quarn, "quarn");
}

TEST_F(QuarnHostProcess, BurstsOfLaunchersAreStoredExactlyOnceOrRefused)
{
    RunBursts(HAND_OVER::Launcher, "launcher");
}

TEST_F(QuarnHostProcess, BurstsOfHostRequestsAreStoredExactlyOnceOrRefused)
{
    RunBursts(HAND_OVER::Host, "host");
}

#endif

} // namespace

namespace {

// The browsers start the host named by absolute path in these manifests.
TEST(NativeHostManifests, TheBuildWritesOnePerBrowserFamilyNamingThisHost)
{
    for (const char *family : {"firefox", "chromium"}) {
        SCOPED_TRACE(family);
        const QDir folder(QStringLiteral(QUARN_PROGRAM_DIR "/native-messaging/") + QLatin1String(family));
        const QStringList manifests = folder.entryList({QStringLiteral("*.json")}, QDir::Files);
        ASSERT_EQ(manifests.size(), 1);
        QFile file(folder.filePath(manifests.front()));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const nlohmann::json manifest = nlohmann::json::parse(file.readAll().toStdString(), nullptr, false);
        ASSERT_TRUE(manifest.is_object());
        EXPECT_EQ(manifest.value("path", ""), kHost.toStdString());
        EXPECT_EQ(manifest.value("type", ""), "stdio");
        EXPECT_EQ(manifest.value("name", "") + ".json", manifests.front().toStdString());
        EXPECT_TRUE(
            manifest.contains(std::string(family) == "firefox" ? "allowed_extensions" : "allowed_origins"));
    }
    EXPECT_TRUE(QFileInfo(kHost).isExecutable());
}

} // namespace
