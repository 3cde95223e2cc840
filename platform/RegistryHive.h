#pragma once

#include "platform/RegistryText.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <sys/types.h>
#include <vector>

namespace platform {

// One hive file shared by every process of the program. Readers take a snapshot
// that is re-read only when the file changed (device, inode, size, mtime); the
// file read last is kept open so that its inode number cannot be reused by a
// later file. Every change is one read-modify-write under an flock on
// "<hive>.lock": re-read the file, change it, write "<hive>.tmp", fsync, rename
// over the hive, so two processes that change different values lose neither.
// A hive that cannot be parsed (see RegistryText::Parse), is larger than
// kMaxFileSize or is not a regular file (a FIFO, a device) is renamed aside
// ("<hive>.broken-<local time>") and reported, never overwritten; a folder in its
// place is left alone and the hive cannot be read. A hive with lines that could
// not be read is used without them, and the first write keeps a copy of it under
// such a name before it replaces it.
class RegistryHive
{
public:
    RegistryHive(const QString &filePath, const QString &rootName);
    ~RegistryHive();
    RegistryHive(const RegistryHive &) = delete;
    RegistryHive &operator=(const RegistryHive &) = delete;

    const QString &FilePath() const { return m_filePath; }
    const QString &RootName() const { return m_rootName; }

    // The current content; a missing file is an empty hive. *status (when given)
    // is 0, or the Windows error code when the file exists but cannot be read.
    std::shared_ptr<const RegistryData> Read(long *status = nullptr);

    // Runs `change` on the freshly read content under the lock and saves the
    // result when it returns 0 (ERROR_SUCCESS); any other result is passed back
    // and nothing is written. While a batch is open (RegistryBatch) the change
    // is made on this process's pending copy, which its reads see, and kept
    // for the batch's end.
    long Modify(const std::function<long(RegistryData &)> &change);

    // Batches nest; the end of the outermost writes each hive's changes in one
    // read-modify-write: the keys and values the batch changed, set on what the
    // file holds then, so what other processes changed meanwhile is kept.
    static void BeginBatch();
    static void EndBatch();
    // Whole writes of any hive file by this process (tests count them).
    static int WriteCount();

    // Larger hive files are set aside unread, and a change that would make the
    // hive larger is refused (ERROR_NO_SYSTEM_RESOURCES).
    static constexpr int64_t kMaxFileSize = RegistryText::kMaxSize;

    // How long a writer waits for another process's lock before it gives up
    // (ERROR_LOCK_VIOLATION): a stopped process must not hang the others.
    static constexpr int kLockWaitMs = 10000;
    // Tests shorten the wait; 0 or less restores the default.
    static void SetLockWaitMs(int ms);

private:
    struct Identity
    {
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = -1;
        long long mtimeNs = -1;
        bool operator==(const Identity &) const = default;
    };

    struct Loaded
    {
        std::shared_ptr<const RegistryData> data;
        int fd = -1;
        Identity identity;
        QString damage;      // the lines skipped, "" when none
        QByteArray original; // the bytes read, kept only when some lines were skipped
    };

    long Load(bool locked, Loaded &loaded);
    bool Parse(const QByteArray &bytes, Loaded &loaded, QString &error) const;
    QString AsideName() const;
    static void Report(const QString &text);
    long SetAside(const QString &reason);
    long KeepDamaged(const Loaded &loaded);
    long Save(const RegistryData &data, int &fd, Identity &identity);
    long ModifyNow(const std::function<long(RegistryData &)> &change);
    long ModifyPending(const std::function<long(RegistryData &)> &change);
    void CommitPending();
    // Sets on `data` what differs between `base` and `pending`.
    static void ApplyDifference(const RegistryData &base, const RegistryData &pending, RegistryData &data);
    void Remember(std::shared_ptr<const RegistryData> data, int fd, const Identity &identity);

    const QString m_filePath;
    const QString m_rootName;
    std::mutex m_writeMutex; // one writer of this process at a time; taken before m_mutex
    std::mutex m_mutex;      // guards the cache below
    std::shared_ptr<const RegistryData> m_data;
    int m_fd = -1;
    Identity m_identity;
    // Inside a batch (under m_mutex): the content the batch's first change saw,
    // and the content with this process's changes; their difference is written.
    std::shared_ptr<const RegistryData> m_base;
    std::shared_ptr<const RegistryData> m_pending;
};

} // namespace platform
