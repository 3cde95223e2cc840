// The built QNLauncher as a browser integration starts it: its exit code, what
// the running main window receives, and what a new start of the program gets.
#include "LauncherTestSupport.h"
#include "support/FakeMainProgram.h"
#include "support/FakeMainWindow.h"
#include "support/ProgramRun.h"
#include "support/TempHome.h"

#include "platform/Folders.h"
#include "platform/WindowChannelClient.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QProcess>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

using namespace launcher_test;
using quarn::test::FakeMainProgram;
using quarn::test::FakeMainWindow;
using quarn::test::PROGRAM_RUN;
using quarn::test::RunProgram;

// The program directory is a string literal defined by the build, joined to the name at compile
// time.
const QString kLauncher = QStringLiteral(QUARN_PROGRAM_DIR "/QNLauncher");

// Runs the launcher as a separate process, so the test sees just its exit code, its error output,
// the registry values and what the fakes received.
class LauncherProcess : public ::testing::Test
{
protected:
    // Names the fake program as the installed one and switches the Firefox prompt off, so that the
    // runs below hand a download on without a question. Tests that want the question switch it on
    // again.
    void SetUp() override
    {
        PutValues({{"Install_Dir", "sz:" + m_program.InstallDir()}, {"PromptFireFox", "dword:0"}});
    }

    // Without a display: only a dialog would need one.
    PROGRAM_RUN Run(const QStringList &arguments)
    {
        return RunProgram(kLauncher, arguments, {},
                          {{"QT_QPA_PLATFORM", "none"}, {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}});
    }

    // Declared before m_program, whose path is built from it: members are constructed in this
    // order.
    quarn::test::TempHome m_home;
    FakeMainProgram m_program {m_home.Path() + QStringLiteral("/program")};
};

// Hands over a video page and then a switch while a window is listening. The "#!v=" of the page
// arrives as "?v=", and the switch arrives as command 7 with a fixed address as its text. "front"
// appears once because the switch does not raise the window.
TEST_F(LauncherProcess, RecordsReachTheRunningWindow)
{
    FakeMainWindow window;
    // The window must listen before the launcher runs, or the launcher would find none and start
    // the program.
    ASSERT_TRUE(window.Listen());
    PROGRAM_RUN run = Run({"/MOZ", "/URL:https://www.youtube.com/watch#!v=q1"});
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
    run = Run({"/IE", "/turnoffpromptie"});
    EXPECT_EQ(run.exitCode, 0);
    const std::vector<QString> expected = {"front", "4/0/https://www.youtube.com/watch?v=q1",
                                           "7/0/http://www.quarnsoft.com/"};
    EXPECT_EQ(window.Summary(), expected);
    EXPECT_TRUE(m_program.Starts().isEmpty());
    EXPECT_EQ(ReadValues().count("PromptIE"), 0u) << "the running program saves it, not the launcher";
}

