#pragma once

#include "util/ByteBuffer.h"

#include <QString>
#include <cstdint>

// One row of an indexed table: a fixed number of byte-string fields. A u32 field is
// 4 bytes little-endian; a text field holds UTF-8 bytes with a terminating zero.
// Owners derive small row types with typed accessors from it. Rows take no locks.
class CTableRow
{
public:
    CTableRow();                          // two empty fields (the database index rows)
    explicit CTableRow(uint32_t nFields); // no fields when the allocation fails
    CTableRow(const CTableRow &other);
    CTableRow &operator=(const CTableRow &other);
    // Moves take the fields; the source is left with none.
    CTableRow(CTableRow &&other) noexcept;
    CTableRow &operator=(CTableRow &&other) noexcept;
    virtual ~CTableRow();

    uint32_t GetFieldCount() const { return m_nFields; }
    bool IsEmpty() const { return m_nFields == 0; }

    bool SetField(uint32_t nIndex, const CByteBuffer &value);
    // Copy of the field; false and an empty buffer when the index is out of range.
    bool GetField(CByteBuffer &out, uint32_t nIndex) const;
    // The field itself, for comparisons without a copy; null when out of range.
    const CByteBuffer *FieldAt(uint32_t nIndex) const;

    // Field 1's first 4 bytes as u32 (fewer bytes give the missing high bytes as 0).
    uint32_t GetField1Dword() const;

    // Shared typed accessors of the derived rows.
    bool SetFieldDword(uint32_t nIndex, uint32_t value);
    uint32_t GetFieldDword(uint32_t nIndex) const;
    bool SetFieldText(uint32_t nIndex, const QString &text); // UTF-8 and the zero byte
    QString GetFieldText(uint32_t nIndex) const;             // decoded up to the zero

    bool SetField0Dword(uint32_t value) { return SetFieldDword(0, value); }
    bool SetField1Dword(uint32_t value) { return SetFieldDword(1, value); }
    bool SetField3Dword(uint32_t value) { return SetFieldDword(3, value); }
    bool SetField4Dword(uint32_t value) { return SetFieldDword(4, value); }
    uint32_t GetField0Dword() const { return GetFieldDword(0); }
    uint32_t GetField2Dword() const { return GetFieldDword(2); }
    uint32_t GetField3Dword() const { return GetFieldDword(3); }
    uint32_t GetField4Dword() const { return GetFieldDword(4); }
    bool SetField2Text(const QString &text) { return SetFieldText(2, text); }
    QString GetField2Text() const { return GetFieldText(2); }

    void FreeFields();

protected:
    uint32_t m_nFields = 0;
    CByteBuffer *m_pFields = nullptr;
};
