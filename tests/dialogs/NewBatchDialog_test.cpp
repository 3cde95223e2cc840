/*
 * Tests the dialogs that add many downloads at once: one counts through an address template, the
 * other splits pasted text into addresses. Small rules such as stepping a counter are tested
 * through static functions. For the batch dialog the tests set the texts of its pages, emit the
 * change signals themselves and read the preview models, where a change on the address page also
 * reaches the rename page. Accepting the dialog writes to a real store, and one test follows the
 * downloads to finished files. The category test queues its answers before the calls that open
 * modal boxes.
 */
#include "LoopbackDownloads.h"
#include "core/QNDownloadDoc.h"
#include "dialogs/adding/MultiURLDialog.h"
#include "dialogs/adding/TabAdvancedOptions.h"
#include "dialogs/adding/TabRename.h"
#include "dialogs/adding/TabURLSettings.h"
#include "dialogs/batch/BatchCounterEdit.h"
#include "dialogs/batch/NewBatchDialog.h"
#include "dialogs/categories/CategoryEditing.h"
#include "store/DownloadStore.h"
#include "support/EventPump.h"
#include "support/NginxServer.h"
#include "support/TempHome.h"
#include "support/TestFiles.h"
#include "support/gui/ModalAnswerer.h"
#include "support/gui/Screenshots.h"
#include "util/LanguageText.h"
#include <QComboBox>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QCheckBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>

using namespace quarn::test;

