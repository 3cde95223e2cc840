#pragma once

#include <memory>
#include <mutex>
#include <utility>

// A process-wide current object that its owner installs and replaces while
// other threads read it (the page fetchers' map, the parser library binding).
// Readers get a shared copy under a short lock; a replaced object is released
// after the lock, since it may be the last reference and its destructor may
// wait (for fetches to stop, or to unload a library).
template <typename T> class CCurrentInstance
{
public:
    constexpr CCurrentInstance() = default;
    CCurrentInstance(const CCurrentInstance &) = delete;
    CCurrentInstance &operator=(const CCurrentInstance &) = delete;

    std::shared_ptr<T> Get() const
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_current;
    }

    void Set(std::shared_ptr<T> value)
    {
        std::shared_ptr<T> old;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            old = std::exchange(m_current, std::move(value));
        }
    }

private:
    mutable std::mutex m_lock;
    std::shared_ptr<T> m_current;
};
