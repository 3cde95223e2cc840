/*
 * Drives the category dialog as a user would, by keys, texts and accept(), over the pane fixture's
 * document and download folder. One table checks FollowName by itself, the rule by which the
 * folder follows the name being typed. The dialog tests then check new, edited and renamed
 * categories, refused input and the creation of a missing folder. A refusal or question in
 * accept() shows a message box, which a ModalAnswerer made before the call answers and whose text
 * it records.
 */
#include "DialogTestSupport.h"
#include "support/gui/ModalAnswerer.h"
#include "support/gui/PaneTestSupport.h"

#include "dialogs/categories/AddCategoryDialog.h"
#include "dialogs/common/LanguagePictures.h"
#include "dialogs/common/QNComboBox.h"
#include "store/DownloadStore.h"
#include "support/gui/Screenshots.h"
#include "util/LanguageText.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

using namespace quarn::test;

namespace {

class AddCategoryDialogTest : public PaneTest
{
protected:
    // ASSERT_TRUE cannot be used in a function that returns a value, so a missing id is reported
    // and the CATEGORY is returned all the same.
    CATEGORY Stored(uint32_t id)
    {
        CATEGORY category;
        EXPECT_TRUE(doc->Store().GetCategory(id, category)) << id;
        return category;
    }
    // Key presses make the edit emit textEdited as well as textChanged; setText emits textChanged
    // only.
    static void Type(QLineEdit *edit, const QString &text) { QTest::keyClicks(edit, text); }
    static void Erase(QLineEdit *edit, int count)
    {
        for (int i = 0; i < count; ++i)
            QTest::keyClick(edit, Qt::Key_Backspace);
    }

    // Made by the pane fixture's set-up.
    const QString downloads = DownloadFolder();
};

TEST(AddCategoryFollowName, FolderFollowsEachKeystroke)
{
    // Each step gives the folder, the new name and the follow flag, then the expected folder and
    // flag. Without the flag the text after the last slash is replaced: /dl/Music/R and Ro give
    // /dl/Music/Ro. With it the category's own folder is replaced, even when a slash ends it:
    // /dl/Music/ and Musi give /dl/Musi. An emptied name clears the flag, or the V typed next onto
    // /dl/ would replace dl instead of going below it.
    struct Step
    {
        const char *folder;
        const char *name;
        bool follow;
        const char *after;
        bool followAfter;
    } const steps[] = {
        // A new category below a parent's folder: a subfolder named like it.
        {"/dl/Music/", "R", false, "/dl/Music/R", false},
        {"/dl/Music/R", "Ro", false, "/dl/Music/Ro", false},
        // An emptied name leaves the parent's folder, and typing starts anew.
        {"/dl/Music/Ro", "", false, "/dl/Music/", false},
        {"/dl/Music/", "J", false, "/dl/Music/J", false},
        // A renamed category moves to a sibling folder.
        {"/dl/Music/", "Musi", true, "/dl/Musi", true},
        {"/dl/Musi", "Musik", true, "/dl/Musik", true},
        {"/dl/Musik", "", true, "/dl/", false},
        {"/dl/", "V", false, "/dl/V", false},
        {"/", "A", false, "/A", false},
    };
    for (const Step &s : steps) {
        bool follow = s.follow;
        EXPECT_EQ(CAddCategoryDialog::FollowName(QString::fromUtf8(s.folder), QString::fromUtf8(s.name),
                                                 follow),
                  QString::fromUtf8(s.after))
            << s.folder << " + " << s.name;
        EXPECT_EQ(follow, s.followAfter) << s.folder << " + " << s.name;
    }
}

TEST_F(AddCategoryDialogTest, NewCategoryBelowAParentCreatesItsFolder)
{
    CAddCategoryDialog dialog(doc->Store(), downloads);
    dialog.SetFolder(downloads + QStringLiteral("/Music"));
    dialog.SetIconNumber(2);
    dialog.show();
    // The folder given gets a slash at its end, which makes it the parent below which the typed
    // name goes.
    EXPECT_EQ(dialog.FolderEdit()->text(), downloads + QStringLiteral("/Music/"));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("New Category"));
    EXPECT_EQ(dialog.IconCombo()->currentIndex(), 2);
    EXPECT_FALSE(dialog.Preview()->pixmap().isNull());

