// The add routine of the download side over a real document and store, with a
// scripted window.
#include "core/DownloadAdder.h"
#include "core/UserMessages.h"
#include "store/DownloadItem.h"
#include "support/AddingTestSupport.h"

#include <gtest/gtest.h>

using namespace quarn::test;

namespace {

struct AdderTest : ::testing::Test
{
    AdderTest()
        : adder(*docs.doc, host)
    {
    }
    AddingDoc docs;
    FakeAddHost host;
    CDownloadAdder adder;
};

TEST_F(AdderTest, ALoginInTheAddressGoesToTheRecordAndTheAddressIsStoredClean)
{
    uint32_t id = 0;
    ASSERT_EQ(CDownloadAdder::ADD_OK,
              adder.AddDownload(QStringLiteral("  http://ann:s3cret@h.test/dir/file.zip "), {}, 1, {}, 2,
                                &id));
    DOWNLOAD_ITEM item;
    ASSERT_TRUE(docs.doc->Store().GetItem(id, item));
    EXPECT_EQ(item.URL, QStringLiteral("http://h.test/dir/file.zip"));
    EXPECT_EQ(item.URLorg, item.URL);
    EXPECT_EQ(item.UserName, QStringLiteral("ann"));
    EXPECT_EQ(item.Passwd, QStringLiteral("s3cret"));
    EXPECT_EQ(item.FileName, docs.Downloads() + QStringLiteral("/file.zip"));
    EXPECT_EQ(item.Status, STATUS_NOT_STARTED);
}

TEST_F(AdderTest, TheSecondAddOfAnAddressSaysSoAndKeepsOneRecord)
{
    const QString url = QStringLiteral("http://h.test/a.bin");
    uint32_t first = 0, second = 0;
    ASSERT_EQ(CDownloadAdder::ADD_OK, adder.AddDownload(url, {}, 1, {}, 2, &first));
    EXPECT_EQ(CDownloadAdder::ADD_EXISTS, adder.AddDownload(url, {}, 1, {}, 2, &second));
    EXPECT_EQ(first, second);
    EXPECT_EQ(docs.doc->Store().GetCount(), 1u);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].id, 291u);
    EXPECT_TRUE(host.messages[0].information);

    // With the status window on, the existing download's window is asked for.
    DOWNLOAD_OPTIONS download = docs.doc->Settings().GetDownload();
    download.ShowDownloadStatus = 1;
    docs.doc->Settings().SetDownload(download);
    host.posts.clear();
    adder.AddDownload(url, {}, 1, {}, 2);
    ASSERT_FALSE(host.posts.empty());
    EXPECT_EQ(host.posts[0].message, uint32_t(UM_SHOW_DOWNLOAD_STATUS));
    EXPECT_EQ(host.posts[0].wParam, first);
    EXPECT_EQ(host.posts[0].lParam, 1);
}

TEST_F(AdderTest, NothingIsAddedForAnEmptyAddressANonAddressOrACancelledDialog)
{
    struct Case
    {
        QString url;
        uint32_t silent;
        uint32_t message;
    };
    const Case cases[] = {
        {QStringLiteral("   "), 1, 290},
        {QStringLiteral("javascript:alert(1)"), 1, 269},
        {QStringLiteral("mms://h.test/stream"), 1, 269},
        {QStringLiteral("http://h.test/x"), 0, 0}, // the dialog says no
    };
    for (const Case &c : cases) {
        host.messages.clear();
        EXPECT_EQ(CDownloadAdder::ADD_NOTHING, adder.AddDownload(c.url, {}, c.silent, {}, 1))
            << c.url.toStdString();
        if (c.message) {
            ASSERT_EQ(host.messages.size(), 1u);
            EXPECT_EQ(host.messages[0].id, c.message);
        } else {
            EXPECT_TRUE(host.messages.empty());
        }
    }
    EXPECT_EQ(docs.doc->Store().GetCount(), 0u);
}

TEST_F(AdderTest, AStoreThatRefusesGivesText295)
{
    docs.doc->Store().Close();
    EXPECT_EQ(CDownloadAdder::ADD_FAILED, adder.AddDownload(QStringLiteral("http://h.test/x"), {}, 1, {}, 2));
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].id, 295u);
}

