#include "JobTestSupport.h"

#include "store/StoreCategoryFolders.h"
#include "support/NginxServer.h"
#include "util/CategoryFolders.h"

using namespace quarn::test;

// The category rule of the real program: the job asks the store and the
// settings (through CStoreCategoryFolders) where a file of its kind belongs,
// and a real download from a loopback nginx lands there.
class DownloadingJobCategory : public JobFixture
{
protected:
    void SetUp() override
    {
        JobFixture::SetUp();
        // The rule runs when the job learns the file's name, here from a redirect.
        m_server.SetServerText(
            QStringLiteral("absolute_redirect off; location /go/ { rewrite ^/go/(.*)$ /$1 redirect; }"));
        ASSERT_TRUE(m_server.Start()) << m_server.Error().toStdString();
        COMPLETION_OPTIONS completion = m_settings.GetCompletion();
        completion.DownloadDir = m_downloads.path();
        m_settings.SetCompletion(completion);
        m_videoFolder = m_downloads.path() + QStringLiteral("/Clips");
        // Typed in upper case: the rule compares the file's extension lower-cased.
        ASSERT_EQ(1u,
                  m_store.AddCategory(1, m_clipsID, QStringLiteral("Clips"), m_videoFolder, 3,
                                      QStringLiteral("QVID Qclip")));
    }

    void SetAutoCategorize(bool on)
    {
        DOWNLOAD_OPTIONS download = m_settings.GetDownload();
        download.AutoCategorize = on ? 1 : 0;
        m_settings.SetDownload(download);
    }

    NginxServer m_server;
    const QByteArray m_data = RandomBytes(300000, 7);
    QString m_videoFolder;
    uint32_t m_clipsID = 0;
};

TEST_F(DownloadingJobCategory, ADownloadLandsInTheFolderOfItsCategory)
{
    CStoreCategoryFolders folders(m_store, m_settings);
    struct Case
    {
        const char *name;
        bool autoCategorize;
        bool inCategory;
    } cases[] = {
        {"clip.qvid", true, true},
        {"Trailer.QCLIP", true, true},
        {"notes.qtxt", true, false},  // no category takes it: the folder stays
        {"other.qvid", false, false}, // the rule is off
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SetAutoCategorize(c.autoCategorize);
        const QString name = QString::fromLatin1(c.name);
        ASSERT_TRUE(m_server.WriteFile(name, m_data));
        const uint32_t id =
            AddDownload(m_server.Url(QStringLiteral("/go/") + name), QStringLiteral("pending.tmp"));
        CDownloadingJob::Services services;
        services.pCategories = &folders;
        Running r = StartJob(id, TaskFor(id), services);
        WaitEnd(r);

        DOWNLOAD_ITEM item;
        ASSERT_EQ(1u, m_store.GetItem(id, item));
        EXPECT_EQ(STATUS_COMPLETED, item.Status);
        const QString expected =
            (c.inCategory ? m_videoFolder : m_downloads.path()) + QLatin1Char('/') + name;
        EXPECT_EQ(expected, item.FileName);
        EXPECT_EQ(c.inCategory ? m_clipsID : 0u, item.CatID);
        EXPECT_EQ(m_data, FileContent(expected, "<missing>"));
    }
}

// Moving the download folder moves the category folders below it, written
// back to the store through the same adapter.
TEST_F(DownloadingJobCategory, MovingTheBaseFolderMovesTheCategoryFolders)
{
    CStoreCategoryFolders folders(m_store, m_settings);
    const QString moved = m_downloads.path() + QStringLiteral("-moved");
    UpdateCategoryFolders(folders, m_downloads.path(), moved);
    CATEGORY clips;
    ASSERT_EQ(1u, m_store.GetCategory(m_clipsID, clips));
    EXPECT_EQ(moved + QStringLiteral("/Clips"), clips.Dir);
    EXPECT_EQ(QStringLiteral("Clips"), clips.Name);
    EXPECT_EQ(3, clips.IconID);
    EXPECT_EQ((QStringList {QStringLiteral("qvid"), QStringLiteral("qclip")}), clips.FileExt);
    EXPECT_FALSE(folders.UpdateCategory(999, QStringLiteral("x"), moved, 0, QString())) << "not stored";
}
