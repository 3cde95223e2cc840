/*
 * Checks the file helpers on real files: splitting paths, creating, renaming, sizing and wiping
 * files, and making folders. The helpers that create, rename, remove, resize or wipe a file return
 * 1 for success and 0 for a refusal or failure, and the tests also look at what is left on disk.
 * The fixture builds paths inside a temporary home; the test across file systems also puts a file
 * in /dev/shm.
 */
#include "util/FileRoutines.h"

#include "support/TempHome.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using quarn::test::FileContent;
using quarn::test::PutFile;

// GoogleTest builds a new fixture object for each test, so each one gets its own m_home.
class FileRoutinesTest : public ::testing::Test
{
protected:
    QString PathOf(const QString &name) const { return m_home.Path() + QLatin1Char('/') + name; }
    quarn::test::TempHome m_home;
};

} // namespace

TEST(FileRoutines, GetDirectoryPart)
{
    // The folder is what stands before the last slash, without that slash. "/dir/sub/" gives
    // "/dir/sub", and "/file" gives an empty text, not "/".
    const struct
    {
        const char *path, *folder;
    } cases[] = {
        {"name.txt", ""}, {"/dir/file", "/dir"}, {"/dir/sub/", "/dir/sub"}, {"/file", ""}, {"", ""},
    };
    for (const auto &test : cases) {
        SCOPED_TRACE(test.path);
        EXPECT_EQ(GetDirectoryPart(QString::fromUtf8(test.path)), QString::fromUtf8(test.folder));
        // The old text shows that the output is overwritten even when the result is empty.
        QString out = QStringLiteral("stale");
        GetDirectoryPart(out, QString::fromUtf8(test.path));
        EXPECT_EQ(out, QString::fromUtf8(test.folder));
    }
}

TEST_F(FileRoutinesTest, ExistsCreateEmptyAndRemove)
{
    // The star is a real character of the file name, so the query for "e?.txt" below would find
    // this file if patterns were expanded.
    const QString path = PathOf(QStringLiteral("e*.txt"));
    EXPECT_EQ(FileExists(path), 0);
    EXPECT_EQ(FileExists(QString()), 0);
    EXPECT_EQ(FileExists(m_home.Path()), 1); // folders count
    ASSERT_EQ(CreateEmptyFile(path), 1);
    EXPECT_EQ(FileExists(path), 1);
    EXPECT_EQ(FileExists(PathOf(QStringLiteral("e?.txt"))), 0); // no wildcards
    EXPECT_LE(qAbs(QFileInfo(path).lastModified().secsTo(QDateTime::currentDateTime())), 5);

    PutFile(path, "keep");
    // An existing file is refused and must not be emptied on the way.
    EXPECT_EQ(CreateEmptyFile(path), 0);
    EXPECT_EQ(FileContent(path, "<missing>"), "keep");

    EXPECT_EQ(RemoveFile(path), 1);
    EXPECT_EQ(FileExists(path), 0);
    EXPECT_EQ(RemoveFile(path), 0);
    EXPECT_EQ(RemoveFile(m_home.Path()), 0); // not a folder
}

TEST_F(FileRoutinesTest, RenameNeverReplacesAnExistingTarget)
{
    const QString from = PathOf(QStringLiteral("a.part")), to = PathOf(QStringLiteral("a.zip"));
    PutFile(from, "new");
    PutFile(to, "old");
    // A plain POSIX rename would silently replace the target, so the helper has to refuse by
    // itself. Both files must keep their content.
    EXPECT_EQ(RenameFile(from, to), 0);
    EXPECT_EQ(FileContent(from, "<missing>"), "new");
    EXPECT_EQ(FileContent(to, "<missing>"), "old");

    ASSERT_EQ(RemoveFile(to), 1);
    EXPECT_EQ(RenameFile(from, to), 1);
    EXPECT_EQ(FileExists(from), 0);
    EXPECT_EQ(FileContent(to, "<missing>"), "new");
    EXPECT_EQ(RenameFile(from, PathOf(QStringLiteral("b"))), 0); // source gone
}

TEST_F(FileRoutinesTest, RenameAcrossFileSystemsCopiesThenDeletes)
{
    // /dev/shm is a separate file system on most machines; skip where it is not.
    const QString shm = QStringLiteral("/dev/shm");
    struct stat home
    {
    }, other {};
    // st_dev tells file systems apart. With equal values the rename would be an ordinary one and
    // the copy would go untested. Write access is needed because the source file is placed there.
    if (stat(QFile::encodeName(m_home.Path()).constData(), &home) != 0
        || stat(QFile::encodeName(shm).constData(), &other) != 0 || home.st_dev == other.st_dev
        || access("/dev/shm", W_OK) != 0)
        GTEST_SKIP() << "no second writable file system";
    // The process id keeps runs at the same time from using the same name in this shared folder.
    const QString from = shm + QStringLiteral("/quarn-move-%1").arg(getpid());
    const QString to = PathOf(QStringLiteral("moved.bin"));
    QByteArray bytes(200000, 'q');
    PutFile(from, bytes);
    EXPECT_EQ(RenameFile(from, to), 1);
    EXPECT_EQ(FileExists(from), 0);
    EXPECT_EQ(FileContent(to, "<missing>"), bytes);

    // Back again onto an existing name: refused, both stay.
    PutFile(from, "other");
    EXPECT_EQ(RenameFile(from, to), 0);
    EXPECT_EQ(FileContent(from, "<missing>"), "other");
    EXPECT_EQ(FileContent(to, "<missing>"), bytes);
    // This file lies outside m_home, so the test removes it by itself.
    RemoveFile(from);
}

