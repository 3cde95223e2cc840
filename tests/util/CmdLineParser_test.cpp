/*
 * Checks the two ways to fill the switch map of CCmdLineParser: from one whole command line and
 * from a list of separate arguments. A switch starts with "/" or "-", its key ends at a colon or
 * blank, and a value follows the colon. In a line an unquoted value ends at a blank, while in an
 * argument it keeps its blanks. In both, the first value of a repeated key stays.
 */
#include "util/CmdLineParser.h"

#include <gtest/gtest.h>

namespace {

using Switches = std::map<QString, QString>;

struct LineCase
{
    const char *what;
    QString line;
    Switches expected;
};

TEST(CmdLineParser, ParseTextFollowsTheSwitchRules)
{
    // A switch character counts even in the middle of a word, so the dash in "my-app" starts the
    // key "app\Quarn.exe", which runs to the next blank. Inside a value it does not count, so the
    // slashes of an address stay. "/:v" has an empty key and is dropped, but parsing goes on to
    // "/a".
    const LineCase cases[] = {
        {"empty line", "", {}},
        {"no switch character", "Quarn", {}},
        {"switch without value last",
         "Quarn /URL:http://a/b /minimized",
         {{"URL", "http://a/b"}, {"minimized", ""}}},
        {"quoted value keeps blanks", "/TITLE:\"a b c\" /minimized", {{"TITLE", "a b c"}, {"minimized", ""}}},
        {"unclosed quote takes the rest", "/TITLE:\"a b /x", {{"TITLE", "a b /x"}}},
        {"key and colon at the end", "/x /URL:", {{"x", ""}, {"URL", ""}}},
        {"key, colon, blank", "/newdownload: /URL:http://h/p", {{"newdownload", ""}, {"URL", "http://h/p"}}},
        {"first value wins", "/URL:a /URL:b", {{"URL", "a"}}},
        // The address's blank lets its tail start a switch: why arguments are never joined.
        {"unquoted value ends at its blank",
         "/newdownload: /URL:http://h/a b/c",
         {{"newdownload", ""}, {"URL", "http://h/a"}, {"c", ""}}},
        {"colons inside a value", "/URL:http://h:80/p", {{"URL", "http://h:80/p"}}},
        {"program path with a dash",
         "C:\\x\\my-app\\Quarn.exe /URL:x",
         {{"app\\Quarn.exe", ""}, {"URL", "x"}}},
        {"empty key stores nothing", "/:v /a", {{"a", ""}}},
        {"switch character alone", "Quarn /", {}},
    };
    for (const LineCase &c : cases) {
        CCmdLineParser parser(&c.line, true);
        EXPECT_EQ(parser.m_switches, c.expected) << c.what;
        // The line itself is kept unchanged beside the parsed switches.
        EXPECT_EQ(parser.m_strCmdLine, c.line) << c.what;
    }
}

TEST(CmdLineParser, KeysMatchByCaseOnlyWhenCaseSensitive)
{
    const QString line = "/url:x /minimized";
    CCmdLineParser exact(&line, true);
    EXPECT_FALSE(exact.HasSwitch("URL"));
    // The key was stored as "url", so the exact parser has no "URL" and returns nullopt. Callers
    // can tell this from a switch without a value.
    EXPECT_EQ(exact.GetSwitchValue("URL"), std::nullopt);
    EXPECT_EQ(exact.GetSwitchValue("minimized"), QString(""));
    EXPECT_TRUE(exact.GetSwitchValue("minimized").has_value()) << "no value is empty, not absent";

    CCmdLineParser folded(&line, false);
    EXPECT_EQ(folded.GetSwitchValue("URL"), QString("x"));
}

struct ArgumentsCase
{
    const char *what;
    QStringList arguments;
    Switches expected;
};

TEST(CmdLineParser, EachArgumentIsOneSwitch)
{
    // The end of an element ends its value, so " -d /cookie:x" stays part of the address instead
    // of starting two more switches. Elements without a switch character, and empty ones, add
    // nothing.
    const ArgumentsCase cases[] = {
        {"blanks stay inside the address",
         {"/URL:http://h/a b/c -d /cookie:x", "/minimized"},
         {{"URL", "http://h/a b/c -d /cookie:x"}, {"minimized", ""}}},
        {"the launcher's two elements",
         {"/newdownload:", "/URL:http://x/y"},
         {{"newdownload", ""}, {"URL", "http://x/y"}}},
        {"quotes are taken off", {"/TITLE:\"a b\""}, {{"TITLE", "a b"}}},
        {"unclosed quote", {"/TITLE:\"a b"}, {{"TITLE", "a b"}}},
        {"first value wins", {"/URL:x", "/URL:y"}, {{"URL", "x"}}},
        {"an element without a switch", {"plain", ""}, {}},
        {"dash switches", {"-linktype:3"}, {{"linktype", "3"}}},
        {"blank ends a key without value", {"/minimized now"}, {{"minimized", ""}}},
    };
    for (const ArgumentsCase &c : cases) {
        CCmdLineParser parser;
        // The default constructor has no line to parse; the switches come from this call alone.
        parser.ParseArguments(c.arguments);
        EXPECT_EQ(parser.m_switches, c.expected) << c.what;
    }
}

} // namespace
