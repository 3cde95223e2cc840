#pragma once

#include "util/ByteBuffer.h"
#include "util/LittleEndian.h"

#include <QString>
#include <cstdint>
#include <vector>

// One key/value entry of a property bag. The entry's bytes are, back to back:
// K (u32 LE), K key bytes (UTF-8 and one zero byte), V (u32 LE), V value bytes.
// The length words are reached through byte pointers and read as little-endian,
// because inside a parsed blob they are not aligned.
struct PROPERTY_ENTRY
{
    uint8_t *pStart = nullptr;       // first byte of the entry (its K word)
    uint8_t *pKey = nullptr;         // first key byte
    uint8_t *pValue = nullptr;       // first value byte
    uint32_t nSize = 0;              // 8 + K + V
    uint8_t *pKeyLength = nullptr;   // the K word
    uint8_t *pValueLength = nullptr; // the V word
    uint32_t bBorrowed = 0;          // 1: bytes lie in the bag's blob; 0: own heap block
};

// The stored tagged-record format: an ordered list of text keys with byte values,
// serialised as one flat run of bytes with no header, count or terminator. Database
// records, the database header's property record, a download's block state and the
// stored site accounts all use it, so the byte layout must not change.
//
// Keys compare case-insensitively unless m_bCaseSensitive is 1. The comparison is
// QString's case-insensitive compare (simple Unicode case folding); every key in use
// is ASCII, where that is plain ASCII case folding.
//
// Value pointers returned by Get and GetValue stay valid until the bag is next
// changed, packed or destroyed. A bag belongs to one thread at a time.
class CPropertyBag
{
public:
    CPropertyBag();
    ~CPropertyBag();
    // Copies are deep: the copy holds its own packed blob.
    CPropertyBag(const CPropertyBag &other);
    CPropertyBag &operator=(const CPropertyBag &other);

    // Reads. Every lookup takes the first matching entry in list order.
    const uint8_t *Get(uint32_t &nLength, const QString &key) const;
    const uint8_t *GetValue(const QString &key) const; // null when absent or empty
    uint32_t GetLength(const QString &key) const;      // 0 when absent
    bool GetBuffer(CByteBuffer &out, const QString &key) const;

    // Writes. Add refuses a present key; Replace refuses an absent one; Set does
    // whichever applies.
    bool Add(const QString &key, const uint8_t *pBytes, uint32_t nLength);
    bool AddDword(const QString &key, uint32_t value);
    bool AddBytes(const QString &key, const uint8_t *pBytes, uint32_t nLength);
    bool Replace(const QString &key, const CByteBuffer &value);
    bool Set(const QString &key, const uint8_t *pBytes, uint32_t nLength);
    bool SetDword(const QString &key, uint32_t value);
    bool SetQword(const QString &key, uint64_t value);
    bool SetBytes(const QString &key, const uint8_t *pBytes, uint32_t nLength);
    bool SetBuffer(const QString &key, const CByteBuffer &value);
    bool SetString(const QString &key, const QString &text); // UTF-8 and one zero byte

    // Packing and serialised form.
    void Compact();
    const uint8_t *GetData(); // packs first; null for an empty bag
    uint32_t GetSize();       // packs first; the serialised length
    bool Save(CByteBuffer &out);

    // Load copies the bytes and parses the copy. Empty input empties the bag. On a
    // malformed input or a failed allocation it returns false and the bag keeps what
    // it held.
    bool Load(const uint8_t *pBytes, uint32_t nLength);
    bool Load(const CByteBuffer &buffer);

    // Parse takes a blob allocated with new[] and splits it into entries without
    // copying. On true the bag owns the blob (a blob of length 0 is freed); on false
    // the caller keeps it and the bag keeps its previous content. A null blob or a
    // length of 0 empties the bag and returns true.
    bool Parse(uint8_t *pBlob, uint32_t nLength);

    void RemoveAll();

    uint32_t GetCount() const { return uint32_t(m_entries.size()); }

    // Calls visit(pKey, nKey, pValue, nValue) for every entry in list order, with
    // the stored key bytes (K of them, the zero byte included): for a reader that
    // takes many keys in one pass instead of one search per key.
    template <typename Visit> void VisitEntries(Visit &&visit) const
    {
        for (const PROPERTY_ENTRY &entry : m_entries)
            visit(entry.pKey, le::ReadU32(entry.pKeyLength), entry.pValue, le::ReadU32(entry.pValueLength));
    }

    uint32_t m_bCaseSensitive = 0;

private:
    PROPERTY_ENTRY *FindEntry(const QString &key) const;
    bool KeyMatches(const PROPERTY_ENTRY &entry, const QString &key) const;
    bool IsPacked() const;
    void FreeEntries();

    uint32_t m_nTotalLength = 0;
    uint32_t m_nPackedLength = 0;
    uint8_t *m_pBlob = nullptr;
    std::vector<PROPERTY_ENTRY> m_entries; // in list order; a borrowed entry's bytes lie in m_pBlob
};
