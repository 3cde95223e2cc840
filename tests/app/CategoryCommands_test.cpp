// The download window's category commands (new, edit, delete, open folder),
// their enable flags from the category pane, and the move-to-category popup,
// driven through the window's command table with the dialog and the message
// boxes answered.
#include "MainFrameTestSupport.h"
#include "support/gui/ModalAnswerer.h"
#include "support/gui/Screenshots.h"
#include "util/CommandIds.h"

#include "app/QNDownloadMainFrame.h"
#include "app/caption/QNCaptionBarWidget.h"
#include "app/list/QNDownloadView.h"
#include "app/panes/DownloadView.h"
#include "app/panes/PropertiesDialog.h"
#include "app/panes/QNDownloadChildFrame.h"
#include "app/panes/QNDownloadTree.h"
#include "dialogs/common/QNComboBox.h"
#include "store/DownloadStore.h"
#include "support/EventPump.h"
#include "util/LanguageText.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QTreeWidgetItem>
#include <gtest/gtest.h>

using namespace quarn::test;

namespace {

// Runs the category commands of a real download window through OnCommand and checks what they
// leave in the store, the category tree, the properties pane's list and on disk. A command opens
// its dialog or message box modally, so a test first selects a node, then hands the replies to a
// ModalAnswerer, and only then issues the command. Selection reaches the enable flags through a
// posted notice, which Select waits for. All folders lie below one directory of the temporary
// home, and the folder opener only records what it is asked to open.
class CategoryCommandsTest : public MainFrameFixture
{
protected:
    void SetUp() override
    {
        MainFrameFixture::SetUp();
        // A fatal failure in the base SetUp returns to this method as if nothing had happened,
        // hence the explicit test before its members are used.
        ASSERT_FALSE(HasFatalFailure());
        UseLanguagePictures();
        downloads = home.Path() + QStringLiteral("/dl");
        QDir().mkpath(downloads);
        Open();
        ASSERT_FALSE(HasFatalFailure());
        // Takes the place of the real opener: nothing opens on the desktop, the path is noted in
        // `opened`, and success is reported to the command.
        frame->ChildFrame()->SetFolderOpener([this](const QString &folder) {
            opened << folder;
            return true;
        });
        // The helpers and tests below use Pane() without a check of their own.
        ASSERT_NE(Pane(), nullptr);
        // Every folder the commands make stays in the temporary home.
        COMPLETION_OPTIONS completion = frame->Document()->Settings().GetCompletion();
        // The settings are read, changed in one field and written back, so the other completion
        // options keep their values.
        completion.DownloadDir = downloads;
        frame->Document()->Settings().SetCompletion(completion);
        // Ids 2 to 5 are the built-in categories. Each keeps its name, icon and extensions and
        // gets only a new folder. UpdateCategory takes the extensions as one string, so a list
        // such as "mp3", "wav" goes in as "mp3 wav".
        for (uint32_t id = 2; id <= 5; ++id) {
            CATEGORY builtIn;
            ASSERT_TRUE(Store().GetCategory(id, builtIn));
            Store().UpdateCategory(id, builtIn.Name, downloads + QLatin1Char('/') + builtIn.Name,
                                   builtIn.IconID, builtIn.FileExt.join(QLatin1Char(' ')));
        }
    }
    CDownloadStore &Store() { return frame->Document()->Store(); }
    CDownloadView *Pane() const
    {
        // The cast gives null when the pane is absent or holds another kind of widget; looking it
        // up on each call avoids keeping a pointer that could go stale.
        return qobject_cast<CDownloadView *>(
            frame->ChildFrame()->PaneContent(CQNDownloadChildFrame::ID_PANE_CATEGORIES));
    }
    CPropertiesDialog *Properties() const
    {
        return qobject_cast<CPropertiesDialog *>(
            frame->ChildFrame()->PaneContent(CQNDownloadChildFrame::ID_PANE_PROPERTIES));
    }
    void Select(QTreeWidgetItem *node)
    {
        ASSERT_NE(node, nullptr);
        Pane()->Tree()->setCurrentItem(node);
        PumpUntil([&] { return Pane()->Tree()->currentItem() == node; });
        // The condition is never true, so this pumps for its whole time limit. The notice that
        // updates the commands arrives after the current item has changed; without the wait a
        // command could still be judged by the former selection.
        PumpUntil([] { return false; }, 50); // the posted selection notice
    }
    // Writes to the store first, because the store chooses the id, then adds the tree node under
    // that same id. The properties pane's list is not touched, so tests that look there call
    // FillCategoryCombo themselves.
    uint32_t AddCategory(uint32_t parent, const QString &name, const QString &dir)
    {
        uint32_t id = 0;
        EXPECT_TRUE(Store().AddCategory(parent, id, name, dir, 0, QString()));
        Pane()->InsertCategoryItem(parent, id, name, CDownloadView::kCategoryImageBase);
        return id;
    }
    bool Enabled(int command) { return frame->CommandAction(command)->isEnabled(); }
    bool PropertiesListHas(const QString &name) const
    {
        // findText gives -1 for a name that is not in the list. A missing properties pane also
        // counts as "not there".
        return Properties() && Properties()->CategoryCombo()->findText(name) >= 0;
    }
    // The popup of the caption's menus (as they show now) that begins with "no category".
    static QMenu *FindPopup(const QList<QAction *> &actions)
    {
        // Goes depth first through the menus and knows the popup by the command id on its first
        // entry, not by its title, so the result doesn't depend on the language. Null means that
        // no menu at any depth begins with that entry.
        for (QAction *action : actions) {
            QMenu *menu = action->menu();
            if (!menu)
                continue;
            const QList<QAction *> items = menu->actions();
            // The emptiness test has to come first, since first() may not be called on an empty
            // list.
            if (!items.isEmpty() && items.first()->data().toInt() == command_ids::kNoCategory)
                return menu;
            if (QMenu *inner = FindPopup(items))
                return inner;
        }
        return nullptr;
    }
    QMenu *MoveToCategoryPopup() const { return FindPopup(frame->Caption()->GetMenuBar()->actions()); }

