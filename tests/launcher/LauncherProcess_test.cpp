// The built QNLauncher as a browser integration starts it: its exit code, what
// the running main window receives, and what a new start of the program gets.
#include "LauncherTestSupport.h"
#include "support/FakeMainProgram.h"
#include "support/FakeMainWindow.h"
#include "support/ProgramRun.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

namespace {

using namespace launcher_test;
using quarn::test::FakeMainProgram;
using quarn::test::FakeMainWindow;
using quarn::test::PROGRAM_RUN;
using quarn::test::RunProgram;

const QString kLauncher = QStringLiteral(QUARN_PROGRAM_DIR "/QNLauncher");

class LauncherProcess : public ::testing::Test
{
protected:
    void SetUp() override
    {
        PutValues({{"Install_Dir", "sz:" + m_program.InstallDir()}, {"PromptFireFox", "dword:0"}});
    }

    // Without a display: only a dialog would need one.
    PROGRAM_RUN Run(const QStringList &arguments)
    {
        return RunProgram(kLauncher, arguments, {}, {{"QT_QPA_PLATFORM", "none"}, {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}});
    }

    quarn::test::TempHome m_home;
    FakeMainProgram m_program{m_home.Path() + QStringLiteral("/program")};
};

TEST_F(LauncherProcess, RecordsReachTheRunningWindow)
{
    FakeMainWindow window;
    ASSERT_TRUE(window.Listen());
    PROGRAM_RUN run = Run({"/MOZ", "/URL:https://www.youtube.com/watch#!v=q1"});
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
    run = Run({"/IE", "/turnoffpromptie"});
    EXPECT_EQ(run.exitCode, 0);
    const std::vector<QString> expected = {"front", "4/0/https://www.youtube.com/watch?v=q1",
                                           "7/0/https://www.quarn.software/"};
    EXPECT_EQ(window.Summary(), expected);
    EXPECT_TRUE(m_program.Starts().isEmpty());
    EXPECT_EQ(ReadValues().count("PromptIE"), 0u) << "the running program saves it, not the launcher";
}

TEST_F(LauncherProcess, WithoutAWindowSwitchesWriteTheRegistryAndFilesStartTheProgram)
{
    PROGRAM_RUN run = Run({"/MOZ", "/turnoffcatchff"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(ReadValues()["CaptureFirefox"], "dword:0");
    PutValues({{"CaptureFirefox", "dword:1"}});

    run = Run({"/MOZ", "/URL:\"http://h.example/x y.iso\""});
    EXPECT_EQ(run.exitCode, 0);
    ASSERT_TRUE(m_program.WaitForStarts(1));
    EXPECT_EQ(m_program.Starts().back(), "/newdownload:\n/URL:http://h.example/x y.iso");

    run = Run({"/MOZ", "/URL:http://h.example/page.html"});
    EXPECT_EQ(run.exitCode, 1) << "not a listed file type";
    run = Run({});
    EXPECT_EQ(run.exitCode, 1) << "no mode";
}

} // namespace
