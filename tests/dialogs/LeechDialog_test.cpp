/*
 * Tests how links found on a web page become downloads, from the plain conversion of rows up to
 * the whole dialog. The conversion tests call AddLeechDownloads with a fake target that records
 * what arrives and gives scripted answers. The fixture tests use real pages over a real store in a
 * temporary home, and queue their answers to modal boxes before the call that opens them. The
 * filter on the links page drives both the visible rows and the category and folder on the options
 * page, so tests that set a folder do it after filtering. Tests that grab a page wait for the
 * dialog or grabber to change state before they go on.
 */
#include "DialogTestSupport.h"
#include "LoopbackDownloads.h"
#include "core/QNDownloadDoc.h"
#include "core/leech/LinkRules.h"
#include "dialogs/categories/AddCategoryDialog.h"
#include "dialogs/categories/CategoryPanes.h"
#include "dialogs/leech/LeechDownloads.h"
#include "dialogs/leech/NewLeechDownloadDlg.h"
#include "dialogs/leech/TabLeechAdvanced.h"
#include "dialogs/leech/TabLeechSettings.h"
#include "store/DownloadStore.h"
#include "support/NginxServer.h"
#include "support/ScriptedServer.h"
#include "support/TempHome.h"
#include "support/TestFiles.h"
#include "support/gui/ModalAnswerer.h"
#include "support/gui/Screenshots.h"
#include "support/gui/UserKeys.h"
#include "util/LanguageText.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

using namespace quarn::test;

namespace {

// Records what reaches the program; the store's answers are scripted.
class CFakeTarget : public IBatchAddTarget
{
public:
    // Answers go by position in the list handed over, not by row in the dialog, and positions past
    // the end of answers get ADD_OK. Ids start at 100, so the second item is 101. The items are
    // replaced by each call, while ids and results are appended to the caller's vectors.
    void AddItems(const std::vector<DOWNLOAD_ITEM> &list, std::vector<uint32_t> &ids,
                  std::vector<uint32_t> &results) override
    {
        items = list;
        for (size_t i = 0; i < list.size(); ++i) {
            ids.push_back(uint32_t(100 + i));
            results.push_back(i < answers.size() ? answers[i] : CDownloadStore::ADD_OK);
        }
    }
    void QueueDownloads(const std::vector<uint32_t> &ids) override { queued = ids; }
    // A fixed count of 7 means rows 0 to 6 exist before adding, so the first new row has index 7.
    int ListRowCount() const override { return 7; }
    // Selections are collected rather than overwritten, so a second, unwanted selection would make
    // the comparison fail.
    void SelectListRow(int row) override { selected.push_back(row); }
    void ShowDownloadStatus(uint32_t id) override { statusShown.push_back(id); }
    void ShowMessage(unsigned int id) override { messages.push_back(id); }

