// Downloads one URL with the engine as the program runs it: a download store
// in a temporary data folder, the download service, the downloading job
// factory and the store binding. Used by bench/engine_vs_peers.sh.
// Usage: bench_engine_download <url> <output file> [connections (8)] [time limit s (600)]
// Exit 0 when the download completed under the output name; 1 otherwise, with
// the reason on standard error.
#include "bench/BenchHome.h"
#include "engine/jobs/DownloadService.h"
#include "engine/jobs/DownloadStoreBinding.h"
#include "engine/jobs/DownloadingJobFactory.h"
#include "engine/jobs/JobTaskInfo.h"
#include "store/DownloadStore.h"
#include "store/Settings.h"
#include "store/StoreObserver.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace {

// Wakes the main thread when the download reaches an end status. Runs on the
// engine's threads, so it only records and signals.
class EndWatcher : public CStoreObserver
{
public:
    explicit EndWatcher(uint32_t urlID)
        : m_urlID(urlID)
    {
    }

    int HandleNotice(const NOTIFY_RECORD &notice) override
    {
        if (notice.nKind != NOTIFY_STATUSUPDATE || notice.nURLID != m_urlID)
            return 1;
        if (notice.nValue == STATUS_FAILED || notice.nValue == STATUS_STOPPED
            || notice.nValue == STATUS_COMPLETED) {
            std::lock_guard<std::mutex> hold(m_mutex);
            m_status = notice.nValue;
            m_changed.notify_all();
        }
        return 1;
    }

    // The end status, or -1 when none came within the limit.
    int32_t Wait(std::chrono::seconds limit)
    {
        std::unique_lock<std::mutex> hold(m_mutex);
        m_changed.wait_for(hold, limit, [this] { return m_status >= 0; });
        return m_status;
    }

private:
    const uint32_t m_urlID;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int32_t m_status = -1;
};

int Fail(const char *what, const QString &detail = QString())
{
    std::fprintf(stderr, "bench_engine_download: %s%s%s\n", what, detail.isEmpty() ? "" : ": ",
                 detail.toLocal8Bit().constData());
    return 1;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 3 || argc > 5) {
        std::fprintf(stderr, "usage: %s <url> <output file> [connections] [time limit s]\n", argv[0]);
        return 2;
    }
    const QString url = QString::fromLocal8Bit(argv[1]);
    const QString output = QFileInfo(QString::fromLocal8Bit(argv[2])).absoluteFilePath();
    const unsigned long connections = argc > 3 ? std::strtoul(argv[3], nullptr, 10) : 8;
    const unsigned long limitSeconds = argc > 4 ? std::strtoul(argv[4], nullptr, 10) : 600;
    if (connections == 0 || connections > 64)
        return Fail("the connection count must be 1 to 64");
    if (limitSeconds == 0)
        return Fail("the time limit must be at least 1 s");
    // A taken name would make the engine complete under a numbered free name.
    if (QFileInfo::exists(output))
        return Fail("the output file exists already", output);

    QTemporaryDir home;
    if (!home.isValid() || !quarn::bench::PointHomeAt(home.path()))
        return Fail("cannot prepare a temporary home folder");

    CSettings settings;
    CONNECTION_OPTIONS connection = settings.GetConnection();
    connection.MaxActiveInQueue = 1;
    connection.ConcurrentConnections = static_cast<uint32_t>(connections);
    settings.SetConnection(connection);

    CDownloadStore store;
    store.SetSettings(&settings);
    store.SetDataFolder(home.path() + "/store");
    store.Init();
    if (!store.Open())
        return Fail("cannot open the download store", store.GetLastError());

    DOWNLOAD_ITEM item;
    item.URL = url;
    item.URLorg = url;
    item.FileName = output;
    item.Status = STATUS_NOT_STARTED;
    item.SplitDownloadNum = static_cast<uint32_t>(connections);
    uint32_t urlID = 0;
    if (store.AddItem(urlID, item) != CDownloadStore::ADD_OK)
        return Fail("the store did not take the download");

    EndWatcher watcher(urlID);
    store.Attach(&watcher);

    CDownloadStoreBinding binding(store, settings);
    CDownloadingJobFactory factory(store, settings);
    CDownloadService service(binding, factory);
    service.Init();
    if (!service.Startup(settings))
        return Fail("the download service did not start");

    WAITING_JOB *entry = BuildWaitingJob(urlID, store, settings);
    if (entry == nullptr)
        return Fail("no record to build the task from");
    const auto start = std::chrono::steady_clock::now();
    if (!service.AddWaitingJob(entry))
        return Fail("the download service did not queue the download");

    const int32_t status = watcher.Wait(std::chrono::seconds(limitSeconds));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    service.Shutdown();
    store.Detach(&watcher);

    DOWNLOAD_ITEM result;
    const bool known = store.GetItem(urlID, result) != 0;
    store.Close();
    if (status < 0)
        return Fail("no end within the time limit", QString::number(limitSeconds) + " s");
    if (status != STATUS_COMPLETED)
        return Fail(status == STATUS_FAILED ? "the download failed" : "the download stopped",
                    known ? QStringLiteral("reason %1").arg(result.StopReason) : QString());
    if (known && QFileInfo(result.FileName).absoluteFilePath() != output)
        return Fail("completed under another name", result.FileName);
    std::printf("completed %s: %lld bytes in %.3f s with %lu connections\n", output.toLocal8Bit().constData(),
                static_cast<long long>(known ? result.TotalBytesReceived : 0), seconds, connections);
    return 0;
}
