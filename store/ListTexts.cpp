/*
 * Builds and frees the shared blocks behind CListTexts. The constructor makes one allocation with
 * a count of 1, copies raise the count, moves hand the pointer on, and Release lowers the count
 * and frees the block at zero.
 */
#include "store/ListTexts.h"

#include <QByteArray>
#include <atomic>
#include <cstring>
#include <new>

// The header, then the address's bytes, then the original address's bytes
// unless it is the address.
struct CListTexts::Block
{
    std::atomic<uint32_t> refs;
    uint32_t nURLSize;
    uint32_t nOrgSize;
    bool bOrgIsURL;

    char *Bytes() { return reinterpret_cast<char *>(this + 1); }
};

CListTexts::CListTexts(QByteArrayView urlOrg, QByteArrayView url)
{
    const bool bOrgIsURL = !url.isEmpty() && urlOrg == url;
    if (url.isEmpty() && urlOrg.isEmpty())
        return;
    // A record's texts are far smaller than 4 GiB (the store's file bounds
    // them), so u32 sizes are enough.
    const size_t nURL = static_cast<size_t>(url.size());
    // Two equal texts of 30 bytes take 30 bytes, not 60: nOrg is 0 and URLorgBytes returns the
    // address.
    const size_t nOrg = bOrgIsURL ? 0 : static_cast<size_t>(urlOrg.size());
    // Raw memory, because the length is known only at run time; Release must therefore call the
    // destructor and operator delete itself.
    void *memory = ::operator new(sizeof(Block) + nURL + nOrg);
    Block *block =
        new (memory) Block {{1}, static_cast<uint32_t>(nURL), static_cast<uint32_t>(nOrg), bOrgIsURL};
    // An empty view may carry a null pointer, which memcpy must not get even for 0 bytes.
    if (nURL != 0)
        std::memcpy(block->Bytes(), url.data(), nURL);
    if (nOrg != 0)
        std::memcpy(block->Bytes() + nURL, urlOrg.data(), nOrg);
    m_block = block;
}

CListTexts CListTexts::FromStrings(const QString &urlOrg, const QString &url)
{
    return CListTexts(urlOrg.toUtf8(), url.toUtf8());
}

CListTexts::CListTexts(const CListTexts &other) noexcept
    : m_block(other.m_block)
{
    if (m_block != nullptr)
        m_block->refs.fetch_add(1, std::memory_order_relaxed);
}

CListTexts &CListTexts::operator=(const CListTexts &other) noexcept
{
    // The new reference is taken before the old one is dropped, so assigning an object to itself
    // cannot free the block.
    if (other.m_block != nullptr)
        other.m_block->refs.fetch_add(1, std::memory_order_relaxed);
    Release();
    m_block = other.m_block;
    return *this;
}

CListTexts &CListTexts::operator=(CListTexts &&other) noexcept
{
    if (this != &other) {
        Release();
        m_block = other.m_block;
        other.m_block = nullptr;
    }
    return *this;
}

CListTexts::~CListTexts()
{
    Release();
}

void CListTexts::Release() noexcept
{
    // fetch_sub returns the count before the drop, so 1 means this was the last holder.
    if (m_block != nullptr && m_block->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        m_block->~Block();
        ::operator delete(m_block);
    }
    m_block = nullptr;
}

QByteArrayView CListTexts::URLBytes() const
{
    if (m_block == nullptr)
        return {};
    return QByteArrayView(m_block->Bytes(), static_cast<qsizetype>(m_block->nURLSize));
}

QByteArrayView CListTexts::URLorgBytes() const
{
    if (m_block == nullptr)
        return {};
    if (m_block->bOrgIsURL)
        return URLBytes();
    return QByteArrayView(m_block->Bytes() + m_block->nURLSize, static_cast<qsizetype>(m_block->nOrgSize));
}

bool CListTexts::OrgIsURL() const
{
    return m_block != nullptr && m_block->bOrgIsURL;
}
