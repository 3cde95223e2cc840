#include "util/PropertyBag.h"

#include "util/LittleEndian.h"
#include "util/TextConversion.h"

#include <climits>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace {

// A key as stored: its UTF-8 bytes with the terminating zero byte.
struct KeyBytes
{
    std::unique_ptr<char[]> pText;
    const uint8_t *pData = nullptr;
    uint32_t nLength = 0; // counts the zero byte; 0 when the conversion failed

    explicit KeyBytes(const QString &key)
    {
        const int n = ConvertWideToUTF8(key, int(key.size()), pText);
        nLength = n > 0 ? uint32_t(n) : 0;
        pData = reinterpret_cast<const uint8_t *>(pText.get());
    }
};

// Points the entry at the well-formed entry bytes that start at pStart.
void PointEntry(PROPERTY_ENTRY &entry, uint8_t *pStart)
{
    const uint32_t nKey = le::ReadU32(pStart);
    const uint32_t nValue = le::ReadU32(pStart + 4 + nKey);
    entry.pStart = pStart;
    entry.pKeyLength = pStart;
    entry.pKey = pStart + 4;
    entry.pValueLength = pStart + 4 + nKey;
    entry.pValue = pStart + 8 + nKey;
    entry.nSize = 8 + nKey + nValue;
}

// Writes K, key, V, value at pStart (which holds 8 + K + V bytes) and points the
// entry at them.
void WriteEntry(PROPERTY_ENTRY &entry, uint8_t *pStart, const KeyBytes &key, const uint8_t *pValue,
                uint32_t nValue)
{
    le::WriteU32(pStart, key.nLength);
    std::memcpy(pStart + 4, key.pData, key.nLength);
    le::WriteU32(pStart + 4 + key.nLength, nValue);
    if (nValue > 0)
        std::memcpy(pStart + 8 + key.nLength, pValue, nValue);
    PointEntry(entry, pStart);
}

// 8 + K + V, or 0 when the entry would not fit the 32-bit length fields.
uint32_t EntrySize(uint32_t nKey, uint32_t nValue)
{
    const uint64_t size = 8ull + nKey + nValue;
    return size > UINT32_MAX ? 0 : uint32_t(size);
}

} // namespace

CPropertyBag::CPropertyBag() = default;

CPropertyBag::~CPropertyBag()
{
    RemoveAll();
}

CPropertyBag::CPropertyBag(const CPropertyBag &other)
{
    *this = other;
}

CPropertyBag &CPropertyBag::operator=(const CPropertyBag &other)
{
    if (this == &other)
        return *this;
    m_bCaseSensitive = other.m_bCaseSensitive;
    // Serialise the other bag without packing it (it is const), then parse the copy.
    uint8_t *pBlob = other.m_nTotalLength ? new (std::nothrow) uint8_t[other.m_nTotalLength] : nullptr;
    if (other.m_nTotalLength && !pBlob) {
        RemoveAll();
        return *this;
    }
    uint32_t nOffset = 0;
    for (const PROPERTY_ENTRY &entry : other.m_entries) {
        std::memcpy(pBlob + nOffset, entry.pStart, entry.nSize);
        nOffset += entry.nSize;
    }
    if (!Parse(pBlob, nOffset)) {
        delete[] pBlob;
        RemoveAll();
    }
    return *this;
}

// 1 equal, 0 different, -1 undecided: the stored key (up to its zero byte) or the
// key holds a character outside ASCII. Every key in use is ASCII, and reading a
// record looks up some twenty-five of them: this spares decoding each stored key
// for every lookup. For ASCII the answer is the one QString's compare gives.
static int CompareAsciiKey(const uint8_t *pStored, uint32_t nStored, const QString &key, bool bCaseSensitive)
{
    const auto *pEnd = static_cast<const uint8_t *>(std::memchr(pStored, 0, nStored));
    const uint32_t nText = pEnd ? uint32_t(pEnd - pStored) : nStored;
    const QChar *pKey = key.constData();
    bool bDifferent = nText != uint32_t(key.size());
    for (uint32_t i = 0; i < nText; ++i) {
        if (pStored[i] >= 0x80)
            return -1;
        if (bDifferent)
            continue;
        const char16_t c = pKey[i].unicode();
        if (c >= 0x80)
            return -1;
        const auto fold = [](char16_t x) { return x >= 'A' && x <= 'Z' ? char16_t(x | 0x20) : x; };
        const char16_t a = pStored[i];
        if (a != c && (bCaseSensitive || fold(a) != fold(c)))
            bDifferent = true;
    }
    if (bDifferent) {
        for (const QChar ch : key) {
            if (ch.unicode() >= 0x80)
                return -1;
        }
    }
    return bDifferent ? 0 : 1;
}

