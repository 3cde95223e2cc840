#include "store/DownloadStore.h"

#include "StoreFixture.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using namespace quarn::test;

using StoreStressTest = StoreFixture;

// Readers, writers, progress updates and queries run together; then Close comes
// in while they still run. Nothing may crash or hang, and after Close every
// operation fails and the count is 0.
TEST_F(StoreStressTest, ConcurrentUseAndClose)
{
    std::vector<uint32_t> ids;
    for (int i = 0; i < 50; ++i)
        ids.push_back(Add(QStringLiteral("http://h/s%1").arg(i), STATUS_QUEUED));
    store->Detach(&notices);
    NoticeRecorder quiet;
    store->Attach(&quiet);

    std::atomic<bool> stop {false};
    std::atomic<int> adds {0};
    std::atomic<int> leftover {0}; // added, but Close came before the delete
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t) {
        threads.emplace_back([&, t] {
            DOWNLOAD_ITEM item;
            std::vector<uint32_t> out;
            std::vector<std::pair<uint32_t, uint64_t>> keys;
            for (int i = 0; !stop; ++i) {
                store->GetItem(ids[(i + t) % ids.size()], item);
                store->GetIncompleteURLIDs(out);
                store->GetSortKeys(ids, keys, static_cast<SORT_KIND>(SORT_PROGRESS + i % 4));
                store->GetCount();
                std::vector<CATEGORY> children;
                store->GetChildCategories(1, children);
                // Readers have priority: leave the writers a gap now and then.
                std::this_thread::sleep_for(std::chrono::microseconds(50));
            }
        });
    }
    threads.emplace_back([&] {
        JOB_PROGRESS progress;
        for (int i = 0; !stop; ++i) {
            const uint32_t id = ids[i % ids.size()];
            progress.nReceived = static_cast<uint64_t>(i);
            store->SetConnecting(id);
            store->SetDownloading(id);
            store->UpdateProgress(id, progress);
        }
    });
    threads.emplace_back([&] {
        for (int i = 0; !stop; ++i) {
            const uint32_t id = ids[i % ids.size()];
            store->StopItem(id, CByteBuffer("b", 1), nullptr);
            store->QueueItem(id);
            int32_t old = 0;
            store->SetPriority(id, i % 5, old);
            uint32_t added = 0;
            if (store->AddItem(added, Item(QStringLiteral("http://h/new%1").arg(i))) == 0) {
                ++adds;
                if (store->DeleteItem(added) == 0)
                    ++leftover;
            }
        }
    });
    // Let them run a while (bounded by work, and by a minute should the
    // writers starve).
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (adds < 20 && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::yield();
    EXPECT_GE(adds.load(), 20) << "the writers got no turn";
    store->Close();
    DOWNLOAD_ITEM item;
    EXPECT_EQ(0u, store->GetCount());
    EXPECT_EQ(0u, store->GetItem(ids[0], item));
    EXPECT_EQ(0u, store->QueueItem(ids[0]));
    stop = true;
    for (std::thread &t : threads)
        t.join();
    EXPECT_EQ(0u, store->GetCount());
    store->Detach(&quiet);

    // The files are whole: everything comes back.
    ASSERT_EQ(1u, Reopen());
    EXPECT_EQ(50u + static_cast<uint32_t>(leftover.load()), store->GetCount());
    EXPECT_EQ(0u, store->GetSkippedCount());
}

} // namespace
