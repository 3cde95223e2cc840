/*
 * Checks the two title decoders, one for percent-escaped UTF-8 and one for Base64 over UTF-16LE,
 * as tables of input and expected text. Both return a plain QString, and damaged input shows up as
 * shortened, replaced or empty text.
 */
#include "core/TitleDecoder.h"

#include <gtest/gtest.h>

TEST(TitleDecoder, Utf8Table)
{
    struct Case
    {
        const char *what;
        QString value;
        QString title;
    };
    // A lead byte fixes how many characters are taken: E4 opens a three-byte form of nine
    // characters, so "ab%e4" stops after "ab". Digits are read by position, which is why "%C3xA9"
    // still gives é. A rejected byte such as 80 loses its percent sign, and its digits stay as
    // text.
    const Case cases[] = {
        {"plain text", "My Video", "My Video"},
        {"trailing quotes go", "a b\"\"", "a b"},
        {"ASCII escape", "a%20b%41", "a bA"},
        {"two-byte sequence", "caf%C3%A9", QString::fromUtf8("café")},
        {"three-byte sequence, upper case", "%E4%B8%AD", QString::fromUtf8("中")},
        {"three-byte sequence, lower case", "%e4%b8%ad", QString::fromUtf8("中")},
        {"lower-case byte-order mark", "%ef%bb%bf", QString(QChar(0xFEFF))},
        {"mixed case", "%C3%a9t%c3%A9", QString::fromUtf8("été")},
        {"four-byte sequence gives a surrogate pair", "%F0%9F%98%80", QString::fromUtf8("😀")},
        {"a lead byte too close to the end stops", "ab%e4", "ab"},
        {"a trailing % and one digit are dropped", "ab%4", "ab"},
        {"a lone % at the end", "ab%", "ab"},
        {"a continuation byte alone adds nothing", "%80x", "80x"},
        {"bytes 254 and 255 add nothing", "%FE%FF", "FEFF"},
        {"non-digits count as 0", "%G1", QString(QChar(0x01))},
        {"percent signs between digits are not tested", "%C3xA9", QString::fromUtf8("é")},
        {"five-byte form consumed whole", "%F8%88%80%80%80z", QString(QChar(0xFFFD)) + "z"},
        {"above U+10FFFF", "%F7%BF%BF%BF", QString(QChar(0xFFFD))},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CTitleDecoder::FromUtf8(c.value), c.title) << c.what;
}

TEST(TitleDecoder, WcharTable)
{
    struct Case
    {
        const char *what;
        QString value;
        QString title;
    };
    // "6QB0AA==" holds the bytes E9 00 74 00, low byte first, giving é and t.
    const Case cases[] = {
        {"UTF-16LE text", "SABpAA==", "Hi"},
        {"non-ASCII", "6QB0AA==", QString::fromUtf8("ét")},
        {"not Base64", "!!!!", ""},
        {"empty", "", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CTitleDecoder::FromWchar(c.value), c.title) << c.what;
}