TEST_F(AdderTest, TheStartSettingGivesTheStatusAndOnlyStartNowQueues)
{
    const std::pair<uint32_t, int32_t> table[] = {{1, STATUS_QUEUED},
                                                  {2, STATUS_NOT_STARTED},
                                                  {3, STATUS_SCHEDULED},
                                                  {0, STATUS_NOT_STARTED},
                                                  {7, STATUS_NOT_STARTED}};
    for (const auto &[start, status] : table)
        EXPECT_EQ(CDownloadAdder::StatusForStartSetting(start), status) << start;

    uint32_t id = 0;
    ASSERT_EQ(CDownloadAdder::ADD_OK,
              adder.AddDownload(QStringLiteral("http://h.test/s"), {}, 1, {}, 3, &id));
    DOWNLOAD_ITEM item;
    ASSERT_TRUE(docs.doc->Store().GetItem(id, item));
    EXPECT_EQ(item.Status, STATUS_SCHEDULED);
    ASSERT_EQ(host.posts.size(), 1u);
    EXPECT_EQ(host.posts[0].message, uint32_t(UM_SELECT_ITEMS));
}

TEST_F(AdderTest, RecordFieldsFollowTheSettingsAndTheAddress)
{
    CONNECTION_OPTIONS connection = docs.doc->Settings().GetConnection();
    connection.ConcurrentConnections = 6;
    connection.RetryCount = 9;
    connection.RetryForever = 1;
    docs.doc->Settings().SetConnection(connection);
    DOWNLOAD_OPTIONS download = docs.doc->Settings().GetDownload();
    download.DefaultPriority = 1;
    docs.doc->Settings().SetDownload(download);

    uint32_t id = 0;
    DOWNLOAD_ITEM item;
    ASSERT_EQ(CDownloadAdder::ADD_OK,
              adder.AddDownload(QStringLiteral("http://h.test/many.bin"), {}, 1, {}, 2, &id));
    ASSERT_TRUE(docs.doc->Store().GetItem(id, item));
    EXPECT_EQ(item.SplitDownloadNum, 6u);
    EXPECT_EQ(item.Priority, 1);
    EXPECT_EQ(item.RetryLimit, 0u) << "retrying forever has no limit";

    ASSERT_EQ(CDownloadAdder::ADD_OK,
              adder.AddDownload(QStringLiteral("http://www.dailymotion.com/v/1.mp4"), {}, 1, {}, 2, &id));
    ASSERT_TRUE(docs.doc->Store().GetItem(id, item));
    EXPECT_EQ(item.SplitDownloadNum, 1u) << "the video site gets one connection";
}

TEST_F(AdderTest, ABlankInThePathIsEscapedOnlyWhenTheNameIsTheDerivedOne)
{
    uint32_t id = 0;
    DOWNLOAD_ITEM item;
    ASSERT_EQ(CDownloadAdder::ADD_OK,
              adder.AddDownload(QStringLiteral("http://h.test/a b.zip"), {}, 1, {}, 2, &id));
    ASSERT_TRUE(docs.doc->Store().GetItem(id, item));
    EXPECT_EQ(item.URL, QStringLiteral("http://h.test/a%20b.zip"));

    ASSERT_EQ(CDownloadAdder::ADD_OK,
              adder.AddDownload(QStringLiteral("http://h.test/c d.zip"), QStringLiteral("mine.zip"), 1, {}, 2,
                                &id));
    ASSERT_TRUE(docs.doc->Store().GetItem(id, item));
    EXPECT_EQ(item.URL, QStringLiteral("http://h.test/c d.zip"));
    EXPECT_EQ(item.FileName, docs.Downloads() + QStringLiteral("/mine.zip"));
}

TEST_F(AdderTest, ANameFromOutsideStaysInsideTheFolder)
{
    const QString names[] = {QStringLiteral("../../etc/passwd"), QStringLiteral(".."), QStringLiteral("a/b"),
                             QStringLiteral(".hidden")};
    int n = 0;
    for (const QString &name : names) {
        uint32_t id = 0;
        DOWNLOAD_ITEM item;
        ASSERT_EQ(CDownloadAdder::ADD_OK,
                  adder.AddDownload(QStringLiteral("http://h.test/%1").arg(++n), name, 1, {}, 2, &id));
        ASSERT_TRUE(docs.doc->Store().GetItem(id, item));
        EXPECT_EQ(item.FileName.section(QLatin1Char('/'), 0, -2), docs.Downloads()) << name.toStdString();
        EXPECT_FALSE(item.FileName.section(QLatin1Char('/'), -1).startsWith(QLatin1Char('.')));
    }
    // The same for a name the dialog hands back (a server's name after the check).
    host.dialog = [](NEW_DOWNLOAD_VALUES &v) {
        v.strFileName = QStringLiteral("../up.bin");
        v.strFolder.clear();
        return true;
    };
    uint32_t id = 0;
    DOWNLOAD_ITEM item;
    ASSERT_EQ(CDownloadAdder::ADD_OK,
              adder.AddDownload(QStringLiteral("http://h.test/d"), {}, 0, {}, 1, &id));
    ASSERT_TRUE(docs.doc->Store().GetItem(id, item));
    EXPECT_EQ(item.FileName, docs.Downloads() + QStringLiteral("/_._up.bin"));
}

