/*
 * Moves the list's column layout between three forms: a COLUMN_LAYOUT, a live CColumnStateTable
 * and one line of text kept in the registry. The text has one entry per column, "shown width
 * order" closed by '%'. In entry i the first two numbers describe column i, while the third is
 * item i of the separate order list. Reading and writing the registry does not check the text, so
 * stored text has to go through ParseColumnLayout before ApplyLayoutToTable.
 */
#include "core/list/ColumnLayout.h"

#include "core/list/ColumnStateTable.h"
#include "core/list/ListColumns.h"
#include "store/Settings.h"
#include "util/RegistryRoutines.h"

#include <QStringList>

namespace {

// Wider than any screen: a stored width beyond it is damage, not a choice.
constexpr int kMaxColumnWidth = 10000;

} // namespace

QString ColumnLayoutValueName()
{
    // Reading and writing share this name; changing it would leave layouts already stored unread.
    return QStringLiteral("Quarn View Head Control Status");
}

QString DefaultColumnLayout(const std::vector<int> &widths)
{
    QString text;
    for (int c = 0; c < kListColumnCount; ++c) {
        // Columns beyond the end of widths take their built-in width, so a short or empty vector
        // is fine. The order written is the plain 0, 1, 2 and so on.
        const int width = size_t(c) < widths.size() ? widths[size_t(c)] : kListColumns[c].nWidth;
        text += QStringLiteral("1 %1 %2%").arg(width).arg(c);
    }
    return text;
}

// With two columns, "1 200 1%0 80 0%" gives shown {1, 0}, widths {200, 80} and order {1, 0}.
// Entries past nColumns are ignored. The result is built aside and moved at the end, so out is
// unchanged on failure.
bool ParseColumnLayout(const QString &text, int nColumns, COLUMN_LAYOUT &out)
{
    const QStringList entries = text.split(QLatin1Char('%'), Qt::SkipEmptyParts);
    if (nColumns <= 0 || entries.size() < nColumns)
        return false;
    COLUMN_LAYOUT layout;
    std::vector<bool> seen(static_cast<size_t>(nColumns), false);
    for (int i = 0; i < nColumns; ++i) {
        const QStringList numbers = entries[i].split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (numbers.size() != 3)
            return false;
        bool ok[3];
        const int shown = numbers[0].toInt(&ok[0]);
        const int width = numbers[1].toInt(&ok[1]);
        const int column = numbers[2].toInt(&ok[2]);
        if (!ok[0] || !ok[1] || !ok[2] || (shown != 0 && shown != 1) || width < 0 || width > kMaxColumnWidth
            || column < 0 || column >= nColumns || seen[static_cast<size_t>(column)])
            return false;
        // Refusing repeats and numbers out of range over nColumns entries makes the order a
        // permutation, with no column missing.
        seen[static_cast<size_t>(column)] = true;
        layout.shown.push_back(shown);
        layout.widths.push_back(width);
        layout.order.push_back(column);
    }
    out = std::move(layout);
    return true;
}

QString FormatColumnLayout(const COLUMN_LAYOUT &layout)
{
    QString text;
    // Stops at the shortest of the three lists. The last '%' has no digit after it, so arg leaves
    // it in place as the separator.
    for (size_t i = 0; i < layout.shown.size() && i < layout.widths.size() && i < layout.order.size(); ++i)
        text += QStringLiteral("%1 %2 %3%").arg(layout.shown[i]).arg(layout.widths[i]).arg(layout.order[i]);
    return text;
}

COLUMN_LAYOUT LayoutFromTable(const CColumnStateTable &table)
{
    COLUMN_LAYOUT layout;
    for (int c = 0; c < table.GetColumnStateCount(); ++c) {
        layout.shown.push_back(table.IsColumnVisible(c) ? 1 : 0);
        layout.widths.push_back(table.GetColumnWidth(c));
    }
    layout.order = table.GetOrder();
    return layout;
}

void ApplyLayoutToTable(const COLUMN_LAYOUT &layout, CColumnStateTable &table)
{
    // The bound tests just shown, so widths must be at least as long; ParseColumnLayout and
    // LayoutFromTable both fill the two together.
    for (int c = 0; c < table.GetColumnStateCount() && c < static_cast<int>(layout.shown.size()); ++c) {
        const int width = layout.widths[static_cast<size_t>(c)];
        // Column 0 stays visible even when the layout marks it hidden.
        if (layout.shown[static_cast<size_t>(c)] != 0 || c == 0) {
            if (!table.IsColumnVisible(c))
                table.ShowColumn(c, true, width);
            table.SetColumnWidth(c, width);
        } else {
            // The stored width is the one to restore when it is shown again.
            table.ShowColumn(c, false, width);
            table.SetColumnWidth(c, width);
        }
    }
    table.SetOrder(layout.order);
}

QString ReadColumnLayoutValue(const QString &defaultText)
{
    QString text;
    HKEY key = nullptr;
    if (platform::RegCreateKey(platform::HKEY_CURRENT_USER, CSettings::KeyPath(), &key)
        == platform::ERROR_SUCCESS) {
        // The default serves as fallback here as well, so a missing key and a missing value are
        // handled alike.
        RegReadString(key, ColumnLayoutValueName(), text, defaultText);
        platform::RegCloseKey(key);
    } else {
        text = defaultText;
    }
    return text;
}

bool WriteColumnLayoutValue(const QString &text)
{
    HKEY key = nullptr;
    if (platform::RegCreateKey(platform::HKEY_CURRENT_USER, CSettings::KeyPath(), &key)
        != platform::ERROR_SUCCESS)
        return false;
    // The result is kept so that the key is closed whether or not the write succeeded.
    const bool written = RegWriteString(key, ColumnLayoutValueName(), text) != 0;
    platform::RegCloseKey(key);
    return written;
}