// Starts with no window at all, where a switch goes straight into the registry, and then lets a
// download bring the program up.
TEST_F(LauncherProcess, WithoutAWindowSwitchesWriteTheRegistryAndFilesStartTheProgram)
{
    PROGRAM_RUN run = Run({"/MOZ", "/turnoffcatchff"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(ReadValues()["CaptureFirefox"], "dword:0");
    // Undoes the switch just tested; with capturing off the next download would be left to the
    // browser.
    PutValues({{"CaptureFirefox", "dword:1"}});

    // The started program opens its window; the launcher hands the address
    // to it itself and ends 0 only on its answer.
    FakeMainWindow window;
    QTimer opener;
    // Plays the part of the started program: every 20 ms it looks for a recorded start, and it
    // opens the window after that. Opening it earlier would let the launcher find a window at once
    // and skip the start. The timer needs events to be processed while the launcher runs.
    QObject::connect(&opener, &QTimer::timeout, [&] {
        if (!m_program.Starts().isEmpty() && window.Listen())
            opener.stop();
    });
    opener.start(20);
    // The quotes around the address are removed on the way and the blank inside it stays, as the
    // expected record shows.
    run = Run({"/MOZ", "/URL:\"http://h.example/x y.iso\""});
    EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
    ASSERT_EQ(m_program.Starts().size(), 1);
    EXPECT_EQ(m_program.Starts().back(), QString()) << "started without arguments";
    const std::vector<QString> expected = {"front", "4/0/http://h.example/x y.iso"};
    EXPECT_EQ(window.Summary(), expected);

    // The window is still listening here, so the exit code 1 comes from the file type and not from
    // a missing receiver.
    run = Run({"/MOZ", "/URL:http://h.example/page.html"});
    EXPECT_EQ(run.exitCode, 1) << "not a listed file type";
    run = Run({});
    EXPECT_EQ(run.exitCode, 1) << "no mode";
}

// A question that no display can show leaves the download with the browser:
// exit 1 and a line saying why, never an abort.
TEST_F(LauncherProcess, WithoutADisplayAQuestionLeavesTheDownloadWithTheBrowser)
{
    // Switches the question on, which the fixture had switched off.
    PutValues({{"PromptFireFox", "dword:1"}});
    // Three ways to have no display: nothing named at all, the xcb platform without a display, and
    // xcb with a display number that is expected not to answer.
    const struct
    {
        const char *platform, *display;
    } desktops[] = {{"", ""}, {"xcb", ""}, {"xcb", ":97"}};
    for (const auto &desktop : desktops) {
        SCOPED_TRACE(std::string("QT_QPA_PLATFORM=") + desktop.platform + " DISPLAY=" + desktop.display);
        // WAYLAND_DISPLAY is emptied too, so that a Wayland session on the test machine cannot
        // show the dialog after all.
        std::map<QString, QString> environment = {{"QT_QPA_PLATFORM", desktop.platform},
                                                  {"DISPLAY", desktop.display},
                                                  {"WAYLAND_DISPLAY", ""}};
        // Calls RunProgram directly because Run() would set its own platform and display.
        PROGRAM_RUN run = RunProgram(kLauncher, {"/MOZ", "/URL:http://h.example/x.iso"}, {}, environment);
        ASSERT_TRUE(run.finished) << "ended by a signal";
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_TRUE(
            run.errors.contains("QNLauncher: no display can be opened to ask about http://h.example/x.iso"))
            << run.errors.toStdString();

        // With capturing off, a video page's notice cannot be shown either.
        PutValues({{"CaptureFirefox", "dword:0"}});
        // With capturing off a video page leads to the information dialog instead of the question.
        // Capturing is switched on again right after the run and before the assertions, because
        // the next desktop's file would otherwise be refused without any message.
        run = RunProgram(kLauncher, {"/MOZ", "/URL:https://www.youtube.com/watch?v=q1"}, {}, environment);
        PutValues({{"CaptureFirefox", "dword:1"}});
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_TRUE(run.errors.contains("QNLauncher: no display can be opened")) << run.errors.toStdString();
    }
    EXPECT_TRUE(m_program.Starts().isEmpty());
}

// Tries the two lengths on either side of the limit. The base has 17 characters and ".zip" has 4,
// so 10218 letters make an address of 10239, which fits, and 10219 make 10240, which does not.
TEST_F(LauncherProcess, AnAddressTooLongForARecordIsRefusedNotCut)
{
    FakeMainWindow window;
    ASSERT_TRUE(window.Listen());
    const QString base = QStringLiteral("http://h.example/");
    for (const QString &url : {base + QString(10239 - int(base.size()) - 4, QLatin1Char('v')) + ".zip",
                               base + QString(10240 - int(base.size()) - 4, QLatin1Char('v')) + ".zip"}) {
        // The address is pure ASCII, so its length in characters is also its length in bytes.
        const bool fits = url.size() <= 10239;
        SCOPED_TRACE(url.size());
        const PROGRAM_RUN run = Run({"/MOZ", "/URL:" + url});
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.exitCode, fits ? 0 : 1);
        EXPECT_EQ(run.errors.contains("longer than 10239 bytes"), !fits) << run.errors.toStdString();
    }
    // Both entries, "front" and the record, come from the first address; the refused one must not
    // even raise the window.
    const std::vector<QString> sent = window.Summary();
    ASSERT_EQ(sent.size(), 2u) << "only the address that fits is handed on";
    // Checks the tail of the record, where a shortened address would have lost its ".zip".
    EXPECT_TRUE(sent.back().endsWith(QString(20, QLatin1Char('v')) + ".zip"));
}

// End to end: the real Quarn, offscreen, takes what the launcher hands it.
TEST_F(LauncherProcess, TheRunningQuarnTakesAVideoPageAndAFile)
{
    // Replaces the fake program of the fixture by the built one.
    PutValues({{"Install_Dir", "sz:" QUARN_PROGRAM_DIR "/"}});
    QProcess quarn;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    // Makes Quarn write the "ProcessCopyData-" lines to its error output, which this test counts.
    environment.insert("QUARN_TRACE", "1");
    quarn.setProcessEnvironment(environment);
    quarn.start(QStringLiteral(QUARN_PROGRAM_DIR "/Quarn"), {});
    ASSERT_TRUE(quarn.waitForStarted(10000));
    // Used just to wait, up to 30 seconds, until Quarn's window answers. A launcher started sooner
    // could miss the window and start a second Quarn.
    platform::WindowChannelClient probe;
    ASSERT_TRUE(
        probe.ConnectWithRetry(platform::WindowChannel::SocketPath(platform::Folders::RuntimeDir(),
                                                                   QString::fromLatin1(kQuarnWindowClass)),
                               QString::fromLatin1(kQuarnWindowTitle), 30000));
    probe.Close();
    // Quarn's first start writes the whole default file-type list into
    // "ExtensionsEnabled"; the test narrows it to the types it uses.
    PutValues({{"ExtensionsEnabled", "sz:ISO ZIP"}});

    QByteArray trace;
    // Adds new error output to trace until the text has appeared count times or 20 seconds are
    // over. It counts over everything read so far, so a line that arrived during an earlier wait
    // is found too.
    const auto waitFor = [&](const QByteArray &text, int count) {
        QElapsedTimer clock;
        clock.start();
        while (trace.count(text) < count && clock.elapsed() < 20000) {
            quarn.waitForReadyRead(50);
            trace += quarn.readAllStandardError();
        }
        return trace.count(text) >= count;
    };
    EXPECT_EQ(Run({"/MOZ", "/URL:https://www.youtube.com/watch#v=abc"}).exitCode, 0);
    // Builds the same record the launcher should have sent. The trace holds a SHA-256 of the bytes
    // received, so one differing byte makes the wait fail.
    const QByteArray record =
        COPYDATA_COMMAND::Make(COPYCMD_NEW_DOWNLOAD, 0, "https://www.youtube.com/watch?v=abc", {}).Encode();
    EXPECT_TRUE(
        waitFor("ProcessCopyData-4-0-" + QCryptographicHash::hash(record, QCryptographicHash::Sha256).toHex(),
                1))
        << trace.toStdString();

    // Lines already seen are counted first, so that the next wait needs a new one: after 1 line it
    // waits for the second.
    const int before = int(trace.count("ProcessCopyData-"));
    // The address points at the local machine, so the test needs no outside server.
    EXPECT_EQ(Run({"/MOZ", "/URL:http://127.0.0.1:9/a file.zip"}).exitCode, 0);
    EXPECT_TRUE(waitFor("ProcessCopyData-", before + 1))
        << "the new start handed the file over: " << trace.toStdString();
    quarn.kill();
    // Waits for the process to end before the temporary home it works in is removed.
    quarn.waitForFinished(10000);
}

} // namespace
