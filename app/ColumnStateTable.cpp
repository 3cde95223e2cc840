/*
 * Keeps a list of columns in two parallel vectors: m_states holds visibility, width and saved
 * position by column number, and m_order holds the column numbers in display order. The code
 * relies on m_order naming each column exactly once, so inserting renumbers it and SetOrder
 * refuses anything else. Hiding a column moves it to the front of m_order, and showing it moves it
 * back to the right.
 */
#include "app/ColumnStateTable.h"

#include <algorithm>
#include <utility>

void CColumnStateTable::InsertColumnState(int nIndex, bool bVisible, int nWidth)
{
    // An index equal to the count is allowed and appends the column.
    nIndex = std::clamp(nIndex, 0, GetColumnStateCount());
    m_states.insert(m_states.begin() + nIndex, COLUMN_STATE{bVisible, nWidth, -1});
    // Columns at or after the new one move up by one number, so their entries must follow before
    // the new number goes in. Inserting at 1 turns {2, 0, 1} into {3, 0, 2}, then into {3, 1, 0,
    // 2}.
    for (int &column : m_order) {
        if (column >= nIndex)
            ++column;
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
        for (; position > 0; --position)
            std::swap(m_order[static_cast<size_t>(position)], m_order[static_cast<size_t>(position - 1)]);
        // The caller's width counts only while the column is still shown, so hiding it again keeps
        // the width remembered first.
        if (state.bVisible)
            state.nWidth = nCurrentWidth;
        state.bVisible = false;
        return true;
    }
    // Walk it right until the first shown column that stood after it.
    while (position + 1 < static_cast<int>(m_order.size())) {
        const int next = m_order[static_cast<size_t>(position + 1)];
        if (next > state.nSavedPosition && IsColumnVisible(next))
            break;
        std::swap(m_order[static_cast<size_t>(position)], m_order[static_cast<size_t>(position + 1)]);
        ++position;
    }
    state.bVisible = true;
    return true;
}

bool CColumnStateTable::SetOrder(const std::vector<int> &order)
{
    // Equal size, numbers in range and no repeats together prove a permutation: with three columns
    // {2, 0, 1} passes and {0, 0, 1} fails. m_order is replaced only after the whole check, so a
    // refused order changes nothing.
    if (order.size() != m_states.size())
        return false;
    std::vector<bool> seen(order.size(), false);
    for (int column : order) {
        if (column < 0 || column >= GetColumnStateCount() || seen[static_cast<size_t>(column)])
            return false;
        seen[static_cast<size_t>(column)] = true;
    }
    m_order = order;
    return true;
}
