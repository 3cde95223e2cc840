// Loads a download store of many downloads and reports the load time and the
// resident memory per download. Usage: bench_store_load [count] (default 100000).
#include "store/DownloadStore.h"
#include "store/Settings.h"

#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

long ResidentKiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    const uint32_t nCount = argc > 1 ? static_cast<uint32_t>(std::strtoul(argv[1], nullptr, 10)) : 100000;
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    CSettings settings;
    COMPLETION_OPTIONS completion = settings.GetCompletion();
    completion.DaysToKeep = 60;
    completion.DownloadDir = QStringLiteral("/tmp/dl");
    settings.SetCompletion(completion);
    // The store is filled in a child process, so that the parent's resident memory
    // shows the load alone.
    const pid_t child = fork();
    if (child < 0)
        return 1;
    if (child == 0) {
        CDownloadStore store;
        store.SetSettings(&settings);
        store.SetDataFolder(dir.path());
        store.Init();
        if (!store.Open())
            _exit(1);
        for (uint32_t i = 0; i < nCount; ++i) {
            DOWNLOAD_ITEM item;
            item.URL = QStringLiteral("https://downloads.example.org/files/%1/package-%2.tar.gz").arg(i % 97).arg(i);
            item.URLorg = item.URL;
            item.FileName = QStringLiteral("/home/user/Downloads/package-%1.tar.gz").arg(i);
            static const int32_t kStatuses[] = {0, 1, 3, 4, 5}; // none completed: nothing is purged
            item.Status = kStatuses[i % 5];
            item.Size = 1000000 + i;
            item.CatID = 2 + i % 4;
            uint32_t id = 0;
            if (store.AddItem(id, item) != 0)
                _exit(1);
        }
        store.Close();
        _exit(0);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return 1;
    const long before = ResidentKiB();
    CDownloadStore store;
    store.SetSettings(&settings);
    store.SetDataFolder(dir.path());
    store.Init();
    const auto start = std::chrono::steady_clock::now();
    if (!store.Open())
        return 1;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const long after = ResidentKiB();
    const uint32_t nLoaded = store.GetCount();
    std::printf("downloads loaded: %u\n", nLoaded);
    std::printf("load time: %.3f s\n", seconds);
    std::printf("resident memory: %ld KiB more, %.0f bytes per download\n", after - before,
                nLoaded ? (after - before) * 1024.0 / nLoaded : 0.0);
    store.Close();
    return nLoaded == nCount ? 0 : 1;
}
