#pragma once

#include <QString>

namespace platform {

// The single-instance lock of the main program: an flock on
// "<runtime folder>/Quarn5Instance.lock", held for the life of the process. The
// kernel drops it when the process dies, so a crash leaves no stale instance.
// Only "held by another process" means another instance runs; every other
// failure is reported, so that two instances never open the same store files.
class InstanceLock
{
public:
    enum class Result { Acquired, HeldByOther, Failed };

    static constexpr const char *kLockFileName = "Quarn5Instance.lock";

    InstanceLock() = default;
    ~InstanceLock();
    InstanceLock(const InstanceLock &) = delete;
    InstanceLock &operator=(const InstanceLock &) = delete;

    // Opens (creating 0600, close-on-exec, no symlink followed) and locks the
    // file in runtimeDir without waiting. An empty runtimeDir is a failure (the
    // folder was refused). On Failed, ErrorText() says why.
    Result Acquire(const QString &runtimeDir);
    void Release();
    bool IsHeld() const { return m_fd >= 0; }
    QString ErrorText() const { return m_error; }

private:
    int m_fd = -1;
    QString m_error;
};

} // namespace platform
