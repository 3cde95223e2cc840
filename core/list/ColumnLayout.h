#pragma once

#include <QString>
#include <vector>

class CColumnStateTable;

// The saved column layout of the download list: one entry per column, in
// column order, "shown width column-at-position-i" followed by "%".
struct COLUMN_LAYOUT
{
    std::vector<int> shown;
    std::vector<int> widths;
    std::vector<int> order;
};

// The registry value and its default (every column shown, natural order),
// with the given widths by column (the column table's when empty or short).
QString ColumnLayoutValueName();
QString DefaultColumnLayout(const std::vector<int> &widths = {});

// Parses a stored layout for `nColumns` columns. A layout that is not
// exactly right (fewer entries, a missing or non-numeric number, a flag other
// than 0 or 1, a negative or absurd width, an order that is not a
// permutation) is refused: false, and the caller uses the default.
bool ParseColumnLayout(const QString &text, int nColumns, COLUMN_LAYOUT &out);
QString FormatColumnLayout(const COLUMN_LAYOUT &layout);

// The layout of a state table and back. Applying hides the columns marked
// hidden (keeping their widths), sets the widths of the shown ones and then
// the order.
COLUMN_LAYOUT LayoutFromTable(const CColumnStateTable &table);
void ApplyLayoutToTable(const COLUMN_LAYOUT &layout, CColumnStateTable &table);

// The value under HKCU "Software\Quarn Software\QuarnDM": read (the default
// is written back when missing), and written.
QString ReadColumnLayoutValue(const QString &defaultText = DefaultColumnLayout());
bool WriteColumnLayoutValue(const QString &text);
