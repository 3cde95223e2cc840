#pragma once

#include "store/StoredDownload.h"
#include "util/TableRow.h"

#include <QByteArrayView>

// A row of the download table: {URLID, CatID, URLorg's key, Status, record
// pointer, CompleteDate}. Its id, category, URLorg, status and completion time
// always equal its record's. The completion time rides in the row (without an
// index) so the period query reads it beside the status, not from the record.
//
// The URLorg column holds a 64-bit hash of the text's UTF-8 bytes, not the
// text: the record has the text already, and a long list would keep every
// address twice. Rows found by the key are told apart by their record's URLorg.
class CURLRow : public CTableRow
{
public:
    enum : uint32_t {
        COL_URLID = 0,
        COL_CATID = 1,
        COL_URLORG = 2,
        COL_STATUS = 3,
        COL_RECORD = 4,
        COL_COMPLETEDATE = 5,
        COLUMNS = 6,
        INDEXED_COLUMNS = COL_RECORD // nothing is looked up by the record or the time
    };

    CURLRow()
        : CTableRow(COLUMNS)
    {
    }
    explicit CURLRow(const CTableRow &row)
        : CTableRow(row)
    {
    }
    // The row of a record, its fields taken from it.
    explicit CURLRow(CStoredDownload *pItem);

    static CByteBuffer Key(uint32_t value) { return CByteBuffer(&value, sizeof value); }
    static CByteBuffer TextKey(QByteArrayView utf8);
    static CByteBuffer PointerKey(const void *p) { return CByteBuffer(&p, sizeof p); }
    static CByteBuffer TimeKey(int64_t nTime) { return CByteBuffer(&nTime, sizeof nTime); }
    // The completion time of a table row, read in place.
    static int64_t CompleteDateOf(const CTableRow &row);

    void SetRecord(CStoredDownload *pItem) { SetField(COL_RECORD, PointerKey(pItem)); }
    CStoredDownload *GetRecord() const { return RecordOf(*this); }
    // The record of a table row, read in place (no copy of the row).
    static CStoredDownload *RecordOf(const CTableRow &row);
};
