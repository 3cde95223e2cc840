#pragma once

#include "core/list/ColumnLayout.h"
#include "core/list/ColumnStateTable.h"
#include "util/CommandIds.h"

#include <QHeaderView>

class QMenu;

// The download list's header: flat skin painting, a right-click menu to show
// and hide columns, sort state and column alignment, and the per-column state
// table the saved layout keeps. A hidden column keeps its width in the table;
// Qt hides the section itself.
class CQNFlatHeaderCtrl : public QHeaderView
{
    Q_OBJECT

public:
    // Command ids of the menu's fixed items.
    enum : int {
        ID_ALIGN_LEFT = command_ids::kAlignLeft,
        ID_ALIGN_CENTRE = command_ids::kAlignCentre,
        ID_ALIGN_RIGHT = command_ids::kAlignRight,
        ID_SORT_ASCENDING = command_ids::kSortAscending,
        ID_SORT_DESCENDING = command_ids::kSortDescending
    };

    explicit CQNFlatHeaderCtrl(QWidget *parent = nullptr);

    // Fills the state table from the column table once the model is set.
    void InitializeColumns();
    // The default width of each column in the current language: the column
    // table's, widened where a typical row's text or the heading would not fit.
    std::vector<int> DefaultColumnWidths() const;
    void InsertColumnState(int nIndex, bool bVisible, int nWidth);
    int GetColumnStateCount() const { return m_table.GetColumnStateCount(); }
    bool IsColumnVisible(int nColumn) const { return m_table.IsColumnVisible(nColumn); }
    int GetColumnWidth(int nColumn) const { return m_table.GetColumnWidth(nColumn); }
    bool SetColumnWidth(int nColumn, int nWidth);
    bool ShowColumn(int nColumn, bool bShow);
    // A menu command: a column index toggles that column.
    void OnCommand(int nCommand);

    // Layout: read from / written to the registry value, or given directly.
    COLUMN_LAYOUT GetLayout() const { return LayoutFromTable(m_table); }
    void ApplyLayout(const COLUMN_LAYOUT &layout);
    void ApplyColumnLayout();
    bool SaveColumnLayout() const;

    // Menu 502 of the current language: its fixed items (alignment, sort state).
    static constexpr unsigned int kColumnMenu = 502;

    // The menu for a click at `pos` (header coordinates), null when the click
    // is on no column: the fixed items of menu 502, then one item per column
    // but the first. The caller owns it.
    QMenu *BuildColumnMenu(const QPoint &pos);

signals:
    void alignmentRequested(int column, int align);

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void SyncSections();
    // The column's alignment (LISTALIGN_*) as the model gives it, and the one
    // an alignment command asks for.
    int ColumnAlign(int column) const;
    static int AlignOfCommand(int command);
    void OnSectionResized(int logicalIndex, int oldSize, int newSize);
    void OnSectionMoved(int logicalIndex, int oldVisual, int newVisual);

    CColumnStateTable m_table;
    bool m_syncing = false;
};
