/*
 * Gives list tests a real store in a temporary home, a source whose listings can be held back, and
 * a sink that keeps what is posted to it. A test fills the store through the fixture, wraps
 * sharedStore in the gate and hands gate and sink to the code under test. Gate and sink each guard
 * their state with a mutex and signal a condition variable, so the test's thread can wait for a
 * worker instead of guessing with sleeps.
 */
#pragma once

#include "core/list/ListService.h"
#include "core/list/StoreListSource.h"
#include "store/DownloadStore.h"
#include "store/Settings.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

namespace quarn::test {

// The store's reads, with listings that a test can hold on a latch.
class GateSource : public IListSource
{
public:
    explicit GateSource(std::shared_ptr<CDownloadStore> store)
        : m_inner(std::move(store))
    {
    }

    // The next listing waits until Open (and ignores its abort flag meanwhile,
    // as a slow disk would).
    void HoldNextListing()
    {
        // The usual order is HoldNextListing, start the listing, WaitHeld, then Open. Opening
        // before the listing arrives lets it pass without a wait.
        std::lock_guard<std::mutex> hold(m_mutex);
        m_holdNext = true;
        m_open = false;
    }
    void Open()
    {
        std::lock_guard<std::mutex> hold(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }
    bool WaitHeld(std::chrono::milliseconds limit)
    {
        std::unique_lock<std::mutex> hold(m_mutex);
        // True only while a listing sits on the latch, so call it before Open; false when the
        // limit runs out.
        return m_changed.wait_for(hold, limit, [this] { return m_held; });
    }
    int Listings()
    {
        std::lock_guard<std::mutex> hold(m_mutex);
        return m_listings;
    }

    bool ListRows(int32_t kind, int32_t id, std::vector<uint32_t> &ids, std::vector<LIST_ROW> &rows,
                  const AbortFlag *pAbort) override
    {
        bool wait = false;
        {
            std::lock_guard<std::mutex> hold(m_mutex);
            ++m_listings;
            // The request is taken and cleared in one locked step, so exactly one listing is held
            // even if several start together.
            wait = m_holdNext;
            m_holdNext = false;
        }
        if (wait) {
            std::unique_lock<std::mutex> hold(m_mutex);
            m_held = true;
            // Wakes WaitHeld, which shares this condition variable with Open; the predicates keep
            // the two apart.
            m_changed.notify_all();
            // The wait releases the mutex, so Open can get in. The limit lets a test that never
            // opens the latch end after 30 seconds.
            m_changed.wait_for(hold, std::chrono::seconds(30), [this] { return m_open; });
            m_held = false;
        }
        // Runs without the mutex, so a long store read does not block Listings or HoldNextListing.
        return m_inner.ListRows(kind, id, ids, rows, pAbort);
    }
    bool GetItem(uint32_t id, DOWNLOAD_ITEM &out) override { return m_inner.GetItem(id, out); }
    int64_t Now() const override { return m_inner.Now(); }

private:
    CStoreListSource m_inner;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_holdNext = false;
    bool m_open = true;
    bool m_held = false;
    int m_listings = 0;
};

// Records what the service posts, as the view's window would receive it.
class RecordingSink : public IListNoticeSink
{
public:
    void PostListReady(uint32_t count) override
    {
        std::lock_guard<std::mutex> hold(m_mutex);
        ready.push_back(count);
        m_changed.notify_all();
    }
    void PostListNotify(std::unique_ptr<NOTIFY_RECORD> record) override
    {
        std::lock_guard<std::mutex> hold(m_mutex);
        // Stores a copy of the record; the posted one is freed on return.
        notices.push_back(*record);
        m_changed.notify_all();
    }
    // Waits until `n` ready notices have come.
    bool WaitReady(size_t n, std::chrono::milliseconds limit = std::chrono::seconds(10))
    {
        std::unique_lock<std::mutex> hold(m_mutex);
        // Counts all ready notices since the sink was made, so a later wait must ask for a higher
        // total: 2 for the second notice.
        return m_changed.wait_for(hold, limit, [&] { return ready.size() >= n; });
    }
    std::vector<NOTIFY_RECORD> TakeNotices()
    {
        std::lock_guard<std::mutex> hold(m_mutex);
        std::vector<NOTIFY_RECORD> out;
        // Empties the list, so the next call returns only newer notices.
        out.swap(notices);
        return out;
    }
    size_t ReadyCount()
    {
        std::lock_guard<std::mutex> hold(m_mutex);
        return ready.size();
    }
    uint32_t LastReady()
    {
        std::lock_guard<std::mutex> hold(m_mutex);
        // 0 also stands for no notice yet; ReadyCount tells the two apart.
        return ready.empty() ? 0 : ready.back();
    }

    // Public for direct reading, but without the mutex; do so only when nothing can be posting.
    std::vector<uint32_t> ready;
    std::vector<NOTIFY_RECORD> notices;

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
};

// A store in a temporary home with the settings it reads.
class ListStoreFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The store gets its settings and folder before Init and Open.
        store.SetSettings(&settings);
        store.SetDataFolder(home.DataHome() + QStringLiteral("/store"));
        store.Init();
        ASSERT_EQ(1u, store.Open());
    }
    void TearDown() override { store.Close(); }

    uint32_t Add(const QString &name, int32_t status, uint32_t catID = 0, int64_t size = 1000)
    {
        DOWNLOAD_ITEM item;
        item.URL = QStringLiteral("http://127.0.0.1/") + name;
        item.URLorg = item.URL;
        // Only the path is made up here; no file is created.
        item.FileName = home.Path() + QStringLiteral("/dl/") + name;
        item.Status = status;
        item.CatID = catID;
        item.Size = size;
        uint32_t id = 0;
        // A failed add marks the test as failed but lets it run on with the id as it stands.
        EXPECT_EQ(CDownloadStore::ADD_OK, store.AddItem(id, item));
        return id;
    }

    // Members are destroyed in reverse order, so the folder and the settings outlive the fixture's
    // hold on the store.
    TempHome home;
    CSettings settings;
    // Shared as the program's workers share it; the tests use it by reference.
    std::shared_ptr<CDownloadStore> sharedStore = std::make_shared<CDownloadStore>();
    CDownloadStore &store = *sharedStore;
};

} // namespace quarn::test
