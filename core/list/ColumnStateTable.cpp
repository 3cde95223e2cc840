/*
 * Two vectors are kept in step here: states indexed by column number, and an order that lists the
 * column numbers from left to right. Changes must leave the order a permutation of the columns,
 * because PositionOf and ShowColumn look columns up in it. Hiding records the nearest shown
 * neighbour on the left, and showing uses that neighbour, not the saved position, to find the
 * place again. Column numbers outside the table are answered with neutral values or false.
 */
#include "core/list/ColumnStateTable.h"

#include <algorithm>
#include <utility>

void CColumnStateTable::InsertColumnState(int nIndex, bool bVisible, int nWidth)
{
    nIndex = std::clamp(nIndex, 0, GetColumnStateCount());
    m_states.insert(m_states.begin() + nIndex, COLUMN_STATE {bVisible, nWidth, -1, -1});
    // Columns from nIndex on get a number one higher, so the order and the saved neighbours must
    // follow. With order 2,0,1, an insert at 1 first makes it 3,0,2 and then 3,1,0,2.
    for (int &column : m_order) {
        if (column >= nIndex)
            ++column;
    }
    for (COLUMN_STATE &state : m_states) {
        if (state.nSavedAfter >= nIndex)
            ++state.nSavedAfter;
    }
    m_order.insert(m_order.begin() + std::min<int>(nIndex, static_cast<int>(m_order.size())), nIndex);
}

bool CColumnStateTable::IsColumnVisible(int nColumn) const
{
    return InRange(nColumn) && m_states[static_cast<size_t>(nColumn)].bVisible;
}

int CColumnStateTable::GetColumnWidth(int nColumn) const
{
    return InRange(nColumn) ? m_states[static_cast<size_t>(nColumn)].nWidth : 0;
}

int CColumnStateTable::GetSavedPosition(int nColumn) const
{
    return InRange(nColumn) ? m_states[static_cast<size_t>(nColumn)].nSavedPosition : -1;
}

bool CColumnStateTable::SetColumnWidth(int nColumn, int nWidth)
{
    if (!InRange(nColumn))
        return false;
    m_states[static_cast<size_t>(nColumn)].nWidth = nWidth;
    return true;
}

int CColumnStateTable::PositionOf(int nColumn) const
{
    const auto it = std::find(m_order.begin(), m_order.end(), nColumn);
    return it == m_order.end() ? -1 : static_cast<int>(it - m_order.begin());
}

bool CColumnStateTable::ShowColumn(int nColumn, bool bShow, int nCurrentWidth)
{
    if (!InRange(nColumn))
        return false;
    COLUMN_STATE &state = m_states[static_cast<size_t>(nColumn)];
    int position = PositionOf(nColumn);
    if (position < 0)
        return false;
    if (!bShow) {
        // Remember where it stood, then walk it to the far left.
        state.nSavedPosition = position;
        state.nSavedAfter = -1;
        for (int before = position - 1; before >= 0; --before) {
            if (IsColumnVisible(m_order[static_cast<size_t>(before)])) {
                state.nSavedAfter = m_order[static_cast<size_t>(before)];
                break;
            }
        }
        for (; position > 0; --position)
            std::swap(m_order[static_cast<size_t>(position)], m_order[static_cast<size_t>(position - 1)]);
        // A width passed for a column that is already hidden must not replace the one kept for
        // restoring.
        if (state.bVisible)
            state.nWidth = nCurrentWidth;
        state.bVisible = false;
        return true;
    }
    if (state.bVisible)
        return true;
    // Back right after the shown column it stood after. When that one is
    // hidden now, after the shown column of the nearest lower number, so a
    // reordered list does not pull it to the far left.
    m_order.erase(m_order.begin() + position);
    // The column is out of the order by now, so positions count without it. Take order 0,1,2,3
    // with 2 hidden and then 1, giving 1,2,0,3: showing 2 finds its neighbour 1 hidden, falls back
    // to 0 and yields 1,0,2,3.
    int anchor = IsColumnVisible(state.nSavedAfter) ? state.nSavedAfter : -1;
    for (int column = nColumn - 1; anchor < 0 && column >= 0; --column) {
        if (IsColumnVisible(column))
            anchor = column;
    }
    int insertAt = 0;
    if (anchor >= 0) {
        insertAt = PositionOf(anchor) + 1;
    } else {
        while (insertAt < static_cast<int>(m_order.size())
               && !IsColumnVisible(m_order[static_cast<size_t>(insertAt)]))
            ++insertAt; // first among the shown ones
    }
    m_order.insert(m_order.begin() + insertAt, nColumn);
    state.bVisible = true;
    return true;
}

bool CColumnStateTable::SetOrder(const std::vector<int> &order)
{
    if (order.size() != m_states.size())
        return false;
    // With equal sizes, no duplicate and no number out of range, each column must occur exactly
    // once; for three columns, 0,0,2 fails at the second 0.
    std::vector<bool> seen(order.size(), false);
    for (int column : order) {
        if (column < 0 || column >= GetColumnStateCount() || seen[static_cast<size_t>(column)])
            return false;
        seen[static_cast<size_t>(column)] = true;
    }
    m_order = order;
    return true;
}
