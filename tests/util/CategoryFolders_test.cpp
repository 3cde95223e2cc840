/*
 * Checks the two functions that tie download categories to folders: one picks a category and
 * folder for a file name, the other moves category folders when their base folder changes. Both
 * work on an ICategoryFolderSource, here a fake held in memory. The tests fill its tree, make the
 * call, then read the output values or the recorded updates.
 */
#include "util/CategoryFolders.h"

#include <gtest/gtest.h>

namespace {

// The getters hand out the public fields, so a test sets those directly. UpdateCategory records
// its calls in order, which lets a test check how many there were as well as their content.
class FakeCategories : public ICategoryFolderSource
{
public:
    QList<CATEGORY_FOLDER_ENTRY> LoadCategoryTree() const override { return tree; }
    bool GetAutoCategorize() const override { return autoCategorize; }
    QString GetDownloadDir() const override { return downloadDir; }
    bool UpdateCategory(quint32 id, const QString &name, const QString &folder, qint32 icon,
                        const QString &extensionText) override
    {
        // The braces fill Update in the order of its fields, so a change of order there must be
        // followed here.
        updates.append({id, name, folder, icon, extensionText});
        // The new folder also goes into the tree, so a later LoadCategoryTree returns it. The list
        // is returned by value, so a caller walking an earlier result is not disturbed.
        for (CATEGORY_FOLDER_ENTRY &entry : tree) {
            if (entry.id == id)
                entry.folder = folder;
        }
        return true;
    }

    struct Update
    {
        quint32 id;
        QString name, folder;
        qint32 icon;
        QString extensionText;
    };

