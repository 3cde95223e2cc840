#include "util/PathsExist.h"

#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// What one stat per path says: the answer PathsExist must give.
std::vector<uint8_t> StatEach(const std::vector<QString> &paths)
{
    std::vector<uint8_t> out;
    for (const QString &path : paths) {
        struct stat st;
        out.push_back(!path.isEmpty() && ::stat(QFile::encodeName(path).constData(), &st) == 0);
    }
    return out;
}

class PathsExistTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(QDir().mkpath(m_home.Path() + "/many")); }
    QString At(const QString &name) const { return m_home.Path() + QLatin1Char('/') + name; }
    void Touch(const QString &name)
    {
        ASSERT_TRUE(QFile(At(name)).open(QIODevice::WriteOnly)) << name.toStdString();
    }
    void Link(const QString &target, const QString &name)
    {
        ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(At(name)).constData()),
                  0);
    }

    // Every kind of entry, in a folder of its own with `fillers` more files
    // so that it is read as a whole (many names) or not (few).
    std::vector<QString> Kinds(const QString &folder, int fillers)
    {
        [&] {
            ASSERT_TRUE(QDir().mkpath(At(folder + "/sub")));
            Touch(folder + "/file.bin");
            Touch(folder + "/Case.bin");
            Touch(folder + QStringLiteral("/real-\uFFFD"));
            Link(At(folder + "/file.bin"), folder + "/to-file");
            Link(At(folder + "/sub"), folder + "/to-folder");
            Link(At(folder + "/gone"), folder + "/dangling");
            ASSERT_EQ(::mkfifo(QFile::encodeName(At(folder + "/pipe")).constData(), 0600), 0);
            // A name that is not UTF-8 on disk; the text that decodes from
            // it names another file, and one that truly holds that
            // character.
            const int bad = ::creat((QFile::encodeName(At(folder)) + "/bad-\xff").constData(), 0600);
            ASSERT_GE(bad, 0);
            ::close(bad);
            for (int i = 0; i < fillers; ++i)
                Touch(QStringLiteral("%1/filler-%2").arg(folder).arg(i));
        }();
        std::vector<QString> paths;
        for (const char *name :
             {"file.bin", "case.bin", "to-file", "to-folder", "dangling", "pipe", "sub", "missing",
              "file.bin", "bad-\xef\xbf\xbd", "real-\xef\xbf\xbd", "sub/", "sub/../file.bin"})
            paths.push_back(At(folder + "/" + QString::fromUtf8(name)));
        for (int i = 0; i < fillers; i += 2)
            paths.push_back(At(QStringLiteral("%1/filler-%2").arg(folder).arg(i)));
        return paths;
    }

    quarn::test::TempHome m_home;
};

} // namespace

TEST_F(PathsExistTest, AnswersAsOneStatPerPathWhetherTheFolderIsReadOrNot)
{
    std::vector<QString> paths = Kinds("few", 0);
    const std::vector<QString> many = Kinds("many", 60);
    paths.insert(paths.end(), many.begin(), many.end());
    for (const QString &odd : {QString(), QStringLiteral("/"), QStringLiteral("relative-name"),
                               At("nowhere/x"), QStringLiteral("/") + QFileInfo(m_home.Path()).fileName()})
        paths.push_back(odd);

    std::vector<uint8_t> exists;
    ASSERT_TRUE(PathsExist(paths, exists));
    const std::vector<uint8_t> expected = StatEach(paths);
    ASSERT_EQ(exists.size(), paths.size());
    for (size_t i = 0; i < paths.size(); ++i)
        EXPECT_EQ(exists[i], expected[i]) << paths[i].toStdString();
    // The table is not trivially all one answer.
    EXPECT_NE(std::count(expected.begin(), expected.end(), 0), 0);
    EXPECT_NE(std::count(expected.begin(), expected.end(), 1), 0);
}

TEST_F(PathsExistTest, AHugeFolderHoldingFewOfTheNamesStillAnswersEveryName)
{
    // Far more entries than the listing reads for a few names: the names it
    // does not reach are asked one by one.
    std::vector<QString> paths;
    for (int i = 0; i < 2000; ++i) {
        Touch(QStringLiteral("many/n-%1").arg(i));
        if (i % 100 == 7)
            paths.push_back(At(QStringLiteral("many/n-%1").arg(i)));
    }
    paths.push_back(At("many/n-missing"));
    std::vector<uint8_t> exists;
    ASSERT_TRUE(PathsExist(paths, exists));
    EXPECT_EQ(exists, StatEach(paths));
}

TEST_F(PathsExistTest, StopsWhenAborted)
{
    const std::vector<QString> paths = Kinds("many", 30);
    const std::atomic<int> abort {1};
    std::vector<uint8_t> exists;
    EXPECT_FALSE(PathsExist(paths, exists, &abort));
}
