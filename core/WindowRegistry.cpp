/*
 * Keeps a process-wide table from number to live window and queues messages for the windows in it.
 * The functions share one table and take its lock for each access, so removal and posting cannot
 * overlap.
 */
#include "core/WindowRegistry.h"

#include <QCoreApplication>
#include <QObject>
#include <mutex>
#include <unordered_map>

namespace {

struct Registry
{
    std::mutex lock;
    std::unordered_map<uint32_t, QObject *> windows;
    uint32_t nNextID = 1;
};

// A function-local static is built on first use, and the language makes that safe when several
// threads arrive together.
Registry &TheRegistry()
{
    static Registry registry;
    return registry;
}

} // namespace

uint32_t CWindowRegistry::Register(QObject *window)
{
    Registry &r = TheRegistry();
    std::lock_guard<std::mutex> hold(r.lock);
    const uint32_t id = r.nNextID++;
    r.windows[id] = window;
    return id;
}

void CWindowRegistry::Unregister(uint32_t nWindowId)
{
    Registry &r = TheRegistry();
    std::lock_guard<std::mutex> hold(r.lock);
    r.windows.erase(nWindowId);
}

bool CWindowRegistry::Post(uint32_t nWindowId, std::unique_ptr<CPostedMessage> message)
{
    Registry &r = TheRegistry();
    // Posting under the lock keeps the window from leaving between the look-up
    // and the post; postEvent only queues, it never waits for the window.
    std::lock_guard<std::mutex> hold(r.lock);
    const auto it = r.windows.find(nWindowId);
    if (it == r.windows.end() || QCoreApplication::instance() == nullptr)
        return false;
    // Qt owns the event from here on. On the false return above, the unique_ptr frees it.
    QCoreApplication::postEvent(it->second, message.release());
    return true;
}

bool CWindowRegistry::Post(uint32_t nWindowId, uint32_t nMessage, quint64 wParam, qint64 lParam)
{
    return Post(nWindowId, std::make_unique<CPostedMessage>(nMessage, wParam, lParam));
}

// The answer may be outdated once the lock is released; Post does its own look-up.
bool CWindowRegistry::IsRegistered(uint32_t nWindowId)
{
    Registry &r = TheRegistry();
    std::lock_guard<std::mutex> hold(r.lock);
    return r.windows.count(nWindowId) != 0;
}
