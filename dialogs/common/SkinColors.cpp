/*
 * Looks up a colour by index in the installed function or, without one, in a fixed table. A mutex
 * guards the function, so it can be replaced while other threads ask for colours.
 */
#include "dialogs/common/SkinColors.h"

#include <mutex>

namespace {

std::mutex g_lock;
std::function<QColor(int)> g_source;

QColor DefaultSkinColor(int nIndex)
{
    switch (nIndex) {
    case SKINCOLOR_ROW_ODD:
        return QColor(0xF4, 0xF7, 0xFB);
    case SKINCOLOR_ROW_EVEN:
        return QColor(0xFF, 0xFF, 0xFF);
    case SKINCOLOR_ROW_SELECTED:
        return QColor(0xC6, 0xDD, 0xF5);
    case SKINCOLOR_HEADER:
        return QColor(0xE9, 0xEE, 0xF4);
    case SKINCOLOR_BAR_TOP:
        return QColor(0x8E, 0xC3, 0xEA);
    case SKINCOLOR_BAR_BOTTOM:
        return QColor(0x4A, 0x8B, 0xC8);
    case SKINCOLOR_TEXT_CELL:
        return QColor(0xF0, 0xF0, 0xF0);
    case SKINCOLOR_PREVIEW:
        return QColor(0xF3, 0xF3, 0xF3);
    default:
        return QColor(Qt::white);
    }
}

} // namespace

QColor SkinColor(int nIndex)
{
    // Copied under the lock but called after its release, so a source that itself calls SkinColor
    // or SetSkinColorSource does not deadlock.
    std::function<QColor(int)> source;
    {
        std::lock_guard<std::mutex> hold(g_lock);
        source = g_source;
    }
    return source ? source(nIndex) : DefaultSkinColor(nIndex);
}

void SetSkinColorSource(std::function<QColor(int)> source)
{
    std::lock_guard<std::mutex> hold(g_lock);
    g_source = std::move(source);
}
