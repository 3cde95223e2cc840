// The download store at scale: load time and resident memory of a long history,
// the purge at load, deleting a selection, the identifier queries, the sort keys
// and the abort of a running query, each printed beside its goal.
//
// Usage: bench_store_load [count] (default 100000). The files are written straight
// through the record database and the store's codec (adding through the store
// syncs the file for every new identifier, which would take minutes), in the
// format and with the sizes the store opens them with.
#include "store/DownloadRecordCodec.h"
#include "store/DownloadStore.h"
#include "store/Settings.h"
#include "util/RecordDatabase.h"

#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <malloc.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int64_t kDay = 86400;
constexpr uint32_t kDaysToKeep = 60;

long ResidentKiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    return 0;
}

double CpuSeconds(bool bSystem = false)
{
    struct rusage usage
    {
    };
    getrusage(RUSAGE_SELF, &usage);
    const timeval &t = bSystem ? usage.ru_stime : usage.ru_utime;
    return double(t.tv_sec) + double(t.tv_usec) / 1e6;
}

double SecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void Report(const char *what, double value, const char *unit, double goal)
{
    std::printf("%-52s %10.3f %-5s goal < %-8g %s\n", what, value, unit, goal,
                value < goal ? "met" : "MISSED");
}

// A realistic mix: long addresses with a query part, a fifth of them reached from
// another first address, a third with cookies, a tenth with a stored login, the
// unfinished ones with a block state. `bOld` makes a completed download older than
// the days to keep.
DOWNLOAD_ITEM MakeItem(uint32_t n, int64_t now, bool bOld)
{
    DOWNLOAD_ITEM item;
    item.URLID = n;
    item.CatID = 2 + n % 4;
    item.URL = QStringLiteral("https://cdn%1.downloads.example.org/releases/%2/project-%3/files/"
                              "package-%4-x86_64-linux-gnu.tar.xz?token=%5")
                   .arg(n % 7)
                   .arg(2020 + n % 5)
                   .arg(n % 997)
                   .arg(n)
                   .arg(n * 2654435761u, 8, 16, QLatin1Char('0'));
    item.URLorg = n % 5 == 0 ? QStringLiteral("https://www.example.org/download.php?id=%1&mirror=auto").arg(n)
                             : item.URL;
    item.FileName = QStringLiteral("/home/user/Downloads/Programs/package-%1-x86_64-linux-gnu.tar.xz").arg(n);
    item.Size = 1000000 + n;
    item.SplitDownloadNum = 8;
    item.CreatDate = now - static_cast<int64_t>(n % 700) * kDay - 3600;
    item.StartDate = item.CreatDate + 60;
    if (n % 3 == 0)
        item.Cookie = QStringLiteral("session=%1; _ga=GA1.2.%2.1690000000; consent=yes; lang=en-GB")
                          .arg(n * 40503u, 8, 16, QLatin1Char('0'))
                          .arg(n);
    if (n % 10 == 0) {
        item.UserName = QStringLiteral("user%1").arg(n % 50);
        item.Passwd = QStringLiteral("secret-%1").arg(n % 50);
    }
    if (n % 17 == 0)
        item.Comment = QStringLiteral("nightly build");
    const uint32_t kind = n % 20;
    if (bOld || kind < 12) {
        item.Status = STATUS_COMPLETED;
        item.TotalBytesReceived = item.Size;
        item.Elapsed = 30 + n % 600;
        item.CompleteDate = bOld ? now - 90 * kDay : now - static_cast<int64_t>(n % kDaysToKeep) * kDay + 600;
    } else if (kind < 16) {
        item.Status = STATUS_STOPPED;
        item.TempFileName = item.FileName + QStringLiteral(".qdpart");
        item.TotalBytesReceived = item.Size / 3;
        uint8_t blocks[96];
        for (uint32_t i = 0; i < sizeof blocks; ++i)
            blocks[i] = static_cast<uint8_t>(n + i);
        item.BlockInfo.Assign(blocks, sizeof blocks);
    } else if (kind < 18) {
        item.Status = STATUS_FAILED;
    } else if (kind < 19) {
        item.Status = STATUS_NOT_STARTED;
    } else {
        item.Status = STATUS_QUEUED; // loads as stopped
    }
    return item;
}

