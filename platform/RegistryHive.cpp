#include "platform/RegistryHive.h"

#include "platform/EventLog.h"
#include "platform/Folders.h"
#include "platform/TraceSink.h"

#include <QDateTime>
#include <QFileInfo>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace platform {

namespace {

// Windows error codes, as the registry functions return them.
constexpr long kSuccess = 0;
constexpr long kAccessDenied = 5;
constexpr long kWriteFault = 29;
constexpr long kReadFault = 30;
constexpr long kLockViolation = 33;
constexpr long kBadDatabase = 1009;
constexpr long kNoSystemResources = 1450; // the hive would grow past its size limit
constexpr long kNoWrite = -1;             // Modify's change declined: nothing to write

QByteArray Native(const QString &path)
{
    return path.toUtf8();
}

std::atomic<int> g_lockWaitMs {RegistryHive::kLockWaitMs};

class FileLock
{
public:
    explicit FileLock(const QString &path)
        : m_fd(open(Native(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600))
    {
    }
    ~FileLock()
    {
        if (m_fd >= 0)
            close(m_fd); // also releases the flock
    }
    FileLock(const FileLock &) = delete;
    FileLock &operator=(const FileLock &) = delete;

    bool IsOpen() const { return m_fd >= 0; }

    // Waits at most `waitMs` for another holder: a stopped or hung process must
    // not hang every other program that touches the registry.
    bool Acquire(int waitMs)
    {
        if (m_fd < 0)
            return false;
        using Clock = std::chrono::steady_clock;
        const auto deadline = Clock::now() + std::chrono::milliseconds(waitMs);
        auto pause = std::chrono::microseconds(100);
        while (flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
            if ((errno != EWOULDBLOCK && errno != EINTR) || Clock::now() >= deadline)
                return false;
            std::this_thread::sleep_for(pause);
            pause = std::min(pause * 2, std::chrono::microseconds(5000));
        }
        return true;
    }

private:
    int m_fd;
};

// Reads at most `limit` + 1 bytes, so that a file that grew past its limit after
// its size was checked is still seen to be too large.
bool ReadAll(int fd, int64_t limit, QByteArray &out)
{
    out.clear();
    char buffer[65536];
    while (out.size() <= limit) {
        const ssize_t n = read(fd, buffer, size_t(std::min<int64_t>(sizeof buffer, limit + 1 - out.size())));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        out.append(buffer, n);
    }
    return true;
}

bool WriteAll(int fd, const QByteArray &bytes)
{
    const char *p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = write(fd, p, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        left -= n;
    }
    return true;
}

QString TooLarge()
{
    return QStringLiteral("larger than %1 MiB").arg(RegistryHive::kMaxFileSize >> 20);
}

// Why a file of this kind cannot be a hive ("" when it can), or kReadFault for a
// folder: that is no damaged hive but something we cannot read, and it stays.
long CheckKind(const struct stat &info, QString &unparsable)
{
    if (S_ISDIR(info.st_mode))
        return kReadFault;
    if (!S_ISREG(info.st_mode))
        unparsable = QStringLiteral("not a regular file");
    else if (info.st_size > RegistryHive::kMaxFileSize)
        unparsable = TooLarge();
    return kSuccess;
}

bool WriteNewFile(const QByteArray &path, const QByteArray &bytes)
{
    const int fd = open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return false;
    const bool ok = WriteAll(fd, bytes) && fsync(fd) == 0;
    close(fd);
    if (!ok)
        unlink(path.constData());
    return ok;
}

void FsyncFolder(const QString &folder)
{
    const int fd = open(Native(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

} // namespace

namespace {
std::mutex g_batchMutex; // guards the two below; taken before any hive's own
int g_batchDepth = 0;
std::vector<RegistryHive *> g_batched; // hives with pending changes
std::atomic<int> g_writeCount {0};
} // namespace

RegistryHive::RegistryHive(const QString &filePath, const QString &rootName)
    : m_filePath(filePath)
    , m_rootName(rootName)
    , m_data(std::make_shared<RegistryData>())
{
}

RegistryHive::~RegistryHive()
{
    {
        std::lock_guard guard(g_batchMutex);
        std::erase(g_batched, this);
    }
    if (m_fd >= 0)
        close(m_fd);
}

void RegistryHive::SetLockWaitMs(int ms)
{
    g_lockWaitMs = ms > 0 ? ms : kLockWaitMs;
}

std::shared_ptr<const RegistryData> RegistryHive::Read(long *status)
{
    if (status)
        *status = kSuccess;
    {
        std::lock_guard guard(m_mutex);
        if (m_pending)
            return m_pending; // this process's batch, not written yet
        struct stat info
        {
        };
        if (stat(Native(m_filePath).constData(), &info) != 0) {
            if (errno != ENOENT) {
                if (status)
                    *status = kAccessDenied;
                return std::make_shared<RegistryData>();
            }
            if (m_fd >= 0 || m_identity != Identity {}) { // the file went away
                if (m_fd >= 0)
                    close(m_fd);
                m_fd = -1;
                m_identity = Identity {};
                m_data = std::make_shared<RegistryData>();
            }
            return m_data;
        }
        const Identity now {info.st_dev, info.st_ino, info.st_size,
                            info.st_mtim.tv_sec * 1000000000LL + info.st_mtim.tv_nsec};
        if (m_fd >= 0 && now == m_identity)
            return m_data;

        Loaded loaded;
        const long result = Load(false, loaded);
        if (result == kSuccess) {
            if (m_fd >= 0)
                close(m_fd);
            m_data = loaded.data;
            m_fd = loaded.fd;
            m_identity = loaded.identity;
            return m_data;
        }
        if (result != kBadDatabase) {
            if (status)
                *status = result;
            return std::make_shared<RegistryData>();
        }
    }
    // Unparsable: set it aside under the writers' lock (another process may have
    // replaced it meanwhile, which Modify's own re-read sees).
    const long result = Modify([](RegistryData &) { return kNoWrite; });
    if (result != kNoWrite && status)
        *status = result;
    std::lock_guard guard(m_mutex);
    return result == kNoWrite ? m_data : std::make_shared<RegistryData>();
}

void RegistryHive::BeginBatch()
{
    std::lock_guard guard(g_batchMutex);
    ++g_batchDepth;
}

void RegistryHive::EndBatch()
{
    std::vector<RegistryHive *> hives;
    {
        std::lock_guard guard(g_batchMutex);
        if (g_batchDepth == 0 || --g_batchDepth > 0)
            return;
        hives.swap(g_batched);
        // Committed under the batch lock, so a new batch or a write waits for it.
        for (RegistryHive *hive : hives)
            hive->CommitPending();
    }
}

int RegistryHive::WriteCount()
{
    return g_writeCount.load();
}

long RegistryHive::Modify(const std::function<long(RegistryData &)> &change)
{
    {
        std::lock_guard guard(g_batchMutex);
        if (g_batchDepth > 0)
            return ModifyPending(change);
    }
    return ModifyNow(change);
}

long RegistryHive::ModifyPending(const std::function<long(RegistryData &)> &change)
{
    std::shared_ptr<const RegistryData> base;
    {
        std::lock_guard guard(m_mutex);
        base = m_pending;
    }
    if (!base) {
        long status = kSuccess;
        base = Read(&status);
        if (status != kSuccess)
            return status;
    }
    // Tried on a copy: a change that fails leaves the pending content as it was.
    RegistryData changed = *base;
    const long result = change(changed);
    if (result != kSuccess)
        return result;
    std::lock_guard guard(m_mutex);
    if (!m_pending) {
        g_batched.push_back(this);
        m_base = base;
    }
    m_pending = std::make_shared<const RegistryData>(std::move(changed));
    return kSuccess;
}

void RegistryHive::CommitPending()
{
    std::shared_ptr<const RegistryData> base, pending;
    {
        std::lock_guard guard(m_mutex);
        base.swap(m_base);
        pending.swap(m_pending);
    }
    if (!base || !pending)
        return;
    const long result = ModifyNow([&](RegistryData &data) {
        ApplyDifference(*base, *pending, data);
        return kSuccess;
    });
    if (result != kSuccess)
        TraceSink::WriteF("RegistryHive: the batched changes of %s were not written (%ld)\r\n",
                          qPrintable(m_filePath), result);
}

namespace {
bool SameValues(const RegistryKey &a, const RegistryKey &b)
{
    if (a.values.size() != b.values.size())
        return false;
    for (size_t i = 0; i < a.values.size(); ++i) {
        const RegistryValue &x = a.values[i];
        const RegistryValue &y = b.values[i];
        if (x.type != y.type || x.data != y.data || x.name != y.name)
            return false;
    }
    return true;
}
} // namespace

void RegistryHive::ApplyDifference(const RegistryData &base, const RegistryData &pending, RegistryData &data)
{
    for (const auto &entry : base.Keys()) {
        if (!pending.FindKey(entry.second.path))
            data.RemoveTree(entry.second.path);
    }
    for (const auto &entry : pending.Keys()) {
        const RegistryKey &key = entry.second;
        const RegistryKey *before = base.FindKey(key.path);
        if (before && SameValues(*before, key))
            continue;
        RegistryKey &target = data.CreateKey(key.path);
        for (const RegistryValue &value : key.values) {
            const RegistryValue *old = before ? RegistryData::FindValue(*before, value.name) : nullptr;
            if (!old || old->type != value.type || old->data != value.data)
                RegistryData::SetValue(target, value.name, value.type, value.data);
        }
        if (before) {
            for (const RegistryValue &value : before->values) {
                if (!RegistryData::FindValue(key, value.name))
                    RegistryData::RemoveValue(target, value.name);
            }
        }
    }
}

long RegistryHive::ModifyNow(const std::function<long(RegistryData &)> &change)
{
    std::lock_guard writer(m_writeMutex);
    const QString folder = QFileInfo(m_filePath).absolutePath();
    if (!Folders::CreatePath(folder, 0700))
        return kAccessDenied;
    FileLock lock(m_filePath + QStringLiteral(".lock"));
    if (!lock.IsOpen())
        return kAccessDenied; // a folder we may not write, e.g. the machine hive's
    if (!lock.Acquire(g_lockWaitMs)) {
        TraceSink::WriteF("RegistryHive: no lock on %s\r\n", qPrintable(m_filePath));
        return kLockViolation;
    }

    Loaded loaded;
    const long result = Load(true, loaded);
    if (result != kSuccess)
        return result;
    Remember(loaded.data, loaded.fd, loaded.identity);

    RegistryData changed = *loaded.data;
    const long changeResult = change(changed);
    if (changeResult != kSuccess)
        return changeResult;
    if (!loaded.damage.isEmpty()) {
        const long kept = KeepDamaged(loaded);
        if (kept != kSuccess)
            return kept;
    }
    int fd = loaded.fd;
    Identity identity = loaded.identity;
    const long saved = Save(changed, fd, identity);
    if (saved != kSuccess)
        return saved;
    Remember(std::make_shared<const RegistryData>(std::move(changed)), fd, identity);
    return kSuccess;
}

long RegistryHive::Load(bool locked, Loaded &loaded)
{
    loaded = Loaded {};
    loaded.data = std::make_shared<RegistryData>();
    const QByteArray path = Native(m_filePath);
    // The kind is checked before the file is opened (a device is never opened) and
    // again on what was opened. O_NONBLOCK: a FIFO put there meanwhile must not
    // wait for a writer; it only matters to the open of a regular file.
    struct stat info
    {
    };
    QString unparsable;
    if (stat(path.constData(), &info) != 0)
        return errno == ENOENT ? kSuccess : kAccessDenied;
    if (CheckKind(info, unparsable) != kSuccess)
        return kReadFault;
    QByteArray bytes;
    if (unparsable.isEmpty()) {
        const int fd = open(path.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
        if (fd < 0)
            return errno == ENOENT ? kSuccess : kAccessDenied;
        loaded.fd = fd;
        if (fstat(fd, &info) != 0 || CheckKind(info, unparsable) != kSuccess
            || (unparsable.isEmpty() && !ReadAll(fd, kMaxFileSize, bytes))) {
            close(fd);
            loaded.fd = -1;
            return kReadFault;
        }
        if (unparsable.isEmpty() && bytes.size() > kMaxFileSize)
            unparsable = TooLarge(); // it grew after the check
    }
    if (unparsable.isEmpty() && Parse(bytes, loaded, unparsable)) {
        loaded.identity = Identity {info.st_dev, info.st_ino, info.st_size,
                                    info.st_mtim.tv_sec * 1000000000LL + info.st_mtim.tv_nsec};
        return kSuccess;
    }
    if (loaded.fd >= 0)
        close(loaded.fd);
    loaded = Loaded {};
    loaded.data = std::make_shared<RegistryData>();
    if (!locked)
        return kBadDatabase;
    return SetAside(unparsable);
}

bool RegistryHive::Parse(const QByteArray &bytes, Loaded &loaded, QString &error) const
{
    auto parsed = std::make_shared<RegistryData>();
    RegistryParseNotes notes;
    if (!RegistryText::Parse(bytes, m_rootName, *parsed, &error, &notes))
        return false;
    loaded.data = std::move(parsed);
    if (notes.skippedLines == 0)
        return true;
    // Readable apart from some lines: those are skipped, and the file as it is
    // stays until the first write, which keeps a copy of it first.
    QString lines = notes.messages.join(QStringLiteral("; "));
    if (notes.skippedLines > notes.messages.size())
        lines += QStringLiteral("; %1 more").arg(notes.skippedLines - notes.messages.size());
    loaded.damage = QStringLiteral("%1 line(s) could not be read: %2").arg(notes.skippedLines).arg(lines);
    loaded.original = bytes;
    TraceSink::Write(QStringLiteral("RegistryHive: %1: skipped %2\r\n").arg(m_filePath, loaded.damage));
    return true;
}

QString RegistryHive::AsideName() const
{
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss"));
    QString target = m_filePath + QStringLiteral(".broken-") + stamp;
    for (int n = 1; QFileInfo::exists(target) || QFileInfo(target).isSymLink(); ++n)
        target = m_filePath + QStringLiteral(".broken-%1-%2").arg(stamp).arg(n);
    return target;
}

void RegistryHive::Report(const QString &text)
{
    TraceSink::Write(QStringLiteral("RegistryHive: ") + text + QStringLiteral("\r\n"));
    EventLog::Report({QStringLiteral("Registry"), EventLog::Warning, 0, 0, {text}});
}

long RegistryHive::SetAside(const QString &reason)
{
    const QString target = AsideName();
    if (rename(Native(m_filePath).constData(), Native(target).constData()) != 0)
        return kAccessDenied; // never write over a hive we could not keep
    Report(QStringLiteral("The registry file %1 could not be read (%2); it was moved to %3 "
                          "and a new one started.")
               .arg(m_filePath, reason, target));
    return kSuccess;
}

long RegistryHive::KeepDamaged(const Loaded &loaded)
{
    // A copy of the bytes read under the lock: the hive itself stays in place
    // until the new one replaces it, so no reader ever finds it missing.
    const QString target = AsideName();
    if (!WriteNewFile(Native(target), loaded.original)) {
        TraceSink::WriteF("RegistryHive: cannot keep %s aside\r\n", qPrintable(m_filePath));
        return kAccessDenied; // never write over a damaged hive we could not keep
    }
    Report(QStringLiteral("The registry file %1 was read without its damaged lines (%2); before it was "
                          "written again, it was kept as %3.")
               .arg(m_filePath, loaded.damage, target));
    return kSuccess;
}

long RegistryHive::Save(const RegistryData &data, int &fd, Identity &identity)
{
    const QByteArray text = RegistryText::Serialize(data, m_rootName);
    if (text.size() > kMaxFileSize) {
        TraceSink::WriteF("RegistryHive: %s would pass %lld bytes; not written\r\n", qPrintable(m_filePath),
                          static_cast<long long>(kMaxFileSize));
        return kNoSystemResources;
    }
    const QString temp = m_filePath + QStringLiteral(".tmp");
    const QByteArray tempPath = Native(temp);
    // A new file of our own: whatever was left under this name (even a FIFO,
    // which would block the write) goes first.
    unlink(tempPath.constData());
    const int out = open(tempPath.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (out < 0)
        return kAccessDenied;
    struct stat info
    {
    };
    const bool ok = fchmod(out, 0600) == 0 && WriteAll(out, text) && fsync(out) == 0
        && rename(tempPath.constData(), Native(m_filePath).constData()) == 0 && fstat(out, &info) == 0;
    if (!ok) {
        close(out);
        unlink(tempPath.constData());
        return kWriteFault;
    }
    FsyncFolder(QFileInfo(m_filePath).absolutePath());
    ++g_writeCount;
    TraceSink::WriteF("RegistryHive: %s written (%lld bytes)\r\n", qPrintable(m_filePath),
                      static_cast<long long>(text.size()));
    fd = out;
    identity = Identity {info.st_dev, info.st_ino, info.st_size,
                         info.st_mtim.tv_sec * 1000000000LL + info.st_mtim.tv_nsec};
    return kSuccess;
}

void RegistryHive::Remember(std::shared_ptr<const RegistryData> data, int fd, const Identity &identity)
{
    std::lock_guard guard(m_mutex);
    if (m_fd >= 0 && m_fd != fd)
        close(m_fd);
    m_fd = fd;
    m_identity = identity;
    m_data = std::move(data);
}

} // namespace platform
