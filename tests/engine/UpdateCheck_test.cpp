// The update check: its question, the reading of the answer, and the exchange
// with a real nginx over TLS that trusts only the test CA.
#include "engine/update/UpdateCheck.h"
#include "support/NginxServer.h"
#include "support/TempHome.h"
#include "support/TestCa.h"

#include <gtest/gtest.h>

#include <QUrlQuery>

using namespace quarn::test;

namespace {

// Four entries, each picked for one parsing rule: a type with a letter behind its digit, a name
// padded with blanks, PATTERN placed before DOMAIN, and a domain of one label. The last is the
// only one the parser drops, so tests that append this list expect three sites.
const QString kSites = QStringLiteral(
    "<qnversionsupportedsites>\n<XML_SITE_LIST>\n"
    "<SITE_INFO><NAME>Clips</NAME><DETECTTYPE>1x</DETECTTYPE><DOMAIN>clips.example</DOMAIN><PATTERN>/watch</"
    "PATTERN></SITE_INFO>\n"
    "<SITE_INFO><NAME> Films "
    "</NAME><DETECTTYPE>0</DETECTTYPE><DOMAIN>films.example.org</DOMAIN><PATTERN></PATTERN></SITE_INFO>\n"
    "<SITE_INFO><NAME>Late</NAME><DETECTTYPE>1</DETECTTYPE><PATTERN>/v/</PATTERN><DOMAIN>late.example</"
    "DOMAIN></SITE_INFO>\n"
    "<SITE_INFO><NAME>All</NAME><DETECTTYPE>1</DETECTTYPE><DOMAIN>com</DOMAIN><PATTERN></PATTERN></"
    "SITE_INFO>\n"
    "</XML_SITE_LIST>\n</qnversionsupportedsites>");

TEST(UpdateCheck, TheQuestionCarriesEveryValuePercentEncoded)
{
    // The path, the id, the system text and the last number come from the caller and end up before
    // the question mark, in g, in s and in t. The values of i, v and p are not passed in here, so
    // the class supplies them.
    const QString path =
        CUpdateCheck::BuildRequestPath(QStringLiteral("/quarndm/version.php"),
                                       QStringLiteral("0a1b2c3d-aaaa-bbbb-cccc-0123456789ab"),
                                       QStringLiteral("6.1.0-x86-8"), 0);
    EXPECT_EQ(path,
              QStringLiteral("/quarndm/version.php?g=0a1b2c3d-aaaa-bbbb-cccc-0123456789ab&i=quarndm_en"
                             "&v=6.2.2.3300&p=qn&s=6.1.0-x86-8&t=0"));
    // A value from the user's registry cannot add a header line or a parameter.
    const QString hostile =
        CUpdateCheck::BuildRequestPath(QStringLiteral("/v"), QStringLiteral("x\r\nHost: evil&t=9"),
                                       QStringLiteral("a b"), 42);
    EXPECT_FALSE(hostile.contains(QLatin1Char('\n')));
    EXPECT_FALSE(hostile.contains(QLatin1Char(' ')));
    // Parsing the query back proves more than the missing blanks do. Had the ampersand in the id
    // gone out raw, the query would hold t=9 ahead of t=42, and queryItemValue returns the first
    // match, so the check of t below would see 9.
    const QUrlQuery query(hostile.mid(hostile.indexOf(QLatin1Char('?')) + 1));
    EXPECT_EQ(query.queryItemValue("g", QUrl::FullyDecoded), QStringLiteral("x\r\nHost: evil&t=9"));
    EXPECT_EQ(query.queryItemValue("t"), QStringLiteral("42"));
}

TEST(UpdateCheck, TagsAreFoundInAnyCaseAndValuesKeepTheirs)
{
    // The opening and closing tags of the version differ from each other in case, so the two
    // cannot be matched by comparing them as written. Beta, Get.bin and News carry capitals that
    // would be lost if values were cut from a lower-cased copy.
    const QString reply = QStringLiteral("<QNVersion>6.3.0.100-Beta</qnVERSION>"
                                         "<qnversionlink>https://example.com/Get.bin</qnversionlink>"
                                         "<QNVERSIONCHANGELOG>one\ntwo</QNVERSIONCHANGELOG>"
                                         "<qnversionttl>https://example.com/News</qnversionttl>");
    const UPDATE_REPLY out = CUpdateCheck::ParseReply(reply);
    EXPECT_EQ(out.strVersion, QStringLiteral("6.3.0.100-Beta"));
    EXPECT_EQ(out.strLink, QStringLiteral("https://example.com/Get.bin"));
    // A bare line feed in the change log comes out as carriage return plus line feed, so the seven
    // characters sent become eight.
    EXPECT_EQ(out.strChangeLog, QStringLiteral("one\r\ntwo"));
    EXPECT_EQ(out.strNoticeTarget, QStringLiteral("https://example.com/News"));
    EXPECT_FALSE(out.bHasSiteList);

    // A closing tag without its opening tag: from the opening tag's length to the closing tag.
    const QString cut = QStringLiteral("abcdefghijklmnop</qnversion>");
    // The opening tag with its brackets is 11 characters long, so the cut starts at index 11, the
    // letter l, and runs to the closing tag at index 16. The lower-cased copy must keep the same
    // offsets as the original, which it does for this text.
    EXPECT_EQ(CUpdateCheck::CutValue(cut, cut.toLower(), QStringLiteral("qnversion")),
              QStringLiteral("lmnop"));
    // The longer name begins with the name of the tag that is present, so this also shows that a
    // shared beginning is not taken for a match.
    EXPECT_EQ(CUpdateCheck::CutValue(cut, cut.toLower(), QStringLiteral("qnversionlink")), QString())
        << "neither tag";

    // The running version goes first and the offered one second, and the order matters for the
    // empty case below. The comparison is for equal text without regard to case and knows no
    // ordering: 3299 counts as new against 3300.
    EXPECT_FALSE(CUpdateCheck::IsNewVersion(QStringLiteral("6.2.2.3300"), QStringLiteral("6.2.2.3300")));
    EXPECT_FALSE(
        CUpdateCheck::IsNewVersion(QStringLiteral("6.2.2.3300-rc"), QStringLiteral("6.2.2.3300-RC")));
    EXPECT_TRUE(CUpdateCheck::IsNewVersion(QStringLiteral("6.2.2.3300"), QStringLiteral("6.2.2.3299")))
        << "any other text counts as new";
    EXPECT_FALSE(CUpdateCheck::IsNewVersion(QStringLiteral("6.2.2.3300"), QString()))
        << "no version, no notice";
}

TEST(UpdateCheck, OnlyWebAddressesAreTakenAsTargets)
{
    // None of these is an http or https address: three carry other schemes, one is a bare path and
    // one is plain words.
    for (const char *target : {"file:///home/user/.bashrc", "/usr/share/applications/x.desktop",
                               "smb://host/share", "javascript:alert(1)", "not an address"}) {
        // Both placeholders have the same number, so one arg call fills the notice target and the
        // link with the same text, and both fields are tested in a single round.
        const QString reply =
            QStringLiteral("<qnversionttl>%1</qnversionttl><qnversionlink>%1</qnversionlink>")
                .arg(QString::fromLatin1(target));
        const UPDATE_REPLY out = CUpdateCheck::ParseReply(reply);
        EXPECT_TRUE(out.strNoticeTarget.isEmpty()) << target;
        EXPECT_TRUE(out.strLink.isEmpty()) << target;
    }
}

TEST(UpdateCheck, SiteListInOrderWithUnusableDomainsDropped)
{
    // The version element in front shows that the list is found behind other elements and need not
    // start the answer.
    const UPDATE_REPLY out = CUpdateCheck::ParseReply(QStringLiteral("<qnversion>1</qnversion>") + kSites);
    ASSERT_TRUE(out.bHasSiteList);
    ASSERT_EQ(out.sites.size(), 3u) << "the one-label domain \"com\" is dropped";
    EXPECT_EQ(out.sites[0].NAME, QStringLiteral("Clips"));
    EXPECT_EQ(out.sites[0].DETECTTYPE, 1) << "the leading number";
    EXPECT_EQ(out.sites[0].DOMAIN, QStringLiteral("clips.example"));
    EXPECT_EQ(out.sites[0].PATTERN, QStringLiteral("/watch"));
    EXPECT_EQ(out.sites[1].NAME, QStringLiteral("Films")) << "trimmed";
    EXPECT_EQ(out.sites[1].DETECTTYPE, 0);
    // PATTERN before DOMAIN: each child is looked for after the one before it.
    EXPECT_EQ(out.sites[2].DOMAIN, QStringLiteral("late.example"));
    // The pattern /v/ stands before the domain, and the search for PATTERN continues from behind
    // DOMAIN, so it finds nothing. The entry is kept with an empty pattern; a missing pattern is
    // no reason to drop a site.
    EXPECT_EQ(out.sites[2].PATTERN, QString());

    // The flag is checked as well as the vector, because an empty vector alone would not tell an
    // answer without a list from a list whose entries were all dropped.
    const UPDATE_REPLY portal =
        CUpdateCheck::ParseReply(QStringLiteral("<html><body>Sign in to the Wi-Fi</body></html>"));
    EXPECT_FALSE(portal.bHasSiteList) << "a page without a list is no list";
    EXPECT_TRUE(portal.sites.empty());
}

// Each test gets a fresh home and server. SetUp only chooses the certificate; the tests write
// their files first and start the server themselves.
class UpdateCheckServer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const TestCa &ca = TestCa::Shared();
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs its exchange
        // with an unusable CA.
        ASSERT_TRUE(ca.IsValid());
        nginx.UseTls(ca, TestCa::Good);
    }

    // Every call builds a new CUpdateCheck, so nothing carries over from one exchange to the next.
    // The host includes the port, since the test server does not listen on the usual one.
    bool Check(const QString &path, UPDATE_REPLY &out, QString *error = nullptr)
    {
        UPDATE_CHECK_SETTINGS settings;
        settings.strHost = QStringLiteral("localhost:%1").arg(nginx.Port());
        settings.strPath = path;
        CUpdateCheck check;
        return check.Check(settings, QStringLiteral("id"), QStringLiteral("os"), 3, out, error);
    }

    // Declared before the server, so it is constructed first and destroyed last, and the server
    // lives wholly within it.
    TempHome home;
    NginxServer nginx;
};

