#pragma once

#include "util/ByteBuffer.h"

#include <QByteArray>
#include <cstddef>
#include <cstdint>

// The cipher that stored passwords (proxy passwords, site accounts, download
// logins) are kept under. It is OBFUSCATION, not protection: one 64-bit block
// cipher in ECB mode without integrity check, whose round function yields only
// 8 bits, and one key for every stored password. What keeps the passwords private
// is the 0600 mode of the files that hold them. Its output format must not change:
// stored values written by earlier versions have to keep decrypting.
//
// Stored form: u32 LE n, the n plain bytes, zeros up to a multiple of 8; the whole
// buffer enciphered block by block (L = first 4 bytes LE, R = next 4 bytes LE).
class CStoredPasswordCipher
{
public:
    CStoredPasswordCipher();
    CStoredPasswordCipher(const void *pKey, size_t nKeyLength);

    // Runs the key schedule. False (and nothing changes) for a null key, a length
    // outside 4..56 bytes, or a cipher that already has a key.
    bool SetKey(const void *pKey, size_t nKeyLength);
    bool IsKeyed() const { return m_bKeyed != 0; }

    // Empty for empty input or an unkeyed cipher.
    QByteArray Encrypt(const QByteArray &plain) const;
    // Empty when the input is empty, not a multiple of 8, its length prefix
    // exceeds the data it carries, or the cipher has no key.
    QByteArray Decrypt(const QByteArray &enciphered) const;

    // The same on byte buffers; false when the result is empty.
    bool Encrypt(CByteBuffer &out, const CByteBuffer &plain) const;
    bool Decrypt(CByteBuffer &out, const CByteBuffer &enciphered) const;

    void EncipherBlock(uint32_t &L, uint32_t &R) const;
    void DecipherBlock(uint32_t &L, uint32_t &R) const;

    static constexpr size_t kMinKeyLength = 4;
    static constexpr size_t kMaxKeyLength = 56;

private:
    uint32_t F(uint32_t x) const;

    uint32_t m_bKeyed = 0;
    uint32_t m_P[18];
    uint32_t m_S[4][256];
};