TEST_F(AdderTest, TheDialogGetsTheWorkingValuesAndItsAnswerIsStored)
{
    host.dialog = [](NEW_DOWNLOAD_VALUES &v) {
        v.strComment = QStringLiteral("note");
        v.nConnections = 3;
        v.nPriority = 0;
        v.nStartSetting = 2;
        v.bRecordingLimit = true;
        v.nRecordingMinutes = 4;
        return true;
    };
    uint32_t id = 0;
    ASSERT_EQ(CDownloadAdder::ADD_OK,
              adder.AddDownload(QStringLiteral("http://u:p@h.test/x/y.iso"), {}, 0, QStringLiteral("c=1"), 1,
                                &id));
    ASSERT_EQ(host.dialogs.size(), 1u);
    const NEW_DOWNLOAD_VALUES &shown = host.dialogs[0];
    EXPECT_EQ(shown.strURL, QStringLiteral("http://h.test/x/y.iso"));
    EXPECT_EQ(shown.strFileName, QStringLiteral("y.iso"));
    EXPECT_EQ(shown.strFolder, docs.Downloads());
    EXPECT_TRUE(shown.bLogin);
    EXPECT_EQ(shown.strUserName, QStringLiteral("u"));
    DOWNLOAD_ITEM item;
    ASSERT_TRUE(docs.doc->Store().GetItem(id, item));
    EXPECT_EQ(item.Comment, QStringLiteral("note"));
    EXPECT_EQ(item.SplitDownloadNum, 3u);
    EXPECT_EQ(item.Priority, 0);
    EXPECT_EQ(item.Status, STATUS_NOT_STARTED);
    EXPECT_EQ(item.ExpectedRecordingMinutes, 4u);
    EXPECT_EQ(item.Cookie, QStringLiteral("c=1"));
    EXPECT_EQ(item.Passwd, QStringLiteral("p"));
}

TEST(SplitPastedURLs, PiecesAsAPasteFindsThem)
{
    struct Case
    {
        QString text;
        QStringList pieces;
    };
    const Case cases[] = {
        // Two URLs with a word between: the word stays glued to the first.
        {QStringLiteral("http://a/1 word http://b/2"),
         {QStringLiteral("http://a/1word"), QStringLiteral("http://b/2")}},
        // One URL and words: the whole text, blanks back.
        {QStringLiteral("see http://a/1 now"), {QStringLiteral("see http://a/1 now")}},
        {QStringLiteral("http://a/1\r\nftp://b/2"),
         {QStringLiteral("http://a/1"), QStringLiteral("ftp://b/2")}},
        {QStringLiteral("ftp://b/2\thttp://a/1"),
         {QStringLiteral("ftp://b/2"), QStringLiteral("http://a/1")}},
        // A start inside a word is none.
        {QStringLiteral("http://a/?u=http://b/2"), {QStringLiteral("http://a/?u=http://b/2")}},
        {QStringLiteral("xhttp://a/1 http://b/2"), {QStringLiteral("xhttp://a/1 http://b/2")}},
        // https lists are split too.
        {QStringLiteral("https://a/1\nhttps://b/2\nHTTP://c/3"),
         {QStringLiteral("https://a/1"), QStringLiteral("https://b/2"), QStringLiteral("HTTP://c/3")}},
        {QStringLiteral("  http://a/only  "), {QStringLiteral("http://a/only")}},
        {QString(), {QString()}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CDownloadAdder::SplitPastedURLs(c.text), c.pieces) << c.text.toStdString();
}

TEST_F(AdderTest, APasteOfSeveralAddressesAddsEachDownloadAddress)
{
    docs.SetStart(1, 2);
    adder.AddPastedText(
        QStringLiteral("http://h.test/1.bin\nmms://h.test/s\nhttps://h.test/2.bin ftp://h.test/3.bin"));
    EXPECT_EQ(host.offered,
              QStringList({QStringLiteral("http://h.test/1.bin"), QStringLiteral("https://h.test/2.bin"),
                           QStringLiteral("ftp://h.test/3.bin")}));
    EXPECT_EQ(docs.doc->Store().GetCount(), 3u);

    adder.AddURLList({QStringLiteral("http://h.test/4.bin"), QString(), QStringLiteral("not a url")});
    EXPECT_EQ(docs.doc->Store().GetCount(), 4u);
}

} // namespace
