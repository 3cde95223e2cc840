/*
 * Adds a mixed batch of new, known, repeated and refused URLs in one AddItems call, then checks
 * each row's result and id, the notices sent and what survives a reopen.
 */
#include "store/DownloadStore.h"

#include "StoreFixture.h"

namespace {

using namespace quarn::test;

using StoreBatchAddTest = StoreFixture;

TEST_F(StoreBatchAddTest, EachRowAsAddItemWouldTakeIt)
{
    const uint32_t known = Add(QStringLiteral("http://h/known"));
    // Drops whatever the setup recorded, so the two notices counted below can come only from the
    // batch.
    notices.Take();
    const std::vector<DOWNLOAD_ITEM> items = {
        Item(QStringLiteral("http://h/a")),    Item(QStringLiteral("http://h/known")),
        Item(QStringLiteral("file:///etc/x")), Item(QStringLiteral("http://h/b"), STATUS_NOT_STARTED, 4242),
        Item(QStringLiteral("http://h/c")),    Item(QStringLiteral("http://h/a")),
    };
    std::vector<uint32_t> ids, results;
    store->AddItems(items, ids, results);
    const std::vector<uint32_t> expected = {CDownloadStore::ADD_OK,     CDownloadStore::ADD_EXISTS,
                                            CDownloadStore::ADD_FAILED, CDownloadStore::ADD_FAILED,
                                            CDownloadStore::ADD_OK,     CDownloadStore::ADD_EXISTS};
    EXPECT_EQ(results, expected);
    EXPECT_EQ(ids[1], known);
    EXPECT_EQ(ids[5], ids[0]) << "a repeat within the batch finds the row added before it";
    EXPECT_EQ(store->GetCount(), 3u);

    // One notice per added row, after the batch.
    const std::vector<NOTIFY_RECORD> told = notices.Take();
    ASSERT_EQ(told.size(), 2u);
    EXPECT_EQ(told[0].nURLID, ids[0]);
    EXPECT_EQ(told[1].nURLID, ids[4]);

    // The rows are in the file: they come back, and new ids never reuse reserved ones.
    ASSERT_EQ(1u, Reopen());
    EXPECT_EQ(store->GetCount(), 3u);
    const uint32_t later = Add(QStringLiteral("http://h/later"));
    // Ids are reserved for all six rows, including those refused or already known: if ids[0] were
    // 2, ids 2 to 7 would be taken and the next add must get 8 or more.
    EXPECT_GT(later, ids[0] + uint32_t(items.size()) - 1);
}

} // namespace