    Type(dialog.NameEdit(), QStringLiteral("Live"));
    EXPECT_EQ(dialog.FolderEdit()->text(), downloads + QStringLiteral("/Music/Live"));
    Erase(dialog.NameEdit(), 4);
    EXPECT_EQ(dialog.FolderEdit()->text(), downloads + QStringLiteral("/Music/"));
    Type(dialog.NameEdit(), QStringLiteral("Live Sets"));
    dialog.ExtensionsEdit()->setText(QStringLiteral("flac  ape"));
    dialog.IconCombo()->setCurrentIndex(4);
    // setCurrentIndex does not emit activated, which QComboBox keeps for a user's choice, so the
    // signal is sent by hand.
    emit dialog.IconCombo()->activated(4); // as a choice of the user's
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(dialog.Preview()->pixmap().toImage(),
              LanguageIcon(306).pixmap(32, 32).toImage()); // the picture of icon 4
    SaveScreenshot(dialog, QStringLiteral("category-dialog"), QStringLiteral("new"));

    ModalAnswerer answers;
    // accept() blocks in a message box while it asks about the missing folder, so the answer must
    // be set before the call.
    answers.Answer(QMessageBox::Yes);
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(answers.texts, QStringList {CLanguageText::Load(208)});
    EXPECT_TRUE(QFileInfo(downloads + QStringLiteral("/Music/Live Sets")).isDir());
    EXPECT_EQ(dialog.Name(), QStringLiteral("Live Sets"));
    EXPECT_EQ(dialog.Folder(), downloads + QStringLiteral("/Music/Live Sets"));
    // The two blanks between flac and ape come back as typed; the dialog does not tidy the list.
    EXPECT_EQ(dialog.Extensions(), QStringLiteral("flac  ape"));
    EXPECT_EQ(dialog.IconNumber(), 4);
}

TEST_F(AddCategoryDialogTest, EditingKeepsItsOwnNameAndAFolderUntilTheUserTypes)
{
    // A folder whose name has nothing to do with the category's stays as it
    // is while the name is not touched.
    const CATEGORY music = Stored(3);
    const QString folder = downloads + QStringLiteral("/Tunes");
    QDir().mkpath(folder);
    CAddCategoryDialog dialog(doc->Store(), downloads);
    dialog.SetEditing(music.CATEGORYID, music.Name);
    dialog.SetFolder(folder);
    dialog.SetIconNumber(music.IconID);
    dialog.SetExtensions(music.FileExt.join(QLatin1Char(' ')));
    dialog.SetBuiltIn(true);
    dialog.show();
    // An edit can report hasFocus() only in the active window, which showing alone does not
    // ensure.
    QApplication::setActiveWindow(&dialog);
    EXPECT_EQ(dialog.windowTitle(), CLanguageText::Load(205));
    EXPECT_EQ(dialog.NameEdit()->text(), music.Name);
    EXPECT_EQ(dialog.FolderEdit()->text(), folder + QLatin1Char('/'));
    EXPECT_TRUE(dialog.NameEdit()->isReadOnly());
    EXPECT_TRUE(dialog.ExtensionsEdit()->hasFocus());
    SaveScreenshot(dialog, QStringLiteral("category-dialog"), QStringLiteral("edit-built-in"));

    // Its own name and its own file types are no clash.
    ModalAnswerer answers;
    // Nothing is asked: the folder was made above, and the clash checks leave out the category
    // given to SetEditing. With the name untouched, the folder stays Tunes and gains only the
    // slash.
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(answers.texts.isEmpty());
    EXPECT_EQ(dialog.Name(), music.Name);
    EXPECT_EQ(dialog.Folder(), folder + QLatin1Char('/'));
}

TEST_F(AddCategoryDialogTest, RenameMovesTheFolderToASibling)
{
    uint32_t id = 0;
    ASSERT_TRUE(doc->Store().AddCategory(1, id, QStringLiteral("Books"), downloads + QStringLiteral("/Books"),
                                         0, QStringLiteral("epub")));
    CAddCategoryDialog dialog(doc->Store(), downloads);
    dialog.SetEditing(id, QStringLiteral("Books"));
    dialog.SetFolder(downloads + QStringLiteral("/Books"));
    dialog.show();
    EXPECT_FALSE(dialog.NameEdit()->isReadOnly());
    dialog.NameEdit()->setFocus();
    // Puts the cursor behind Books, so that five backspaces clear the name. The folder shrinks
    // with it to the download folder, and Comics is then typed below that.
    dialog.NameEdit()->end(false);
    Erase(dialog.NameEdit(), 5);
    Type(dialog.NameEdit(), QStringLiteral("Comics"));
    EXPECT_EQ(dialog.FolderEdit()->text(), downloads + QStringLiteral("/Comics"));
}

