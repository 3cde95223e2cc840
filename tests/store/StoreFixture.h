/*
 * Gives the store tests a store of their own on a temporary folder, with a clock they can move and
 * a recorder for what it announces. SetUp writes the settings and opens the store, helpers add and
 * fetch downloads and check the result of each call, and TearDown closes the store. Tests that
 * handle the files themselves call CloseStore first and OpenStore afterwards.
 */
#pragma once

#include "store/DownloadStore.h"
#include "store/Settings.h"
#include "store/StoreObserver.h"
#include "support/FakeLanguageText.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <QString>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace quarn::test {

// Records every notice it is told of (copies, as observers must).
class NoticeRecorder : public CStoreObserver
{
public:
    int HandleNotice(const NOTIFY_RECORD &notice) override
    {
        // The copy is made outside the lock, which guards only the vector shared with Take.
        NOTIFY_RECORD copy;
        copy.CopyHead(notice);
        std::lock_guard<std::mutex> lock(m_mutex);
        m_notices.push_back(copy);
        return 1;
    }
    // Hands over the notices since the last call and leaves the recorder empty, so tests also use
    // it to discard.
    std::vector<NOTIFY_RECORD> Take()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::vector<NOTIFY_RECORD> out;
        out.swap(m_notices);
        return out;
    }

private:
    std::mutex m_mutex;
    std::vector<NOTIFY_RECORD> m_notices;
};

// A store over a temporary data folder, fake texts ("S<id>"), a settings object
// with DownloadDir "/dl/" and DaysToKeep 60, and a clock the test sets.
class StoreFixture : public ::testing::Test
{
protected:
    static constexpr int64_t kNow = 1700000000; // 2023-11-14

    void SetUp() override
    {
        COMPLETION_OPTIONS completion = settings.GetCompletion();
        completion.DownloadDir = QStringLiteral("/dl/");
        completion.DaysToKeep = 60;
        settings.SetCompletion(completion);
        ASSERT_EQ(1u, OpenStore());
    }
    void TearDown() override { CloseStore(); }

    uint32_t OpenStore(uint32_t bRecreate = 0)
    {
        // Replaces whatever store holds, so an open one goes through CloseStore first. The clock
        // reads now at each call, which lets a test move time under an open store.
        store = std::make_unique<CDownloadStore>();
        store->SetSettings(&settings);
        store->SetDataFolder(Folder());
        store->SetClock([this] { return now; });
        store->Init();
        store->Attach(&notices);
        return store->Open(bRecreate);
    }
    void CloseStore()
    {
        // A test may already have closed the store when TearDown comes here.
        if (!store)
            return;
        store->Close();
        store->Detach(&notices);
        store.reset();
    }
    uint32_t Reopen()
    {
        CloseStore();
        return OpenStore();
    }
    QString Folder() const { return home.DataHome() + QStringLiteral("/Quarn Software/QuarnDM"); }
    QString URLFile() const { return Folder() + QStringLiteral("/QNURLs.qdb"); }
    QString CategoryFile() const { return Folder() + QStringLiteral("/QNCats.qdb"); }

    static DOWNLOAD_ITEM Item(const QString &url, int32_t nStatus = STATUS_NOT_STARTED, uint32_t nCatID = 0)
    {
        DOWNLOAD_ITEM item;
        item.URL = url;
        item.URLorg = url;
        item.Status = nStatus;
        item.StartState = nStatus;
        item.CatID = nCatID;
        item.FileName = QStringLiteral("/dl/file");
        return item;
    }
    uint32_t Add(const QString &url, int32_t nStatus = STATUS_NOT_STARTED, uint32_t nCatID = 0)
    {
        uint32_t id = 0;
        EXPECT_EQ(0u, store->AddItem(id, Item(url, nStatus, nCatID)));
        // Drops all pending notices, not only those of this add.
        notices.Take();
        return id;
    }
    DOWNLOAD_ITEM Get(uint32_t id)
    {
        DOWNLOAD_ITEM item;
        EXPECT_EQ(1u, store->GetItem(id, item));
        return item;
    }

    TempHome home;
    FakeLanguageText texts;
    CSettings settings;
    int64_t now = kNow;
    NoticeRecorder notices;
    // Declared last, so it is destroyed before the settings, the recorder and the clock value it
    // was given.
    std::unique_ptr<CDownloadStore> store;
};

} // namespace quarn::test
