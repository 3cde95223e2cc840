#include "store/StoredPasswordCipher.h"

#include "store/StoredPasswordCipherTables.h"

#include <cstring>

namespace {

uint32_t ReadLE32(const unsigned char *p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void WriteLE32(unsigned char *p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

QByteArray ToBytes(const CByteBuffer &buffer)
{
    return QByteArray(reinterpret_cast<const char *>(buffer.GetData()), qsizetype(buffer.GetSize()));
}

bool FromBytes(CByteBuffer &out, const QByteArray &bytes)
{
    if (bytes.isEmpty()) {
        out.Free();
        return false;
    }
    return out.Assign(bytes.constData(), quint32(bytes.size()));
}

} // namespace

CStoredPasswordCipher::CStoredPasswordCipher()
{
    std::memcpy(m_P, quarn::cipher_tables::kInitialP, sizeof m_P);
    std::memcpy(m_S, quarn::cipher_tables::kInitialS, sizeof m_S);
}

CStoredPasswordCipher::CStoredPasswordCipher(const void *pKey, size_t nKeyLength)
    : CStoredPasswordCipher()
{
    SetKey(pKey, nKeyLength);
}

bool CStoredPasswordCipher::SetKey(const void *pKey, size_t nKeyLength)
{
    if (!pKey || nKeyLength < kMinKeyLength || nKeyLength > kMaxKeyLength || m_bKeyed)
        return false;

    std::memcpy(m_P, quarn::cipher_tables::kInitialP, sizeof m_P);
    std::memcpy(m_S, quarn::cipher_tables::kInitialS, sizeof m_S);

    // The key is taken as whole little-endian words; trailing bytes are not used.
    const auto *key = static_cast<const unsigned char *>(pKey);
    const size_t words = nKeyLength / 4;
    for (size_t i = 0; i < 18; ++i)
        m_P[i] ^= ReadLE32(key + 4 * (i % words));

    uint32_t L = 0, R = 0;
    for (size_t i = 0; i < 18; i += 2) {
        EncipherBlock(L, R);
        m_P[i] = L;
        m_P[i + 1] = R;
    }
    for (auto &box : m_S) {
        for (size_t i = 0; i < 256; i += 2) {
            EncipherBlock(L, R);
            box[i] = L;
            box[i + 1] = R;
        }
    }
    m_bKeyed = 1;
    return true;
}

// Not Blowfish's F: the stored format depends on exactly this function, whose
// remainders by 232 (not 2^32) keep the result within one byte.
uint32_t CStoredPasswordCipher::F(uint32_t x) const
{
    const uint32_t a = x & 0xFF, b = (x >> 8) & 0xFF, c = (x >> 16) & 0xFF, d = x >> 24;
    uint32_t t = m_S[1][b] % 232;
    t = (t + (m_S[0][a] & 0xFF)) % 256;
    t ^= m_S[2][c] & 0xFF;
    return (t + m_S[3][d] % 232) % 256;
}

void CStoredPasswordCipher::EncipherBlock(uint32_t &L, uint32_t &R) const
{
    uint32_t l = L, r = R;
    for (int i = 0; i < 16; ++i) {
        const uint32_t t = l ^ m_P[i];
        l = F(t) ^ r;
        r = t;
    }
    L = r ^ m_P[17];
    R = l ^ m_P[16];
}

void CStoredPasswordCipher::DecipherBlock(uint32_t &L, uint32_t &R) const
{
    uint32_t l = L, r = R;
    for (int i = 17; i > 1; --i) {
        const uint32_t t = l ^ m_P[i];
        l = F(t) ^ r;
        r = t;
    }
    L = r ^ m_P[0];
    R = l ^ m_P[1];
}

QByteArray CStoredPasswordCipher::Encrypt(const QByteArray &plain) const
{
    if (plain.isEmpty() || !m_bKeyed || size_t(plain.size()) > 0xFFFFFFF0u)
        return {};
    const size_t n = size_t(plain.size());
    const size_t total = (n + 4 + 7) / 8 * 8;
    QByteArray out(qsizetype(total), '\0');
    auto *p = reinterpret_cast<unsigned char *>(out.data());
    WriteLE32(p, uint32_t(n));
    std::memcpy(p + 4, plain.constData(), n);
    for (size_t o = 0; o < total; o += 8) {
        uint32_t L = ReadLE32(p + o), R = ReadLE32(p + o + 4);
        EncipherBlock(L, R);
        WriteLE32(p + o, L);
        WriteLE32(p + o + 4, R);
    }
    return out;
}

QByteArray CStoredPasswordCipher::Decrypt(const QByteArray &enciphered) const
{
    const size_t total = size_t(enciphered.size());
    if (total == 0 || total % 8 != 0 || !m_bKeyed)
        return {};
    QByteArray work(enciphered);
    auto *p = reinterpret_cast<unsigned char *>(work.data());
    for (size_t o = 0; o < total; o += 8) {
        uint32_t L = ReadLE32(p + o), R = ReadLE32(p + o + 4);
        DecipherBlock(L, R);
        WriteLE32(p + o, L);
        WriteLE32(p + o + 4, R);
    }
    const uint32_t n = ReadLE32(p);
    if (n > total - 4)
        return {};
    return work.mid(4, qsizetype(n));
}

bool CStoredPasswordCipher::Encrypt(CByteBuffer &out, const CByteBuffer &plain) const
{
    return FromBytes(out, Encrypt(ToBytes(plain)));
}

bool CStoredPasswordCipher::Decrypt(CByteBuffer &out, const CByteBuffer &enciphered) const
{
    return FromBytes(out, Decrypt(ToBytes(enciphered)));
}