// Writes nCount downloads, of which every fifth of the first 5 x nOld is completed
// too long ago, as the store's own file.
bool WriteStore(const QString &folder, uint32_t nCount, uint32_t nOld, int64_t now)
{
    CRecordDatabase db;
    uint32_t bCreated = 0;
    if (db.Open(bCreated, folder, QStringLiteral("QNURLs"), QStringLiteral("QuarnDM"), 3, 0, nCount + 1, 1024,
                8192)
        != DB_OK)
        return false;
    CPropertyBag bag;
    db.BeginLoad(QStringLiteral("URLID"));
    while (db.LoadNext(bag) == DB_OK) { }
    db.EndLoad();
    for (uint32_t n = 1; n <= nCount; ++n) {
        DOWNLOAD_ITEM item = MakeItem(n, now, n % 5 == 1 && n / 5 < nOld);
        CDownloadRecordCodec::ItemToBag(item, bag);
        if (db.Add(n, bag) != DB_OK)
            return false;
    }
    return db.Close(0) == DB_OK;
}

bool WriteInChild(const QString &folder, uint32_t nCount, uint32_t nOld, int64_t now)
{
    const pid_t child = fork();
    if (child < 0)
        return false;
    if (child == 0)
        _exit(WriteStore(folder, nCount, nOld, now) ? 0 : 1);
    int status = 0;
    return waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

struct Opened
{
    CSettings settings;
    CDownloadStore store;
    double seconds = 0;
    double cpuSeconds = 0;    // the load's own processor time: the machine may be shared
    double systemSeconds = 0; // of it in the kernel (reading the file, new memory)
};

bool OpenStore(Opened &o, const QString &folder, uint32_t nDaysToKeep, int64_t now)
{
    COMPLETION_OPTIONS completion = o.settings.GetCompletion();
    completion.DaysToKeep = nDaysToKeep;
    completion.DownloadDir = QStringLiteral("/home/user/Downloads");
    o.settings.SetCompletion(completion);
    o.store.SetSettings(&o.settings);
    o.store.SetDataFolder(folder);
    o.store.SetClock([now] { return now; });
    o.store.Init();
    const double userStart = CpuSeconds();
    const double systemStart = CpuSeconds(true);
    const auto start = Clock::now();
    const bool bOK = o.store.Open() != 0;
    o.seconds = SecondsSince(start);
    o.systemSeconds = CpuSeconds(true) - systemStart;
    o.cpuSeconds = CpuSeconds() - userStart + o.systemSeconds;
    return bOK;
}

template <typename F> double BestOf(int nRuns, F &&run)
{
    double best = 1e9;
    for (int i = 0; i < nRuns; ++i) {
        const auto start = Clock::now();
        run();
        best = std::min(best, SecondsSince(start));
    }
    return best;
}

// Sets the abort flag while GetAllURLIDs runs and measures until it returns; the
// worst of a few runs.
double AbortLatency(CDownloadStore &store)
{
    double worst = 0;
    for (int run = 0; run < 5; ++run) {
        CDownloadStore::AbortFlag abort {0};
        std::atomic<bool> started {false};
        std::atomic<int64_t> returnedAt {0};
        std::thread query([&] {
            std::vector<uint32_t> ids;
            started = true;
            while (abort.load() == 0 || returnedAt.load() == 0) {
                const uint32_t n = store.GetAllURLIDs(ids, &abort);
                if (n == 0 && abort.load() != 0) {
                    returnedAt = Clock::now().time_since_epoch().count();
                    break;
                }
            }
        });
        while (!started)
            std::this_thread::yield();
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
        const int64_t setAt = Clock::now().time_since_epoch().count();
        abort = 1;
        query.join();
        const double latency =
            std::chrono::duration<double>(Clock::duration(returnedAt.load() - setAt)).count();
        worst = std::max(worst, latency);
    }
    return worst;
}

} // namespace