TEST_F(AddCategoryDialogTest, RefusalsKeepTheDialogOpen)
{
    const CATEGORY music = Stored(3);
    // In the file type cases the name and folder are good, so only the types can be refused. epub
    // comes first and is free, so the message naming the other type shows that the check goes on
    // past the first entry.
    struct Case
    {
        const char *what;
        QString name;
        QString folder;
        QString extensions;
        QString message;
    } const cases[] = {
        {"same name, other case", music.Name.toUpper(), downloads, QString(), CLanguageText::Load(450)},
        {"blanks only", QStringLiteral("   "), downloads, QString(), CLanguageText::Load(206)},
        {"no folder", QStringLiteral("Books"), QStringLiteral("  "), QString(), CLanguageText::Load(207)},
        {"file type of another category", QStringLiteral("Books"), downloads,
         QStringLiteral("epub ") + music.FileExt.first(),
         CLanguageText::Load(451) + music.FileExt.first() + CLanguageText::Load(452) + music.Name
             + CLanguageText::Load(453)},
        // Files are sorted by type whatever its case: "MP3" would claim the same files.
        {"file type in capitals", QStringLiteral("Books"), downloads, music.FileExt.first().toUpper(),
         CLanguageText::Load(451) + music.FileExt.first().toUpper() + CLanguageText::Load(452) + music.Name
             + CLanguageText::Load(453)},
    };
    for (const Case &c : cases) {
        CAddCategoryDialog dialog(doc->Store(), downloads);
        dialog.show();
        dialog.NameEdit()->setText(c.name);
        dialog.FolderEdit()->setText(c.folder);
        dialog.ExtensionsEdit()->setText(c.extensions);
        ModalAnswerer answers;
        dialog.accept();
        // QDialog::accept hides the dialog, so one that is still visible was refused.
        EXPECT_TRUE(dialog.isVisible()) << c.what;
        EXPECT_EQ(answers.texts, QStringList {c.message}) << c.what;
        // What the user typed is left as it was.
        EXPECT_EQ(dialog.NameEdit()->text(), c.name) << c.what;
    }
}

TEST_F(AddCategoryDialogTest, MissingFolderIsCreatedOnlyOnYes)
{
    const QString missing = downloads + QStringLiteral("/a/b/c");
    // Below a plain file no folder can be made.
    QFile file(downloads + QStringLiteral("/plain"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const QString impossible = downloads + QStringLiteral("/plain/sub");
    struct Case
    {
        const char *what;
        QString folder;
        QMessageBox::StandardButton answer;
        bool accepted;
        QStringList messages;
    } const cases[] = {
        {"no", missing, QMessageBox::No, false, {CLanguageText::Load(208)}},
        {"cancel", missing, QMessageBox::Cancel, false, {CLanguageText::Load(208)}},
        {"yes, cannot be made",
         impossible,
         QMessageBox::Yes,
         false,
         {CLanguageText::Load(208), CLanguageText::Load(209)}},
        {"yes", missing, QMessageBox::Yes, true, {CLanguageText::Load(208)}},
    };
    // The order of the cases matters: no and cancel must leave a/b/c missing for the last case, as
    // a folder that exists is not asked about.
    for (const Case &c : cases) {
        CAddCategoryDialog dialog(doc->Store(), downloads);
        dialog.show();
        dialog.NameEdit()->setText(QStringLiteral("Deep"));
        dialog.FolderEdit()->setText(c.folder);
        ModalAnswerer answers;
        answers.Answer(c.answer);
        dialog.accept();
        // Yes alone is not success: below the plain file the making fails, text 209 follows 208
        // and the dialog stays open.
        EXPECT_EQ(dialog.isVisible(), !c.accepted) << c.what;
        EXPECT_EQ(answers.texts, c.messages) << c.what;
        EXPECT_EQ(QFileInfo(c.folder).isDir(), c.accepted) << c.what;
    }
}

} // namespace
