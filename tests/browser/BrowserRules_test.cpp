/*
 * Checks the browser's decision rules on plain values, without opening a window or loading a page:
 * which addresses are caught as files, where start links lead, how titles and progress are
 * derived, and what the clipboard suggests. Most tests run a table of inputs through a static
 * function and name the failing row. The start-page and document tests instead take one object
 * through a sequence, so their steps depend on the order in which they stand.
 */
#include "browser/BrowserStartPages.h"
#include "browser/FileTypeCatch.h"
#include "browser/QNBrowserDoc.h"
#include "browser/QNBrowserTabs.h"
#include "browser/QNBrowserView.h"
#include "util/CommandIds.h"

#include <gtest/gtest.h>

namespace {

// Google Test prints a std::string as readable text and compares it directly with a literal.
std::string S(const QString &s)
{
    return s.toStdString();
}

TEST(FileTypeCatch, AddressesAndLists)
{
    struct CASE
    {
        const char *url;
        const char *list;
        bool caught;
    } const cases[] = {
        {"http://h/a/x.zip", "ZIP EXE", true}, // the list ignores case
        {"https://h/x.Zip", "exe zip", true},  // so does the extension
        {"ftp://h/x.zip", "zip", true},
        {"http://h/x.zip?dl=1", "zip", false}, // a query after the last dot stays in the extension
        {"http://h/x.html", "zip", false},     // another type opens as a page
        {"http://h/x.zip", "", false},
        {"http://h/x.zip", " zip", true},     // a leading blank hides nothing
        {"http://h/x.rar", "zip  rar", true}, // nor does a double blank
        {"file:///tmp/x.zip", "zip", false},  // only http, https and ftp
        {"about:blank.zip", "zip", false},
        {"javascript:x.zip", "zip", false},
        {"HTTP://h/x.zip", "zip", false},    // the scheme test is case-sensitive
        {"see http://h/x.zip", "zip", true}, // ... and looks anywhere
    };
    for (const CASE &c : cases)
        EXPECT_EQ(CFileTypeCatch::ShouldCatch(QString::fromLatin1(c.url), QString::fromLatin1(c.list)),
                  c.caught)
            << c.url << " / '" << c.list << "'";

    EXPECT_EQ(S(CFileTypeCatch::ExtensionOf(QStringLiteral("http://h/x.ZIP?a=1"))), "zip?a=1");
    EXPECT_EQ(S(CFileTypeCatch::ExtensionOf(QStringLiteral("nodot"))), "nodot")
        << "no dot: the whole address";
    // Without a dot the whole text, put in lower case, serves as the extension, so "NoDot" matches
    // the list word "nodot".
    EXPECT_TRUE(CFileTypeCatch::ListHas(QStringLiteral("nodot"),
                                        CFileTypeCatch::ExtensionOf(QStringLiteral("NoDot"))));
}

TEST(BrowserStartPages, AddressesAndCommands)
{
    // The built-in addresses are read first, because the setters further down replace them in this
    // same object.
    CBrowserStartPages pages;
    EXPECT_EQ(S(pages.GetHomeURL()), "http://search.quarnsoft.com/?ref=qndm&v=6.2.2.3300");
    EXPECT_EQ(S(pages.GetVendorURL()), "https://www.quarnsoft.com/?ref=qndm&v=6.2.2.3300");
    EXPECT_EQ(S(pages.GetStartLink(8)), "http://www.youtube.com/");
    EXPECT_EQ(S(pages.GetStartLink(9)), "http://www.dailymotion.com/");
    EXPECT_EQ(S(pages.GetStartLink(10)), "http://www.metacafe.com/");
    // Links are numbered 1 to 15; the numbers just outside give an empty address.
    EXPECT_TRUE(pages.GetStartLink(0).isEmpty());
    EXPECT_TRUE(pages.GetStartLink(16).isEmpty());

    QStringList hosts;
    // Each link gets a port of its own, 8001 for link 1 up to 8015 for link 15, so a host assigned
    // to the wrong link would show.
    for (int i = 1; i <= CBrowserStartPages::kStartLinkCount; ++i)
        hosts << QStringLiteral("127.0.0.1:%1").arg(8000 + i);
    pages.SetStartLinkHosts(hosts);
    pages.SetPortalAddress(QStringLiteral("http://127.0.0.1:9/"));
    EXPECT_EQ(S(pages.GetStartLink(1)), "http://127.0.0.1:8001/?referral=quarn")
        << "only link 1 has the query";
    EXPECT_EQ(S(pages.GetStartLink(15)), "http://127.0.0.1:8015/");
    EXPECT_EQ(S(pages.GetHomeURL()), "http://127.0.0.1:9/?ref=qndm&v=6.2.2.3300");
    // The refused list must leave the earlier hosts in place, and the old address of link 15 shows
    // that it did.
    pages.SetStartLinkHosts({QStringLiteral("one")});
    EXPECT_EQ(S(pages.GetStartLink(15)), "http://127.0.0.1:8015/") << "a list of another length is refused";

    // The answer 0 means that a command is no start link, which works because link numbers begin
    // at 1.
    EXPECT_EQ(CBrowserStartPages::StartLinkOfCommand(command_ids::kExit), 0);
    EXPECT_EQ(CBrowserStartPages::StartLinkOfCommand(command_ids::kStartLinkFirst), 1);
    EXPECT_EQ(CBrowserStartPages::StartLinkOfCommand(command_ids::kStartLinkLast), 15);
    EXPECT_EQ(CBrowserStartPages::StartLinkOfCommand(command_ids::kClearDetectedVideos), 0);
}

TEST(BrowserDoc, TitlesAndAddresses)
{
    CQNBrowserDoc doc;
    doc.OnNewDocument();
    EXPECT_EQ(S(doc.GetTitle()), "Connecting...");
    doc.SetPageTitle(QStringLiteral("?Page"));
    EXPECT_EQ(S(doc.GetTitle()), "Page");
    doc.SetPageTitle(QStringLiteral("??Two"));
    EXPECT_EQ(S(doc.GetTitle()), "?Two") << "one '?' only";
    // Only a '?' at the start is dropped; one at the end belongs to the title.
    doc.SetPageTitle(QStringLiteral("Plain?"));
    EXPECT_EQ(S(doc.GetTitle()), "Plain?");

    // True means that the address changed, so repeating the same address gives false.
    EXPECT_TRUE(doc.UpdateURL(QStringLiteral("http://a/")));
    EXPECT_FALSE(doc.UpdateURL(QStringLiteral("http://a/")));
    EXPECT_FALSE(doc.UpdateURL(QString())) << "an empty address never replaces one";
    EXPECT_EQ(S(doc.GetURL()), "http://a/");
}

TEST(BrowserView, ProgressStates)
{
    // The state is the number of full quarters reached: 24 of 100 gives 0, 25 gives 1, 74 gives 2
    // and 75 gives 3. The state stops at 3, but the percentage does not: 150 of 100 stays 150. One
    // of three is cut to 33.
    struct CASE
    {
        int progress, maximum, stateBefore, state, percent;
    } const cases[] = {
        {0, 100, -1, 0, 0},  {24, 100, -1, 0, 24},  {25, 100, 0, 1, 25},   {74, 100, 1, 2, 74},
        {75, 100, 2, 3, 75}, {100, 100, 2, 3, 100}, {150, 100, 2, 3, 150}, // state never above 3
        {5, 0, 2, 2, 0},    // a zero maximum: percent 0, the state stays
        {-1, 100, 1, 1, 0}, // negative progress: the same
        {1, 3, -1, 1, 33},
    };
    for (const CASE &c : cases) {
        int state = c.stateBefore;
        // No row expects 77, so a call that left the percentage unset would fail, also in the rows
        // that expect 0.
        int percent = 77;
        CQNBrowserView::ProgressChange(c.progress, c.maximum, state, percent);
        EXPECT_EQ(state, c.state) << c.progress << "/" << c.maximum;
        EXPECT_EQ(percent, c.percent) << c.progress << "/" << c.maximum;
    }
}

TEST(BrowserTabs, OpenAddressSuggestion)
{
    // A suggestion needs a lower-case scheme somewhere in the text; without one the result is
    // empty.
    struct CASE
    {
        const char *clipboard;
        const char *suggestion;
    } const cases[] = {
        {"www.example.com", ""},                                             // a host without a scheme
        {"  see http://a.example/x here \n", "see http://a.example/x here"}, // the whole trimmed text
        {"https://a.example/", "https://a.example/"},
        {"HTTP://A.EXAMPLE/", ""}, // compared with case
        {"", ""},
    };
    for (const CASE &c : cases)
        EXPECT_EQ(S(CQNBrowserTabs::URLSuggestion(QString::fromUtf8(c.clipboard))), c.suggestion)
            << c.clipboard;
}

} // namespace
