#pragma once

#include "core/list/ListRow.h"

#include <cstdint>
#include <vector>

// Sorts ids and rows in step by the column's key, taken from the rows' copied
// fields: the keys the store defines for the column (store/ListColumns.h,
// SORT_KIND), so the order is the one the store's keys give for the same
// fields, ties included. Texts compare case-folded, code unit by code unit.
// False, and nothing changed, for a column outside the table, ids and rows
// that do not pair up, or no memory for the order.
bool SortListRows(std::vector<uint32_t> &ids, std::vector<LIST_ROW> &rows, int nColumn, bool bAscending);
