/*
 * Checks printf-style formatting that refuses a format whose placeholders do not fit its
 * arguments. FormatChecked reports a refusal as an empty optional, while FormatLanguageString
 * tries the translated text and then falls back. The first test runs a table of formats; the
 * second puts a broken translation in place of the current language source.
 */
#include "util/CheckedFormat.h"
#include "util/LanguageText.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

struct FORMAT_CASE
{
    const char *format;
    std::vector<FORMAT_ARG> args;
    const char *expected; // null: refused
};

TEST(CheckedFormatTest, FillsMatchingFormatsAndRefusesTheRest)
{
    // Width and precision work as in printf: "%5.2f" rounds 3.14159 to "3.14" and pads it to five
    // characters with one blank in front.
    const FORMAT_CASE cases[] = {
        {"%d%% - ", {42}, "42% - "},
        {"Ok (%d)", {7}, "Ok (7)"},
        {"%5.2f MB", {3.14159}, " 3.14 MB"},
        {"%ld:%02ld:%02ld", {1L, 2L, 3L}, "1:02:03"},
        {"%I64d bytes", {123456789012LL}, "123456789012 bytes"},
        {"%u files", {3u}, "3 files"},
        {"[%-4s]", {QStringLiteral("ab")}, "[ab  ]"},
        {"[%.2s]", {QStringLiteral("abcdef")}, "[ab]"},
        {"plain", {}, "plain"},
        {"%s", {QStringLiteral("%d %n")}, "%d %n"}, // an argument is never a format
        // Refused: a wrong kind, a missing or extra argument, what printf would
        // read from nowhere or write with.
        {"%s%%", {42}, nullptr},
        {"%d %d", {1}, nullptr},
        {"%d", {1, 2}, nullptr},
        {"no placeholder", {5}, nullptr},
        {"%n", {1}, nullptr},
        {"%*d", {1}, nullptr},
        {"100%", {}, nullptr},
        {"%c", {65}, nullptr},
        {"%999999d", {1}, nullptr},
    };
    for (const FORMAT_CASE &c : cases) {
        const auto result = FormatChecked(QString::fromUtf8(c.format), c.args);
        if (c.expected) {
            // The optional must hold a value before the next line dereferences it.
            ASSERT_TRUE(result.has_value()) << c.format;
            EXPECT_EQ(QString::fromUtf8(c.expected), *result) << c.format;
        } else {
            EXPECT_FALSE(result.has_value()) << c.format;
        }
    }
}

class BrokenTranslation : public CLanguageText
{
public:
    QString LoadString(unsigned int nID) const override
    {
        // Text 210 asks for a string where its caller passes a number; other ids get a text with a
        // number placeholder.
        return nID == 210 ? QStringLiteral("%s%% -") : QStringLiteral("Fertig %d");
    }
};

TEST(CheckedFormatTest, ABrokenTranslationFallsBackToEnglishThenToItsOwnText)
{
    // SetSource returns the source it replaces. It must be put back at the end, or later tests in
    // the same program would read the broken texts.
    const auto before = CLanguageText::SetSource(std::make_shared<BrokenTranslation>());
    EXPECT_EQ(QStringLiteral("42% - "), FormatLanguageString(210, {42})); // English "%d%% - "
    // 211 has no placeholder in English either: the translation as it stands.
    EXPECT_EQ(QStringLiteral("Fertig %d"), FormatLanguageString(211, {QStringLiteral("x")}));
    CLanguageText::SetSource(before);
}

} // namespace
