#pragma once

#include "store/Category.h"
#include "util/TableRow.h"

// A row of the category table: {id, parent, record pointer}.
class CCategoryRow : public CTableRow
{
public:
    enum : uint32_t { COL_ID = 0, COL_PARENT = 1, COL_RECORD = 2, COLUMNS = 3 };

    CCategoryRow()
        : CTableRow(COLUMNS)
    {
    }
    explicit CCategoryRow(const CTableRow &row)
        : CTableRow(row)
    {
    }

    void SetRecord(CATEGORY *pCategory) { SetField(COL_RECORD, CByteBuffer(&pCategory, sizeof pCategory)); }
    CATEGORY *GetRecord() const;
};
