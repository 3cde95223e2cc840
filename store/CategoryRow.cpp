/*
 * Copies the record pointer back out of its field, giving null when the field is absent or not
 * pointer-sized.
 */
#include "store/CategoryRow.h"

#include <cstring>

CATEGORY *CCategoryRow::GetRecord() const
{
    const CByteBuffer *field = FieldAt(COL_RECORD);
    CATEGORY *p = nullptr;
    if (field != nullptr && field->GetSize() == sizeof p)
        std::memcpy(&p, field->GetData(), sizeof p);
    return p;
}