namespace {

// A suite name of its own for the tests that need the temporary home and the document options of
// the base.
class NewBatchDialogTest : public AddingDialogTest
{
};

TEST(BatchCounterEdit, LettersAndSteps)
{
    // The caret stands behind the 1, which is removed, so it moves back by one and stays in front
    // of the c. Capitals are lowered and do not shift it.
    int caret = 3;
    EXPECT_EQ(CBatchCounterEdit::FilterLetters(QStringLiteral("aB1c"), caret), QStringLiteral("abc"));
    EXPECT_EQ(caret, 2);

    // Letters count in base 26 with a as zero: zz is 25 * 26 + 25 = 675, and the next value, 676,
    // is written baa. Stepping down stops at a and at 0, yet a number that is already negative
    // goes on, from -3 to -4.
    struct Step
    {
        const char *text;
        bool up;
        CBatchModel::COUNTING mode;
        const char *after; // null: nothing moved
    } const steps[] = {
        {"zz", true, CBatchModel::COUNT_LETTERS, "baa"}, {"a", false, CBatchModel::COUNT_LETTERS, nullptr},
        {"b", false, CBatchModel::COUNT_LETTERS, "a"},   {"0", false, CBatchModel::COUNT_NUMBERS, nullptr},
        {"9", true, CBatchModel::COUNT_NUMBERS, "10"},   {"-3", false, CBatchModel::COUNT_NUMBERS, "-4"},
    };
    for (const Step &s : steps) {
        QString text = QString::fromUtf8(s.text);
        // Step changes the text in place and returns whether it moved.
        EXPECT_EQ(CBatchCounterEdit::Step(text, s.up, s.mode), s.after != nullptr) << s.text;
        if (s.after) {
            EXPECT_EQ(text, QString::fromUtf8(s.after)) << s.text;
        }
    }
}

TEST_F(NewBatchDialogTest, PagesDriveThePreview)
{
    CQNDownloadDoc doc(Options());
    CNewBatchDialog dialog(doc, nullptr);
    CTabURLSettings *page = dialog.UrlPage();
    page->TemplateEdit()->setText(QStringLiteral("https://example.com/pics/img##.jpg"));
    page->EndEdit()->Edit()->setText(QStringLiteral("3"));
    emit page->EndEdit()->Changed();
    // The start was not touched and stands at 1, so an end of 3 gives three rows. Two # signs pad
    // the number to two digits, hence img03 in the last one.
    ASSERT_EQ(dialog.UrlList()->model()->rowCount(), 3);
    EXPECT_EQ(dialog.UrlList()->model()->index(2, 0).data().toString(),
              QStringLiteral("https://example.com/pics/img03.jpg"));
    // The rename template follows the last part of the address template until it is edited.
    EXPECT_EQ(dialog.RenamePage()->RenameTemplate(), QStringLiteral("img##.jpg"));

    // A start past the end takes the end along.
    page->StartEdit()->Edit()->setText(QStringLiteral("5"));
    emit page->StartEdit()->Changed();
    // The end was 3 and is raised to 5, so the range holds one number and is not empty.
    EXPECT_EQ(page->EndEdit()->Text(), QStringLiteral("5"));
    EXPECT_EQ(dialog.UrlList()->model()->rowCount(), 1);
    page->StartEdit()->Edit()->setText(QStringLiteral("1"));
    emit page->StartEdit()->Changed();
    page->EndEdit()->Edit()->setText(QStringLiteral("12"));
    emit page->EndEdit()->Changed();

    dialog.RenamePage()->TemplateEdit()->setText(QStringLiteral("photo-###.jpg"));
    emit dialog.RenamePage()->NamesChanged();
    dialog.RenamePage()->StartEdit()->Edit()->setText(QStringLiteral("10"));
    emit dialog.RenamePage()->StartEdit()->Changed();
    // The end of the names is computed from the number of addresses: 12 names from 10 on run to 10
    // + 12 - 1 = 21.
    EXPECT_EQ(dialog.RenamePage()->EndEdit()->Text(), QStringLiteral("21"));
    // Column 1 holds the new name. The second row is number 11, padded to the three digits of the
    // template.
    EXPECT_EQ(dialog.NameList()->model()->index(1, 1).data().toString(), QStringLiteral("photo-011.jpg"));

    dialog.show();
    SaveScreenshot(dialog, QStringLiteral("batch-dialog"), QStringLiteral("addresses"));
    dialog.findChild<QTabWidget *>()->setCurrentIndex(1);
    SaveScreenshot(dialog, QStringLiteral("batch-dialog"), QStringLiteral("rename"));
    dialog.findChild<QTabWidget *>()->setCurrentIndex(2);
    // A count of two digits takes a box of its own size, not the dialog's width.
    const QSpinBox *connections = dialog.OptionsPage()->findChild<QSpinBox *>();
    ASSERT_NE(connections, nullptr);
    // The width is compared once the box is visible, because before that its page need not have
    // been laid out.
    EXPECT_TRUE(PumpUntil([connections] { return connections->isVisible(); }, 5000));
    EXPECT_LE(connections->width(), connections->sizeHint().width() + 8);
    SaveScreenshot(dialog, QStringLiteral("batch-dialog"), QStringLiteral("options"));
}

TEST_F(NewBatchDialogTest, AHundredThousandRowsPreviewWithoutWidgetsPerRow)
{
    CQNDownloadDoc doc(Options());
    CNewBatchDialog dialog(doc, nullptr);
    dialog.UrlPage()->TemplateEdit()->setText(QStringLiteral("http://h/f#####.bin"));
    // No signal is needed for the start here: the one emitted for the end makes the page read both
    // fields. From 0 to 99999 there are 100000 numbers, and five # signs fit the largest.
    dialog.UrlPage()->StartEdit()->Edit()->setText(QStringLiteral("0"));
    dialog.UrlPage()->EndEdit()->Edit()->setText(QStringLiteral("99999"));
    emit dialog.UrlPage()->EndEdit()->Changed();
    ASSERT_EQ(dialog.UrlList()->model()->rowCount(), 100000);
    EXPECT_EQ(dialog.UrlList()->model()->index(99999, 0).data().toString(),
              QStringLiteral("http://h/f99999.bin"));
    dialog.show();
    // Lets the shown list lay itself out and paint, so that check boxes made per row would exist
    // when they are counted.
    QCoreApplication::processEvents();
    EXPECT_TRUE(dialog.findChildren<QCheckBox *>().size() < 5);
}

TEST_F(NewBatchDialogTest, ABatchOfThreeIsDownloaded)
{
    NginxServer nginx;
    std::vector<ServedFile> files;
    // Length and content both depend on i, so files saved under each other's names would not
    // match.
    for (int i = 1; i <= 3; ++i)
        files.push_back(
            {QStringLiteral("batch/part%1.bin").arg(i), PatternBytes(150000 + i * 1000, 131, 0, i)});
    ASSERT_NO_FATAL_FAILURE(Serve(nginx, files));

    CQNDownloadDoc doc(Options());
    ASSERT_TRUE(doc.OnNewDocument());
    CNewBatchDialog dialog(doc, nullptr);
    // A single # gives part1 to part3, the names the server holds.
    dialog.UrlPage()->TemplateEdit()->setText(nginx.Url(QStringLiteral("/batch/part#.bin")));
    dialog.UrlPage()->EndEdit()->Edit()->setText(QStringLiteral("3"));
    emit dialog.UrlPage()->EndEdit()->Changed();
    const QString folder = home.Path() + QStringLiteral("/batch");
    dialog.OptionsPage()->SetFolder(folder);
    // The start-now button is found by its text, which is looked up under dialog 184.
    ASSERT_NO_FATAL_FAILURE(ChooseStartNow(*dialog.OptionsPage(), 184));
    dialog.accept();
    ASSERT_EQ(dialog.result(), QDialog::Accepted);
    ASSERT_NO_FATAL_FAILURE(ExpectDownloaded(doc.Store(), folder, files));
    doc.OnCloseDocument();
}

// Every download of the batch is stored with the connection settings' retry
// limit (0 when they retry forever), as a single added download is.
TEST_F(NewBatchDialogTest, TheDownloadsCarryTheRetryLimitOfTheConnectionSettings)
{
    CQNDownloadDoc doc(Options());
    ASSERT_TRUE(doc.OnNewDocument());
    // Runs the same batch with a limit and without one. The trace names the pass in which a check
    // failed.
    for (bool retryForever : {false, true}) {
        SCOPED_TRACE(retryForever);
        CONNECTION_OPTIONS connection = doc.Settings().GetConnection();
        connection.RetryCount = 7;
        connection.RetryForever = retryForever ? 1 : 0;
        doc.Settings().SetConnection(connection);
        // Guards the comparison below: downloads left from the first pass would add their limits
        // to the result.
        ASSERT_EQ(doc.Store().GetCount(), 0u);
        CNewBatchDialog dialog(doc, nullptr);
        dialog.UrlPage()->TemplateEdit()->setText(QStringLiteral("http://127.0.0.1:9/part#.bin"));
        dialog.UrlPage()->EndEdit()->Edit()->setText(QStringLiteral("2"));
        emit dialog.UrlPage()->EndEdit()->Changed();
        dialog.OptionsPage()->SetFolder(home.Path() + QStringLiteral("/batch"));
        // The addresses lead to no test server, which does no harm because the downloads are
        // stored without being started.
        ASSERT_NO_FATAL_FAILURE(ChooseAddOnly(*dialog.OptionsPage(), 184));
        dialog.accept();
        ASSERT_EQ(dialog.result(), QDialog::Accepted);
        const uint32_t limit = retryForever ? 0 : 7;
        EXPECT_EQ(StoredRetryLimits(doc.Store()), (std::vector<uint32_t> {limit, limit}));
        std::vector<uint32_t> ids;
        doc.Store().GetAllURLIDs(ids);
        // Empties the store for the next pass. The ids were copied out first, so deleting does not
        // disturb the loop.
        for (uint32_t id : ids)
            doc.Store().DeleteItem(id);
    }
    doc.OnCloseDocument();
}

TEST(MultiURLDialog, SplitsPastedText)
{
    // Semicolons and line breaks both separate, and empty pieces between them are dropped. An
    // address that ends in a slash has no file name and is called index.html.
    struct Case
    {
        const char *text;
        QStringList names;
    } const cases[] = {
        {"a/b/c.zip;;d/e/", {"c.zip", "index.html"}},
        {"http://h/one.bin", {"one.bin"}},
        {"", {}},
        {"plain", {"plain"}},
        {";http://h/x.bin\r\nhttp://h/y.bin\n;", {"x.bin", "y.bin"}},
    };
    for (const Case &c : cases) {
        QStringList names;
        for (const MULTI_URL_ROW &row : CMultiURLDialog::SplitInput(QString::fromUtf8(c.text)))
            names << row.strName;
        EXPECT_EQ(names, c.names) << c.text;
    }
    // The prefix pushes this piece over the limit. It is dropped whole, not shortened, and the
    // address behind it is still taken.
    const QString tooLong =
        QStringLiteral("http://h/") + QString(CMultiURLDialog::kMaxPieceLength, QLatin1Char('x'));
    EXPECT_EQ(CMultiURLDialog::SplitInput(tooLong + QStringLiteral(";http://h/ok")).size(), 1u);
}

TEST(MultiURLDialog, OkHandsBackTheCheckedAndSavesTheChoices)
{
    // Comes before the settings, so that they are loaded from and saved to the temporary home.
    TempHome home;
    CSettings settings;
    settings.Load();
    CMultiURLDialog dialog(settings);
    dialog.SetInputText(QStringLiteral("http://h/a.zip;http://h/b.zip;http://h/c.zip"));
    ASSERT_EQ(dialog.RowCount(), 3);
    dialog.SetChecked(1, false);
    dialog.CustomizeBox()->setChecked(true);
    dialog.show();
    SaveScreenshot(dialog, QStringLiteral("multi-url-dialog"), QStringLiteral("three"));
    dialog.accept();
    // The unchecked middle row is left out and the others keep their order.
    EXPECT_EQ(dialog.ChosenURLs(), (QStringList {"http://h/a.zip", "http://h/c.zip"}));
    // A second object that loads afresh shows that accept stored the choices and did not just
    // change them in memory.
    CSettings reread;
    reread.Load();
    EXPECT_EQ(reread.GetGeneral().CustomizeEntry, 1u);
    EXPECT_EQ(reread.GetDownload().StartSetting, uint32_t(dialog.StartOption()));

    // Addresses already split keep a ';' inside them.
    CMultiURLDialog split(settings);
    split.SetInputURLs({QStringLiteral("http://h/a;b.zip"), QStringLiteral("http://h/dir/")});
    ASSERT_EQ(split.RowCount(), 2);
    // Rows start out checked, so accepting at once returns both addresses.
    split.accept();
    EXPECT_EQ(split.ChosenURLs(), (QStringList {"http://h/a;b.zip", "http://h/dir/"}));

    // Nothing checked still saves the choices.
    CMultiURLDialog none(settings);
    none.SetInputText(QStringLiteral("http://h/a.zip"));
    none.SetChecked(0, false);
    none.CustomizeBox()->setChecked(false);
    none.accept();
    EXPECT_TRUE(none.ChosenURLs().isEmpty());
    CSettings again;
    again.Load();
    EXPECT_EQ(again.GetGeneral().CustomizeEntry, 0u);
}

} // namespace

