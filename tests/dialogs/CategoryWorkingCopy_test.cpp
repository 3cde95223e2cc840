/*
 * Checks the editing state behind the category dialog as plain data, with no window. Load takes a
 * list of categories, and one of them is shown through a folder text and an extension text that
 * can be edited. Switch first commits those texts to the list and refuses to move on when an
 * extension belongs to another category. MoveFolders rewrites both the stored folders and the text
 * being edited.
 */
#include "dialogs/categories/CategoryWorkingCopy.h"

#include <gtest/gtest.h>

namespace {

// Ids differ from list positions: Show and Switch take positions 0 to 2, while CheckExtensions
// takes the ids 2, 3 and 6. The folders come with and without a final separator.
QList<CATEGORY> Categories()
{
    return {
        {2, 1, QStringLiteral("Music"), QStringLiteral("/d/Music"), 2, {QStringLiteral("mp3")}},
        {3,
         1,
         QStringLiteral("Video"),
         QStringLiteral("/d/Video/"),
         3,
         {QStringLiteral("avi"), QStringLiteral("mkv")}},
        {6, 3, QStringLiteral("Clips"), QStringLiteral("/d/Video/Clips"), 3, {}},
    };
}

} // namespace

TEST(CategoryWorkingCopy, ShowingAddsTheFinalSeparatorAndJoinsExtensions)
{
    CCategoryWorkingCopy copy;
    copy.Load(Categories());
    EXPECT_EQ(copy.ShownIndex(), 0);
    EXPECT_EQ(copy.FolderText(), QStringLiteral("/d/Music/"));
    copy.Show(1);
    EXPECT_EQ(copy.FolderText(), QStringLiteral("/d/Video/"));
    EXPECT_EQ(copy.ExtensionText(), QStringLiteral("avi mkv"));
    copy.SetFolderText(QStringLiteral("/e/Films"));
    EXPECT_EQ(copy.FolderText(), QStringLiteral("/e/Films")) << "typing adds nothing";
    EXPECT_FALSE(CCategoryWorkingCopy().HasPendingEdit());
}

// Files are sorted by type whatever its letter case, so "MP3" clashes with
// "mp3" as it does in the category dialog.
TEST(CategoryWorkingCopy, ExtensionsClashInAnyLetterCase)
{
    CCategoryWorkingCopy copy;
    copy.Load(Categories());
    QString message;
    for (const char *text : {"avi mp3", "avi MP3", "Mp3"}) {
        EXPECT_EQ(copy.CheckExtensions(3, QString::fromLatin1(text), &message), 0) << text;
        EXPECT_TRUE(message.contains(QStringLiteral("Music"))) << text;
    }
    EXPECT_EQ(copy.CheckExtensions(3, QStringLiteral("avi ogg"), &message), 1);
    // A successful check also clears the message left by the clash before it.
    EXPECT_TRUE(message.isEmpty());
    EXPECT_EQ(copy.CheckExtensions(2, QStringLiteral("MP3"), &message), 1)
        << "its own extensions never clash";
}

TEST(CategoryWorkingCopy, CommitDropsBlanksAndASwitchCommitsFirst)
{
    CCategoryWorkingCopy copy;
    copy.Load(Categories());
    copy.SetExtensionText(QStringLiteral("  mp3   ogg  "));
    ASSERT_EQ(copy.Switch(2), 1);
    EXPECT_EQ(copy.Categories()[0].FileExt, (QStringList {QStringLiteral("mp3"), QStringLiteral("ogg")}));
    // The commit writes the folder as shown, so the stored path gains the final separator although
    // only the extensions were edited.
    EXPECT_EQ(copy.Categories()[0].Dir, QStringLiteral("/d/Music/"));
    EXPECT_EQ(copy.ShownIndex(), 2);
    EXPECT_TRUE(copy.HasPendingEdit()) << "later Applies keep writing every category";

    copy.SetExtensionText(QStringLiteral("ogg"));
    QString message;
    // "ogg" clashes because the first Switch gave it to Music: the check runs against the working
    // copy, not the list as loaded.
    EXPECT_EQ(copy.Switch(0, &message), 0);
    EXPECT_EQ(copy.ShownIndex(), 2) << "a clash keeps the edited category";
    EXPECT_EQ(copy.ExtensionText(), QStringLiteral("ogg"));
    EXPECT_TRUE(copy.Categories()[2].FileExt.isEmpty());
    EXPECT_FALSE(message.isEmpty());
}

TEST(CategoryWorkingCopy, MovingTheDownloadFolderMovesFoldersBelowIt)
{
    CCategoryWorkingCopy copy;
    copy.Load(Categories());
    copy.Show(2);
    copy.SetFolderText(QStringLiteral("/d/Video/Short"));
    copy.MoveFolders(QStringLiteral("/d/Video"), QStringLiteral("/media/films"));
    // Music lies outside the moved folder and stays untouched.
    EXPECT_EQ(copy.Categories()[0].Dir, QStringLiteral("/d/Music"));
    EXPECT_EQ(copy.Categories()[1].Dir, QStringLiteral("/media/films"));
    EXPECT_EQ(copy.Categories()[2].Dir, QStringLiteral("/media/films/Clips"));
    // The unsaved text moves too and is shown with a final separator, while the stored folder of
    // the same category becomes /media/films/Clips.
    EXPECT_EQ(copy.FolderText(), QStringLiteral("/media/films/Short/"));
    EXPECT_TRUE(copy.HasPendingEdit());
}
