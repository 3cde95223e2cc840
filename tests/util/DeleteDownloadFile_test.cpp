#include "util/DeleteDownloadFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Stands in for the download window: records what it was told, and whether
// the file was still there at that moment.
class RecordingSink : public IDeleteProgressSink
{
public:
    explicit RecordingSink(QString path)
        : m_path(std::move(path))
    {
    }
    void ShowProgressDialog(quint64 size) override
    {
        calls << QStringLiteral("show %1 %2").arg(size).arg(QFileInfo::exists(m_path));
    }
    void CloseProgressDialog() override
    {
        calls << QStringLiteral("close %1").arg(QFileInfo::exists(m_path));
    }
    QStringList calls;

private:
    QString m_path;
};

class DeleteDownloadFileTest : public ::testing::Test
{
protected:
    QString MakeFile(const QString &name, qint64 size)
    {
        const QString path = m_dir.path() + QLatin1Char('/') + name;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(size, 'x'));
        return path;
    }
    QTemporaryDir m_dir;
};

TEST_F(DeleteDownloadFileTest, ShredPostsBothMessagesAroundTheWipe)
{
    const QString path = MakeFile(QStringLiteral("big.bin"), 5000);
    RecordingSink sink(path);
    EXPECT_EQ(DeleteDownloadFile(path, true, &sink), 1);
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_EQ(sink.calls, QStringList({QStringLiteral("show 5000 1"), QStringLiteral("close 0")}));
}

TEST_F(DeleteDownloadFileTest, PlainDeleteShowsNothing)
{
    const QString path = MakeFile(QStringLiteral("a.zip"), 10);
    RecordingSink sink(path);
    EXPECT_EQ(DeleteDownloadFile(path, false, &sink), 1);
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_TRUE(sink.calls.isEmpty());

    // Without a window to tell, a shred works all the same.
    const QString other = MakeFile(QStringLiteral("b.zip"), 10);
    EXPECT_EQ(DeleteDownloadFile(other, true, nullptr), 1);
    EXPECT_FALSE(QFileInfo::exists(other));
}

TEST_F(DeleteDownloadFileTest, NothingToDelete)
{
    RecordingSink sink(QString {});
    EXPECT_EQ(DeleteDownloadFile(m_dir.path() + QStringLiteral("/missing"), true, &sink), 0);
    EXPECT_EQ(DeleteDownloadFile(QString(), true, &sink), 0);
    EXPECT_TRUE(sink.calls.isEmpty());
}

// A shred that cannot write is reported, never passed off as done, and the
// dialog it opened is closed again.
TEST_F(DeleteDownloadFileTest, FailedShredIsReported)
{
    const QString folder = m_dir.path() + QStringLiteral("/not-a-file");
    ASSERT_TRUE(QDir().mkdir(folder));
    RecordingSink sink(folder);
    EXPECT_EQ(DeleteDownloadFile(folder, true, &sink), 0);
    ASSERT_EQ(sink.calls.size(), 2);
    EXPECT_TRUE(sink.calls[0].startsWith(QStringLiteral("show")));
    EXPECT_TRUE(sink.calls[1].startsWith(QStringLiteral("close")));
}

} // namespace