namespace {

TEST_F(NewBatchDialogTest, TheCategoryMenuAddsEditsAndDeletesCategories)
{
    CQNDownloadDoc doc(Options());
    ASSERT_TRUE(doc.IsStoreOpen());
    const QString downloads = home.Path() + QStringLiteral("/dl");
    // Made in advance, so that the questions about folders later on concern the new category
    // alone.
    QDir().mkpath(downloads + QStringLiteral("/Video"));
    CATEGORY video;
    ASSERT_TRUE(doc.Store().GetCategory(4, video));
    // Moves the category's folder into the temporary home and keeps its other values. The
    // extensions are a list in the record but are passed as one text, so they are joined with
    // blanks.
    doc.Store().UpdateCategory(4, video.Name, downloads + QStringLiteral("/Video"), video.IconID,
                               video.FileExt.join(QLatin1Char(' ')));
    CTabURLSettings page(doc.Store(), doc.Settings());
    QStringList folders;
    QObject::connect(&page, &CTabURLSettings::FolderChosen,
                     [&](const QString &folder) { folders << folder; });

    // Only adding while the blank entry is chosen.
    std::unique_ptr<QMenu> menu(CCategoryEditing::BuildPageMenu(nullptr, false));
    for (QAction *action : menu->actions()) {
        const unsigned int command = action->data().toUInt();
        // An action without data, such as a separator, yields 0 and is skipped.
        if (command != 0) {
            EXPECT_EQ(action->isEnabled(), command == CCategoryEditing::kCmdAdd) << command;
        }
    }

    // A new category below Video whose name begins Video's: the new one is chosen.
    page.CategoryBox()->setCurrentIndex(page.CategoryBox()->findData(4u));
    ModalAnswerer answers;
    answers.OnDialog([](CAddCategoryDialog &dialog) {
        QTest::keyClicks(dialog.NameEdit(), QStringLiteral("Vid"));
        dialog.accept();
    });
    answers.Answer(QMessageBox::Yes);
    page.OnAddCategory();
    const uint32_t added = page.CategoryID();
    CATEGORY vid;
    ASSERT_TRUE(doc.Store().GetCategory(added, vid));
    EXPECT_EQ(vid.Name, QStringLiteral("Vid"));
    EXPECT_EQ(vid.ParentID, 4u);
    // The folder was not typed: it is made from the parent's folder and the new name.
    EXPECT_EQ(folders.last(), downloads + QStringLiteral("/Video/Vid"));

    answers.OnDialog([](CAddCategoryDialog &dialog) {
        // Selects the old name, so that typing replaces it.
        dialog.NameEdit()->selectAll();
        QTest::keyClicks(dialog.NameEdit(), QStringLiteral("Clips"));
        dialog.accept();
    });
    answers.Answer(QMessageBox::Yes);
    page.OnEditCategory();
    // The same id shows that the category was changed in place and not added anew. Its folder
    // follows the new name.
    EXPECT_EQ(page.CategoryID(), added);
    // Just the end is compared, which leaves room for what the box may put in front of the name.
    EXPECT_TRUE(page.CategoryBox()->currentText().endsWith(QStringLiteral("Clips")));
    EXPECT_EQ(folders.last(), downloads + QStringLiteral("/Video/Clips"));

    answers.Answer(QMessageBox::Yes);
    page.OnDeleteCategory();
    EXPECT_FALSE(doc.Store().GetCategory(added, vid));
    EXPECT_EQ(page.CategoryID(), 0u);
    // With no category chosen the page falls back to the download folder and reports that through
    // the same signal.
    EXPECT_EQ(folders.last(), doc.Settings().GetCompletion().DownloadDir);
    // Counts the two category dialogs; the three Yes answers are not part of it.
    EXPECT_EQ(answers.dialogs, 2);
}

} // namespace
