/*
 * Exercises the category side of the store: how extension text is split and joined, how ids are
 * given out, how the tree is walked, and what deleting, resetting or losing categories does to the
 * downloads filed under them. Store calls are checked through their return value, 1 for done and 0
 * for refused, then by reading the record back. Many tests also reopen the store, which shows that
 * a change reached the file and lets the repairs made on opening run.
 */
#include "store/Category.h"
#include "store/DownloadRecordCodec.h"
#include "store/DownloadStore.h"

#include "StoreFixture.h"

namespace {

using namespace quarn::test;

using StoreCategoriesTest = StoreFixture;

// Flattens the tree to its ids in walk order, so one comparison covers both membership and order.
// The root, id 1, is not part of the loaded tree, which is why no expected list has it.
std::vector<uint32_t> TreeIDs(CDownloadStore &store)
{
    QList<CATEGORY> tree;
    LoadCategoryTree(store, tree);
    std::vector<uint32_t> ids;
    for (const CATEGORY &c : tree)
        ids.push_back(c.CATEGORYID);
    return ids;
}

TEST(CategoryTest, ExtensionText)
{
    struct Case
    {
        const char *in;
        QStringList list;
        const char *stored;
    };
    // Only spaces separate extensions: runs of them and leading ones yield no empty entries, while
    // a tab stays inside its entry and letter case is kept. Joining puts a space after every
    // entry, the last included, so a single "iso" is stored as "iso " and an empty list as empty
    // text.
    const Case cases[] = {
        {"  exe   msi  ", {"exe", "msi"}, "exe msi "},
        {"", {}, ""},
        {"iso", {"iso"}, "iso "},
        {"Mp3\tOGG", {"Mp3\tOGG"}, "Mp3\tOGG "},
    };
    for (const Case &c : cases) {
        const QStringList list = SplitExtensions(QString::fromUtf8(c.in));
        EXPECT_EQ(c.list, list) << c.in;
        EXPECT_EQ(QString::fromUtf8(c.stored), JoinExtensions(list));
    }
    CATEGORY category;
    category.FileExt = {QStringLiteral("MP3"), QStringLiteral("iso")};
    // Matching ignores case on both sides but needs the whole extension, so "mp" does not match
    // "MP3".
    EXPECT_TRUE(category.HasExtension(QStringLiteral("mp3")));
    EXPECT_TRUE(category.HasExtension(QStringLiteral("ISO")));
    EXPECT_FALSE(category.HasExtension(QStringLiteral("mp")));
}

TEST_F(StoreCategoriesTest, IdsComeFromTheFileCounterAndAreNotReused)
{
    uint32_t id = 0;
    ASSERT_EQ(1u,
              store->AddCategory(1, id, QStringLiteral("A"), QStringLiteral("/a"), 0,
                                 QStringLiteral("  exe   msi  ")));
    // A new category file already holds ids 1 to 5, the root and four built-in categories, so the
    // first added one gets 6.
    EXPECT_EQ(6u, id);
    CATEGORY c;
    ASSERT_EQ(1u, store->GetCategory(6, c));
    EXPECT_EQ(QStringList({"exe", "msi"}), c.FileExt);
    // Parent 9 does not exist, so the add is refused and the id is set to 0 rather than left at 6.
    EXPECT_EQ(0u, store->AddCategory(9, id, QStringLiteral("B"), QString(), 0, QString()));
    EXPECT_EQ(0u, id);
    ASSERT_EQ(1u, store->DeleteCategory(6));
    ASSERT_EQ(1u, store->AddCategory(1, id, QStringLiteral("C"), QString(), 0, QString()));
    EXPECT_EQ(7u, id); // the refused add took none, the deleted 6 is not reused
    // Refused in turn: id 0, the root, and a category that is already gone.
    EXPECT_EQ(0u, store->DeleteCategory(0));
    EXPECT_EQ(0u, store->DeleteCategory(1));
    EXPECT_EQ(0u, store->DeleteCategory(6));
    ASSERT_EQ(1u,
              store->UpdateCategory(7, QStringLiteral("D"), QStringLiteral("/d"), 3,
                                    QStringLiteral("iso img")));
    EXPECT_EQ(0u, store->UpdateCategory(6, QStringLiteral("D"), QString(), 0, QString()));
    ASSERT_EQ(1u, Reopen());
    ASSERT_EQ(1u, store->GetCategory(7, c));
    EXPECT_EQ(QStringLiteral("D"), c.Name);
    EXPECT_EQ(3, c.IconID);
    EXPECT_EQ(QStringList({"iso", "img"}), c.FileExt);
    // UpdateCategory takes no parent, so the one given when the category was added must still be
    // there.
    EXPECT_EQ(1u, c.ParentID);
}

TEST_F(StoreCategoriesTest, DeleteMovesDownloadsToNoneWithOneNotice)
{
    uint32_t empty = 0, full = 0;
    ASSERT_EQ(1u, store->AddCategory(1, empty, QStringLiteral("E"), QString(), 0, QString()));
    ASSERT_EQ(1u, store->AddCategory(1, full, QStringLiteral("F"), QString(), 0, QString()));
    const uint32_t ids[] = {Add(QStringLiteral("http://h/1"), 4, full),
                            Add(QStringLiteral("http://h/2"), 4, full),
                            Add(QStringLiteral("http://h/3"), 4, full)};
    const uint32_t other = Add(QStringLiteral("http://h/4"), 4, 2);
    ASSERT_EQ(1u, store->DeleteCategory(empty));
    // Deleting a category that holds no downloads sends no notice.
    EXPECT_TRUE(notices.Take().empty());
    ASSERT_EQ(1u, store->DeleteCategory(full));
    const auto told = notices.Take();
    // Three downloads move, yet one notice stands for them all: it names the category and leaves
    // the download id at 0, so a receiver can't learn from it which downloads changed.
    ASSERT_EQ(1u, told.size());
    EXPECT_EQ(NOTIFY_CATEGORYDELETE, told[0].nKind);
    EXPECT_EQ(0u, told[0].nURLID);
    EXPECT_EQ(full, told[0].nCatID);
    EXPECT_EQ(-1, told[0].nValue);
    for (uint32_t id : ids)
        EXPECT_EQ(0u, Get(id).CatID);
    ASSERT_EQ(1u, Reopen());
    for (uint32_t id : ids)
        EXPECT_EQ(0u, Get(id).CatID);
    EXPECT_EQ(2u, Get(other).CatID);
}

TEST_F(StoreCategoriesTest, TreeIsDepthFirstAndDeleteReparentsChildren)
{
    // 1 -> {2, 3, 4, 5, 6}, 6 -> {7, 9}, 7 -> {8}
    uint32_t c6 = 0, c7 = 0, c8 = 0, c9 = 0;
    ASSERT_EQ(1u, store->AddCategory(1, c6, QStringLiteral("6"), QString(), 0, QString()));
    ASSERT_EQ(1u, store->AddCategory(c6, c7, QStringLiteral("7"), QString(), 0, QString()));
    ASSERT_EQ(1u, store->AddCategory(c7, c8, QStringLiteral("8"), QString(), 0, QString()));
    ASSERT_EQ(1u, store->AddCategory(c6, c9, QStringLiteral("9"), QString(), 0, QString()));
    // Category 8 comes before 9 because the walk finishes the children of 7 before going on to its
    // sibling; a level-by-level walk would give 7, 9, 8.
    EXPECT_EQ((std::vector<uint32_t> {2, 3, 4, 5, 6, 7, 8, 9}), TreeIDs(*store));
    QList<CATEGORY> subtree;
    AppendCategorySubtree(*store, c6, subtree);
    // The starting category is left out of its own subtree: 6 yields 7, 8 and 9.
    ASSERT_EQ(3, subtree.size());
    EXPECT_EQ(c7, subtree[0].CATEGORYID);

    ASSERT_EQ(1u, store->DeleteCategory(c7));
    EXPECT_EQ((std::vector<uint32_t> {2, 3, 4, 5, 6, 8, 9}), TreeIDs(*store));
    ASSERT_EQ(1u, Reopen());
    CATEGORY c;
    ASSERT_EQ(1u, store->GetCategory(c8, c));
    // The child of the deleted 7 moves up to 7's own parent, 6, and the new parent is stored.
    EXPECT_EQ(c6, c.ParentID);
    EXPECT_EQ((std::vector<uint32_t> {2, 3, 4, 5, 6, 8, 9}), TreeIDs(*store));
}

TEST_F(StoreCategoriesTest, ParentLoopInADamagedFileEndsTheWalk)
{
    uint32_t a = 0, b = 0;
    ASSERT_EQ(1u, store->AddCategory(1, a, QStringLiteral("a"), QString(), 0, QString()));
    ASSERT_EQ(1u, store->AddCategory(a, b, QStringLiteral("b"), QString(), 0, QString()));
    // The store has to let go of the category file before the test opens the same file directly.
    CloseStore();
    // Rewrite a's record so that a and b are each other's parent.
    CRecordDatabase db;
    uint32_t created = 0;
    ASSERT_EQ(DB_OK,
              db.Open(created, Folder(), QStringLiteral("QNCats"), QStringLiteral("QuarnDM"), 3, 0, 6, 1024,
                      8192));
    ASSERT_EQ(DB_OK, db.BeginLoad(QStringLiteral("CATEGORYID")));
    CPropertyBag bag;
    while (db.LoadNext(bag) == DB_OK) { }
    db.EndLoad();
    CATEGORY looped;
    looped.CATEGORYID = a;
    // Only this record needs rewriting, since b was added under a and already names it as parent.
    looped.ParentID = b;
    looped.Name = QStringLiteral("a");
    CDownloadRecordCodec::CategoryToBag(looped, bag);
    ASSERT_EQ(DB_OK, db.Update(a, bag));
    db.Close(0);
    ASSERT_EQ(1u, OpenStore());
    // With a and b pointing at each other, neither hangs under the root any longer, so the full
    // walk never reaches them. Starting at a, as below, is what leads into the loop.
    EXPECT_EQ((std::vector<uint32_t> {2, 3, 4, 5}), TreeIDs(*store));
    QList<CATEGORY> subtree;
    AppendCategorySubtree(*store, a, subtree); // b, then a again is not followed
    ASSERT_EQ(1, subtree.size());
    EXPECT_EQ(b, subtree[0].CATEGORYID);
}

TEST_F(StoreCategoriesTest, BuiltInExtensionsComeBackOnlyWhenAllFourAreEmpty)
{
    // Clears three of the four lists. Category 5 still has its extensions, so the reopen takes the
    // empty lists as they are and restores nothing.
    for (uint32_t id = 2; id <= 4; ++id)
        ASSERT_EQ(1u, store->UpdateCategory(id, QStringLiteral("n"), QString(), 0, QString()));
    ASSERT_EQ(1u, Reopen());
    CATEGORY c;
    ASSERT_EQ(1u, store->GetCategory(2, c));
    EXPECT_TRUE(c.FileExt.isEmpty());
    // Now all four are empty, and the next open fills every one again, not just the one cleared
    // last.
    ASSERT_EQ(1u, store->UpdateCategory(5, QStringLiteral("n"), QString(), 0, QString()));
    ASSERT_EQ(1u, Reopen());
    ASSERT_EQ(1u, store->GetCategory(2, c));
    EXPECT_EQ(QStringList({"exe", "msi"}), c.FileExt);
    ASSERT_EQ(1u, store->GetCategory(5, c));
    EXPECT_EQ(14, c.FileExt.size());
}

TEST_F(StoreCategoriesTest, ResetDefaultsKeepsADeletedBuiltInDeleted)
{
    ASSERT_EQ(1u, store->DeleteCategory(3));
    ASSERT_EQ(1u,
              store->UpdateCategory(2, QStringLiteral("mine"), QStringLiteral("/x"), 4,
                                    QStringLiteral("zip")));
    COMPLETION_OPTIONS completion = settings.GetCompletion();
    completion.DownloadDir = QStringLiteral("/new/");
    // The changed options must be set before the reset, because the default folders are built from
    // the download folder: "/new/" gives "/newS491", without the slash at its end.
    settings.SetCompletion(completion);
    store->ResetDefaultCategories();
    CATEGORY c;
    // The reset puts name, folder, icon and extensions back on built-in categories that still
    // exist, but does not add the deleted 3 again.
    EXPECT_EQ(0u, store->GetCategory(3, c));
    ASSERT_EQ(1u, store->GetCategory(2, c));
    EXPECT_EQ(QStringLiteral("S170"), c.Name);
    EXPECT_EQ(QStringLiteral("/newS491"), c.Dir);
    EXPECT_EQ(1, c.IconID);
    EXPECT_EQ(QStringList({"exe", "msi"}), c.FileExt);
}

TEST_F(StoreCategoriesTest, LostCategoryFileFilesUserCategoryDownloadsUnderNone)
{
    uint32_t cat = 0;
    ASSERT_EQ(1u, store->AddCategory(1, cat, QStringLiteral("u"), QString(), 0, QString()));
    const uint32_t inUser = Add(QStringLiteral("http://h/u"), 4, cat);
    const uint32_t inBuiltIn = Add(QStringLiteral("http://h/b"), 4, 3);
    CloseStore();
    // Removing the file while the store is closed makes the next open create a new one holding
    // just the built-in categories. The download list is a separate file and keeps its rows.
    ASSERT_TRUE(QFile::remove(CategoryFile()));
    ASSERT_EQ(1u, OpenStore());
    EXPECT_TRUE(store->IsCategoryFileCreated());
    // The user category no longer exists, so its download falls back to 0, while category 3 is
    // there again in the new file and keeps its download.
    EXPECT_EQ(0u, Get(inUser).CatID);
    EXPECT_EQ(3u, Get(inBuiltIn).CatID);
    std::vector<uint32_t> ids;
    EXPECT_EQ(1u, store->GetURLIDsByCategory(0, ids));
}

} // namespace