TEST_F(FileRoutinesTest, LengthsGetSetAndCreate)
{
    const QString path = PathOf(QStringLiteral("len"));
    // An empty path, an absent file and a folder all give 0, so the length alone does not tell
    // them from an empty file.
    EXPECT_EQ(GetFileLength(QString()), 0u);
    EXPECT_EQ(GetFileLength(path), 0u);
    EXPECT_EQ(GetFileLength(m_home.Path()), 0u);

    // An absent path is created with the length.
    EXPECT_EQ(SetFileLength(path, 3000), 1);
    EXPECT_EQ(GetFileLength(path), 3000u);
    PutFile(path, "abcdef");
    EXPECT_EQ(SetFileLength(path, 3), 1); // shorter keeps the start
    EXPECT_EQ(FileContent(path, "<missing>"), "abc");

    EXPECT_EQ(CreateFileWithLength(path, 10), 1); // emptied, then sized
    // Sizing without emptying first would leave "abc" and seven zeros here.
    EXPECT_EQ(FileContent(path, "<missing>"), QByteArray(10, '\0'));

    // 4 GiB + 5 wraps in the 32-bit length, not in the 64-bit one (sparse).
    const quint64 big = (quint64(1) << 32) + 5;
    // A file system may refuse a file this long, and then the checks are skipped. Otherwise
    // 4294967301 modulo 2^32 leaves 5 for the 32-bit length.
    if (CreateFileWithLength(path, big) == 1) {
        EXPECT_EQ(GetFileLength(path), 5u);
        EXPECT_EQ(GetFileLength64(path), big);
    }
    EXPECT_EQ(SetFileLength(m_home.Path(), 1), 0);
}

TEST_F(FileRoutinesTest, WipeWritesZeroBlocksThenDeletes)
{
    const QString path = PathOf(QStringLiteral("secret"));
    PutFile(path, QByteArray(2500, 'S'));
    std::vector<quint32> blocks;
    // The callback receives the size of each block, and its result decides whether the wipe goes
    // on.
    EXPECT_EQ(WipeAndDeleteFile(path,
                                [&](quint32 size) {
                                    blocks.push_back(size);
                                    return true;
                                }),
              1);
    // 2500 bytes are two full blocks of 1024 and a rest of 452, so the last block does not reach
    // past the old end.
    EXPECT_EQ(blocks, (std::vector<quint32> {1024, 1024, 452}));
    EXPECT_EQ(FileExists(path), 0);

    // The content really is zero before the delete: stop before the last
    // block and look.
    PutFile(path, QByteArray(2500, 'S'));
    int seen = 0;
    // The callback agrees twice and refuses at the third call, when seen is 3. Two blocks, 2048
    // bytes, are zero by then and the last 452 are still 'S', so the callback runs before its
    // block is written.
    EXPECT_EQ(WipeAndDeleteFile(path, [&](quint32) { return ++seen < 3; }), 0);
    // A failed write is reported and the file stays for another attempt.
    EXPECT_EQ(FileContent(path, "<missing>"), QByteArray(2048, '\0') + QByteArray(452, 'S'));

    // The callback may be left out; the same file is now wiped from the start and deleted.
    EXPECT_EQ(WipeAndDeleteFile(path), 1);
    EXPECT_EQ(FileExists(path), 0);
    EXPECT_EQ(WipeAndDeleteFile(m_home.Path()), 0);
}

TEST_F(FileRoutinesTest, CreateDirectoryPathMakesEveryMissingParent)
{
    ASSERT_TRUE(QDir().mkpath(PathOf(QStringLiteral("a"))));
    // Only "a" exists, so both "b" and "c" must be made, and the slash at the end adds no further
    // folder.
    CreateDirectoryPath(PathOf(QStringLiteral("a/b/c/")));
    EXPECT_TRUE(QFileInfo(PathOf(QStringLiteral("a/b"))).isDir());
    EXPECT_TRUE(QFileInfo(PathOf(QStringLiteral("a/b/c"))).isDir());
    CreateDirectoryPath(PathOf(QStringLiteral("a/b/c"))); // exists: nothing
    CreateDirectoryPath(QString());

    // A file in the way is not reported; the folder simply is not there.
    PutFile(PathOf(QStringLiteral("blocker")), "x");
    // The call has no result, so a caller that needs the folder must check for it afterwards.
    CreateDirectoryPath(PathOf(QStringLiteral("blocker/sub")));
    EXPECT_FALSE(QFileInfo(PathOf(QStringLiteral("blocker/sub"))).exists());
    EXPECT_EQ(FileContent(PathOf(QStringLiteral("blocker")), "<missing>"), "x");
}
