#pragma once

#include <QByteArrayView>
#include <QString>
#include <cstdint>

// The texts of a download that the download list shows besides its file name:
// the address and the original address, as UTF-8 in one block that is never
// changed once made. The store's record and every list row read from it share
// the block: a row takes a reference instead of a copy, so that listing many
// downloads writes no text per download. New texts make a new block; the old
// one lives on while a row still holds it. Copies may be made and dropped on
// any thread.
class CListTexts
{
public:
    // Both texts empty.
    CListTexts() = default;
    // Copies the bytes (UTF-8 without a terminating zero). An original
    // address that is the (non-empty) address itself is kept once.
    CListTexts(QByteArrayView urlOrg, QByteArrayView url);
    static CListTexts FromStrings(const QString &urlOrg, const QString &url);
    CListTexts(const CListTexts &other) noexcept;
    CListTexts(CListTexts &&other) noexcept
        : m_block(other.m_block)
    {
        other.m_block = nullptr;
    }
    CListTexts &operator=(const CListTexts &other) noexcept;
    CListTexts &operator=(CListTexts &&other) noexcept;
    ~CListTexts();

    QByteArrayView URLBytes() const;
    QByteArrayView URLorgBytes() const;
    QString URL() const { return QString::fromUtf8(URLBytes()); }
    QString URLorg() const { return QString::fromUtf8(URLorgBytes()); }
    // Whether the original address is the address itself.
    bool OrgIsURL() const;
    // Asks for the block ahead of reading it (a long sort by address reads
    // blocks spread over memory).
    void Prefetch() const { __builtin_prefetch(m_block); }

private:
    struct Block;
    void Release() noexcept;

    Block *m_block = nullptr; // null when both texts are empty
};