    std::vector<uint32_t> answers;
    std::vector<DOWNLOAD_ITEM> items;
    std::vector<uint32_t> queued, statusShown;
    std::vector<int> selected;
    std::vector<unsigned int> messages;
};

TEST(LeechDownloads, ThePagesCookieGoesOnlyToItsOrigin)
{
    // The three rows share the host and differ from the page in nothing but port or scheme, so a
    // comparison by host alone would hand the cookie to all of them.
    const std::vector<LEECH_ROW> rows = {
        {true, QStringLiteral("http://site.test/a.zip"), QStringLiteral("a.zip")},
        {true, QStringLiteral("http://site.test:8080/b.zip"), QStringLiteral("b.zip")},
        {true, QStringLiteral("https://site.test/c.zip"), QStringLiteral("c.zip")},
    };
    BATCH_OPTIONS options;
    options.strDownloadDir = QStringLiteral("/dl");
    options.nStartOption = 2;
    CFakeTarget target;
    target.answers = {CDownloadStore::ADD_OK, CDownloadStore::ADD_OK, CDownloadStore::ADD_OK};
    AddLeechDownloads(rows, options, QStringLiteral("sid=1"), QStringLiteral("http://site.test/page"), true,
                      target);
    // An assertion, because the lines below index the vector and must not run on a shorter one.
    ASSERT_EQ(target.items.size(), 3u);
    EXPECT_EQ(target.items[0].Cookie, QStringLiteral("sid=1"));
    EXPECT_TRUE(target.items[1].Cookie.isEmpty()) << "another port";
    EXPECT_TRUE(target.items[2].Cookie.isEmpty()) << "another scheme";
}

TEST(LeechDownloads, CheckedRowsBecomeDownloads)
{
    // The rows cover one rule each: blanks around an address are trimmed, an unchecked row is
    // skipped, and a name with a path in it is made harmless to the folder. The last row supplies
    // the third answer. Once b.zip is skipped, the items are a, c and d at positions 0, 1 and 2.
    const std::vector<LEECH_ROW> rows = {
        {true, QStringLiteral(" http://site.test/a.zip "), QStringLiteral("a.zip")},
        {false, QStringLiteral("http://site.test/b.zip"), QStringLiteral("b.zip")},
        {true, QStringLiteral("http://cdn.test/c.zip"), QStringLiteral("../c.zip")},
        {true, QStringLiteral("http://site.test/d.zip"), QStringLiteral("d.zip")},
    };
    BATCH_OPTIONS options;
    options.strDownloadDir = QStringLiteral("/dl");
    options.nPriority = 1;
    options.nConnections = 3;
    options.nCatID = 4;
    options.bLogin = true;
    options.strUserName = QStringLiteral("u");
    options.strPassword = QStringLiteral("p");

    struct Case
    {
        uint32_t start;
        int32_t status;
        bool queued;
    } const starts[] = {{1, STATUS_QUEUED, true},
                        {2, STATUS_NOT_STARTED, false},
                        {3, STATUS_SCHEDULED, false}};
    for (const Case &c : starts) {
        options.nStartOption = c.start;
        CFakeTarget target;
        target.answers = {CDownloadStore::ADD_OK, CDownloadStore::ADD_EXISTS, CDownloadStore::ADD_FAILED};
        // The result counts the items answered with ADD_OK, here one of three. The page address
        // has its host in capitals, yet a.zip still gets the cookie, so hosts must be compared
        // without regard to case.
        EXPECT_EQ(AddLeechDownloads(rows, options, QStringLiteral("sid=1"),
                                    QStringLiteral("http://SITE.test/page"), true, target),
                  1);
        ASSERT_EQ(target.items.size(), 3u);
        EXPECT_EQ(target.items[0].URL, QStringLiteral("http://site.test/a.zip"));
        EXPECT_EQ(target.items[0].FileName, QStringLiteral("/dl/a.zip"));
        // The first dot and the slash of "../" become underscores, which leaves a plain file name
        // below /dl.
        EXPECT_EQ(target.items[1].FileName, QStringLiteral("/dl/_._c.zip")) << "no way out of the folder";
        EXPECT_EQ(target.items[0].Cookie, QStringLiteral("sid=1"));
        EXPECT_TRUE(target.items[1].Cookie.isEmpty()) << "the page's cookie stays with its origin";
        EXPECT_EQ(target.items[0].Status, c.status);
        EXPECT_EQ(target.items[0].Priority, 1);
        EXPECT_EQ(target.items[0].SplitDownloadNum, 3u);
        EXPECT_EQ(target.items[0].CatID, 4u);
        EXPECT_EQ(target.items[0].UserName, QStringLiteral("u"));
        EXPECT_EQ(target.selected, std::vector<int> {7}) << "the first new row: the count before adding";
        // 101 is the id of c.zip, the item answered with ADD_EXISTS.
        EXPECT_EQ(target.statusShown, std::vector<uint32_t> {101});
        EXPECT_EQ(target.messages, std::vector<unsigned int> {295});
        EXPECT_EQ(target.queued.empty(), !c.queued);
    }

    // A folder of the options wins; nothing checked adds nothing.
    options.strFolder = QStringLiteral("/mine/");
    // A fresh target, because the selections and messages of an earlier one would pile up. The
    // options still hold /dl as the download folder, so this shows which of the two is preferred.
    // The trailing slash of /mine/ is not doubled, while /dl above had one added.
    CFakeTarget target;
    AddLeechDownloads({rows[0]}, options, {}, {}, false, target);
    EXPECT_EQ(target.items[0].FileName, QStringLiteral("/mine/a.zip"));
    CFakeTarget none;
    EXPECT_EQ(AddLeechDownloads({rows[1]}, options, {}, {}, true, none), 0);
    EXPECT_TRUE(none.items.empty());
    // With nothing added there is no row 7, so selecting it would point past the end of the list.
    EXPECT_TRUE(none.selected.empty());
}

// Gives these tests a suite name of their own. The home in the base outlives the locals of a test
// body, so a document is destroyed before the folder it works in.
class LeechDialogTest : public AddingDialogTest
{
};

TEST_F(LeechDialogTest, OptionsPageFollowsTheFilterAndGuardsItsFields)
{
    CQNDownloadDoc doc(Options());
    CDownloadStore &store = doc.Store();
    const QString downloadDir = doc.Settings().GetCompletion().DownloadDir;
    // The built-in pictures category renamed: a user category that begins with
    // its name is found by the prefix search.
    CATEGORY pictures;
    // The later steps depend on category 5 having this name, so the assumption is checked before
    // the category is renamed.
    ASSERT_TRUE(store.GetCategory(5, pictures));
    ASSERT_EQ(pictures.Name, CLanguageText::Load(173));
    ASSERT_TRUE(store.UpdateCategory(5, QStringLiteral("Photos"), pictures.Dir, pictures.IconID, QString()));
    // The new category is named like the old pictures name with a 2 behind it. After the renaming
    // it is the one that begins with that name, which is why filter 1 must lead to it.
    uint32_t mine = 0;
    ASSERT_TRUE(store.AddCategory(1, mine, CLanguageText::Load(173) + QStringLiteral("2"),
                                  home.Path() + "/pics2", 0, QStringLiteral("png")));

    CTabLeechAdvanced page(store, doc.Settings());
    struct Case
    {
        int filter;
        uint32_t category;
    } const cases[] = {{1, mine}, {2, 3}, {5, 0}, {0, 0}, {4, 2}};
    // The order matters. Filter 5 follows a filter that chose category 3, so its 0 shows that an
    // earlier choice is cleared, and filter 4 at the end shows that a choice still works after
    // that.
    for (const Case &c : cases) {
        page.SelectCategoryForFilter(c.filter);
        EXPECT_EQ(page.CategoryID(), c.category) << c.filter;
        CATEGORY category;
        // There is no category 0, so the lookup fails for it and the download folder is expected.
        // Otherwise the folder is the category's own.
        EXPECT_EQ(page.Folder(), store.GetCategory(c.category, category) ? category.Dir : downloadDir)
            << c.filter;
        if (c.category == 0) {
            EXPECT_EQ(page.CategoryBox()->currentIndex(), 0) << c.filter;
        }
    }

    // Connections stay within 1-10.
    QSpinBox *count = page.ConnectionsBox();
    count->setValue(4);
    count->selectAll();
    // Typing replaces the selected 4 with a value below the minimum, and Return then has to bring
    // the 4 back.
    QTest::keyClicks(count, QStringLiteral("0"));
    QTest::keyClick(count, Qt::Key_Return);
    EXPECT_EQ(count->value(), 4);
    count->selectAll();
    QTest::keyClicks(count, QStringLiteral("11"));
    QTest::keyClick(count, Qt::Key_Return);
    // Just the upper limit is checked, because the first 1 is a valid entry by itself before the
    // second digit is typed, so the old value need not return.
    EXPECT_LE(count->value(), 10);
    count->selectAll();
    QTest::keyClicks(count, QStringLiteral("10"));
    QTest::keyClick(count, Qt::Key_Return);
    EXPECT_EQ(count->value(), 10);

    // Menu: new always; edit and delete need a selected category; opening a
    // folder is not offered here.
    page.SelectCategoryForFilter(0);
    EXPECT_TRUE(page.IsMenuCommandEnabled(CTabLeechAdvanced::kCmdNewCategory));
    EXPECT_FALSE(page.IsMenuCommandEnabled(CTabLeechAdvanced::kCmdDeleteCategory));
    EXPECT_FALSE(page.IsMenuCommandEnabled(CTabLeechAdvanced::kCmdEditCategory));
    page.SelectCategoryForFilter(2);
    EXPECT_TRUE(page.IsMenuCommandEnabled(CTabLeechAdvanced::kCmdDeleteCategory));
    EXPECT_TRUE(page.IsMenuCommandEnabled(CTabLeechAdvanced::kCmdEditCategory));
    EXPECT_FALSE(page.IsMenuCommandEnabled(CTabLeechAdvanced::kCmdOpenFolder));
    // The unique_ptr deletes the menu before the page goes, since locals are destroyed in reverse
    // order.
    std::unique_ptr<QMenu> menu(page.BuildCategoryMenu());
    EXPECT_EQ(menu->actions().size(), 5); // four commands and a separator

    // New under the selected category, then edited, through the category dialog.
    ModalAnswerer answers;
    // Answers have to be queued first: OnNewCategory runs a modal dialog and does not return until
    // it is closed, so no later line could reply to it.
    answers.OnDialog([](CAddCategoryDialog &d) {
        QTest::keyClicks(d.NameEdit(), QStringLiteral("Podcasts"));
        d.accept();
    });
    answers.Answer(QMessageBox::Yes); // make its folder
    page.OnNewCategory();
    CATEGORY added;
    // The page selects what was just added, so its current id leads to the new category. Filter 2
    // had chosen category 3, which becomes the parent.
    ASSERT_TRUE(store.GetCategory(page.CategoryID(), added));
    EXPECT_EQ(added.Name, QStringLiteral("Podcasts"));
    EXPECT_EQ(added.ParentID, 3u);
    answers.OnDialog([](CAddCategoryDialog &d) {
        // Moves the caret to the end without a selection, so the typed text is appended and does
        // not replace the name.
        d.NameEdit()->end(false);
        QTest::keyClicks(d.NameEdit(), QStringLiteral(" (old)"));
        d.accept();
    });
    answers.Answer(QMessageBox::Yes);
    page.OnEditCategory();
    ASSERT_TRUE(store.GetCategory(page.CategoryID(), added));
    EXPECT_EQ(added.Name, QStringLiteral("Podcasts (old)"));

    // Deleting the selected category leaves none and the download folder.
    const uint32_t deleted = page.CategoryID();
    answers.Answer(QMessageBox::Yes);
    page.OnDeleteCategory();
    CATEGORY gone;
    EXPECT_FALSE(store.GetCategory(deleted, gone));
    EXPECT_EQ(page.CategoryID(), 0u);
    EXPECT_EQ(page.Folder(), downloadDir);
}

// Records what the category panes are told.
class RecordingPanes : public ICategoryPanes
{
public:
    // Keeps the ids with the parent first; the name and the last argument are ignored.
    void CategoryAdded(uint32_t nParentID, uint32_t nCatID, const QString &, int) override
    {
        added.append({nParentID, nCatID});
    }
    void CategoryChanged(uint32_t nCatID, const QString &, int) override { changed.append(nCatID); }
    void CategoryDeleted(uint32_t nCatID) override { deleted.append(nCatID); }
    QList<QPair<uint32_t, uint32_t>> added;
    QList<uint32_t> changed;
    QList<uint32_t> deleted;
};

TEST_F(LeechDialogTest, CategoryMenuRunsTheCategoryDialogAndThePanesFollow)
{
    CQNDownloadDoc doc(Options());
    CNewLeechDownloadDlg dialog(doc, nullptr);
    CTabLeechAdvanced *page = dialog.OptionsPage();
    RecordingPanes panes;
    // The page gets a function that it calls to find the panes, not a pointer, so the recorder has
    // to stay alive while the page may still notify it.
    page->SetCategoryPanes([&] { return &panes; });
    page->SelectCategoryForFilter(3); // video
    // Checked first because the parent of the new category depends on it.
    ASSERT_EQ(page->CategoryID(), 4u);
    ASSERT_TRUE(page->IsMenuCommandEnabled(CTabLeechAdvanced::kCmdNewCategory));

    ModalAnswerer answers;
    const QString folder = home.Path() + QStringLiteral("/lectures");
    // The folder exists before the dialog is accepted, so there is no question about making it and
    // no Yes is queued for one.
    ASSERT_TRUE(QDir().mkpath(folder));
    answers.OnDialog([&](CAddCategoryDialog &d) {
        QTest::keyClicks(d.NameEdit(), QStringLiteral("Lectures"));
        d.FolderEdit()->setText(folder);
        d.accept();
    });
    page->OnNewCategory();
    EXPECT_EQ(answers.dialogs, 1);
    CATEGORY added;
    ASSERT_TRUE(doc.Store().GetCategory(page->CategoryID(), added));
    EXPECT_EQ(added.Name, QStringLiteral("Lectures"));
    EXPECT_EQ(added.ParentID, 4u);
    EXPECT_EQ(page->Folder(), added.Dir);
    // One entry means one notification, holding the parent 4 and the id the store gave.
    EXPECT_EQ(panes.added, (QList<QPair<uint32_t, uint32_t>> {{4u, added.CATEGORYID}}));

    answers.Answer(QMessageBox::Yes);
    page->OnDeleteCategory();
    EXPECT_EQ(panes.deleted, QList<uint32_t> {added.CATEGORYID});
    EXPECT_EQ(page->CategoryID(), 0u);
}

TEST_F(LeechDialogTest, ThreeFilesLinkedTwoCheckedBothDownloaded)
{
    NginxServer nginx;
    // Sizes and contents differ, so bytes saved under the wrong name would be noticed.
    const std::vector<ServedFile> files = {{QStringLiteral("files/one.zip"), PatternBytes(120000, 151, 0, 1)},
                                           {QStringLiteral("files/two.bin"), PatternBytes(90000, 151, 0, 2)},
                                           {QStringLiteral("files/three.mp3"),
                                            PatternBytes(70000, 151, 0, 3)}};
    // The assertions in Serve leave that helper but not the test. This wrapper ends the test too
    // when the server could not be set up.
    ASSERT_NO_FATAL_FAILURE(
        Serve(nginx,
              {files[0],
               files[1],
               files[2],
               {QStringLiteral("files/index.html"),
                "<html><body><h1>Files</h1><ul><li><a href=\"one.zip\">one</a>"
                "<li><a href=\"/files/two.bin\">two</a><li><a href=\"three.mp3\">three</a>"
                "<li><a href=\"/\">home</a></ul></body></html>"}}));

    CQNDownloadDoc doc(Options());
    ASSERT_TRUE(doc.OnNewDocument());
    CNewLeechDownloadDlg dialog(doc, nullptr);
    CTabLeechSettings *links = dialog.LinksPage();
    // Open starts the fetch and the rows arrive later, so the test pumps events until OK is
    // enabled before it looks at the list.
    dialog.Open(nginx.Url(QStringLiteral("/files/index.html")), 0);
    ASSERT_TRUE(PumpUntil([&] { return dialog.OkButton()->isEnabled(); }));
    // The page has four links, but the one to "/" names no file and is left out. Relative and
    // rooted links both come out as full addresses.
    ASSERT_EQ(links->RowCount(), 3);
    EXPECT_EQ(links->RowName(1), QStringLiteral("two.bin"));
    EXPECT_EQ(links->RowURL(1), nginx.Url(QStringLiteral("/files/two.bin")));
    EXPECT_EQ(links->StatusLabel()->text(), CLanguageText::Load(218));

    // The filter: archives show the zip and the bin, and the options page
    // follows.
    links->FilterBox()->setCurrentIndex(5);
    // Qt does not emit activated when the index is set from code, so the test emits it as a user's
    // choice would.
    emit links->FilterBox()->activated(5);
    ASSERT_EQ(links->RowCount(), 2);
    EXPECT_EQ(links->RowName(1), QStringLiteral("two.bin"));
    EXPECT_EQ(dialog.OptionsPage()->CategoryID(), 0u);
    links->FilterBox()->setCurrentIndex(2);
    emit links->FilterBox()->activated(2);
    EXPECT_EQ(links->RowName(0), QStringLiteral("three.mp3"));
    EXPECT_EQ(dialog.OptionsPage()->CategoryID(), 3u);
    links->FilterBox()->setCurrentIndex(0);
    emit links->FilterBox()->activated(0);
    // Filtering hides rows without dropping them, so going back to filter 0 brings all three back.
    ASSERT_EQ(links->RowCount(), 3);
    EXPECT_TRUE(dialog.OkButton()->isEnabled());

    // Done after the filter is cleared, so that index 2 is three.mp3 in the full list.
    links->SetChecked(2, false);
    const QString folder = home.Path() + QStringLiteral("/leech");
    // Set after the last filter change, because a change of category also replaces the folder.
    dialog.OptionsPage()->SetFolder(folder);
    ASSERT_NO_FATAL_FAILURE(ChooseStartNow(*dialog.OptionsPage(), 204));
    dialog.resize(680, 460);
    dialog.show();
    SaveScreenshot(dialog, QStringLiteral("leech-dialog"), QStringLiteral("links"));
    dialog.Tabs()->setCurrentIndex(1);
    SaveScreenshot(dialog, QStringLiteral("leech-dialog"), QStringLiteral("options"));
    // The adding has to be done when accept returns, since ExpectDownloaded compares the store's
    // count at once and waits just for the transfers.
    dialog.accept();
    ASSERT_EQ(dialog.result(), QDialog::Accepted);
    ASSERT_NO_FATAL_FAILURE(ExpectDownloaded(doc.Store(), folder, {files[0], files[1]}));
    // Looked at after the other two have finished, when a wrongly added third download would have
    // had time to appear.
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/three.mp3")));
    doc.OnCloseDocument();
}

// The links the user adds are stored with the connection settings' retry
// limit, as a single added download is.
TEST_F(LeechDialogTest, TheAddedLinksCarryTheRetryLimitOfTheConnectionSettings)
{
    NginxServer nginx;
    // The server has the page but neither of the two archives. That is enough, because the
    // downloads are added without starting.
    ASSERT_NO_FATAL_FAILURE(Serve(nginx,
                                  {{QStringLiteral("files/index.html"),
                                    "<html><body><a href=\"one.zip\">one</a>"
                                    "<a href=\"two.zip\">two</a></body></html>"}}));
    CQNDownloadDoc doc(Options());
    ASSERT_TRUE(doc.OnNewDocument());
    // The options are read, changed and written back, so the other connection settings keep their
    // values.
    CONNECTION_OPTIONS connection = doc.Settings().GetConnection();
    connection.RetryCount = 9;
    connection.RetryForever = 0;
    doc.Settings().SetConnection(connection);

    CNewLeechDownloadDlg dialog(doc, nullptr);
    dialog.Open(nginx.Url(QStringLiteral("/files/index.html")), 0);
    ASSERT_TRUE(PumpUntil([&] { return dialog.OkButton()->isEnabled(); }));
    ASSERT_EQ(dialog.LinksPage()->RowCount(), 2);
    dialog.OptionsPage()->SetFolder(home.Path() + QStringLiteral("/leech"));
    ASSERT_NO_FATAL_FAILURE(ChooseAddOnly(*dialog.OptionsPage(), 204));
    dialog.accept();
    ASSERT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(StoredRetryLimits(doc.Store()), (std::vector<uint32_t> {9, 9}));
    doc.OnCloseDocument();
}

TEST_F(LeechDialogTest, EmptyPageEnterAndCancelDuringASlowFetch)
{
    // The response has no length and its body is cut short while the connection stays open, so the
    // client cannot tell that it is over. The grab therefore stays in its reading state until the
    // dialog gives up or 20 seconds have passed.
    ScriptedServer slow([](ScriptedServer::Connection &c) {
        c.ReadRequest();
        c.Send("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n\r\n<html>");
        c.WaitForPeerClose(20000);
    });
    ASSERT_TRUE(slow.Start());
    CQNDownloadDoc doc(Options());

    CNewLeechDownloadDlg dialog(doc, nullptr);
    // An empty address starts no grab, but the filter passed along is still applied.
    dialog.Open(QString(), 1);
    EXPECT_EQ(dialog.LinksPage()->Grabber().RunningCount(), 0);
    EXPECT_FALSE(dialog.OkButton()->isEnabled());
    EXPECT_EQ(dialog.LinksPage()->FilterBox()->currentText(), CLanguageText::Load(173));
    dialog.show();
    SaveScreenshot(dialog, QStringLiteral("leech-dialog"), QStringLiteral("empty"));

    // Enter on the links page grabs what was typed and keeps the dialog open.
    dialog.LinksPage()->URLEdit()->setText(slow.Url(QStringLiteral("/slow.html")));
    // The key press names no widget and goes to whatever has the focus, so the address field must
    // really have it.
    ASSERT_EQ(dialog.LinksPage()->URLEdit(), ClickToFocus(dialog.LinksPage()->URLEdit()));
    PressKey(Qt::Key_Return);
    // This is the check that shows the dialog stayed open: a result of 0 alone is also the value
    // of Rejected.
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), 0);
    // Waits until the reply is being read, so that the cancel below hits a transfer in progress.
    ASSERT_TRUE(PumpUntil([&] { return dialog.LinksPage()->Grabber().StatusID() == 216; }));
    EXPECT_FALSE(dialog.LinksPage()->GetLinksButton()->isEnabled());
    SaveScreenshot(dialog, QStringLiteral("leech-dialog"), QStringLiteral("reading"));

    // Cancel aborts the grab and closes within its waits.
    dialog.SetCloseWait(3, 5000);
    // Has to be set before reject, which uses these limits while it waits for the grab to end.
    dialog.reject();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    // Checked without pumping events, so the grab must be over by the time reject returns.
    EXPECT_EQ(dialog.LinksPage()->Grabber().RunningCount(), 0);
}

} // namespace
