#pragma once

#include <vector>

// The list header's per-column state and the column order, without widgets:
// which columns are shown, the width to restore, the position a column had
// when it was hidden, and the display order (entry i = the column at display
// position i). Hiding moves a column to the far left of the order and keeps
// its width; showing moves it back and restores the width.
class CColumnStateTable
{
public:
    struct COLUMN_STATE
    {
        bool bVisible = true;
        int nWidth = 0;
        int nSavedPosition = -1;
        int nSavedAfter = -1; // the shown column it stood right after when hidden; -1: none
    };

    // Inserts {visible, width, -1} at the index (appends at the count); the
    // column also joins the order at its own position.
    void InsertColumnState(int nIndex, bool bVisible, int nWidth);
    int GetColumnStateCount() const { return static_cast<int>(m_states.size()); }
    // Out-of-range columns read as hidden with width 0 and are never written.
    bool IsColumnVisible(int nColumn) const;
    int GetColumnWidth(int nColumn) const;
    int GetSavedPosition(int nColumn) const;
    bool SetColumnWidth(int nColumn, int nWidth);
    // Hides or shows a column; false for a column outside the table.
    // `nCurrentWidth` is the width the column shows now (kept when hiding).
    bool ShowColumn(int nColumn, bool bShow, int nCurrentWidth);
    // Column 0 always stays.
    bool CanHide(int nColumn) const { return nColumn > 0 && nColumn < GetColumnStateCount(); }

    const std::vector<int> &GetOrder() const { return m_order; }
    // False (nothing changed) unless the order is a permutation of the columns.
    bool SetOrder(const std::vector<int> &order);
    int PositionOf(int nColumn) const;

private:
    bool InRange(int nColumn) const { return nColumn >= 0 && nColumn < GetColumnStateCount(); }

    std::vector<COLUMN_STATE> m_states;
    std::vector<int> m_order;
};
