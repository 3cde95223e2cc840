/*
 * Copies the account store to and from the registry. A save packs each account into a property
 * bag, enciphers the bag's bytes and writes them under the account's position in the snapshot. A
 * load undoes these steps for 0, 1, 2 and so on and adds the results to the store. Both use the
 * same key, and a load that reaches a missing number ends with a save, so that the numbering
 * follows the store's order again.
 */
#include "store/AccountPersistence.h"

#include "store/AccountStore.h"
#include "store/Settings.h"
#include "store/StoredPasswordKey.h"
#include "util/PropertyBag.h"
#include "util/RegistryRoutines.h"
#include "util/TextConversion.h"

#include <QStringList>

namespace {

const QString kSiteKey = QStringLiteral("Accountname");
const QString kUserKey = QStringLiteral("Username");
const QString kPasswordKey = QStringLiteral("Password");

// Larger than any account a user types; values the program writes itself may
// exceed the 2048 bytes of a plain binary read, and must load again.
constexpr qsizetype kMaxAccountValueBytes = 64 * 1024;

// An absent or zero-length field gives empty text, so ParseAccount sees no difference between a
// missing user name and an empty one.
QString BagText(const CPropertyBag &bag, const QString &key)
{
    uint32_t length = 0;
    const uint8_t *bytes = bag.Get(length, key);
    QString text;
    if (bytes && length > 0)
        ConvertUTF8ToWide(reinterpret_cast<const char *>(bytes), int(length), text);
    return text;
}

QByteArray SerializeAccount(const ACCOUNT &account)
{
    CPropertyBag bag;
    bag.SetString(kSiteKey, account.strSite);
    bag.SetString(kUserKey, account.strUserName);
    bag.SetString(kPasswordKey, account.strPassword);
    CByteBuffer bytes;
    bag.Save(bytes);
    return QByteArray(reinterpret_cast<const char *>(bytes.GetData()), qsizetype(bytes.GetSize()));
}

// False when the value does not decrypt, holds no bag, or names no site.
bool ParseAccount(const QByteArray &stored, ACCOUNT &account)
{
    const QByteArray plain = DecryptStoredPassword(stored);
    if (plain.isEmpty())
        return false;
    CPropertyBag bag;
    if (!bag.Load(reinterpret_cast<const uint8_t *>(plain.constData()), uint32_t(plain.size()))
        || bag.GetCount() == 0)
        return false;
    account.strSite = BagText(bag, kSiteKey);
    account.strUserName = BagText(bag, kUserKey);
    account.strPassword = BagText(bag, kPasswordKey);
    // Only the site is required, because it is the store's key; the user name and password may be
    // empty.
    return !account.strSite.isEmpty();
}

// A value name the save numbering owns: decimal digits without a leading zero.
bool IsAccountIndex(const QString &name, qsizetype &index)
{
    // At most nine digits keep the number at or below 999999999, so the conversion below cannot
    // overflow. "0" and "12" pass, "007" does not.
    if (name.isEmpty() || name.size() > 9 || (name.size() > 1 && name.startsWith(QLatin1Char('0'))))
        return false;
    for (QChar ch : name) {
        if (ch < QLatin1Char('0') || ch > QLatin1Char('9'))
            return false;
    }
    index = name.toLongLong();
    return true;
}

} // namespace

QString AccountsKeyPath()
{
    return CSettings::KeyPath() + QStringLiteral("\\Accounts");
}

void SaveAccounts(const CAccountStore &store)
{
    // The values written and the count in the stale test below must come from the same snapshot,
    // as another thread may change the store meanwhile.
    const std::vector<ACCOUNT> accounts = store.GetAll();
    HKEY key = nullptr;
    if (platform::RegCreateKey(platform::HKEY_CURRENT_USER, AccountsKeyPath(), &key)
        != platform::ERROR_SUCCESS)
        return;

    for (size_t i = 0; i < accounts.size(); ++i) {
        const QByteArray stored = EncryptStoredPassword(SerializeAccount(accounts[i]));
        RegWriteBinary(key, QString::number(i), stored.constData(), quint32(stored.size()));
    }

    // Names are collected first and deleted after the enumeration, since deleting inside the loop
    // would shift the indexes and skip values. With two accounts and values "0" to "3", the list
    // becomes "2" and "3". Names that are not plain numbers are left alone.
    QStringList stale;
    QString name;
    for (quint32 i = 0; platform::RegEnumValue(key, i, &name, nullptr, nullptr) == platform::ERROR_SUCCESS;
         ++i) {
        qsizetype index = 0;
        if (IsAccountIndex(name, index) && size_t(index) >= accounts.size())
            stale.append(name);
    }
    for (const QString &value : stale)
        platform::RegDeleteValue(key, value);
    platform::RegCloseKey(key);
}

void LoadAccounts(CAccountStore &store)
{
    HKEY key = nullptr;
    if (platform::RegCreateKey(platform::HKEY_CURRENT_USER, AccountsKeyPath(), &key)
        != platform::ERROR_SUCCESS)
        return;

    bool complete = true;
    for (quint32 i = 0;; ++i) {
        QByteArray stored;
        quint32 type = 0;
        const long rc = platform::RegQueryValue(key, QString::number(i), &type, &stored);
        if (rc == platform::ERROR_FILE_NOT_FOUND)
            break;
        if (rc != platform::ERROR_SUCCESS) {
            // The hive could not be read: renumbering now would delete what was not read.
            complete = false;
            break;
        }
        ACCOUNT account;
        // A skipped value leaves a gap that the closing save removes: if "1" of "0", "1" and "2"
        // is damaged and the store was empty, the two loaded accounts are saved as "0" and "1",
        // and "2" is deleted.
        if (stored.size() > kMaxAccountValueBytes || !ParseAccount(stored, account))
            continue;
        // Lookup lower-cases its argument in place, so it gets a copy. Without this test Add would
        // let a later value replace an earlier one for the same site; as it is, the first one
        // wins.
        QString site = account.strSite;
        if (store.Lookup(site).IsEmpty())
            store.Add(account);
    }
    platform::RegCloseKey(key);
    if (complete)
        SaveAccounts(store);
}
