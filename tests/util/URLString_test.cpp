/*
 * Checks two families of escaping that must not be mixed. Escape and Unescape work on characters
 * and use one escape per code up to U+00FF, so U+00E9 is "%E9". UnescapeUTF8 collects bytes and
 * reads them as UTF-8, so the same character is "%C3%A9". The URL functions at the end apply one
 * of the two to the part after the last slash.
 */
#include "util/URLString.h"

#include <gtest/gtest.h>

namespace {

struct Case
{
    const char16_t *in;
    const char16_t *out;
};

TEST(URLStringTest, EscapeTable)
{
    const Case cases[] = {
        {u"a b", u"a%20b"},
        {u"100%", u"100%25"},
        {u"%20", u"%2520"}, // an existing escape is escaped again, once
        {u"~", u"%7E"},
        {u"|}", u"%7C%7D"},
        {u"{", u"{"},                       // U+007B lies outside the set
        {u"\u00e9", u"%E9"},                // U+0080..U+00FF by their code, not as UTF-8
        {u"\u20ac\u4e2d", u"\u20ac\u4e2d"}, // above U+00FF: untouched
        {u"a=b&c?d#e", u"a%3Db%26c%3Fd%23e"},
        {u"\"<>\\^[]`+$,@:;/!'", u"%22%3C%3E%5C%5E%5B%5D%60%2B%24%2C%40%3A%3B%2F%21%27"},
        {u"\x01\t\x1f", u"%01%09%1F"},
        {u"AZaz09-._", u"AZaz09-._"},
    };
    // One object serves all rows, so a result must not depend on the text escaped before it.
    CURLString escaper;
    for (const Case &c : cases)
        EXPECT_EQ(escaper.Escape(QString::fromUtf16(c.in)), QString::fromUtf16(c.out))
            << QString::fromUtf16(c.in).toStdString();
}

TEST(URLStringTest, UnescapeTable)
{
    const Case cases[] = {
        {u"a%2Fb", u"a/b"},
        {u"a%2fb", u"a%2fb"}, // lower-case digits are not an escape Escape writes
        {u"%41", u"%41"},     // "A" is not reserved
        {u"%253D", u"%3D"},   // decoded once, never twice
        {u"%252F%252E%252E", u"%2F%2E%2E"},
        {u"%25", u"%"},
        {u"%", u"%"},
        {u"%2", u"%2"},
        {u"%E9", u"\u00e9"},
        {u"%00", u"%00"}, // NUL is not in the set
        {u"a%20b%2", u"a b%2"},
    };
    // Unescape takes back only what Escape writes: two upper-case digits that stand for a
    // character of the reserved set. Other sequences stay as they are.
    CURLString escaper;
    for (const Case &c : cases)
        EXPECT_EQ(escaper.Unescape(QString::fromUtf16(c.in)), QString::fromUtf16(c.out))
            << QString::fromUtf16(c.in).toStdString();
}

TEST(URLStringTest, EscapeThenUnescapeGivesTheText)
{
    CURLString escaper;
    QString all;
    // The range covers "%" itself, the codes up to U+00FF and some above it that pass untouched.
    // The text comes back because "%" is escaped too and Unescape decodes once.
    for (char16_t c = 1; c < 0x180; ++c)
        all.append(QChar(c));
    EXPECT_EQ(escaper.Unescape(escaper.Escape(all)), all);
}

TEST(URLStringTest, UnescapeUtf8Table)
{
    const struct
    {
        const char *in;
        const char16_t *out;
    } cases[] = {
        {"%C3%A9", u"\u00e9"},
        {"%c3%a9", u"\u00e9"}, // either case
        {"%E2%82%AC", u"\u20ac"},
        {"%F0%9F%98%80", u"\U0001F600"},
        {"a%20b", u"a b"},
        {"evil.txt%00.exe", u"evil.txt"}, // a zero byte ends the text
        {"%", u"%"},                      // nothing is read past the end
        {"%4", u"%4"},
        {"ab%", u"ab%"},
        {"%zz", u"%zz"},
        {"%C3", u"\ufffd"}, // broken UTF-8 gives the replacement character
        {"%2e%2e%2f", u"../"},
    };
    // Unlike Unescape, this decodes any two hex digits in either case, including "%2e" and "%00".
    for (const auto &c : cases)
        EXPECT_EQ(CURLString::UnescapeUTF8(QByteArray(c.in)), QString::fromUtf16(c.out)) << c.in;
}

TEST(URLStringTest, SplitURLAtLastSlash)
{
    const struct
    {
        const char *url, *root, *tail;
    } cases[] = {
        {"http://h/a/b.zip", "http://h/a/", "b.zip"},
        {"http://h/a/", "http://h/a/", ""},
        {"", "", ""},
        {"name", "", "name"},
        {"/x", "/", "x"},
    };
    // The slash stays with the root, so root and tail joined give the URL again. Without a slash
    // the whole text is the tail.
    for (const auto &c : cases) {
        QString root = QStringLiteral("junk"), tail = QStringLiteral("junk");
        SplitURLAtLastSlash(QString::fromUtf8(c.url), root, tail);
        EXPECT_EQ(root, QString::fromUtf8(c.root)) << c.url;
        EXPECT_EQ(tail, QString::fromUtf8(c.tail)) << c.url;
    }
}

TEST(URLStringTest, PathFunctionsTouchOnlyTheLastSegment)
{
    const struct
    {
        const char16_t *url, *escaped, *unescaped;
    } cases[] = {
        {u"http://h/my dir/a b.zip", u"http://h/my dir/a%20b.zip", u"http://h/my dir/a b.zip"},
        {u"http://h/a%20b/c%20d", u"http://h/a%20b/c%2520d", u"http://h/a%20b/c d"},
        {u"http://h/dir/", u"http://h/dir/", u"http://h/dir/"},
        {u"http://h/caf%C3%A9.txt", u"http://h/caf%25C3%25A9.txt", u"http://h/caf\u00e9.txt"},
        {u"", u"", u""},
    };
    // Escaping is not repeatable: "c%20d" in the last segment becomes "c%2520d", while "a%20b" in
    // the folder part stays in both directions. A URL ending in a slash has an empty last segment
    // and does not change.
    for (const auto &c : cases) {
        QString escaped = QString::fromUtf16(c.url);
        EscapeURLPath(escaped);
        EXPECT_EQ(escaped, QString::fromUtf16(c.escaped));
        QString unescaped = QString::fromUtf16(c.url);
        UnescapeURLPathUTF8(unescaped);
        EXPECT_EQ(unescaped, QString::fromUtf16(c.unescaped));
    }
}

} // namespace