TEST_F(UpdateCheckServer, ANewVersionWithItsTargetAndSites)
{
    ASSERT_TRUE(
        nginx.WriteFile(QStringLiteral("new.php"),
                        ("<qnversion>6.3.0.1</qnversion><qnversionttl>https://example.com/n</qnversionttl>"
                         + kSites)
                            .toUtf8()));
    ASSERT_TRUE(nginx.Start()) << nginx.Error().toStdString();
    UPDATE_REPLY out;
    QString error;
    ASSERT_TRUE(Check(QStringLiteral("/new.php"), out, &error)) << error.toStdString();
    EXPECT_TRUE(
        CUpdateCheck::IsNewVersion(QString::fromLatin1(CUpdateCheck::kProgramVersion), out.strVersion));
    EXPECT_EQ(out.strNoticeTarget, QStringLiteral("https://example.com/n"));
    EXPECT_TRUE(out.bHasSiteList);
    EXPECT_EQ(out.sites.size(), 3u);
}

TEST_F(UpdateCheckServer, TheSameVersionAndADamagedAnswer)
{
    // This text has to equal kProgramVersion, as the check below expects no new version. When the
    // program's version changes, this answer, the damaged one and the v parameter expected in the
    // request path change with it.
    ASSERT_TRUE(nginx.WriteFile(QStringLiteral("same.php"), "<QNVERSION>6.2.2.3300</QNVERSION>"));
    // Cut off in the middle of the site list, with bytes that are not UTF-8.
    ASSERT_TRUE(
        nginx.WriteFile(QStringLiteral("damaged.php"),
                        QByteArray(
                            "<qnversion>6.2.2.3300</qnver\xff\xfe<qnversionsupportedsites><XML_SITE_LI")));
    ASSERT_TRUE(nginx.Start()) << nginx.Error().toStdString();
    UPDATE_REPLY out;
    ASSERT_TRUE(Check(QStringLiteral("/same.php"), out));
    EXPECT_FALSE(
        CUpdateCheck::IsNewVersion(QString::fromLatin1(CUpdateCheck::kProgramVersion), out.strVersion));
    EXPECT_FALSE(out.bHasSiteList);

    // A fresh reply is used, so the empty fields checked below cannot be left over from the first
    // answer.
    UPDATE_REPLY damaged;
    // Check still succeeds here: damage in the text is no failure of the exchange and shows only
    // in what the fields contain.
    ASSERT_TRUE(Check(QStringLiteral("/damaged.php"), damaged));
    EXPECT_FALSE(damaged.bHasSiteList) << "no list without its element";
    EXPECT_TRUE(damaged.sites.empty());
    EXPECT_TRUE(damaged.strNoticeTarget.isEmpty());
    EXPECT_FALSE(
        CUpdateCheck::IsNewVersion(QString::fromLatin1(CUpdateCheck::kProgramVersion), damaged.strVersion))
        << "a cut-off version is no new version";
}

