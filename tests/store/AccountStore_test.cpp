#include "store/AccountStore.h"
#include "store/URLCredentials.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

TEST(AccountStore, LookupIsCaseInsensitiveExactAndLowerCasesTheCallersText)
{
    CAccountStore store;
    store.Add({QStringLiteral("HTTP://Example.COM/"), QStringLiteral("Ann"), QStringLiteral("Pw")});
    ASSERT_EQ(store.GetCount(), 1);
    EXPECT_EQ(store.GetAt(0).strSite, QStringLiteral("http://example.com/"));

    QString site = QStringLiteral("http://EXAMPLE.com/");
    const ACCOUNT found = store.Lookup(site);
    EXPECT_EQ(site, QStringLiteral("http://example.com/"));
    EXPECT_EQ(found.strUserName, QStringLiteral("Ann"));
    EXPECT_EQ(found.strPassword, QStringLiteral("Pw")) << "only the site is lower-cased";

    QString withPath = QStringLiteral("http://example.com/file.zip");
    EXPECT_TRUE(store.Lookup(withPath).IsEmpty()) << "no prefix matching";
    QString without = QStringLiteral("http://example.com");
    EXPECT_TRUE(store.Lookup(without).IsEmpty());

    QString nonAscii = QStringLiteral("FTP://ÄÖÜ.example/");
    store.Add({nonAscii, QStringLiteral("ü"), QStringLiteral("ß")});
    QString probe = QStringLiteral("ftp://äöü.EXAMPLE/");
    EXPECT_EQ(store.Lookup(probe).strUserName, QStringLiteral("ü"));

    EXPECT_TRUE(store.GetAt(2).IsEmpty());
    EXPECT_TRUE(store.GetAt(-1).IsEmpty());
}

TEST(AccountStore, AddReplacesAndModifyMovesOntoAnotherSite)
{
    CAccountStore store;
    store.Add({QStringLiteral("http://a/"), QStringLiteral("u1"), QStringLiteral("p1")});
    store.Add({QStringLiteral("HTTP://A/"), QStringLiteral("u2"), QStringLiteral("p2")});
    ASSERT_EQ(store.GetCount(), 1);
    EXPECT_EQ(store.GetAt(0).strUserName, QStringLiteral("u2"));

    store.Add({QStringLiteral("http://b/"), QStringLiteral("ub"), QStringLiteral("pb")});
    QString oldSite = QStringLiteral("HTTP://A/");
    ACCOUNT moved {QStringLiteral("HTTP://B/"), QStringLiteral("new"), QStringLiteral("npw")};
    EXPECT_TRUE(store.Modify(oldSite, moved));
    EXPECT_EQ(oldSite, QStringLiteral("http://a/"));
    EXPECT_EQ(moved.strSite, QStringLiteral("http://b/"));
    ASSERT_EQ(store.GetCount(), 1) << "the account under the new site is replaced";
    EXPECT_EQ(store.GetAt(0),
              (ACCOUNT {QStringLiteral("http://b/"), QStringLiteral("new"), QStringLiteral("npw")}));

    QString missing = QStringLiteral("http://none/");
    ACCOUNT other {QStringLiteral("http://c/"), {}, {}};
    EXPECT_FALSE(store.Modify(missing, other));
    EXPECT_EQ(store.GetCount(), 1);

    QString removeSite = QStringLiteral("HTTP://b/");
    EXPECT_TRUE(store.Remove(removeSite));
    EXPECT_EQ(removeSite, QStringLiteral("http://b/"));
    EXPECT_FALSE(store.Remove(removeSite));
    store.Add({QStringLiteral("http://x/"), {}, {}});
    store.RemoveAll();
    EXPECT_EQ(store.GetCount(), 0);
    EXPECT_TRUE(ACCOUNT().IsEmpty());
}

TEST(AccountStore, SnapshotWhileAnotherThreadChangesTheStoreHoldsNoEmptyAccount)
{
    CAccountStore store;
    std::atomic<bool> stop {false};
    std::thread writer([&] {
        for (int i = 0; !stop; ++i) {
            QString site = QStringLiteral("http://h%1/").arg(i % 7);
            store.Add({site, QStringLiteral("u"), QStringLiteral("p")});
            store.Remove(site);
        }
    });
    for (int round = 0; round < 2000; ++round) {
        for (const ACCOUNT &account : store.GetAll())
            ASSERT_FALSE(account.IsEmpty());
    }
    stop = true;
    writer.join();
}

struct SplitCase
{
    const char *url;
    int result;
    const char *urlAfter;
    const char *user;
    const char *password;
};

TEST(SplitURLCredentials, TableOfURLs)
{
    const SplitCase cases[] = {
        {"http://ann:secret@example.com/dir/file.zip", 1, "http://example.com/dir/file.zip", "ann", "secret"},
        {"ftp://:@h/", 1, "ftp://h/", "", ""},
        {"ftp://ann:@h/f", 1, "ftp://h/f", "ann", ""},
        {"ftp://ann:pa:ss@h/f", 1, "ftp://h/f", "ann", "pa:ss"},
        {"http://example.com/a@b/c", 0, "http://example.com/a@b/c", "-", "-"}, // "@" in the path
        {"http://ann:secret@example.com", 0, "http://ann:secret@example.com", "-",
         "-"},                                                               // no "/" after the host
        {"http://ann@example.com/", 0, "http://ann@example.com/", "-", "-"}, // no ":" before the "@"
        {"ann:secret@example.com/", 0, "ann:secret@example.com/", "-", "-"}, // no "://"
        {"http://example.com/", 0, "http://example.com/", "-", "-"},
        {"", 0, "", "-", "-"},
    };
    for (const auto &c : cases) {
        QString url = QString::fromUtf8(c.url), user = QStringLiteral("-"), password = QStringLiteral("-");
        EXPECT_EQ(SplitURLCredentials(url, user, password), c.result) << c.url;
        EXPECT_EQ(url, QString::fromUtf8(c.urlAfter)) << c.url;
        EXPECT_EQ(user, QString::fromUtf8(c.user)) << c.url;
        EXPECT_EQ(password, QString::fromUtf8(c.password)) << c.url;
    }
}

} // namespace