int main(int argc, char **argv)
{
    const uint32_t nCount = argc > 1 ? static_cast<uint32_t>(std::strtoul(argv[1], nullptr, 10)) : 100000;
    const uint32_t nPurge = nCount / 5;
    const uint32_t nDelete = nCount / 10;
    const double scale = nCount / 100000.0; // the goals are for 100,000 downloads
    const int64_t now = static_cast<int64_t>(::time(nullptr));
    QTemporaryDir plain;
    QTemporaryDir withOld;
    if (!plain.isValid() || !withOld.isValid())
        return 1;
    if (!WriteInChild(plain.path(), nCount, 0, now) || !WriteInChild(withOld.path(), nCount, nPurge, now)) {
        std::fprintf(stderr, "bench_store_load: cannot write the store files\n");
        return 1;
    }
    std::printf("store of %u downloads (%u with an old completion in the second file)\n", nCount, nPurge);

    // Load and memory first, in a process that has done nothing else.
    const long before = ResidentKiB();
    const size_t heapBefore = mallinfo2().uordblks;
    auto opened = std::make_unique<Opened>();
    if (!OpenStore(*opened, plain.path(), kDaysToKeep, now))
        return 1;
    const long after = ResidentKiB();
    const size_t heapAfter = mallinfo2().uordblks;
    CDownloadStore &store = opened->store;
    const uint32_t nLoaded = store.GetCount();
    if (nLoaded != nCount) {
        std::fprintf(stderr, "bench_store_load: %u of %u downloads loaded\n", nLoaded, nCount);
        return 1;
    }
    Report("load (s)", opened->seconds, "s", 1.0 * scale);
    std::printf("%-52s %10.3f s (%.3f s in the kernel)\n", "load, processor time (s)", opened->cpuSeconds,
                opened->systemSeconds);
    Report("resident memory per download (bytes)", (after - before) * 1024.0 / nLoaded, "B", 1024);
    std::printf("%-52s %10.1f B\n", "heap in use per download (bytes)",
                double(heapAfter - heapBefore) / nLoaded);

    std::vector<uint32_t> ids;
    const double byStatus = BestOf(3, [&] { store.GetURLIDsByStatus(STATUS_STOPPED, ids); });
    Report("GetURLIDsByStatus (ms)", byStatus * 1000, "ms", 20 * scale);
    const double byCategory = BestOf(3, [&] { store.GetURLIDsByCategory(3, ids); });
    Report("GetURLIDsByCategory (ms)", byCategory * 1000, "ms", 20 * scale);
    const double byPeriod = BestOf(3, [&] { store.GetCompletedURLIDs(2, ids); });
    Report("GetCompletedURLIDs, a week (ms)", byPeriod * 1000, "ms", 20 * scale);
    std::vector<uint32_t> all;
    store.GetAllURLIDs(all);
    std::vector<std::pair<uint32_t, uint64_t>> keys;
    const double sortKeys = BestOf(3, [&] { store.GetSortKeys(all, keys, SORT_SIZE); });
    Report("GetSortKeys, size, all downloads (ms)", sortKeys * 1000, "ms", 100 * scale);
    std::vector<std::pair<uint32_t, QString>> strings;
    const double sortStrings = BestOf(3, [&] { store.GetSortStrings(all, strings, SORT_FILE_NAME); });
    Report("GetSortStrings, file name, all downloads (ms)", sortStrings * 1000, "ms", 100 * scale);
    Report("abort of a running GetAllURLIDs, worst of 5 (ms)", AbortLatency(store) * 1000, "ms", 10);

    std::vector<uint32_t> selected;
    for (uint32_t i = 0; i < nDelete; ++i)
        selected.push_back(all[(static_cast<uint64_t>(i) * all.size()) / nDelete]);
    const auto deleteStart = Clock::now();
    for (uint32_t id : selected)
        store.DeleteItem(id);
    Report("delete a selection of a tenth, one by one (s)", SecondsSince(deleteStart), "s", 1.0 * scale);
    opened.reset();

    // The purge at load: the same file opened keeping everything and then with the
    // days to keep in force; the difference is the purge.
    opened = std::make_unique<Opened>();
    if (!OpenStore(*opened, withOld.path(), 100000, now))
        return 1;
    const double keepAll = opened->seconds;
    opened = std::make_unique<Opened>();
    if (!OpenStore(*opened, withOld.path(), kDaysToKeep, now))
        return 1;
    const double withPurge = opened->seconds;
    if (opened->store.GetPurgedCount() != nPurge) {
        std::fprintf(stderr, "bench_store_load: %u of %u purged\n", opened->store.GetPurgedCount(), nPurge);
        return 1;
    }
    std::printf("%-52s %10.3f s\n", "load keeping everything (s)", keepAll);
    Report("load with the purge of a fifth (s)", withPurge, "s", 1.0 * scale + 2.0 * scale);
    Report("purge of a fifth at load, difference (s)", std::max(0.0, withPurge - keepAll), "s", 2.0 * scale);
    return 0;
}
