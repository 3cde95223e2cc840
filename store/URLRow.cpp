#include "store/URLRow.h"

#include <QHash>
#include <cstring>

CURLRow::CURLRow(CStoredDownload *pItem)
    : CTableRow(COLUMNS)
{
    SetField0Dword(pItem->URLID);
    SetField1Dword(pItem->CatID);
    SetField(COL_URLORG, TextKey(pItem->Bytes(CStoredDownload::URLORG)));
    SetField3Dword(static_cast<uint32_t>(pItem->Status));
    SetRecord(pItem);
    SetField(COL_COMPLETEDATE, TimeKey(pItem->CompleteDate));
}

CByteBuffer CURLRow::TextKey(QByteArrayView utf8)
{
    const quint64 hash = qHash(utf8, 0);
    return CByteBuffer(&hash, sizeof hash);
}

CStoredDownload *CURLRow::RecordOf(const CTableRow &row)
{
    const CByteBuffer *field = row.FieldAt(COL_RECORD);
    CStoredDownload *p = nullptr;
    if (field != nullptr && field->GetSize() == sizeof p)
        std::memcpy(&p, field->GetData(), sizeof p);
    return p;
}

int64_t CURLRow::CompleteDateOf(const CTableRow &row)
{
    const CByteBuffer *field = row.FieldAt(COL_COMPLETEDATE);
    int64_t nTime = 0;
    if (field != nullptr && field->GetSize() == sizeof nTime)
        std::memcpy(&nTime, field->GetData(), sizeof nTime);
    return nTime;
}
