/*
 * Turns the database header into bytes and back. Serialize builds the property record first,
 * because its length is needed both for the size of the output and for the field at offset 28.
 * Parse reads the fixed fields, limits the stored length to the bytes at hand and only then loads
 * the two texts.
 */
#include "util/DbHeader.h"

#include "util/LittleEndian.h"
#include "util/PropertyBag.h"
#include "util/TextConversion.h"

#include <climits>
#include <cstring>
#include <memory>

namespace {

const QString kNameKey = QStringLiteral("DBName");
const QString kSignatureKey = QStringLiteral("Signature");

bool AddText(CPropertyBag &bag, const QString &key, const QString &text)
{
    std::unique_ptr<char[]> pBytes;
    const int nLength = ConvertWideToOem(text, int(text.size()), pBytes);
    if (nLength <= 0)
        return true; // an empty text is not stored
    return bag.AddBytes(key, reinterpret_cast<const uint8_t *>(pBytes.get()), uint32_t(nLength));
}

QString GetText(const CPropertyBag &bag, const QString &key)
{
    QString text;
    uint32_t nLength = 0;
    const uint8_t *pValue = bag.Get(nLength, key);
    // A null pointer means the key is absent. The limit keeps the cast to int from turning
    // negative.
    if (pValue && nLength <= uint32_t(INT_MAX))
        ConvertAnsiToWide(reinterpret_cast<const char *>(pValue), int(nLength), text);
    return text;
}

} // namespace

bool DB_HEADER::Serialize(CByteBuffer &out)
{
    CPropertyBag record;
    if (!AddText(record, kNameKey, strName) || !AddText(record, kSignatureKey, strSignature))
        return false;
    CByteBuffer recordBytes;
    if (!record.Save(recordBytes))
        return false;
    nRecordLength = recordBytes.GetSize();
    // A property record of 40 bytes gives an output of 72.
    if (!out.Resize(kFixedSize + nRecordLength))
        return false;
    uint8_t *p = out.GetData();
    le::WriteU32(p, nVersionA);
    le::WriteU32(p + 4, nVersionB);
    le::WriteU32(p + 8, nNextId);
    std::memcpy(p + 12, reserved, sizeof reserved);
    le::WriteU32(p + 28, nRecordLength);
    if (nRecordLength)
        std::memcpy(p + kFixedSize, recordBytes.GetData(), nRecordLength);
    return true;
}

bool DB_HEADER::Parse(const uint8_t *pBytes, uint32_t nSize)
{
    if (!pBytes || nSize < kFixedSize)
        return false;
    nVersionA = le::ReadU32(pBytes);
    nVersionB = le::ReadU32(pBytes + 4);
    nNextId = le::ReadU32(pBytes + 8);
    std::memcpy(reserved, pBytes + 12, sizeof reserved);
    nRecordLength = le::ReadU32(pBytes + 28);
    // The size check at the top keeps this subtraction from wrapping. With nSize 100 and a stored
    // length of 500, the length becomes 68.
    if (nRecordLength > nSize - kFixedSize)
        nRecordLength = nSize - kFixedSize;
    // Cleared before loading, so a header object that is used again does not keep its former texts
    // when the record cannot be loaded.
    strName.clear();
    strSignature.clear();
    CPropertyBag record;
    if (record.Load(pBytes + kFixedSize, nRecordLength)) {
        strName = GetText(record, kNameKey);
        strSignature = GetText(record, kSignatureKey);
    }
    return true;
}
