#include "core/DownloadOpenRule.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace {

struct OPEN_CASE
{
    const char *name;
    QByteArray content;
    bool executable;
    bool opensFolder;
};

// Names and modes: everything either of the old rules refused stays refused,
// and packages join them.
const OPEN_CASE kCases[] = {
    {"photo.png", QByteArray("\x89PNG\r\n\x1a\n", 8), false, false},
    {"notes.txt", "hello", false, false},
    {"movie.mkv", "\x1a\x45\xdf\xa3", false, false},
    {"archive.zip", "PK\x03\x04", false, false},
    {"a.run", "x", false, true},
    {"a.bin", "x", false, true},
    {"a.bat", "echo", false, true},
    {"a.cmd", "echo", false, true},
    {"a.exe", "MZ", false, true},
    {"a.sh", "echo", false, true},
    {"Tool.PY", "print(1)", false, true},
    {"a.pl", "print 1;", false, true},
    {"a.rb", "puts 1", false, true},
    {"a.jar", "PK\x03\x04", false, true},
    {"a.AppImage", "x", false, true},
    {"app.desktop", "[Desktop Entry]\nExec=x\n", false, true},
    {"a.deb", "!<arch>\n", false, true},
    {"a.rpm", "x", false, true},
    {"a.flatpakref", "x", false, true},
    {"a.snap", "x", false, true},
    {"a.msi", "x", false, true},
    {"renamed.txt", "#!/bin/sh\necho hi\n", false, true},
    {"program",
     "\x7f"
     "ELF\x02\x01\x01",
     false, true},
    {"plain.dat", "x", true, true},
    {"song.mp3", "ID3", true, true},
};

class DownloadOpenRuleTest : public ::testing::Test
{
protected:
    QString Write(const OPEN_CASE &c)
    {
        QFile file(dir.filePath(QString::fromLatin1(c.name)));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.content);
        file.close();
        const auto exec = QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther;
        file.setPermissions(c.executable ? file.permissions() | exec : file.permissions() & ~exec);
        return file.fileName();
    }
    QTemporaryDir dir;
};

TEST_F(DownloadOpenRuleTest, RunnableFilesOpenTheirFolderOthersThemselves)
{
    for (const OPEN_CASE &c : kCases) {
        const QString path = Write(c);
        EXPECT_EQ(c.opensFolder, CDownloadOpenRule::IsRunnable(path)) << c.name;
        EXPECT_EQ(c.opensFolder ? dir.path() : path, CDownloadOpenRule::OpenTarget(path, false)) << c.name;
    }
}

TEST_F(DownloadOpenRuleTest, AFolderIsAFolderAndAMissingFileIsJudgedByName)
{
    EXPECT_EQ(dir.path(), CDownloadOpenRule::OpenTarget(dir.path(), true));
    EXPECT_EQ(dir.path(), CDownloadOpenRule::OpenTarget(dir.path(), false));
    EXPECT_EQ(dir.path(), CDownloadOpenRule::OpenTarget(dir.filePath(QStringLiteral("gone.run")), false));
    EXPECT_EQ(dir.filePath(QStringLiteral("gone.png")),
              CDownloadOpenRule::OpenTarget(dir.filePath(QStringLiteral("gone.png")), false));
}

} // namespace
