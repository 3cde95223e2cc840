#pragma once

#include "core/QNDownloadDoc.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <cstdint>
#include <ctime>
#include <vector>

namespace quarn::bench {

// What FillStore put in the store.
struct BENCH_STORE
{
    std::vector<uint32_t> ids;
    std::vector<uint32_t> incomplete;
    uint32_t completed = 0;
    uint32_t notStarted = 0;
};

// Adds `count` downloads, as in a long history: half of them completed, nine
// in ten of those with their file on disk under `folder`/files, spread over a
// few folders; the rest failed, stopped, queued, not started or scheduled
// (with bNothingToRun, queued and scheduled ones are stopped instead, so the
// program starts none of them). False when a file or a download could not be
// made.
inline bool FillStore(CQNDownloadDoc &doc, const QString &folder, uint32_t count, BENCH_STORE &out,
                      bool bNothingToRun = false)
{
    const int kFolders = 8;
    for (int f = 0; f < kFolders; ++f) {
        if (!QDir().mkpath(QStringLiteral("%1/files/folder-%2").arg(folder).arg(f)))
            return false;
    }
    const int64_t now = static_cast<int64_t>(std::time(nullptr));
    for (uint32_t i = 0; i < count; ++i) {
        DOWNLOAD_ITEM item;
        item.URL =
            QStringLiteral("https://downloads.example.org/files/%1/package-%2.tar.gz").arg(i % 97).arg(i);
        item.URLorg = item.URL;
        item.Size = 1000000 + (i * 31) % 7777;
        item.Priority = static_cast<int32_t>(i % 6);
        if (i % 2 == 0) {
            item.Status = STATUS_COMPLETED;
            item.TotalBytesReceived = item.Size;
            item.CompleteDate = now - static_cast<int64_t>(i % 40) * 86400;
            item.FileName = QStringLiteral("%1/files/folder-%2/package-%3.tar.gz")
                                .arg(folder)
                                .arg((i / 2) % kFolders)
                                .arg(i);
            // One in ten was deleted by the user since.
            if ((i / 2) % 10 != 0) {
                QFile file(item.FileName);
                if (!file.open(QIODevice::WriteOnly))
                    return false;
            }
            ++out.completed;
        } else {
            static const int32_t kStatuses[] = {STATUS_FAILED, STATUS_STOPPED, STATUS_QUEUED,
                                                STATUS_NOT_STARTED, STATUS_SCHEDULED};
            item.Status = kStatuses[(i / 2) % 5];
            if (bNothingToRun && (item.Status == STATUS_QUEUED || item.Status == STATUS_SCHEDULED))
                item.Status = STATUS_STOPPED;
            item.FileName = QStringLiteral("/home/user/Downloads/package-%1.tar.gz").arg((i * 7919u) % count);
            if (item.Status == STATUS_NOT_STARTED)
                ++out.notStarted;
        }
        uint32_t id = 0;
        if (doc.AddItem(id, item) != CDownloadStore::ADD_OK)
            return false;
        out.ids.push_back(id);
        if (item.Status != STATUS_COMPLETED)
            out.incomplete.push_back(id);
    }
    return true;
}

} // namespace quarn::bench
