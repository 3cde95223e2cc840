#include "platform/EventLog.h"
#include "platform/Folders.h"
#include "platform/TraceSink.h"
#include "support/TempHome.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <sys/stat.h>

using platform::Folders;

// The temporary home covers the home folder too: defaults written as "~/..."
// (the download folder) land inside it, and the real home comes back after.
TEST(Folders, FollowXdgVariablesAndTheTemporaryHome)
{
    const QByteArray realHome = qgetenv("HOME");
    {
        quarn::test::TempHome home;
        EXPECT_EQ(Folders::DataHome(), home.DataHome());
        EXPECT_EQ(Folders::CacheHome(), home.CacheHome());
        EXPECT_EQ(Folders::ConfigHome(), home.ConfigHome());
        EXPECT_EQ(QDir::homePath(), home.Home());
        EXPECT_TRUE(QFileInfo(home.Home()).isDir());
    }
    EXPECT_EQ(qgetenv("HOME"), realHome);
}

TEST(Folders, RuntimeDirIsPrivateAndRefusedWhenOpen)
{
    quarn::test::TempHome home;
    const QString runtime = Folders::RuntimeDir();
    ASSERT_EQ(runtime, home.RuntimeHome() + "/quarn");
    struct stat info
    {
    };
    ASSERT_EQ(stat(runtime.toUtf8().constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    chmod(runtime.toUtf8().constData(), 0777);
    EXPECT_TRUE(Folders::RuntimeDir().isEmpty()) << "a folder open to others is refused";
}

TEST(Folders, ProgramDirIsTheExecutablesFolderUnlessSet)
{
    EXPECT_TRUE(QFileInfo(Folders::ProgramDir()).isDir());
    Folders::SetProgramDir("/opt/quarn");
    EXPECT_EQ(Folders::ProgramDir(), "/opt/quarn");
    Folders::SetProgramDir({});
}

TEST(Folders, CreatePathMakesPrivateParents)
{
    quarn::test::TempHome home;
    const QString deep = home.Path() + "/a/b/c";
    ASSERT_TRUE(Folders::CreatePath(deep));
    struct stat info
    {
    };
    ASSERT_EQ(stat((home.Path() + "/a/b").toUtf8().constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_FALSE(Folders::CreatePath({}));
}

TEST(TraceSink, CapturedLinesArriveWhole)
{
    QStringList lines;
    platform::TraceSink::SetSink([&](const QString &line) { lines << line; });
    platform::TraceSink::WriteF("CDownloadService::StopDownloadingJob-%d\r\n", 1);
    platform::TraceSink::SetSink({});
    platform::TraceSink::Write("dropped\r\n");
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines[0], "CDownloadService::StopDownloadingJob-1\r\n");
}

TEST(EventLog, CapturedEventsKeepTheirFields)
{
    std::vector<platform::EventLog::Event> events;
    platform::EventLog::SetSink([&](const platform::EventLog::Event &e) { events.push_back(e); });
    platform::EventLog::Report({"ThreadLib", platform::EventLog::Error, 0, 0, {"text"}});
    platform::EventLog::SetSink({});
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].source, "ThreadLib");
    EXPECT_EQ(events[0].strings, QStringList {"text"});
}
