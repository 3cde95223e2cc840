/*
 * Keeps one process-wide function that finds the panes, guarded by a mutex.
 */
#include "dialogs/categories/CategoryPanes.h"

#include <mutex>

namespace {

std::mutex g_lock;
std::function<ICategoryPanes *()> g_source;

} // namespace

ICategoryPanes *ICategoryPanes::Current()
{
    // The copy is called after the lock is released, so a source may itself call SetCurrentSource
    // without deadlocking.
    std::function<ICategoryPanes *()> source;
    {
        std::lock_guard<std::mutex> hold(g_lock);
        source = g_source;
    }
    return source ? source() : nullptr;
}

void ICategoryPanes::SetCurrentSource(std::function<ICategoryPanes *()> source)
{
    std::lock_guard<std::mutex> hold(g_lock);
    g_source = std::move(source);
}
