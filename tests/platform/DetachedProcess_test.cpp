// A started program holds nothing of its starter: no descriptor beyond standard
// input, output and error (all /dev/null), and a session of its own.
#include "platform/DetachedProcess.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

namespace {

// Waits (bounded) until the child has run the program, not our copy of us.
bool WaitForExec(pid_t pid, const QByteArray &program)
{
    for (int i = 0; i < 800; ++i) { // 20 s
        if (QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid)).toUtf8() == program)
            return true;
        QThread::msleep(25);
    }
    return false;
}

TEST(DetachedProcess, TheChildKeepsOnlyDevNullAndHasItsOwnSession)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // A descriptor of ours without close-on-exec, as a library might leave one.
    const int leaked = ::open("/dev/zero", O_RDONLY);
    ASSERT_GE(leaked, 0);
    QString why;
    const QString sleeper = QStringLiteral("/bin/sleep");
    const pid_t pid = platform::DetachedProcess::Start(sleeper, {"30"}, folder.path(), &why);
    ::close(leaked);
    ASSERT_GT(pid, 0) << why.toStdString();
    ASSERT_TRUE(WaitForExec(pid, QFileInfo(sleeper).canonicalFilePath().toUtf8()));

    const QString proc = QStringLiteral("/proc/%1/").arg(pid);
    // Right after the exec the loader may still hold a library open for a
    // moment; an inherited descriptor would stay.
    QStringList descriptors;
    for (int i = 0; i < 400; ++i) { // 10 s
        descriptors = QDir(proc + "fd").entryList(QDir::NoDotAndDotDot | QDir::AllEntries, QDir::Name);
        if (descriptors == QStringList {"0", "1", "2"})
            break;
        QThread::msleep(25);
    }
    EXPECT_EQ(descriptors, (QStringList {"0", "1", "2"})) << "no inherited descriptor";
    for (const QString &fd : descriptors)
        EXPECT_EQ(QFile::symLinkTarget(proc + "fd/" + fd), "/dev/null") << fd.toStdString();
    QFile stat(proc + "stat");
    ASSERT_TRUE(stat.open(QIODevice::ReadOnly));
    const QList<QByteArray> fields = stat.readAll().split(' ');
    ASSERT_GT(fields.size(), 5);
    EXPECT_EQ(fields[5].toLong(), long(pid)) << "the child leads its own session";
    EXPECT_EQ(QFile::symLinkTarget(proc + "cwd"), QDir(folder.path()).canonicalPath());

    ::kill(pid, SIGKILL);
    EXPECT_EQ(platform::DetachedProcess::Wait(pid), -1) << "killed, not ended";
}

TEST(DetachedProcess, AProgramThatCannotRunIsReported)
{
    QString why;
    EXPECT_EQ(platform::DetachedProcess::Start("/nonexistent/Quarn", {}, QString(), &why), -1);
    EXPECT_FALSE(why.isEmpty());
}

} // namespace
