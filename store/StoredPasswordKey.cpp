#include "store/StoredPasswordKey.h"

#include "platform/Registry.h"
#include "store/Settings.h"
#include "store/StoredPasswordCipher.h"

#include <memory>
#include <mutex>

namespace {

constexpr int kStoredPasswordKind = 1;

// Built-in key material, 8 bytes per kind. Kinds 1 and 3 are two little-endian
// 32-bit words; kinds 0 and 2 are assembled from pieces of 1, 2 and 4 bytes.
const unsigned char kBuiltInKeys[4][8] = {
    {0x5C, 0x21, 0x9E, 0x0B, 0x47, 0xD3, 0x66, 0xA8},
    {0xE9, 0x51, 0x3C, 0x7A, 0xF3, 0x46, 0x8B, 0x2D},
    {0x93, 0x0E, 0x7C, 0x4F, 0xB2, 0x18, 0xC5, 0x6A},
    {0x2A, 0x9D, 0x64, 0x31, 0x8E, 0xF7, 0x05, 0xBC},
};

QString KeyValueName(int nKind)
{
    return nKind == kStoredPasswordKind ? QStringLiteral("StoredPasswordKey")
                                        : QStringLiteral("StoredPasswordKey%1").arg(nKind);
}

// The configured key, read without writing anything back; empty when none is set.
QByteArray ConfiguredKey(int nKind)
{
    platform::HKEY key = nullptr;
    if (platform::RegOpenKey(platform::HKEY_CURRENT_USER, CSettings::KeyPath(), &key)
        != platform::ERROR_SUCCESS)
        return {};
    QByteArray data;
    quint32 type = 0;
    const long rc = platform::RegQueryValue(key, KeyValueName(nKind), &type, &data);
    platform::RegCloseKey(key);
    if (rc != platform::ERROR_SUCCESS || data.size() < qsizetype(CStoredPasswordCipher::kMinKeyLength)
        || data.size() > qsizetype(CStoredPasswordCipher::kMaxKeyLength))
        return {};
    return data;
}

} // namespace

// The key schedule costs as much as enciphering some five hundred blocks, and a
// long download list holds thousands of passwords: it runs once per key, and
// again only when the configured key changes.
std::shared_ptr<const CStoredPasswordCipher> GetStoredPasswordCipher()
{
    static std::mutex mutex;
    static QByteArray cachedKey;
    static std::shared_ptr<const CStoredPasswordCipher> cached;
    const QByteArray key = GetStoredPasswordKey(kStoredPasswordKind);
    std::lock_guard<std::mutex> lock(mutex);
    if (!cached || key != cachedKey) {
        cached = std::make_shared<const CStoredPasswordCipher>(key.constData(), size_t(key.size()));
        cachedKey = key;
    }
    return cached;
}

QByteArray GetStoredPasswordKey(int nKind)
{
    if (nKind < 0 || nKind > 3)
        return {};
    const QByteArray configured = ConfiguredKey(nKind);
    if (!configured.isEmpty())
        return configured;
    return QByteArray(reinterpret_cast<const char *>(kBuiltInKeys[nKind]), 8);
}

bool GetStoredPasswordKey(CByteBuffer &out, int nKind)
{
    const QByteArray key = GetStoredPasswordKey(nKind);
    if (key.isEmpty()) {
        out.Free();
        return false;
    }
    return out.Assign(key.constData(), quint32(key.size()));
}

QByteArray EncryptStoredPassword(const QByteArray &plain)
{
    return GetStoredPasswordCipher()->Encrypt(plain);
}

QByteArray DecryptStoredPassword(const QByteArray &stored)
{
    return GetStoredPasswordCipher()->Decrypt(stored);
}
