#include "store/URLRow.h"

#include <cstring>

CByteBuffer CURLRow::TextKey(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    return CByteBuffer(utf8.constData(), static_cast<quint32>(utf8.size() + 1));
}

DOWNLOAD_ITEM *CURLRow::RecordOf(const CTableRow &row)
{
    const CByteBuffer *field = row.FieldAt(COL_RECORD);
    DOWNLOAD_ITEM *p = nullptr;
    if (field != nullptr && field->GetSize() == sizeof p)
        std::memcpy(&p, field->GetData(), sizeof p);
    return p;
}