bool CPropertyBag::KeyMatches(const PROPERTY_ENTRY &entry, const QString &key) const
{
    // The stored key is decoded over its full K bytes; the text ends at its zero byte.
    const uint32_t nKey = le::ReadU32(entry.pKeyLength);
    if (nKey > uint32_t(INT_MAX))
        return false; // no key of ours is that long; a negative count would mean "to the zero"
    const int nAscii = CompareAsciiKey(entry.pKey, nKey, key, m_bCaseSensitive != 0);
    if (nAscii >= 0)
        return nAscii == 1;
    QString stored;
    ConvertUTF8ToWide(reinterpret_cast<const char *>(entry.pKey), int(nKey), stored);
    return stored.compare(key, m_bCaseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive) == 0;
}

PROPERTY_ENTRY *CPropertyBag::FindEntry(const QString &key) const
{
    for (const PROPERTY_ENTRY &entry : m_entries) {
        if (KeyMatches(entry, key))
            return const_cast<PROPERTY_ENTRY *>(&entry);
    }
    return nullptr;
}

const uint8_t *CPropertyBag::Get(uint32_t &nLength, const QString &key) const
{
    const PROPERTY_ENTRY *pEntry = FindEntry(key);
    if (!pEntry) {
        nLength = 0;
        return nullptr;
    }
    nLength = le::ReadU32(pEntry->pValueLength);
    return pEntry->pValue;
}

const uint8_t *CPropertyBag::GetValue(const QString &key) const
{
    uint32_t nLength = 0;
    const uint8_t *pValue = Get(nLength, key);
    return nLength ? pValue : nullptr;
}

uint32_t CPropertyBag::GetLength(const QString &key) const
{
    uint32_t nLength = 0;
    Get(nLength, key);
    return nLength;
}

bool CPropertyBag::GetBuffer(CByteBuffer &out, const QString &key) const
{
    uint32_t nLength = 0;
    const uint8_t *pValue = Get(nLength, key);
    if (!pValue || nLength == 0)
        return false;
    return out.Assign(pValue, nLength);
}

bool CPropertyBag::Add(const QString &key, const uint8_t *pBytes, uint32_t nLength)
{
    if (!pBytes && nLength)
        return false;
    if (FindEntry(key))
        return false;
    const KeyBytes keyBytes(key);
    if (keyBytes.nLength == 0)
        return false;
    const uint32_t nSize = EntrySize(keyBytes.nLength, nLength);
    if (nSize == 0 || nSize > UINT32_MAX - m_nTotalLength)
        return false;

    std::unique_ptr<uint8_t[]> pBlock(new (std::nothrow) uint8_t[nSize]);
    if (!pBlock)
        return false;
    PROPERTY_ENTRY entry;
    WriteEntry(entry, pBlock.get(), keyBytes, pBytes, nLength);
    entry.bBorrowed = 0;
    try {
        m_entries.push_back(entry);
    } catch (const std::bad_alloc &) {
        return false;
    }
    pBlock.release();
    m_nTotalLength += nSize;
    return true;
}

bool CPropertyBag::AddDword(const QString &key, uint32_t value)
{
    uint8_t bytes[4];
    le::WriteU32(bytes, value);
    return Add(key, bytes, sizeof bytes);
}

bool CPropertyBag::AddBytes(const QString &key, const uint8_t *pBytes, uint32_t nLength)
{
    return Add(key, pBytes, nLength);
}

bool CPropertyBag::Replace(const QString &key, const CByteBuffer &value)
{
    PROPERTY_ENTRY *pEntry = FindEntry(key);
    if (!pEntry)
        return false;
    const KeyBytes keyBytes(key);
    if (keyBytes.nLength == 0)
        return false;
    const uint32_t nValue = value.GetSize();
    const uint32_t nSize = EntrySize(keyBytes.nLength, nValue);
    if (nSize == 0)
        return false;
    const uint8_t *pValue = value.GetData();

    if (nSize == pEntry->nSize) {
        // Same size: rewrite in place, inside the blob when the entry is borrowed,
        // which keeps a packed bag packed.
        WriteEntry(*pEntry, pEntry->pStart, keyBytes, pValue, nValue);
        return true;
    }
    const uint64_t newTotal = uint64_t(m_nTotalLength) - pEntry->nSize + nSize;
    if (newTotal > UINT32_MAX)
        return false;
    auto *pBlock = new (std::nothrow) uint8_t[nSize];
    if (!pBlock)
        return false;
    if (!pEntry->bBorrowed)
        delete[] pEntry->pStart;
    // The entry now lives outside the blob, so the bag is no longer packed and the
    // next pack copies the new bytes.
    pEntry->bBorrowed = 0;
    WriteEntry(*pEntry, pBlock, keyBytes, pValue, nValue);
    m_nTotalLength = uint32_t(newTotal);
    return true;
}

bool CPropertyBag::Set(const QString &key, const uint8_t *pBytes, uint32_t nLength)
{
    if (Add(key, pBytes, nLength))
        return true;
    if (!pBytes && nLength)
        return false;
    CByteBuffer value;
    if (nLength && !value.Assign(pBytes, nLength))
        return false;
    return Replace(key, value);
}

bool CPropertyBag::SetDword(const QString &key, uint32_t value)
{
    uint8_t bytes[4];
    le::WriteU32(bytes, value);
    return Set(key, bytes, sizeof bytes);
}

