// The child process of the crash test: runs one stored download with the
// downloading job until it is killed. It ends by itself only when the job
// ends or after a bound, so a test that forgets it leaves no process behind.
// Usage: job_crash_child <store folder> <download id> <state save interval ms>
#include "engine/jobs/DownloadingJob.h"
#include "engine/jobs/JobTaskInfo.h"
#include "store/DownloadStore.h"
#include "store/Settings.h"

#include <QString>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>

int main(int argc, char **argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: job_crash_child <store folder> <download id> <interval ms>\n");
        return 2;
    }
    const uint32_t id = uint32_t(std::strtoul(argv[2], nullptr, 10));
    CSettings settings;
    CDownloadStore store;
    store.SetSettings(&settings);
    store.SetDataFolder(QString::fromLocal8Bit(argv[1]));
    store.Init();
    if (store.Open() != 1) {
        std::fprintf(stderr, "job_crash_child: the store does not open\n");
        return 2;
    }
    auto *task = new JOB_TASK_INFO;
    if (FillTaskFromStore(*task, id, store) != 1 || store.QueueItem(id) != 1) {
        std::fprintf(stderr, "job_crash_child: no download %u\n", id);
        delete task;
        return 2;
    }
    task->m_dwRetryDelay = 20;
    CDownloadingJob::Services services;
    services.pStore = &store;
    services.pSettings = &settings;
    auto ended = std::make_shared<std::atomic<bool>>(false);
    auto job =
        std::make_shared<CDownloadingJob>(id, 2, task, services, [ended](IServiceJob *) { *ended = true; });
    job->SetStateSaveInterval(uint32_t(std::strtoul(argv[3], nullptr, 10)));
    if (job->Start() != 1)
        return 2;
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!*ended && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // Never a clean exit while the job runs: the test is about a kill.
    std::_Exit(*ended ? 0 : 3);
}