TEST_F(UpdateCheckServer, ErrorsAndUntrustedServersGiveNoAnswer)
{
    // One byte above the limit is the smallest answer that has to be refused.
    ASSERT_TRUE(
        nginx.WriteFile(QStringLiteral("big.php"), QByteArray(CUpdateCheck::kMaxReplyBytes + 1, 'x')));
    ASSERT_TRUE(nginx.Start()) << nginx.Error().toStdString();
    UPDATE_REPLY out;
    EXPECT_FALSE(Check(QStringLiteral("/missing.php"), out)) << "404";
    QString error;
    EXPECT_FALSE(Check(QStringLiteral("/big.php"), out, &error)) << "over the limit";
    // The wording tells a refusal for size from any other failure, so a change to that message
    // must keep this word or change the test.
    EXPECT_TRUE(error.contains(QStringLiteral("larger"))) << error.toStdString();

    // This server offers a complete answer with a version that would count as new, so the
    // certificate is what makes the check fail. It is a second server because the fixture's one
    // already runs with the good certificate.
    NginxServer stranger;
    const TestCa &ca = TestCa::Shared();
    stranger.UseTls(ca, TestCa::Unknown);
    ASSERT_TRUE(stranger.WriteFile(QStringLiteral("v.php"), "<qnversion>9</qnversion>"));
    ASSERT_TRUE(stranger.Start());
    UPDATE_CHECK_SETTINGS settings;
    settings.strHost = QStringLiteral("localhost:%1").arg(stranger.Port());
    settings.strPath = QStringLiteral("/v.php");
    CUpdateCheck check;
    EXPECT_FALSE(check.Check(settings, QStringLiteral("id"), QStringLiteral("os"), 0, out))
        << "a certificate nobody trusts";

    CUpdateCheck cancelled;
    cancelled.Cancel();
    settings.strHost = QStringLiteral("localhost:%1").arg(nginx.Port());
    EXPECT_FALSE(cancelled.Check(settings, QStringLiteral("id"), QStringLiteral("os"), 0, out));
}

TEST(UpdateCheckSettings, HostAndPathAreSettingsWithDefaults)
{
    // The home has to exist before Read is called: with nothing stored in it, the values returned
    // are the built-in defaults.
    TempHome home;
    const UPDATE_CHECK_SETTINGS settings = UPDATE_CHECK_SETTINGS::Read();
    EXPECT_EQ(settings.strHost, QStringLiteral("www.quarnsoft.com"));
    EXPECT_EQ(settings.strPath, QStringLiteral("/quarndm/version.php"));
}

} // namespace
