/*
 * Checks writing a URL list as UTF-16 lines and reading it back within limits on line length, line
 * count and bytes. Utf16 builds the raw bytes, the fixture's Write stores them in a temporary
 * folder, and ReadURLListFile returns the lines together with what it skipped or left unread.
 * Damage to one line costs that line, not the ones around it.
 */
#include "core/URLListFile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// Writes the low byte of each code unit first, whatever the host's byte order, and adds no
// byte-order mark: ü (U+00FC) becomes FC 00.
QByteArray Utf16(const QString &text)
{
    QByteArray bytes;
    for (QChar c : text) {
        bytes.append(static_cast<char>(c.unicode() & 0xFF));
        bytes.append(static_cast<char>(c.unicode() >> 8));
    }
    return bytes;
}

class URLListFileTest : public ::testing::Test
{
protected:
    // Reuses one file name and truncates it, so each call replaces the previous input. The QFile
    // closes on return, which puts the bytes on disk before the caller opens the path.
    QString Write(const QByteArray &bytes)
    {
        const QString path = dir.path() + QStringLiteral("/in.lst");
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        return path;
    }
    QTemporaryDir dir;
};

TEST_F(URLListFileTest, ExportWritesUtf16LinesEndedByCrLf)
{
    QString error;
    // Neither "new" nor "folder" exists yet, so the export has to create both.
    const QString path = dir.path() + QStringLiteral("/new/folder/out.lst");
    ASSERT_TRUE(
        WriteURLListFile(path, {QStringLiteral("http://a/1"), QString(), QStringLiteral("ftp://b/ü")}, error))
        << error.toStdString();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The empty entry still gets its own line ending, hence two CRLF pairs in a row.
    EXPECT_EQ(Utf16(QStringLiteral("http://a/1\r\n\r\nftp://b/ü\r\n")), file.readAll());
    // Read back: the same URLs (the empty line is no URL).
    const URL_LIST_READ read = ReadURLListFile(path);
    EXPECT_EQ((QStringList {QStringLiteral("http://a/1"), QStringLiteral("ftp://b/ü")}), read.lines);
    // Every URL is followed by a semicolon, the last one included.
    EXPECT_EQ(QStringLiteral("http://a/1;ftp://b/ü;"), JoinForMultiURL(read.lines));
}

TEST_F(URLListFileTest, ExportFailureIsReportedAndLeavesTheTargetAlone)
{
    // A plain file stands where the path needs a folder, so the export can't create its target,
    // whatever rights the user has.
    const QString blocker = dir.path() + QStringLiteral("/file");
    Write("x");
    QFile::rename(dir.path() + QStringLiteral("/in.lst"), blocker);
    QString error;
    EXPECT_FALSE(
        WriteURLListFile(blocker + QStringLiteral("/out.lst"), {QStringLiteral("http://a/")}, error));
    EXPECT_FALSE(error.isEmpty());
}

TEST_F(URLListFileTest, ImportCases)
{
    const struct
    {
        const char *what;
        QByteArray bytes;
        QStringList lines;
        // Counts refused lines: a zero or a lone surrogate spoils its line, while the "a" before
        // it is kept. Empty lines don't count.
        uint32_t skipped;
        // A leftover single byte is reported here and dropped; the text before it is still read as
        // a line.
        bool odd;
    } kCases[] = {
        {"crlf lines",
         Utf16(QStringLiteral("a\r\nb\r\n")),
         {QStringLiteral("a"), QStringLiteral("b")},
         0,
         false},
        {"no final crlf",
         Utf16(QStringLiteral("a\r\nb")),
         {QStringLiteral("a"), QStringLiteral("b")},
         0,
         false},
        {"lf only is one line", Utf16(QStringLiteral("a\nb\n")), {QStringLiteral("a\nb\n")}, 0, false},
        {"odd byte length",
         Utf16(QStringLiteral("a\r\nb")) + "x",
         {QStringLiteral("a"), QStringLiteral("b")},
         0,
         true},
        {"zero inside a line",
         Utf16(QStringLiteral("a\r\n")) + QByteArray("x\0y\0\0\0\r\0\n\0", 10),
         {QStringLiteral("a")},
         1,
         false},
        {"lone surrogate",
         Utf16(QStringLiteral("a\r\n")) + QByteArray("\x00\xD8\r\0\n\0", 6),
         {QStringLiteral("a")},
         1,
         false},
        {"empty file", QByteArray(), {}, 0, false},
    };
    for (const auto &c : kCases) {
        const URL_LIST_READ read = ReadURLListFile(Write(c.bytes));
        // An empty file counts as opened, which sets it apart from a missing one.
        EXPECT_TRUE(read.bOpened) << c.what;
        EXPECT_EQ(c.lines, read.lines) << c.what;
        EXPECT_EQ(c.skipped, read.nSkipped) << c.what;
        EXPECT_EQ(c.odd, read.bOddLength) << c.what;
    }
}

TEST_F(URLListFileTest, HostileFilesAreBounded)
{
    // A line far beyond the bound, then a good one; then more lines than taken.
    QByteArray bytes =
        Utf16(QString(kMaxURLListLine * 3, QLatin1Char('x')) + QStringLiteral("\r\nhttp://ok/\r\n"));
    // The overlong line counts as one skip although it is three times the limit, and reading picks
    // up again after its CRLF.
    const URL_LIST_READ read = ReadURLListFile(Write(bytes));
    EXPECT_EQ(QStringList {QStringLiteral("http://ok/")}, read.lines);
    EXPECT_EQ(1u, read.nSkipped);

    // Reading stops at the most lines; the rest is reported, not read.
    QByteArray many;
    // Three code units make 6 bytes, so the five surplus lines below leave 30 bytes unread.
    const QByteArray line = Utf16(QStringLiteral("u\r\n"));
    for (int i = 0; i < kMaxURLListLines + 5; ++i)
        many += line;
    const URL_LIST_READ big = ReadURLListFile(Write(many));
    EXPECT_EQ(kMaxURLListLines, big.lines.size());
    // Lines past the limit are unread, not skipped; the two counters don't overlap.
    EXPECT_EQ(0u, big.nSkipped);
    EXPECT_EQ(5 * line.size(), big.nUnread);

    // A file of one endless line stops at the byte cap.
    {
        // The inner scope closes the file before it is read.
        QFile endless(dir.path() + QStringLiteral("/endless.lst"));
        ASSERT_TRUE(endless.open(QIODevice::WriteOnly));
        ASSERT_TRUE(endless.resize(kMaxURLListBytes + 4096)); // sparse: zeros
    }
    const URL_LIST_READ endless = ReadURLListFile(dir.path() + QStringLiteral("/endless.lst"));
    EXPECT_TRUE(endless.lines.isEmpty());
    // All the zeros up to the cap form one unfinished line, refused once; the 4,096 bytes beyond
    // it are reported as unread.
    EXPECT_EQ(1u, endless.nSkipped);
    EXPECT_EQ(4096, endless.nUnread);
    EXPECT_FALSE(endless.bOddLength);
    QFile::remove(dir.path() + QStringLiteral("/endless.lst"));

    EXPECT_FALSE(ReadURLListFile(dir.path() + QStringLiteral("/missing.lst")).bOpened);
    EXPECT_FALSE(ReadURLListFile(dir.path()).bOpened); // a folder
}

} // namespace
