#include "util/PathNames.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <set>
#include <thread>
#include <vector>

namespace {

const QString kUnset = QStringLiteral("<unset>");

TEST(PathNamesTest, SplitPathTable)
{
    const struct
    {
        const char *path, *folder, *name;
    } cases[] = {
        {"/a/b/c.zip", "/a/b/", "c.zip"},
        {"  /a/b/c.zip  ", "/a/b/", "c.zip"},
        {"c.zip", "", "c.zip"}, // a bare name has no folder, not the root
        {"/c.zip", "/", "c.zip"},
        {"/a/b/", "<unset>", "<unset>"}, // trailing separator: nothing changes
        {"", "<unset>", "<unset>"},
        {"   ", "<unset>", "<unset>"},
    };
    for (const auto &c : cases) {
        QString folder = kUnset, name = kUnset;
        SplitPath(QString::fromUtf8(c.path), folder, name);
        EXPECT_EQ(folder, QString::fromUtf8(c.folder)) << c.path;
        EXPECT_EQ(name, QString::fromUtf8(c.name)) << c.path;
    }
}

TEST(PathNamesTest, JoinAndReplaceTable)
{
    const struct
    {
        const char *folder, *name, *path;
    } joins[] = {
        {"/a/b", "c.zip", "/a/b/c.zip"},
        {"/a/b/", "c.zip", "/a/b/c.zip"}, // same with and without the
                                          // separator
        {" /a/b ", " c.zip ", "/a/b/c.zip"},
        {"", "c.zip", "c.zip"},
        {"/", "c.zip", "/c.zip"},
    };
    for (const auto &c : joins) {
        QString path;
        JoinPath(path, QString::fromUtf8(c.folder), QString::fromUtf8(c.name));
        EXPECT_EQ(path, QString::fromUtf8(c.path)) << c.folder << " + " << c.name;
    }

    const struct
    {
        const char *path, *arg, *name, *folder;
    } replaces[] = {
        {"/a/b/c.zip", "d.zip", "/a/b/d.zip", "d.zip/c.zip"},
        {"/a/b/c.zip", "", "/a/b/c.zip", "/a/b/c.zip"},
        {"c.zip", "d.zip", "d.zip", "d.zip/c.zip"},
        {"c.zip", "/x/", "/x/", "/x/c.zip"},
    };
    for (const auto &c : replaces) {
        QString byName = QString::fromUtf8(c.path), byFolder = byName;
        ReplaceFileName(byName, QString::fromUtf8(c.arg));
        ReplaceFolder(byFolder, QString::fromUtf8(c.arg));
        EXPECT_EQ(byName, QString::fromUtf8(c.name)) << c.path;
        EXPECT_EQ(byFolder, QString::fromUtf8(c.folder)) << c.path;
    }
}

TEST(PathNamesTest, MakeValidFileNameTable)
{
    const struct
    {
        const char16_t *in, *out;
    } cases[] = {
        {u"report.pdf", u"report.pdf"},
        {u"a b\\c/d:e*f?g\"h<i>j|k", u"a_b_c_d_e_f_g_h_i_j_k"},
        {u"\u00ae\u0095x", u"__x"},
        {u"", u"_"},
        {u".", u"_"},
        {u"..", u"_."},
        {u"../x", u"_._x"},
        {u".bashrc", u"_bashrc"},
        {u"-rf", u"_rf"},
        {u"a\tb\nc\x7f\x9f", u"abc"},
        {u"\x01\x02", u"_"}, // nothing left
        {u"caf\u00e9 \u20ac.txt", u"caf\u00e9_\u20ac.txt"},
        {u"\U0001F600.png", u"\U0001F600.png"},
        {u"a\xdc00"
         u"b",
         u"a_b"},                     // a lone surrogate
        {u"%2e%2e%2f", u"%2e%2e%2f"}, // still escaped: harmless as a name
        // Invisible characters go: direction overrides, isolates and marks
        // (also the Arabic letter mark), zero-width spaces, word joiners and
        // invisible operators, the byte-order mark, the soft hyphen, the
        // grapheme joiner, fillers, annotation marks, tag characters.
        {u"evil\u202egpj.exe", u"evilgpj.exe"},
        {u"a\u202a\u202b\u202c\u202d\u2066\u2067\u2068\u2069\u200e\u200f\u061cb.txt", u"ab.txt"},
        {u"x\u200b\u2060\u2062\ufeff\u00ad\u034fy", u"xy"},
        {u"\u3164\uffa0\u115f.exe", u"_exe"},
        {u"a\ufff9b\ufffbc\u180e", u"abc"},
        {u"t\U000E0041\U000E0001\U0001D173.png", u"t.png"},
        {u"\u202e.exe", u"_exe"},
        // The joiners and the variation selectors are spelling: they stay,
        // also next to a control that goes.
        {u"\u0646\u0627\u0645\u0647\u200c\u0647\u0627.bin",
         u"\u0646\u0627\u0645\u0647\u200c\u0647\u0627.bin"},
        {u"\u0915\u094d\u200d\u0937\u0930\u094d\u200c\u092f.txt",
         u"\u0915\u094d\u200d\u0937\u0930\u094d\u200c\u092f.txt"},
        {u"\U0001F468\u200d\U0001F469\u200d\U0001F467.png",
         u"\U0001F468\u200d\U0001F469\u200d\U0001F467.png"},
        {u"\u2764\ufe0f\u202e.txt", u"\u2764\ufe0f.txt"},
        {u"\u845b\U000E0100.txt", u"\u845b\U000E0100.txt"},
        {u"\u1820\u180b\u1821\u180f", u"\u1820\u180b\u1821\u180f"},
        // A format character that shows (the Arabic number sign) is no disguise.
        {u"\u0600\u0661.txt", u"\u0600\u0661.txt"},
    };
    for (const auto &c : cases) {
        QString name = QString::fromUtf16(c.in);
        MakeValidFileName(name);
        EXPECT_EQ(name, QString::fromUtf16(c.out)) << QString::fromUtf16(c.in).toStdString();
    }
    QString withNul = QStringLiteral("a") + QChar(0) + QStringLiteral("b");
    MakeValidFileName(withNul);
    EXPECT_EQ(withNul, QStringLiteral("ab"));
}

TEST(PathNamesTest, MakeValidFileNameKeepsLongNamesWithinTheLimit)
{
    // 300 bytes of ASCII with an extension: cut, the extension kept.
    QString name = QString(296, QLatin1Char('a')) + QStringLiteral(".zip");
    MakeValidFileName(name);
    EXPECT_EQ(name.toUtf8().size(), kMaxFileNameBytes);
    EXPECT_TRUE(name.endsWith(QStringLiteral("a.zip")));

    // Multi-byte characters are never split, a surrogate pair neither.
    QString wide;
    for (int i = 0; i < 100; ++i)
        wide += QString::fromUtf16(u"\u00e9\U0001F600");
    MakeValidFileName(wide);
    EXPECT_LE(wide.toUtf8().size(), kMaxFileNameBytes);
    EXPECT_GT(wide.toUtf8().size(), kMaxFileNameBytes - 6);
    EXPECT_FALSE(wide.toUtf8().contains("\xef\xbf\xbd"));
    EXPECT_FALSE(wide.back().isHighSurrogate());

    // An absurd extension is not kept whole.
    QString longExt = QStringLiteral("a.") + QString(300, QLatin1Char('b'));
    MakeValidFileName(longExt);
    EXPECT_EQ(longExt.toUtf8().size(), kMaxFileNameBytes);
    EXPECT_TRUE(longExt.startsWith(QStringLiteral("a.b")));
}

class UniqueNamesTest : public ::testing::Test
{
protected:
    QString Path(const QString &name) const { return m_dir.path() + QLatin1Char('/') + name; }
    void Touch(const QString &name) const
    {
        QFile file(Path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    bool Exists(const QString &name) const { return QFileInfo::exists(Path(name)); }

    QTemporaryDir m_dir;
};

TEST_F(UniqueNamesTest, UniqueFileNameCounts)
{
    QString out;
    MakeUniqueFileName(out, Path("a.zip"));
    EXPECT_EQ(out, Path("a.zip"));
    EXPECT_TRUE(Exists("a.zip")) << "the name returned is reserved";

    MakeUniqueFileName(out, Path("a.zip"));
    EXPECT_EQ(out, Path("a (1).zip"));
    MakeUniqueFileName(out, Path("a.zip"));
    EXPECT_EQ(out, Path("a (2).zip"));

    Touch("README");
    MakeUniqueFileName(out, Path("README"));
    EXPECT_EQ(out, Path("README (1)"));

    // A folder of that name counts as taken as well.
    ASSERT_TRUE(QDir(m_dir.path()).mkdir("sub"));
    MakeUniqueFileName(out, Path("sub"));
    EXPECT_EQ(out, Path("sub (1)"));

    // A hidden file keeps its leading dot.
    Touch(".cfg");
    MakeUniqueFileName(out, Path(".cfg"));
    EXPECT_EQ(out, Path(".cfg (1)"));
}

TEST_F(UniqueNamesTest, DotInFolderNameNeverMovesTheCounter)
{
    ASSERT_TRUE(QDir(m_dir.path()).mkdir("my.folder"));
    Touch("my.folder/file");
    QString out;
    MakeUniqueFileName(out, Path("my.folder/file"));
    EXPECT_EQ(out, Path("my.folder/file (1)"));
}

TEST_F(UniqueNamesTest, NamesInAMissingFolderAreReservedToo)
{
    QString out;
    MakeUniqueFileName(out, Path("new/a.zip"));
    EXPECT_EQ(out, Path("new/a.zip"));
    EXPECT_TRUE(Exists("new/a.zip"));

    QString file, temp;
    EXPECT_EQ(MakeUniqueDownloadNames(Path("newer/deep/b.zip"), file, temp), 0);
    EXPECT_TRUE(Exists("newer/deep/b.zip.qn#"));
}

TEST_F(UniqueNamesTest, FolderThatRefusesFilesGivesTheNameUnreserved)
{
    Touch("plain");
    QString out;
    MakeUniqueFileName(out, Path("plain/a.zip")); // "plain" is a file, not a folder
    EXPECT_EQ(out, Path("plain/a.zip"));
}

TEST_F(UniqueNamesTest, DownloadNamesTable)
{
    QString file, temp;
    // Free: the names as given, the temporary file reserved, the target not.
    EXPECT_EQ(MakeUniqueDownloadNames(Path("a.zip"), file, temp), 0);
    EXPECT_EQ(file, Path("a.zip"));
    EXPECT_EQ(temp, Path("a.zip.qn#"));
    EXPECT_TRUE(Exists("a.zip.qn#"));
    EXPECT_FALSE(Exists("a.zip"));

    // Only the temporary twin exists: the counter moves on.
    EXPECT_EQ(MakeUniqueDownloadNames(Path("a.zip"), file, temp), 1);
    EXPECT_EQ(file, Path("a (1).zip"));
    EXPECT_EQ(temp, Path("a (1).zip.qn#"));

    // Only the target of the next count exists: it is skipped too.
    Touch("a (2).zip");
    EXPECT_EQ(MakeUniqueDownloadNames(Path("a.zip"), file, temp), 1);
    EXPECT_EQ(file, Path("a (3).zip"));
    EXPECT_EQ(temp, Path("a (3).zip.qn#"));
}

TEST_F(UniqueNamesTest, DownloadNamesKeepTheFolderEvenWhenItEndsInACounter)
{
    ASSERT_TRUE(QDir(m_dir.path()).mkdir("v (1).d"));
    Touch("v (1).d/clip");
    QString file, temp;
    EXPECT_EQ(MakeUniqueDownloadNames(Path("v (1).d/clip"), file, temp), 1);
    EXPECT_EQ(file, Path("v (1).d/clip (1)"));
    EXPECT_EQ(temp, Path("v (1).d/clip (1).qn#"));
}

TEST_F(UniqueNamesTest, DownloadNamesFitTheFileSystem)
{
    // A valid 255-byte name leaves no room for ".qn#": it is shortened, and the
    // temporary file can really be created.
    QString name = QString(300, QLatin1Char('n')) + QStringLiteral(".iso");
    MakeValidFileName(name);
    ASSERT_EQ(name.toUtf8().size(), kMaxFileNameBytes);
    QString file, temp;
    EXPECT_EQ(MakeUniqueDownloadNames(Path(name), file, temp), 1);
    EXPECT_TRUE(file.endsWith(QStringLiteral(".iso")));
    EXPECT_EQ(QFileInfo(temp).fileName().toUtf8().size(), kMaxFileNameBytes);
    EXPECT_TRUE(QFileInfo::exists(temp));

    // The next one counts, and still fits.
    EXPECT_EQ(MakeUniqueDownloadNames(Path(name), file, temp), 1);
    EXPECT_TRUE(file.endsWith(QStringLiteral(" (1).iso")));
    EXPECT_TRUE(QFileInfo::exists(temp));
}

TEST_F(UniqueNamesTest, SymlinkCountsAsTaken)
{
    ASSERT_EQ(::symlink("/nonexistent/target", Path("link.zip").toUtf8().constData()), 0);
    QString file, temp;
    EXPECT_EQ(MakeUniqueDownloadNames(Path("link.zip"), file, temp), 1);
    EXPECT_EQ(file, Path("link (1).zip"));
    QString out;
    MakeUniqueFileName(out, Path("link.zip"));
    EXPECT_EQ(out, Path("link (1).zip"));
}

// Downloads of one name started together never share a file.
TEST_F(UniqueNamesTest, ConcurrentCallersGetDistinctNames)
{
    constexpr int kThreads = 8, kPerThread = 10;
    std::vector<QString> temps(kThreads * kPerThread), uniques(kThreads * kPerThread);
    std::atomic<bool> go {false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            while (!go.load())
                std::this_thread::yield();
            for (int i = 0; i < kPerThread; ++i) {
                QString file;
                MakeUniqueDownloadNames(Path("same.bin"), file, temps[t * kPerThread + i]);
                MakeUniqueFileName(uniques[t * kPerThread + i], Path("other.bin"));
            }
        });
    }
    go = true;
    for (std::thread &thread : threads)
        thread.join();
    EXPECT_EQ(std::set<QString>(temps.begin(), temps.end()).size(), temps.size());
    EXPECT_EQ(std::set<QString>(uniques.begin(), uniques.end()).size(), uniques.size());
}

} // namespace