bool CPropertyBag::SetQword(const QString &key, uint64_t value)
{
    uint8_t bytes[8];
    le::WriteU64(bytes, value);
    return Set(key, bytes, sizeof bytes);
}

bool CPropertyBag::SetBytes(const QString &key, const uint8_t *pBytes, uint32_t nLength)
{
    return Set(key, pBytes, nLength);
}

bool CPropertyBag::SetBuffer(const QString &key, const CByteBuffer &value)
{
    return Set(key, value.GetData(), value.GetSize());
}

bool CPropertyBag::SetString(const QString &key, const QString &text)
{
    const KeyBytes textBytes(text); // same form as a key: UTF-8 and one zero byte
    if (textBytes.nLength == 0)
        return false;
    return Set(key, textBytes.pData, textBytes.nLength);
}

bool CPropertyBag::IsPacked() const
{
    if (!m_pBlob || m_nPackedLength != m_nTotalLength)
        return false;
    for (const PROPERTY_ENTRY &entry : m_entries) {
        if (!entry.bBorrowed)
            return false;
    }
    return true;
}

void CPropertyBag::Compact()
{
    if (m_nTotalLength == 0 || IsPacked())
        return;
    auto *pBlob = new (std::nothrow) uint8_t[m_nTotalLength];
    if (!pBlob)
        return; // stays unpacked; GetData and Save report the failure
    uint32_t nOffset = 0;
    for (PROPERTY_ENTRY &entry : m_entries) {
        uint8_t *pTarget = pBlob + nOffset;
        std::memcpy(pTarget, entry.pStart, entry.nSize);
        if (!entry.bBorrowed)
            delete[] entry.pStart;
        PointEntry(entry, pTarget);
        entry.bBorrowed = 1;
        nOffset += entry.nSize;
    }
    delete[] m_pBlob;
    m_pBlob = pBlob;
    m_nPackedLength = m_nTotalLength;
}

const uint8_t *CPropertyBag::GetData()
{
    Compact();
    return IsPacked() ? m_pBlob : nullptr;
}

uint32_t CPropertyBag::GetSize()
{
    Compact();
    return m_nTotalLength;
}

bool CPropertyBag::Save(CByteBuffer &out)
{
    Compact();
    if (m_nTotalLength == 0) {
        out.Resize(0);
        return true;
    }
    if (!IsPacked())
        return false;
    return out.Assign(m_pBlob, m_nTotalLength);
}

bool CPropertyBag::Load(const uint8_t *pBytes, uint32_t nLength)
{
    if (!pBytes || nLength == 0)
        return Parse(nullptr, 0);
    auto *pCopy = new (std::nothrow) uint8_t[nLength];
    if (!pCopy)
        return false;
    std::memcpy(pCopy, pBytes, nLength);
    if (Parse(pCopy, nLength))
        return true;
    delete[] pCopy;
    return false;
}

bool CPropertyBag::Load(const CByteBuffer &buffer)
{
    return Load(buffer.GetData(), buffer.GetSize());
}

bool CPropertyBag::Parse(uint8_t *pBlob, uint32_t nLength)
{
    if (!pBlob || nLength == 0) {
        RemoveAll();
        delete[] pBlob;
        return true;
    }

    // Every length word comes from a file: each test subtracts from what remains
    // before it is used, so no sum can wrap around and no entry can run past the end.
    // The first pass only checks and counts, so that the bag is changed only for
    // a good blob and its entry list keeps its room from record to record.
    uint32_t nEntries = 0;
    uint32_t nOffset = 0;
    while (nOffset < nLength) {
        const uint32_t nRemaining = nLength - nOffset;
        const uint8_t *p = pBlob + nOffset;
        if (nRemaining < 4)
            return false;
        const uint32_t nKey = le::ReadU32(p);
        if (nRemaining - 4 < nKey || nRemaining - 4 - nKey < 4)
            return false;
        const uint32_t nValue = le::ReadU32(p + 4 + nKey);
        if (nRemaining - 8 - nKey < nValue)
            return false;
        nOffset += 8 + nKey + nValue;
        ++nEntries;
    }
    try {
        m_entries.reserve(nEntries); // clearing the list keeps its room
    } catch (const std::bad_alloc &) {
        return false;
    }

    RemoveAll();
    for (nOffset = 0; nOffset < nLength;) {
        PROPERTY_ENTRY entry;
        PointEntry(entry, pBlob + nOffset);
        entry.bBorrowed = 1;
        m_entries.push_back(entry); // reserved above: cannot throw
        nOffset += entry.nSize;
    }
    m_pBlob = pBlob;
    m_nTotalLength = m_nPackedLength = nLength;
    return true;
}

void CPropertyBag::FreeEntries()
{
    for (const PROPERTY_ENTRY &entry : m_entries) {
        if (!entry.bBorrowed)
            delete[] entry.pStart;
    }
    m_entries.clear();
}

void CPropertyBag::RemoveAll()
{
    FreeEntries();
    delete[] m_pBlob;
    m_pBlob = nullptr;
    m_nTotalLength = m_nPackedLength = 0;
}
