#pragma once

#include <QColor>
#include <cstdint>
#include <functional>

// Colours of the skin by index, as the list, its header and the progress
// cells draw with them. The skin manager installs its own source; until then
// (and in tests) the default skin's colours answer.
enum : int {
    SKINCOLOR_ROW_ODD = 47,
    SKINCOLOR_ROW_EVEN = 48,
    SKINCOLOR_ROW_SELECTED = 49,
    SKINCOLOR_HEADER = 50,
    SKINCOLOR_BAR_TOP = 53,
    SKINCOLOR_BAR_BOTTOM = 54,
    SKINCOLOR_TEXT_CELL = 55,
    SKINCOLOR_PREVIEW = 77,
};

QColor SkinColor(int nIndex);
void SetSkinColorSource(std::function<QColor(int)> source);

// A colour in the 0x00BBGGRR form the design writes them in.
inline QColor ColorFromRef(uint32_t ref)
{
    return QColor(static_cast<int>(ref & 0xFF), static_cast<int>((ref >> 8) & 0xFF),
                  static_cast<int>((ref >> 16) & 0xFF));
}