    QList<CATEGORY_FOLDER_ENTRY> tree;
    bool autoCategorize = true;
    QString downloadDir = QStringLiteral("/home/u/Down");
    QList<Update> updates;
};

CATEGORY_FOLDER_ENTRY Category(quint32 id, const char *folder, QStringList extensions)
{
    CATEGORY_FOLDER_ENTRY entry;
    entry.id = id;
    // Name and icon follow from the id, so a test can tell whether they were passed on unchanged:
    // id 4 gives "C4" and icon 4 % 5 = 4.
    entry.name = QStringLiteral("C%1").arg(id);
    entry.folder = QString::fromUtf8(folder);
    entry.icon = int(id % 5);
    entry.extensions = extensions;
    return entry;
}

TEST(CategoryFoldersTest, FolderForFileTable)
{
    FakeCategories source;
    // Tree order: 2, its child 7, then 3; 7 and 3 both claim "mp4".
    source.tree = {
        Category(2, "/d/Programs", {"exe", "msi"}),
        Category(7, "/d/Programs/Clips", {"mp4"}),
        Category(3, "/d/Video", {"mp4", "avi"}),
    };
    // Id 0 with the download folder means that no category was chosen. "setup.EXE" finds "exe", so
    // case does not count here, and "a.tar.msi" goes by the text after its last dot.
    const struct
    {
        const char *file;
        bool autoCategorize;
        quint32 id;
        const char *folder;
    } cases[] = {
        {"setup.EXE", true, 2, "/d/Programs"},
        {"clip.mp4", true, 7, "/d/Programs/Clips"}, // first in tree order wins
        {"movie.avi", true, 3, "/d/Video"},
        {"a.tar.msi", true, 2, "/d/Programs"},
        {"exe", true, 0, "/home/u/Down"}, // no "."
        {"song.ogg", true, 0, "/home/u/Down"},
        {"/x/my.exe/file", true, 0, "/home/u/Down"}, // a "." in a folder is no extension
        {"setup.exe", false, 0, "/home/u/Down"},
        {"", true, 0, "/home/u/Down"},
    };
    for (const auto &c : cases) {
        source.autoCategorize = c.autoCategorize;
        QString folder;
        // 99 is neither an id in the tree nor 0, so a call that leaves id unset also fails the
        // rows that expect 0.
        quint32 id = 99;
        GetCategoryFolderForFile(source, QString::fromUtf8(c.file), folder, id);
        EXPECT_EQ(id, c.id) << c.file;
        EXPECT_EQ(folder, QString::fromUtf8(c.folder)) << c.file;
    }
}

TEST(CategoryFoldersTest, UpdateMovesOnlyFoldersInsideTheOldBase)
{
    // A slash at the end of a base or folder does not change the result, and the moved folder has
    // none. The base "/" contains "/d/Video", which becomes "/e/New/d/Video", while an empty base
    // contains nothing.
    const struct
    {
        const char *oldBase, *newBase, *folder, *moved; // moved "" = untouched
    } cases[] = {
        {"/d/Down", "/e/New", "/d/Down/Video", "/e/New/Video"},
        {"/d/Down/", "/e/New", "/d/Down/Video", "/e/New/Video"},
        {"/d/Down", "/e/New/", "/d/Down/Video", "/e/New/Video"},
        {"/d/Down/", "/e/New/", "/d/Down/Video/", "/e/New/Video"},
        {"/d/Down", "/e/New", "/d/Down", "/e/New"},
        {"/d/Down", "/e/New", "/d/Downloads/Video", ""}, // a prefix, not a folder
        {"/d/Down", "/e/New", "/d/down/Video", ""},      // case counts
        {"/d/Down", "/e/New", "/x/d/Down/Video", ""},
        {"/", "/e/New", "/d/Video", "/e/New/d/Video"},
        {"", "/e/New", "/d/Video", ""},
    };
    for (const auto &c : cases) {
        FakeCategories source;
        source.tree = {Category(4, c.folder, {"mp4", "avi"})};
        UpdateCategoryFolders(source, QString::fromUtf8(c.oldBase), QString::fromUtf8(c.newBase));
        // An untouched folder must cause no UpdateCategory call at all, not one that writes the
        // same folder again.
        if (*c.moved == '\0') {
            EXPECT_TRUE(source.updates.isEmpty()) << c.oldBase << " " << c.folder;
            continue;
        }
        // This has to stop the test on a wrong count, because front() on an empty list is
        // undefined.
        ASSERT_EQ(source.updates.size(), 1) << c.oldBase << " " << c.folder;
        const FakeCategories::Update &update = source.updates.front();
        EXPECT_EQ(update.folder, QString::fromUtf8(c.moved)) << c.oldBase << " " << c.folder;
        EXPECT_EQ(update.id, 4u);
        EXPECT_EQ(update.name, QStringLiteral("C4"));
        EXPECT_EQ(update.icon, 4);
        // A blank follows each extension, the last one too.
        EXPECT_EQ(update.extensionText, QStringLiteral("mp4 avi "));
    }
}

TEST(CategoryFoldersTest, UpdateVisitsEveryCategoryOfTheTree)
{
    FakeCategories source;
    source.tree = {
        Category(2, "/elsewhere", {}),
        Category(6, "/d/Down/A", {"zip"}), // child of 2, whose own folder stays
        Category(8, "/d/Down/A/B", {}),
        Category(3, "/d/Down/C", {}),
    };
    // Folders are judged one by one: category 2 lies outside the base and gets no update, yet the
    // walk goes on to 6, 8 and 3. Four categories give three updates, in tree order.
    UpdateCategoryFolders(source, QStringLiteral("/d/Down"), QStringLiteral("/n"));
    ASSERT_EQ(source.updates.size(), 3);
    EXPECT_EQ(source.updates[0].folder, QStringLiteral("/n/A"));
    EXPECT_EQ(source.updates[0].extensionText, QStringLiteral("zip "));
    EXPECT_EQ(source.updates[1].folder, QStringLiteral("/n/A/B"));
    // Without extensions the text is empty, with no lone blank.
    EXPECT_EQ(source.updates[1].extensionText, QString());
    EXPECT_EQ(source.updates[2].folder, QStringLiteral("/n/C"));
}

} // namespace
