#include "store/AccountPersistence.h"
#include "store/AccountStore.h"
#include "store/StoredPasswordKey.h"

#include "RegistrySnapshot.h"
#include "support/TempHome.h"
#include "util/PropertyBag.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using namespace quarn::test;
using platform::HKEY_CURRENT_USER;

const QString kAccounts = QStringLiteral("Software\\Quarn Software\\QuarnDM\\Accounts");

std::set<QString> ValueNames()
{
    std::set<QString> names;
    for (const auto &entry : RegistrySnapshot(HKEY_CURRENT_USER, kAccounts))
        names.insert(entry.first);
    return names;
}

std::set<QString> Names(std::initializer_list<const char *> names)
{
    std::set<QString> out;
    for (const char *name : names)
        out.insert(QString::fromLatin1(name));
    return out;
}

// A value as the program writes it, for a site, user and password.
QByteArray StoredAccount(const QString &site, const QString &user, const QString &password)
{
    CPropertyBag bag;
    bag.SetString(QStringLiteral("Accountname"), site);
    bag.SetString(QStringLiteral("Username"), user);
    bag.SetString(QStringLiteral("Password"), password);
    CByteBuffer bytes;
    bag.Save(bytes);
    return EncryptStoredPassword(
        QByteArray(reinterpret_cast<const char *>(bytes.GetData()), int(bytes.GetSize())));
}

void PutAccount(const char *index, const QByteArray &value)
{
    PutValue(HKEY_CURRENT_USER, kAccounts, QString::fromLatin1(index), platform::REG_BINARY, value);
}

TEST(AccountPersistence, SaveWritesDenseValuesDeletesHigherOnesAndReloads)
{
    TempHome home;
    // Left over from a longer list: every one of them must go.
    for (const char *index : {"3", "4", "9"})
        PutAccount(index,
                   StoredAccount(QStringLiteral("http://old/"), QStringLiteral("x"),
                                 QStringLiteral("old-secret")));
    PutValue(HKEY_CURRENT_USER, kAccounts, QStringLiteral("note"), platform::REG_SZ,
             Utf16Bytes(QStringLiteral("kept")));

    CAccountStore store;
    store.Add({QStringLiteral("http://example.com/"), QStringLiteral("ann"), QStringLiteral("pw1")});
    store.Add({QStringLiteral("ftp://Ünïcode.example/"), QStringLiteral("jörg"), QStringLiteral("пароль")});
    store.Add({QStringLiteral("https://x.example/"), QString(), QString()});
    SaveAccounts(store);
    EXPECT_EQ(ValueNames(), Names({"0", "1", "2", "note"}));

    const auto values = RegistrySnapshot(HKEY_CURRENT_USER, kAccounts);
    EXPECT_EQ(values.at(QStringLiteral("0")).first, quint32(platform::REG_BINARY));
    EXPECT_FALSE(values.at(QStringLiteral("0")).second.contains("pw1")) << "never in the clear";

    CAccountStore loaded;
    LoadAccounts(loaded);
    EXPECT_EQ(loaded.GetAll(), store.GetAll());
    QString site = QStringLiteral("FTP://üNÏCODE.example/");
    EXPECT_EQ(loaded.Lookup(site).strPassword, QStringLiteral("пароль"));

    // Removing accounts leaves no enciphered password of them behind.
    QString removed = QStringLiteral("http://example.com/");
    loaded.Remove(removed);
    loaded.Remove(site);
    SaveAccounts(loaded);
    EXPECT_EQ(ValueNames(), Names({"0", "note"}));
}

TEST(AccountPersistence, LoadSkipsUnreadableValuesAndDuplicatesAndStopsAtAGap)
{
    TempHome home;
    PutAccount("0", StoredAccount(QStringLiteral("http://a/"), QStringLiteral("ua"), QStringLiteral("pa")));
    PutAccount("1", QByteArray(24, '\x5A'));                      // does not decrypt
    PutAccount("2", EncryptStoredPassword("not a property bag")); // no bag
    PutAccount("3", StoredAccount(QStringLiteral("HTTP://A/"), QStringLiteral("dup"), QStringLiteral("dup")));
    PutAccount("4", StoredAccount(QStringLiteral("http://b/"), QStringLiteral("ub"), QStringLiteral("pb")));
    PutAccount("6",
               StoredAccount(QStringLiteral("http://after-gap/"), QStringLiteral("u"), QStringLiteral("p")));

    CAccountStore store;
    LoadAccounts(store);
    ASSERT_EQ(store.GetCount(), 2);
    QString a = QStringLiteral("http://a/"), b = QStringLiteral("http://b/"),
            gap = QStringLiteral("http://after-gap/");
    EXPECT_EQ(store.Lookup(a).strUserName, QStringLiteral("ua")) << "the first of two equal sites wins";
    EXPECT_EQ(store.Lookup(b).strPassword, QStringLiteral("pb"));
    EXPECT_TRUE(store.Lookup(gap).IsEmpty()) << "loading stops at the first missing number";

    // The save at the end renumbers what loaded.
    EXPECT_EQ(ValueNames(), Names({"0", "1"}));
    CAccountStore again;
    LoadAccounts(again);
    EXPECT_EQ(again.GetAll(), store.GetAll());
}

TEST(AccountPersistence, AccountsLongerThanAPlainBinaryReadLoadAgain)
{
    TempHome home;
    CAccountStore store;
    store.Add(
        {QStringLiteral("http://long/"), QString(1500, QLatin1Char('u')), QString(1500, QChar(0x00E9))});
    SaveAccounts(store);
    EXPECT_GT(RegistrySnapshot(HKEY_CURRENT_USER, kAccounts).at(QStringLiteral("0")).second.size(), 2048);

    CAccountStore loaded;
    LoadAccounts(loaded);
    EXPECT_EQ(loaded.GetAll(), store.GetAll());
}

} // namespace
