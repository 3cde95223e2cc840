/*
 * Reads and writes binary values in per-section registry keys under HKEY_CURRENT_USER. Both calls
 * go through OpenSection, open the key for that one value and close it again, so no handle is kept
 * between calls.
 */
#include "core/AppProfile.h"

#include "platform/Registry.h"
#include "store/Settings.h"

namespace {

// Opens (creating when asked) the section's key; null on failure.
platform::HKEY OpenSection(const QString &section, bool create)
{
    platform::HKEY key = nullptr;
    const QString path = CAppProfile::SectionKeyPath(section);
    // Only a write creates the key; reading an unknown section fails and leaves no empty key
    // behind.
    const long result = create ? platform::RegCreateKey(platform::HKEY_CURRENT_USER, path, &key)
                               : platform::RegOpenKey(platform::HKEY_CURRENT_USER, path, &key);
    return result == platform::ERROR_SUCCESS ? key : nullptr;
}

} // namespace

QString CAppProfile::SectionKeyPath(const QString &section)
{
    return CSettings::KeyPath() + QStringLiteral("\\Quarn\\") + section;
}

bool CAppProfile::ReadBinary(const QString &section, const QString &entry, QByteArray &out)
{
    platform::HKEY key = OpenSection(section, false);
    if (!key)
        return false;
    quint32 type = 0;
    QByteArray bytes;
    // An entry of another registry type counts as not found.
    const bool found = platform::RegQueryValue(key, entry, &type, &bytes) == platform::ERROR_SUCCESS
        && type == platform::REG_BINARY;
    platform::RegCloseKey(key);
    // The caller's bytes are replaced only on success, so a default put in `out` beforehand
    // survives a failed read.
    if (found)
        out = bytes;
    return found;
}

bool CAppProfile::WriteBinary(const QString &section, const QString &entry, const QByteArray &bytes)
{
    platform::HKEY key = OpenSection(section, true);
    if (!key)
        return false;
    const bool ok =
        platform::RegSetValue(key, entry, platform::REG_BINARY, bytes.constData(), quint32(bytes.size()))
        == platform::ERROR_SUCCESS;
    platform::RegCloseKey(key);
    return ok;
}
