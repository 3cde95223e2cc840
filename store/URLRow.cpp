#include "store/URLRow.h"

#include <QHash>
#include <cstring>

CURLRow::CURLRow(DOWNLOAD_ITEM *pItem) : CTableRow(COLUMNS)
{
    SetField0Dword(pItem->URLID);
    SetField1Dword(pItem->CatID);
    SetURLorg(pItem->URLorg);
    SetField3Dword(static_cast<uint32_t>(pItem->Status));
    SetRecord(pItem);
}

CByteBuffer CURLRow::TextKey(const QString &text)
{
    const quint64 hash = qHash(QStringView(text), 0);
    return CByteBuffer(&hash, sizeof hash);
}

DOWNLOAD_ITEM *CURLRow::RecordOf(const CTableRow &row)
{
    const CByteBuffer *field = row.FieldAt(COL_RECORD);
    DOWNLOAD_ITEM *p = nullptr;
    if (field != nullptr && field->GetSize() == sizeof p)
        std::memcpy(&p, field->GetData(), sizeof p);
    return p;
}