    QString downloads;
    // Folders passed to the replaced opener, in the order of the calls.
    QStringList opened;
};

TEST_F(CategoryCommandsTest, TheCategoryPaneSelectionEnablesTheCommands)
{
    const struct
    {
        const char *what;
        // A function instead of a pointer, so the node is looked up only when its row runs.
        std::function<QTreeWidgetItem *()> node;
        // `add` is the expected state of the new command, `others` that of delete, edit and open
        // folder. The categories root can take a new child but can't itself be edited, deleted or
        // opened, hence true and false.
        bool add, others;
    } cases[] = {
        {"all downloads", [this] { return Pane()->AllDownloadsNode(); }, false, false},
        {"categories root", [this] { return Pane()->CategoriesRootNode(); }, true, false},
        {"a category", [this] { return Pane()->FindCategoryNode(3); }, true, true},
        {"finished", [this] { return Pane()->FinishedNode(); }, false, false},
    };
    for (const auto &c : cases) {
        Select(c.node());
        EXPECT_EQ(Enabled(command_ids::kNewCategory), c.add) << c.what;
        for (int command :
             {command_ids::kDeleteCategory, command_ids::kEditCategory, command_ids::kOpenCategoryFolder})
            EXPECT_EQ(Enabled(command), c.others) << c.what << ' ' << command;
    }
    // A command that is off does nothing, also when it comes by id.
    ModalAnswerer answers;
    // The last row left "finished" selected, so the new command is off. The handler is there only
    // so that a dialog opened by mistake would be closed and counted rather than block the test.
    answers.OnDialog([](CAddCategoryDialog &dialog) { dialog.reject(); });
    frame->OnCommand(command_ids::kNewCategory);
    EXPECT_EQ(answers.dialogs, 0);
}

TEST_F(CategoryCommandsTest, NewCategoryGoesBelowTheSelectedOneAndIntoBothPanes)
{
    const uint32_t music = 3;
    CATEGORY parent;
    ASSERT_TRUE(Store().GetCategory(music, parent));
    // With the parent's folder on disk only the new subfolder is missing, so the one Yes given
    // below is for that folder.
    QDir().mkpath(parent.Dir);
    Select(Pane()->FindCategoryNode(music));

    ModalAnswerer answers;
    QString startFolder;
    // Runs while OnCommand is still waiting in the modal dialog, so the captured locals are alive,
    // and startFolder can be checked once the command returns.
    answers.OnDialog([&](CAddCategoryDialog &dialog) {
        startFolder = dialog.FolderEdit()->text();
        EXPECT_EQ(dialog.IconCombo()->currentIndex(), parent.IconID);
        // Typed as key events, as a user would. QLineEdit reports typed text through textEdited
        // but not text set by setText. The folder edit is left alone, yet the stored folder must
        // end in "/Live".
        QTest::keyClicks(dialog.NameEdit(), QStringLiteral("Live"));
        dialog.ExtensionsEdit()->setText(QStringLiteral("flac"));
        SaveScreenshot(dialog, QStringLiteral("category-dialog"), QStringLiteral("new-below-music"));
        dialog.accept();
    });
    // Has to be set before OnCommand, which doesn't return until its boxes are closed.
    answers.Answer(QMessageBox::Yes); // create the folder
    frame->OnCommand(command_ids::kNewCategory);
    EXPECT_EQ(answers.dialogs, 1);
    EXPECT_EQ(startFolder, parent.Dir + QLatin1Char('/'));

    std::vector<CATEGORY> children;
    Store().GetChildCategories(music, children);
    ASSERT_EQ(children.size(), 1u);
    // Refers into `children`, so it may not be used after the vector is cleared further down.
    const CATEGORY &live = children.front();
    EXPECT_EQ(live.Name, QStringLiteral("Live"));
    EXPECT_EQ(live.Dir, parent.Dir + QStringLiteral("/Live"));
    EXPECT_EQ(live.FileExt, QStringList {QStringLiteral("flac")});
    EXPECT_TRUE(QFileInfo(live.Dir).isDir());
    QTreeWidgetItem *node = Pane()->FindCategoryNode(live.CATEGORYID);
    ASSERT_NE(node, nullptr);
    // The node has to hang below Music in the tree, matching the parent the store was asked about.
    EXPECT_EQ(node->parent(), Pane()->FindCategoryNode(music));
    EXPECT_EQ(node->text(0), QStringLiteral("Live"));
    EXPECT_TRUE(PropertiesListHas(QStringLiteral("Live")));

    // Cancelled: nothing is added.
    answers.OnDialog([](CAddCategoryDialog &dialog) { dialog.reject(); });
    frame->OnCommand(command_ids::kNewCategory);
    children.clear();
    Store().GetChildCategories(music, children);
    // Still the one child from the first run; the rejected dialog added none.
    EXPECT_EQ(children.size(), 1u);
}

TEST_F(CategoryCommandsTest, EditRenamesInTheStoreTheTreeAndTheList)
{
    // Parent 1 is the categories root, so Books sits beside the built-in categories.
    const uint32_t books = AddCategory(1, QStringLiteral("Books"), downloads + QStringLiteral("/Books"));
    // The folder for the new name is made beforehand because no reply to a message box is set in
    // this test.
    QDir().mkpath(downloads + QStringLiteral("/Comics"));
    // Brings Books into the list first; otherwise its absence at the end would prove nothing about
    // the rename.
    Properties()->FillCategoryCombo();
    Select(Pane()->FindCategoryNode(books));

    ModalAnswerer answers;
    answers.OnDialog([](CAddCategoryDialog &dialog) {
        EXPECT_EQ(dialog.windowTitle(), CLanguageText::Load(205));
        EXPECT_FALSE(dialog.NameEdit()->isReadOnly());
        // Typing then replaces the old name; without the selection the new letters would be added
        // to "Books".
        dialog.NameEdit()->selectAll();
        QTest::keyClicks(dialog.NameEdit(), QStringLiteral("Comics"));
        dialog.IconCombo()->setCurrentIndex(3);
        dialog.accept();
    });
    frame->OnCommand(command_ids::kEditCategory);
    EXPECT_EQ(answers.dialogs, 1);
    CATEGORY edited;
    ASSERT_TRUE(Store().GetCategory(books, edited));
    EXPECT_EQ(edited.Name, QStringLiteral("Comics"));
    // Only the name was typed, so the folder ".../Books" became ".../Comics" by the dialog's or
    // the command's own work.
    EXPECT_EQ(edited.Dir, downloads + QStringLiteral("/Comics")) << "a sibling folder named like it";
    EXPECT_EQ(edited.IconID, 3);
    // Found by its unchanged id: the edit renames the existing node.
    EXPECT_EQ(Pane()->FindCategoryNode(books)->text(0), QStringLiteral("Comics"));
    EXPECT_TRUE(PropertiesListHas(QStringLiteral("Comics")));
    EXPECT_FALSE(PropertiesListHas(QStringLiteral("Books")));
}

TEST_F(CategoryCommandsTest, DeleteAsksAndKeepsTheDownloads)
{
    const uint32_t books = AddCategory(1, QStringLiteral("Books"), downloads + QStringLiteral("/Books"));
    DOWNLOAD_ITEM item;
    item.URL = item.URLorg = QStringLiteral("http://127.0.0.1:9/novel.epub");
    item.FileName = downloads + QStringLiteral("/novel.epub");
    // Ties the download to the category about to be deleted, so the last check can show what
    // becomes of the link.
    item.CatID = books;
    uint32_t download = 0;
    ASSERT_EQ(frame->Document()->AddItem(download, item), CDownloadStore::ADD_OK);
    Properties()->FillCategoryCombo();
    Select(Pane()->FindCategoryNode(books));

    ModalAnswerer answers;
    answers.Answer(QMessageBox::No);
    frame->OnCommand(command_ids::kDeleteCategory);
    CATEGORY kept;
    EXPECT_TRUE(Store().GetCategory(books, kept)) << "No keeps it";
    // Exactly one question was asked, which also makes the first() below valid.
    ASSERT_EQ(answers.texts.size(), 1);
    EXPECT_TRUE(answers.texts.first().contains(QStringLiteral("\"Books\"")))
        << answers.texts.first().toStdString();

    answers.Answer(QMessageBox::Yes);
    // The refused attempt left the node selected, so the command is still enabled and needs no new
    // selection.
    frame->OnCommand(command_ids::kDeleteCategory);
    EXPECT_FALSE(Store().GetCategory(books, kept));
    EXPECT_EQ(Pane()->FindCategoryNode(books), nullptr);
    EXPECT_FALSE(PropertiesListHas(QStringLiteral("Books")));
    DOWNLOAD_ITEM after;
    ASSERT_TRUE(Store().GetItem(download, after));
    // CatID 0 stands for no category. The item itself must still be found in the store.
    EXPECT_EQ(after.CatID, 0u) << "the download stays, without a category";
}

TEST_F(CategoryCommandsTest, OpenFolderCreatesAMissingFolderOnYes)
{
    // A plain file where a folder would be needed: ".../plain/z" can't be created, because "plain"
    // is no directory.
    QFile plain(downloads + QStringLiteral("/plain"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    const struct
    {
        const char *what;
        QString dir;
        QMessageBox::StandardButton answer;
        // The texts expected in order: 341 for a folder that is missing, then 342 when creating it
        // fails. So the row "cannot be made" expects both, and a folder that exists expects none.
        QStringList messages;
        bool opens;
    } cases[] = {
        {"exists", downloads, QMessageBox::Ok, {}, true},
        {"missing, no",
         downloads + QStringLiteral("/x/y"),
         QMessageBox::No,
         {CLanguageText::Load(341)},
         false},
        {"missing, yes",
         downloads + QStringLiteral("/x/y"),
         QMessageBox::Yes,
         {CLanguageText::Load(341)},
         true},
        {"cannot be made",
         downloads + QStringLiteral("/plain/z"),
         QMessageBox::Yes,
         {CLanguageText::Load(341), CLanguageText::Load(342)},
         false},
    };
    for (const auto &c : cases) {
        const uint32_t id = AddCategory(1, QString::fromLatin1(c.what), c.dir);
        Select(Pane()->FindCategoryNode(id));
        // Cleared for each row, so the list holds only what this row opened.
        opened.clear();
        // A new answerer per row begins with an empty list of texts, which the comparison below
        // relies on.
        ModalAnswerer answers;
        answers.Answer(c.answer);
        frame->OnCommand(command_ids::kOpenCategoryFolder);
        EXPECT_EQ(answers.texts, c.messages) << c.what;
        EXPECT_EQ(opened, c.opens ? QStringList {c.dir} : QStringList {}) << c.what;
    }
}

TEST_F(CategoryCommandsTest, TheMoveToCategoryPopupListsTheTreeAndMoves)
{
    const uint32_t live = AddCategory(3, QStringLiteral("Live"), downloads + QStringLiteral("/Live"));
    DOWNLOAD_ITEM item;
    item.URL = item.URLorg = QStringLiteral("http://127.0.0.1:9/song.mp3");
    item.FileName = downloads + QStringLiteral("/song.mp3");
    uint32_t download = 0;
    ASSERT_EQ(frame->Document()->AddItem(download, item), CDownloadStore::ADD_OK);
    // The list service learns of the new item only through the event loop. Selecting row 0 before
    // it has arrived would select nothing, and the popup would have no download to move.
    ASSERT_TRUE(PumpUntil([&] { return frame->Document()->ListService().FindItem(download) >= 0; }));
    frame->View()->SelectRows(0, 0, true);

    QMenu *popup = MoveToCategoryPopup();
    ASSERT_NE(popup, nullptr);
    for (int round = 0; round < 2; ++round) { // opened twice: listed once
        // Emitting the signal by hand lets the popup fill itself without being shown. The second
        // round shows that filling replaces the old entries instead of adding to them.
        emit popup->aboutToShow();
        QStringList names;
        for (QAction *action : popup->actions())
            names << (action->isSeparator() ? QStringLiteral("-") : action->text());
        ASSERT_GE(names.size(), 7);
        // The tree is listed depth first: Live was added below category 3, so it follows text 171
        // and stands before 172. With the entry skipped by mid(1) that makes exactly seven
        // actions.
        EXPECT_EQ(names.mid(1),
                  (QStringList {QStringLiteral("-"), CLanguageText::Load(170), CLanguageText::Load(171),
                                QStringLiteral("Live"), CLanguageText::Load(172), CLanguageText::Load(173)}))
            << names.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(popup->actions().first()->data().toInt(), command_ids::kNoCategory)
            << "no category stays first";
    }
    popup->popup(QPoint(40, 40));
    // Gives the popup time to be painted before its picture is taken.
    PumpUntil([] { return false; }, 100);
    SaveScreenshot(*popup, QStringLiteral("downloadmainframe"), QStringLiteral("move-to-category"));
    popup->hide();

    // actions() returns a copy of the list, so the loop isn't disturbed if the triggered command
    // changes the menu.
    for (QAction *action : popup->actions()) {
        if (action->text() == QStringLiteral("Live"))
            action->trigger();
    }
    DOWNLOAD_ITEM after;
    ASSERT_TRUE(Store().GetItem(download, after));
    // The item was added without a category, so this id can only come from the triggered entry.
    EXPECT_EQ(after.CatID, live);
}

} // namespace
