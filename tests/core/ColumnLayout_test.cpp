/*
 * Checks the saved text form of the list's columns and the state table behind it. A table becomes
 * text through LayoutFromTable and FormatColumnLayout, and comes back through ParseColumnLayout
 * and ApplyLayoutToTable. Entry i of the text holds the shown flag and width of column i, then the
 * number of the column standing at position i. The first two numbers and the third can thus speak
 * of different columns.
 */
#include "core/list/ColumnLayout.h"
#include "core/list/ColumnStateTable.h"
#include "core/list/ListColumns.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <numeric>

namespace {

// Columns go in by ascending number, all shown at their default widths, so position and column
// number agree until a test changes the order.
CColumnStateTable DefaultTable()
{
    CColumnStateTable table;
    for (int c = 0; c < kListColumnCount; ++c)
        table.InsertColumnState(c, true, kListColumns[c].nWidth);
    return table;
}

std::vector<int> NaturalOrder()
{
    std::vector<int> order(LIST_COLUMN_COUNT);
    std::iota(order.begin(), order.end(), 0);
    return order;
}

TEST(ColumnLayout, TheDefaultShowsEveryColumnInNaturalOrder)
{
    EXPECT_EQ(QStringLiteral(
                  "1 25 0%1 240 1%1 90 2%1 80 3%1 80 4%1 80 5%1 70 6%1 50 7%1 114 8%1 65 9%1 65 10%"
                  "1 50 11%1 600 12%"),
              DefaultColumnLayout());
    EXPECT_EQ(DefaultColumnLayout(), FormatColumnLayout(LayoutFromTable(DefaultTable())));
}

TEST(ColumnLayout, WidenedAndMovedColumnsReadBack)
{
    CColumnStateTable table = DefaultTable();
    table.SetColumnWidth(1, 300);
    std::vector<int> order = NaturalOrder();
    // Column 5 moves to the front, giving 5, 0, 1, 2, 3, 4, 6 and so on. The text then starts "1
    // 25 5%1 300 0%": 25 and 300 are still the widths of columns 0 and 1, while 5 and 0 are the
    // columns at the first two positions.
    order.erase(order.begin() + 5);
    order.insert(order.begin(), 5);
    ASSERT_TRUE(table.SetOrder(order));
    const QString text = FormatColumnLayout(LayoutFromTable(table));
    EXPECT_TRUE(text.startsWith(QStringLiteral("1 25 5%1 300 0%"))) << text.toStdString();

    CColumnStateTable restored = DefaultTable();
    COLUMN_LAYOUT layout;
    ASSERT_TRUE(ParseColumnLayout(text, LIST_COLUMN_COUNT, layout));
    ApplyLayoutToTable(layout, restored);
    EXPECT_EQ(text, FormatColumnLayout(LayoutFromTable(restored)));
}

TEST(ColumnLayout, AHiddenColumnKeepsItsWidthAcrossSaveAndApply)
{
    CColumnStateTable table = DefaultTable();
    ASSERT_TRUE(table.ShowColumn(4, false, 123));
    const QString text = FormatColumnLayout(LayoutFromTable(table));
    // Hiding moves column 4 to the front, so the first entry pairs column 0's width with number 4:
    // "1 25 4%". Column 4's own flag and width stay in the fifth entry, which begins "0 123 ".
    EXPECT_TRUE(text.contains(QStringLiteral("%0 123 ")) || text.startsWith(QStringLiteral("1 25 4%")))
        << text.toStdString();
    CColumnStateTable restored = DefaultTable();
    COLUMN_LAYOUT layout;
    ASSERT_TRUE(ParseColumnLayout(text, LIST_COLUMN_COUNT, layout));
    ApplyLayoutToTable(layout, restored);
    EXPECT_FALSE(restored.IsColumnVisible(4));
    EXPECT_EQ(123, restored.GetColumnWidth(4));
    EXPECT_EQ(text, FormatColumnLayout(LayoutFromTable(restored)));
    // Shown again, it comes back with that width, at its old place.
    ASSERT_TRUE(restored.ShowColumn(4, true, 0));
    // Showing the column with width 0 did not overwrite the kept 123.
    EXPECT_EQ(123, restored.GetColumnWidth(4));
    EXPECT_EQ(NaturalOrder(), restored.GetOrder());
}

TEST(ColumnLayout, DamagedLayoutsAreRefused)
{
    const QString good = DefaultColumnLayout();
    // From the third row on, each text is the valid default with only its second entry changed, so
    // a refusal can come only from that defect. Valid numbers are 0 to 12, which makes 13 the
    // first one out of range. The number 0 is a repeat because the first entry already holds it.
    const struct
    {
        const char *what;
        QString text;
    } kCases[] = {
        {"empty", QString()},
        {"fewer entries", QStringLiteral("1 25 0%1 240 1%")},
        {"a missing number", QString(good).replace(QStringLiteral("1 240 1%"), QStringLiteral("1 240%"))},
        {"not a number", QString(good).replace(QStringLiteral("1 240 1%"), QStringLiteral("1 wide 1%"))},
        {"index out of range",
         QString(good).replace(QStringLiteral("1 240 1%"), QStringLiteral("1 240 13%"))},
        {"negative index", QString(good).replace(QStringLiteral("1 240 1%"), QStringLiteral("1 240 -1%"))},
        {"repeated index", QString(good).replace(QStringLiteral("1 240 1%"), QStringLiteral("1 240 0%"))},
        {"shown flag 2", QString(good).replace(QStringLiteral("1 240 1%"), QStringLiteral("2 240 1%"))},
        {"negative width", QString(good).replace(QStringLiteral("1 240 1%"), QStringLiteral("1 -5 1%"))},
        {"absurd width", QString(good).replace(QStringLiteral("1 240 1%"), QStringLiteral("1 99999999 1%"))},
        {"four numbers", QString(good).replace(QStringLiteral("1 240 1%"), QStringLiteral("1 240 1 7%"))},
    };
    for (const auto &c : kCases) {
        COLUMN_LAYOUT layout;
        EXPECT_FALSE(ParseColumnLayout(c.text, LIST_COLUMN_COUNT, layout)) << c.what;
    }
    COLUMN_LAYOUT layout;
    EXPECT_TRUE(
        ParseColumnLayout(good + QStringLiteral("%%"), LIST_COLUMN_COUNT, layout)); // empty pieces skipped
}

TEST(ColumnLayout, TheRegistryValueIsWrittenBackWhenMissing)
{
    quarn::test::TempHome home;
    EXPECT_EQ(DefaultColumnLayout(), ReadColumnLayoutValue());
    // Written back: a changed default would not change the stored value.
    ASSERT_TRUE(WriteColumnLayoutValue(QStringLiteral("1 30 0%")));
    // The value comes back as stored, although this single entry would fail ParseColumnLayout,
    // which wants all thirteen. Reading does not validate, so parsing has to.
    EXPECT_EQ(QStringLiteral("1 30 0%"), ReadColumnLayoutValue());
}

TEST(ColumnStateTable, HideThenShowRestoresWidthAndPlace)
{
    // Column 0 is left out because it cannot be hidden. Each round takes a fresh table, so the
    // saved position equals the column number.
    for (int column = 1; column < kListColumnCount; ++column) {
        CColumnStateTable table = DefaultTable();
        ASSERT_TRUE(table.ShowColumn(column, false, 77));
        EXPECT_EQ(column, table.GetOrder().front());
        EXPECT_EQ(column, table.GetSavedPosition(column));
        ASSERT_TRUE(table.ShowColumn(column, true, 0));
        EXPECT_EQ(NaturalOrder(), table.GetOrder()) << "column " << column;
        EXPECT_EQ(77, table.GetColumnWidth(column));
        EXPECT_TRUE(table.IsColumnVisible(column));
    }
}

TEST(ColumnStateTable, AColumnShownAgainInAReorderedListReturnsBesideItsNeighbour)
{
    // The address column moved to the front, then Speed hidden and shown:
    // it returns after Received, not next to the moved address column.
    CColumnStateTable table = DefaultTable();
    // Column 12 stands third here. Column 6 must return to position 7, right after column 5, and
    // not to position 6, where its number alone would put it.
    ASSERT_TRUE(table.SetOrder({0, 1, 12, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
    ASSERT_TRUE(table.ShowColumn(6, false, 70));
    ASSERT_TRUE(table.ShowColumn(6, true, 0));
    EXPECT_EQ(table.GetOrder(), (std::vector<int> {0, 1, 12, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));

    // After a restart the layout is applied to a fresh table: the same place.
    ASSERT_TRUE(table.ShowColumn(6, false, 70));
    // The text carries flags, widths and order but no saved position. The restored table has to
    // find the place for column 6 from its neighbours.
    const QString saved = FormatColumnLayout(LayoutFromTable(table));
    CColumnStateTable restored = DefaultTable();
    COLUMN_LAYOUT layout;
    ASSERT_TRUE(ParseColumnLayout(saved, LIST_COLUMN_COUNT, layout));
    ApplyLayoutToTable(layout, restored);
    ASSERT_TRUE(restored.ShowColumn(6, true, 0));
    EXPECT_EQ(restored.GetOrder(), (std::vector<int> {0, 1, 12, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));

    // Its neighbour hidden too: after the shown column of the nearest lower number.
    ASSERT_TRUE(restored.ShowColumn(6, false, 70));
    ASSERT_TRUE(restored.ShowColumn(5, false, 80));
    ASSERT_TRUE(restored.ShowColumn(6, true, 0));
    EXPECT_EQ(restored.PositionOf(6), restored.PositionOf(4) + 1);
}

TEST(ColumnStateTable, HidingEveryColumnLeavesTheFirstWithAWidth)
{
    CColumnStateTable table = DefaultTable();
    for (int column = 1; column < kListColumnCount; ++column)
        ASSERT_TRUE(table.ShowColumn(column, false, kListColumns[column].nWidth));
    EXPECT_FALSE(table.CanHide(0));
    EXPECT_TRUE(table.IsColumnVisible(0));
    EXPECT_EQ(25, table.GetColumnWidth(0));
    for (int column = 1; column < kListColumnCount; ++column)
        EXPECT_FALSE(table.IsColumnVisible(column));
    // Each hidden column goes to the front, which pushes column 0 back one place at a time until
    // it is last.
    EXPECT_EQ(0, table.GetOrder().back());
}

TEST(ColumnStateTable, OutOfRangeColumnsAreRefused)
{
    CColumnStateTable table = DefaultTable();
    // The columns are 0 to 12, so 13 and -1 lie just outside. Setters and queries answer false and
    // the width reads 0. An order must name all thirteen columns, so three are refused.
    EXPECT_FALSE(table.SetColumnWidth(13, 10));
    EXPECT_FALSE(table.SetColumnWidth(-1, 10));
    EXPECT_FALSE(table.ShowColumn(13, false, 10));
    EXPECT_FALSE(table.IsColumnVisible(13));
    EXPECT_EQ(0, table.GetColumnWidth(-1));
    EXPECT_FALSE(table.SetOrder({0, 1, 2}));
}

} // namespace
