/*
 * Stores a row as one heap array of byte buffers that the row owns, and layers number and text
 * access on top of it. The rule that holds it together is that m_nFields is nonzero only while
 * m_pFields points to that many buffers, so an index check against the count also guards the
 * pointer. Typed setters encode to bytes and go through SetField, while typed getters read in
 * place through FieldAt.
 */
#include "util/TableRow.h"

#include "util/LittleEndian.h"
#include "util/TextConversion.h"

#include <climits>
#include <memory>
#include <new>
#include <utility>

CTableRow::CTableRow()
    : CTableRow(2)
{
}

CTableRow::CTableRow(uint32_t nFields)
{
    if (nFields == 0)
        return;
    m_pFields = new (std::nothrow) CByteBuffer[nFields];
    m_nFields = m_pFields ? nFields : 0;
}

CTableRow::CTableRow(const CTableRow &other)
{
    *this = other;
}

CTableRow &CTableRow::operator=(const CTableRow &other)
{
    if (this == &other)
        return *this;
    // The old fields go before the new array is requested, so a failed allocation leaves this row
    // empty rather than unchanged. The self-assignment test above is essential, as this call would
    // otherwise destroy the source.
    FreeFields();
    if (other.m_nFields == 0)
        return *this;
    m_pFields = new (std::nothrow) CByteBuffer[other.m_nFields];
    if (!m_pFields)
        return *this;
    m_nFields = other.m_nFields;
    for (uint32_t i = 0; i < m_nFields; ++i)
        m_pFields[i] = other.m_pFields[i];
    return *this;
}

CTableRow::CTableRow(CTableRow &&other) noexcept
    : m_nFields(std::exchange(other.m_nFields, 0))
    , m_pFields(std::exchange(other.m_pFields, nullptr))
{
}

CTableRow &CTableRow::operator=(CTableRow &&other) noexcept
{
    if (this != &other) {
        FreeFields();
        m_nFields = std::exchange(other.m_nFields, 0);
        m_pFields = std::exchange(other.m_pFields, nullptr);
    }
    return *this;
}

CTableRow::~CTableRow()
{
    FreeFields();
}

void CTableRow::FreeFields()
{
    delete[] m_pFields;
    m_pFields = nullptr;
    m_nFields = 0;
}

bool CTableRow::SetField(uint32_t nIndex, const CByteBuffer &value)
{
    if (nIndex >= m_nFields)
        return false;
    m_pFields[nIndex] = value;
    return m_pFields[nIndex].GetSize() == value.GetSize();
}

bool CTableRow::GetField(CByteBuffer &out, uint32_t nIndex) const
{
    if (nIndex >= m_nFields) {
        out.Resize(0);
        return false;
    }
    out = m_pFields[nIndex];
    return true;
}

const CByteBuffer *CTableRow::FieldAt(uint32_t nIndex) const
{
    return nIndex < m_nFields ? &m_pFields[nIndex] : nullptr;
}

uint32_t CTableRow::GetField1Dword() const
{
    return GetFieldDword(1);
}

bool CTableRow::SetFieldDword(uint32_t nIndex, uint32_t value)
{
    uint8_t bytes[4];
    le::WriteU32(bytes, value);
    return SetField(nIndex, CByteBuffer(bytes, sizeof bytes));
}

uint32_t CTableRow::GetFieldDword(uint32_t nIndex) const
{
    const CByteBuffer *pField = FieldAt(nIndex);
    if (!pField)
        return 0;
    // Starting from zeros lets a short field decode: the two bytes 34 12 give 0x1234. A missing
    // field also gives 0, so the result alone doesn't distinguish it from a stored 0.
    uint8_t bytes[4] = {};
    const uint32_t nCopy = pField->GetSize() < 4 ? pField->GetSize() : 4;
    for (uint32_t i = 0; i < nCopy; ++i)
        bytes[i] = pField->GetData()[i];
    return le::ReadU32(bytes);
}

bool CTableRow::SetFieldText(uint32_t nIndex, const QString &text)
{
    std::unique_ptr<char[]> pBytes;
    // The length counts the terminating zero, so an empty text gives 1 and is stored as a single
    // zero byte; 0 means the buffer could not be allocated.
    const int nLength = ConvertWideToUTF8(text, int(text.size()), pBytes);
    if (nLength <= 0)
        return false;
    return SetField(nIndex, CByteBuffer(pBytes.get(), quint32(nLength)));
}

QString CTableRow::GetFieldText(uint32_t nIndex) const
{
    QString text;
    const CByteBuffer *pField = FieldAt(nIndex);
    // A larger size would turn negative as an int, and a negative count tells the decoder to
    // search for a zero byte instead of honouring the field's size.
    if (pField && pField->GetSize() <= uint32_t(INT_MAX))
        ConvertUTF8ToWide(reinterpret_cast<const char *>(pField->GetData()), int(pField->GetSize()), text);
    return text;
}
