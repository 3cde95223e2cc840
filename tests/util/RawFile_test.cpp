#include "util/FileRoutines.h"
#include "util/RawFile.h"

#include "support/TempHome.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>

#include <sys/stat.h>

namespace {

using quarn::test::FileContent;
using quarn::test::PutFile;

class RawFileTest : public ::testing::Test
{
protected:
    QString PathOf(const char *name) const { return m_home.Path() + QLatin1Char('/') + QLatin1String(name); }
    quarn::test::TempHome m_home;
};

} // namespace

TEST_F(RawFileTest, ModesDecideCreationAndWhatMayBeDone)
{
    const QString path = PathOf("f.bin");
    CRawFile file;
    char buffer[16] = {};

    // Modes 0 and 1 need an existing file.
    EXPECT_EQ(file.Open(path, FILE_MODE_READ), 0);
    EXPECT_EQ(file.Open(path, FILE_MODE_READ_SHARED), 0);
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(FileExists(path), 0);

    // Mode 4 creates when absent and keeps what is there.
    ASSERT_EQ(file.Open(path, FILE_MODE_READWRITE), 1);
    EXPECT_EQ(file.Write("0123456789", 10), 10u);
    ASSERT_EQ(file.Open(path, FILE_MODE_READWRITE), 1); // closes first
    EXPECT_EQ(file.Read(buffer, 4), 4u);
    EXPECT_EQ(QByteArray(buffer, 4), "0123");
    file.Close();
    EXPECT_EQ(FileContent(path, "<missing>"), "0123456789");

    // No write in the read modes, no read in the write modes, no system call
    // for a null buffer or a count of 0.
    ASSERT_EQ(file.Open(path, FILE_MODE_READ), 1);
    EXPECT_EQ(file.Write("x", 1), 0u);
    EXPECT_EQ(file.Read(nullptr, 4), 0u);
    EXPECT_EQ(file.Read(buffer, 0), 0u);
    EXPECT_EQ(file.Read(buffer, sizeof buffer), 10u); // short at the end
    EXPECT_EQ(file.GetBytesRead(), 10u);
    ASSERT_EQ(file.Open(path, FILE_MODE_READ_SHARED), 1);
    EXPECT_EQ(file.Write("x", 1), 0u);
    EXPECT_EQ(file.SetEndOfFile(), 0);

    // Mode 2 empties the file.
    ASSERT_EQ(file.Open(path, FILE_MODE_CREATE, true, true), 1);
    EXPECT_EQ(file.Read(buffer, 4), 0u);
    EXPECT_EQ(file.GetSize(), 0);
    EXPECT_EQ(file.Write("ab", 2), 2u);
    EXPECT_EQ(file.Close(), 1);
    EXPECT_EQ(file.Close(), 1);
    EXPECT_EQ(file.GetPath(), QString());
    EXPECT_EQ(FileContent(path, "<missing>"), "ab");
    EXPECT_EQ(file.Write("x", 1), 0u); // closed
    EXPECT_EQ(file.Seek(0, FILE_BEGIN), 0);
}

TEST_F(RawFileTest, AppendModeStartsAtTheEndButWritesWhereItIsSeekedTo)
{
    const QString path = PathOf("log.txt");
    PutFile(path, "0123456789");
    CRawFile file;
    ASSERT_EQ(file.Open(path, FILE_MODE_APPEND), 1);
    EXPECT_EQ(file.GetPosition(), 10);
    EXPECT_EQ(file.Write("ab", 2), 2u);
    file.Close();
    EXPECT_EQ(FileContent(path, "<missing>"), "0123456789ab");

    // A positioned write must land where the pointer was moved: with O_APPEND
    // it would go to the end instead.
    ASSERT_EQ(file.Open(path, FILE_MODE_APPEND), 1);
    ASSERT_EQ(file.Seek(2, FILE_BEGIN), 1);
    EXPECT_EQ(file.Write("XY", 2), 2u);
    ASSERT_EQ(file.Seek(-1, FILE_END), 1);
    EXPECT_EQ(file.Write("Z", 1), 1u);
    ASSERT_EQ(file.Seek(-3, FILE_CURRENT), 1);
    EXPECT_EQ(file.GetPosition(), 9);
    EXPECT_EQ(file.Seek(-100, FILE_CURRENT), 0);
    EXPECT_EQ(file.Seek(0, 7), 0);
    file.Close();
    EXPECT_EQ(FileContent(path, "<missing>"), "01XY456789aZ");

    // Mode 3 creates an absent file.
    ASSERT_EQ(file.Open(PathOf("new.txt"), FILE_MODE_APPEND), 1);
    EXPECT_EQ(file.GetSize(), 0);
}

TEST_F(RawFileTest, OnlyRegularFilesOpen)
{
    CRawFile file;
    EXPECT_EQ(file.Open(m_home.Path(), FILE_MODE_READ), 0); // a folder
    EXPECT_EQ(file.Open(QString(), FILE_MODE_READ), 0);
    EXPECT_EQ(file.Open(PathOf("x"), 5), 0);
    // A FIFO would block an ordinary open until a writer came.
    const QString fifo = PathOf("fifo");
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    EXPECT_EQ(file.Open(fifo, FILE_MODE_READ), 0);
    EXPECT_EQ(file.Open(fifo, FILE_MODE_READWRITE), 0);
    EXPECT_FALSE(file.IsOpen());
}

TEST_F(RawFileTest, WriteAtLeavesThePointerAndRefusesReadModes)
{
    const QString path = PathOf("at.bin");
    PutFile(path, QByteArray("0123456789"));
    CRawFile file;
    ASSERT_TRUE(file.Open(path, FILE_MODE_APPEND));
    EXPECT_EQ(file.WriteAt(2, "ab", 2), 2u);
    EXPECT_EQ(file.WriteAt(12, "z", 1), 1u); // past the end: the gap reads as zeros
    EXPECT_EQ(file.GetPosition(), 10);       // appending still goes to the old end
    EXPECT_EQ(file.Write("!", 1), 1u);
    EXPECT_EQ(file.WriteAt(-1, "x", 1), 0u);
    file.Close();
    EXPECT_EQ(FileContent(path, "<missing>"), QByteArray("01ab456789!\0z", 13));

    ASSERT_TRUE(file.Open(path, FILE_MODE_READ));
    EXPECT_EQ(file.WriteAt(0, "x", 1), 0u);
}
