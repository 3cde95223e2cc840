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
constexpr long kNoWrite = -1; // Modify's change declined: nothing to write

QByteArray Native(const QString &path) { return path.toUtf8(); }

std::atomic<int> g_lockWaitMs{RegistryHive::kLockWaitMs};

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

bool ReadAll(int fd, QByteArray &out)
{
    out.clear();
    char buffer[65536];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        out.append(buffer, n);
    }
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

void FsyncFolder(const QString &folder)
{
    const int fd = open(Native(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

} // namespace

RegistryHive::RegistryHive(const QString &filePath, const QString &rootName)
    : m_filePath(filePath), m_rootName(rootName), m_data(std::make_shared<RegistryData>())
{
}

RegistryHive::~RegistryHive()
{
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
        struct stat info {};
        if (stat(Native(m_filePath).constData(), &info) != 0) {
            if (errno != ENOENT) {
                if (status)
                    *status = kAccessDenied;
                return std::make_shared<RegistryData>();
            }
            if (m_fd >= 0 || m_identity != Identity{}) { // the file went away
                if (m_fd >= 0)
                    close(m_fd);
                m_fd = -1;
                m_identity = Identity{};
                m_data = std::make_shared<RegistryData>();
            }
            return m_data;
        }
        const Identity now{info.st_dev, info.st_ino, info.st_size,
                           info.st_mtim.tv_sec * 1000000000LL + info.st_mtim.tv_nsec};
        if (m_fd >= 0 && now == m_identity)
            return m_data;

        std::shared_ptr<const RegistryData> data;
        int fd = -1;
        Identity identity;
        const long result = Load(false, data, fd, identity);
        if (result == kSuccess) {
            if (m_fd >= 0)
                close(m_fd);
            m_data = data;
            m_fd = fd;
            m_identity = identity;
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

long RegistryHive::Modify(const std::function<long(RegistryData &)> &change)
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

    std::shared_ptr<const RegistryData> current;
    int fd = -1;
    Identity identity;
    const long loaded = Load(true, current, fd, identity);
    if (loaded != kSuccess)
        return loaded;
    Remember(current, fd, identity);

    RegistryData changed = *current;
    const long result = change(changed);
    if (result != kSuccess)
        return result;
    const long saved = Save(changed, fd, identity);
    if (saved != kSuccess)
        return saved;
    Remember(std::make_shared<const RegistryData>(std::move(changed)), fd, identity);
    return kSuccess;
}

long RegistryHive::Load(bool locked, std::shared_ptr<const RegistryData> &data, int &fd,
                        Identity &identity)
{
    data = std::make_shared<RegistryData>();
    identity = Identity{};
    fd = open(Native(m_filePath).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT ? kSuccess : kAccessDenied;

    struct stat info {};
    QByteArray bytes;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || !ReadAll(fd, bytes)) {
        close(fd);
        fd = -1;
        return kReadFault;
    }
    auto parsed = std::make_shared<RegistryData>();
    QString error;
    if (RegistryText::Parse(bytes, m_rootName, *parsed, &error)) {
        identity = Identity{info.st_dev, info.st_ino, info.st_size,
                            info.st_mtim.tv_sec * 1000000000LL + info.st_mtim.tv_nsec};
        data = std::move(parsed);
        return kSuccess;
    }
    close(fd);
    fd = -1;
    if (!locked)
        return kBadDatabase;
    return SetAside(error);
}

long RegistryHive::SetAside(const QString &reason)
{
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss"));
    QString target = m_filePath + QStringLiteral(".broken-") + stamp;
    for (int n = 1; QFileInfo::exists(target); ++n)
        target = m_filePath + QStringLiteral(".broken-%1-%2").arg(stamp).arg(n);
    if (rename(Native(m_filePath).constData(), Native(target).constData()) != 0)
        return kAccessDenied; // never write over a hive we could not keep
    const QString text = QStringLiteral("The registry file %1 could not be read (%2); it was moved to %3 "
                                        "and a new one started.")
                             .arg(m_filePath, reason, target);
    TraceSink::Write(QStringLiteral("RegistryHive: ") + text + QStringLiteral("\r\n"));
    EventLog::Report({QStringLiteral("Registry"), EventLog::Warning, 0, 0, {text}});
    return kSuccess;
}

long RegistryHive::Save(const RegistryData &data, int &fd, Identity &identity)
{
    const QString temp = m_filePath + QStringLiteral(".tmp");
    const QByteArray tempPath = Native(temp);
    const int out = open(tempPath.constData(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (out < 0)
        return kAccessDenied;
    struct stat info {};
    const bool ok = fchmod(out, 0600) == 0 && WriteAll(out, RegistryText::Serialize(data, m_rootName))
        && fsync(out) == 0 && rename(tempPath.constData(), Native(m_filePath).constData()) == 0
        && fstat(out, &info) == 0;
    if (!ok) {
        close(out);
        unlink(tempPath.constData());
        return kWriteFault;
    }
    FsyncFolder(QFileInfo(m_filePath).absolutePath());
    fd = out;
    identity = Identity{info.st_dev, info.st_ino, info.st_size,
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
