/*
 * Tests the editable list of site accounts on top of the account store. Changes go through the
 * list, which updates the store and then calls the save callback; the fixture merely counts those
 * calls, while the final test really writes and reloads the accounts. Refused changes must leave
 * both the store and the save count alone. Load has to follow the filling of the store, since that
 * is how existing accounts become rows.
 */
#include "dialogs/accounts/SiteAccountList.h"
#include "platform/TraceSink.h"
#include "store/AccountPersistence.h"
#include "store/AccountStore.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <QFile>

namespace {

ACCOUNT Account(const char *site, const char *user, const char *password)
{
    return {QString::fromLatin1(site), QString::fromLatin1(user), QString::fromLatin1(password)};
}

class SiteAccountListTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // These go straight into the store, so the save count is still zero when a test begins.
        store.Add(Account("ftp://one.example/", "ann", "pw-one"));
        store.Add(Account("https://two.example/", "bob", "pw-two"));
        list.Load();
    }
    QString Password(const char *site)
    {
        QString key = QString::fromLatin1(site);
        // For a site that is not stored the password comes back empty, which the edit test uses to
        // show that the old entry is gone.
        return store.Lookup(key).strPassword;
    }

    CAccountStore store;
    int saves = 0;
    // Declared last because it takes the store, and its callback changes the counter; both must
    // exist before it and outlive it.
    CSiteAccountList list {store, [this] { ++saves; }};
};

} // namespace

TEST_F(SiteAccountListTest, AddRefusesASiteThatIsListed)
{
    ASSERT_EQ(list.Rows().size(), 2);
    // Sites are compared without regard to case, so this is the first row's site again.
    EXPECT_EQ(list.Add(Account("FTP://ONE.example/", "x", "y")), CSiteAccountList::SITE_TAKEN);
    EXPECT_EQ(saves, 0);
    EXPECT_EQ(list.Add(Account("http://three.example/", "cy", "pw-three")), CSiteAccountList::DONE);
    EXPECT_EQ(saves, 1);
    // A new account becomes the last row. A row carries site and user name but no password.
    EXPECT_EQ(list.Rows().back(),
              (CSiteAccountList::ROW {QStringLiteral("http://three.example/"), QStringLiteral("cy")}));
    EXPECT_EQ(Password("http://three.example/"), QStringLiteral("pw-three"));
}

TEST_F(SiteAccountListTest, EditMovesTheAccountAndRefusesAnotherRowsSite)
{
    const ACCOUNT opened = list.AccountAt(0);
    EXPECT_EQ(opened.strPassword, QStringLiteral("pw-one"));
    // Changing the site removes the old entry and adds the new one, yet counts as one save.
    EXPECT_EQ(list.Edit(0, Account("ftp://uno.example/", "ann2", "pw-uno")), CSiteAccountList::DONE);
    EXPECT_EQ(saves, 1);
    EXPECT_TRUE(Password("ftp://one.example/").isEmpty());
    EXPECT_EQ(Password("ftp://uno.example/"), QStringLiteral("pw-uno"));
    EXPECT_EQ(list.Rows()[0].strUserName, QStringLiteral("ann2"));

    // Saving under the other row's site would silently replace its account.
    EXPECT_EQ(list.Edit(0, Account("https://TWO.example/", "ann", "pw")), CSiteAccountList::SITE_TAKEN);
    // The refused edit left the other account's password and the save count as they were.
    EXPECT_EQ(Password("https://two.example/"), QStringLiteral("pw-two"));
    EXPECT_EQ(saves, 1);

    // Without a selected row an edit adds.
    EXPECT_EQ(list.Edit(-1, Account("http://four.example/", "dee", "pw-four")), CSiteAccountList::DONE);
    EXPECT_EQ(list.Rows().size(), 3);
    EXPECT_EQ(saves, 2);
}

TEST_F(SiteAccountListTest, DeleteSelectsTheRowAbove)
{
    list.Add(Account("http://three.example/", "cy", "pw-three"));
    // Deleting row 1 selects row 0. Deleting row 0 keeps 0 while a row remains, and gives -1 once
    // the list is empty.
    EXPECT_EQ(list.Delete(1), 0);
    EXPECT_EQ(list.Delete(0), 0);
    EXPECT_EQ(list.Delete(0), -1);
    EXPECT_EQ(list.Delete(0), -1) << "nothing left to delete";
    EXPECT_EQ(store.GetCount(), 0);
    // One save for the add and three for the deletions; the call on the empty list saves nothing.
    EXPECT_EQ(saves, 4);
}

TEST(SiteAccountSaving, PasswordsAreStoredEncipheredAndNeverTraced)
{
    // Must come before any saving, so that the accounts land in the temporary home.
    quarn::test::TempHome home;
    QStringList traced;
    platform::TraceSink::SetSink([&](const QString &line) { traced << line; });
    CAccountStore store;
    CSiteAccountList list(store, [&] { SaveAccounts(store); });
    list.Load();
    ASSERT_EQ(list.Add(Account("ftp://one.example/", "ann", "Pl4inSecret")), CSiteAccountList::DONE);
    // Keeping the row's own site is not a clash, so a password can be changed in place.
    ASSERT_EQ(list.Edit(0, Account("ftp://one.example/", "ann", "Other5ecret")), CSiteAccountList::DONE);
    // The sink refers to a local list of lines, so it is removed before the test ends.
    platform::TraceSink::SetSink(nullptr);

    QFile hive(home.ConfigHome() + QStringLiteral("/Quarn Software/user.reg"));
    ASSERT_TRUE(hive.open(QIODevice::ReadOnly));
    const QByteArray text = hive.readAll();
    // Shows that accounts were really written; otherwise the absence of the passwords would prove
    // nothing.
    EXPECT_TRUE(text.contains("Accounts"));
    for (const char *secret : {"Pl4inSecret", "Other5ecret"}) {
        EXPECT_FALSE(text.contains(secret));
        // The plain bytes written out as hexadecimal digits would be just as readable, so that
        // form is excluded too.
        EXPECT_FALSE(text.contains(QString::fromLatin1(secret).toUtf8().toHex()));
        EXPECT_FALSE(traced.join(QString()).contains(QString::fromLatin1(secret)));
    }
    // A fresh store can get the password only from the saved file, which proves that it can be
    // deciphered again.
    CAccountStore reloaded;
    LoadAccounts(reloaded);
    QString site = QStringLiteral("ftp://one.example/");
    EXPECT_EQ(reloaded.Lookup(site).strPassword, QStringLiteral("Other5ecret"));
}
