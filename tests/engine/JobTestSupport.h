#pragma once

#include "engine/jobs/DownloadingJob.h"
#include "engine/jobs/JobTaskInfo.h"
#include "store/DownloadStore.h"
#include "store/Settings.h"
#include "support/TempHome.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <thread>

namespace quarn::test {

inline QByteArray RandomBytes(qsizetype size, uint32_t seed)
{
    std::mt19937 random(seed);
    QByteArray data(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        data[i] = char(random() & 0xFF);
    return data;
}

// Waits (bounded) until `done` holds.
inline bool WaitFor(const std::function<bool()> &done, int timeoutMs = 20000)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// A store in a temporary home, settings, a download folder, and jobs built on
// them whose end notice the test can wait for.
class JobFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_downloads.isValid());
        m_store.SetSettings(&m_settings);
        m_store.SetDataFolder(m_home.DataHome() + QStringLiteral("/store"));
        m_store.Init();
        ASSERT_EQ(1u, m_store.Open());
    }
    void TearDown() override { m_store.Close(); }

    QString DownloadPath(const QString &name) const { return m_downloads.path() + QLatin1Char('/') + name; }

    // A stored download of the URL into the download folder, queued.
    uint32_t AddDownload(const QString &url, const QString &name, uint32_t connections = 1)
    {
        DOWNLOAD_ITEM item;
        item.URL = item.URLorg = url;
        item.FileName = DownloadPath(name);
        item.Status = STATUS_NOT_STARTED;
        item.SplitDownloadNum = connections;
        uint32_t id = 0;
        EXPECT_EQ(0u, m_store.AddItem(id, item));
        return id;
    }

    // The task of a stored download with short retry waits.
    JOB_TASK_INFO *TaskFor(uint32_t id)
    {
        auto *task = new JOB_TASK_INFO;
        EXPECT_EQ(1u, FillTaskFromStore(*task, id, m_store));
        task->m_dwRetryCount = 2;
        task->m_dwRetryDelay = 20;
        task->m_dwConnectTimeout = 5;
        task->m_dwReadTimeout = 5;
        return task;
    }

    struct Running
    {
        std::shared_ptr<CDownloadingJob> job;
        std::shared_ptr<std::atomic<int>> ends = std::make_shared<std::atomic<int>>(0);
    };

    // Starts one job without the service: queued, then started.
    Running StartJob(uint32_t id, JOB_TASK_INFO *task, CDownloadingJob::Services services = {})
    {
        services.pStore = &m_store;
        services.pSettings = &m_settings;
        EXPECT_EQ(1u, m_store.QueueItem(id));
        Running r;
        auto ends = r.ends;
        r.job = std::make_shared<CDownloadingJob>(id, 2, task, services, [ends](IServiceJob *) { ++*ends; });
        EXPECT_EQ(1, r.job->Start());
        return r;
    }

    // Waits (bounded) for the end notice and for the last thread to leave.
    void WaitEnd(Running &r)
    {
        EXPECT_TRUE(WaitFor([&r] { return r.ends->load() != 0; })) << "the job did not end";
        EXPECT_TRUE(WaitFor([&r] { return r.job.use_count() == 1; }));
        EXPECT_EQ(1, r.ends->load()) << "one end notice";
    }

    // Runs one job to its end without the service.
    std::shared_ptr<CDownloadingJob> RunJob(uint32_t id, JOB_TASK_INFO *task,
                                            CDownloadingJob::Services services = {})
    {
        Running r = StartJob(id, task, services);
        WaitEnd(r);
        return r.job;
    }

    DOWNLOAD_ITEM Item(uint32_t id)
    {
        DOWNLOAD_ITEM item;
        EXPECT_EQ(1u, m_store.GetItem(id, item));
        return item;
    }

    TempHome m_home;
    QTemporaryDir m_downloads;
    CSettings m_settings;
    CDownloadStore m_store;
};

} // namespace quarn::test
