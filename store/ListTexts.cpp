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
    const size_t nOrg = bOrgIsURL ? 0 : static_cast<size_t>(urlOrg.size());
    void *memory = ::operator new(sizeof(Block) + nURL + nOrg);
    Block *block =
        new (memory) Block {{1}, static_cast<uint32_t>(nURL), static_cast<uint32_t>(nOrg), bOrgIsURL};
    if (nURL != 0)
        std::memcpy(block->Bytes(), url.data(), nURL);
    if (nOrg != 0)
        std::memcpy(block->Bytes() + nURL, urlOrg.data(), nOrg);
    m_pBlock = block;
}

CListTexts CListTexts::FromStrings(const QString &urlOrg, const QString &url)
{
    return CListTexts(urlOrg.toUtf8(), url.toUtf8());
}

CListTexts::CListTexts(const CListTexts &other) noexcept
    : m_pBlock(other.m_pBlock)
{
    if (m_pBlock != nullptr)
        m_pBlock->refs.fetch_add(1, std::memory_order_relaxed);
}

CListTexts &CListTexts::operator=(const CListTexts &other) noexcept
{
    if (other.m_pBlock != nullptr)
        other.m_pBlock->refs.fetch_add(1, std::memory_order_relaxed);
    Release();
    m_pBlock = other.m_pBlock;
    return *this;
}

CListTexts &CListTexts::operator=(CListTexts &&other) noexcept
{
    if (this != &other) {
        Release();
        m_pBlock = other.m_pBlock;
        other.m_pBlock = nullptr;
    }
    return *this;
}

CListTexts::~CListTexts()
{
    Release();
}

void CListTexts::Release() noexcept
{
    if (m_pBlock != nullptr && m_pBlock->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        m_pBlock->~Block();
        ::operator delete(m_pBlock);
    }
    m_pBlock = nullptr;
}

QByteArrayView CListTexts::URLBytes() const
{
    if (m_pBlock == nullptr)
        return {};
    return QByteArrayView(m_pBlock->Bytes(), static_cast<qsizetype>(m_pBlock->nURLSize));
}

QByteArrayView CListTexts::URLorgBytes() const
{
    if (m_pBlock == nullptr)
        return {};
    if (m_pBlock->bOrgIsURL)
        return URLBytes();
    return QByteArrayView(m_pBlock->Bytes() + m_pBlock->nURLSize, static_cast<qsizetype>(m_pBlock->nOrgSize));
}

bool CListTexts::OrgIsURL() const
{
    return m_pBlock != nullptr && m_pBlock->bOrgIsURL;
}
