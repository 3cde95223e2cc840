/*
 * Pins the return values and edge cases of the conversions between wide text and bytes.
 * Conversions to bytes return a count that includes one terminating zero, while conversions to
 * wide text count decoded UTF-16 units. The UTF-8 coder is also checked against hand-written
 * malformed input and against Qt's own encoder.
 */
#include "util/TextConversion.h"

#include <gtest/gtest.h>

TEST(TextConversion, WideToUtf8EndsWithItsZero)
{
    std::unique_ptr<char[]> out;
    EXPECT_EQ(ConvertWideToUTF8(QString(), 0, out), 1);
    ASSERT_TRUE(out);
    EXPECT_EQ(out[0], '\0');

    // The length argument has no effect: 0, 999 and 5 all convert the text up to its first zero.
    // Here the characters take 1 + 1 + 2 + 2 + 1 + 1 + 4 = 12 bytes, and the zero makes 13.
    EXPECT_EQ(ConvertWideToUTF8(QStringLiteral("Grüße 😀"), 999, out), 13);
    EXPECT_STREQ(out.get(), "Grüße 😀");

    EXPECT_EQ(ConvertWideToUTF8(QString("ab") + QChar(0) + "cd", 5, out), 3) << "up to the first zero";
    EXPECT_STREQ(out.get(), "ab");

    EXPECT_EQ(ConvertWideToUTF8(QString(QChar(0xdc00)) + "x", 0, out), 5) << "a lone surrogate";
    EXPECT_STREQ(out.get(), "\xef\xbf\xbdx");
}

TEST(TextConversion, WideToOemAddsTwoZerosAndCountsOne)
{
    std::unique_ptr<char[]> out;
    EXPECT_EQ(ConvertWideToOem(QStringLiteral("host"), 0, out), 0) << "length 0 gives 0 for any text";
    EXPECT_FALSE(out);

    // The buffer holds 11 + 2 = 13 bytes, but the result counts just one of the two zeros.
    EXPECT_EQ(ConvertWideToOem(QStringLiteral("example.org"), 11, out), 12);
    EXPECT_EQ(QByteArray(out.get(), 13), QByteArray("example.org\0\0", 13));

    EXPECT_EQ(ConvertWideToOem(QStringLiteral("example.org"), 7, out), 8);
    EXPECT_STREQ(out.get(), "example");
    EXPECT_EQ(ConvertWideToOem(QStringLiteral("abc"), 100, out), 4) << "never beyond the text";
    // A length of -1 takes the whole text; é needs two bytes, so 6 bytes and one zero give 7.
    EXPECT_EQ(ConvertWideToOem(QStringLiteral("héllo"), -1, out), 7);
    EXPECT_STREQ(out.get(), "héllo");
}

TEST(TextConversion, BytesToWideLeaveTheOutputAloneForNothing)
{
    QString out = QStringLiteral("unchanged");
    EXPECT_EQ(ConvertUTF8ToWide(nullptr, 5, out), 0);
    EXPECT_EQ(ConvertUTF8ToWide("abc", 0, out), 0);
    EXPECT_EQ(ConvertAnsiToWide(nullptr, 3, out), 0);
    EXPECT_EQ(out, "unchanged");

    EXPECT_EQ(ConvertUTF8ToWide("ab\0cd", 5, out), 5) << "counts every decoded unit";
    EXPECT_EQ(out, "ab");
    // The literal is split because the hex escape would otherwise take the following e as another
    // digit.
    EXPECT_EQ(ConvertAnsiToWide("Gr\xc3\xbc\xc3\x9f"
                                "e",
                                -1, out),
              5);
    EXPECT_EQ(out, QStringLiteral("Grüße"));
}

TEST(TextConversion, InvalidUtf8BecomesReplacementCharacters)
{
    // A cut-off but valid beginning such as e4 b8 gives one replacement in total, while bytes that
    // cannot begin a valid sequence, such as c0 af, give one each.
    const QChar r(0xfffd);
    const struct
    {
        const char *why;
        QByteArray bytes;
        QString text;
    } cases[] = {
        {"stray continuation", "a\x80z", QString("a") + r + "z"},
        {"truncated sequence at end", "a\xe4\xb8", QString("a") + r},
        {"truncated then ASCII", "\xe4\xb8z", QString(r) + "z"},
        {"overlong slash", "\xc0\xaf", QString(r) + r},
        {"overlong three bytes", "\xe0\x80\xaf", QString(r) + r + r},
        {"surrogate encoded", "\xed\xa0\x80", QString(r) + r + r},
        {"above U+10FFFF", "\xf4\x90\x80\x80", QString(r) + r + r + r},
        {"0xff", "\xff", QString(r)},
        {"four-byte ok", "\xf0\x9f\x98\x80", QStringLiteral("😀")},
        {"largest", "\xf4\x8f\xbf\xbf", QString::fromUcs4(U"\U0010FFFF")},
        {"three-byte ok", "\xe4\xb8\x8b", QStringLiteral("下")},
    };
    for (const auto &c : cases) {
        QString out;
        EXPECT_EQ(ConvertUTF8ToWide(c.bytes.constData(), int(c.bytes.size()), out), int(c.text.size()))
            << c.why;
        EXPECT_EQ(out, c.text) << c.why;
    }
}

TEST(TextConversion, Utf8RoundTripsEveryPlane)
{
    QString text;
    // The values sit on both sides of each change in encoded length, 0x7f to 0x80, 0x7ff to 0x800
    // and 0xffff to 0x10000, and on both edges of the surrogate range.
    for (char32_t cp : {U'\x01', U'\x7f', U'\x80', U'\x7ff', U'\x800', U'\xd7ff', U'\xe000', U'\xfffd',
                        U'\xffff', U'\x10000', U'\x10ffff'})
        text += QString::fromUcs4(&cp, 1);
    const QByteArray bytes = EncodeUtf8(text.constData(), text.size());
    EXPECT_EQ(bytes, text.toUtf8());
    EXPECT_EQ(DecodeUtf8(bytes.constData(), bytes.size()), text);
}
