/*
 * Checks text lookup by id against the built-in English table and against a fake source that
 * replaces it while in scope. The installed source is shared static state, so each fake has to be
 * gone before a later test expects English.
 */
#include "util/LanguageText.h"

#include "support/FakeLanguageText.h"

#include <gtest/gtest.h>

namespace {

TEST(LanguageText, EnglishTableAnswersUntilASourceIsInstalled)
{
    EXPECT_EQ(CLanguageText::Load(159), QStringLiteral("Failed"));
    EXPECT_EQ(CLanguageText::Load(171), QStringLiteral("Music"));
    EXPECT_TRUE(CLanguageText::Load(495).startsWith(QLatin1Char('/')));
    EXPECT_TRUE(CLanguageText::Load(490).endsWith(QStringLiteral("/Downloads")));
    EXPECT_TRUE(CLanguageText::Load(999999).isEmpty()) << "unknown ids give empty text";

    {
        // The inner block ends the fake's lifetime, which the check for 159 after it relies on.
        quarn::test::FakeLanguageText fake;
        EXPECT_EQ(CLanguageText::Load(490), QStringLiteral("S490"));
    }
    EXPECT_EQ(CLanguageText::Load(159), QStringLiteral("Failed")) << "previous source restored";

    // Installing null goes back to English.
    quarn::test::FakeLanguageText fake;
    // The fake is still alive here, so its destructor runs after the source has become null.
    CLanguageText::SetSource(nullptr);
    EXPECT_EQ(CLanguageText::Load(170), QStringLiteral("Programs"));
}

TEST(LanguageText, DialogTextsFallBackToEnglishControlByControl)
{
    EXPECT_EQ(CLanguageText::LoadDialog(180, 0), QStringLiteral("Batch Download"));
    quarn::test::FakeLanguageText fake;
    EXPECT_EQ(CLanguageText::LoadDialog(180, 0), QStringLiteral("D180.0"));
    // A control the installed language lacks still shows the English words.
    EXPECT_EQ(CLanguageText::LoadDialog(182, 1144), QStringLiteral("Numbers"));
    // The fake answers control 1 even for an unknown dialog, but not 5000, where English has
    // nothing either and the result is empty.
    EXPECT_TRUE(CLanguageText::LoadDialog(99999, 1).startsWith(QLatin1Char('D')));
    EXPECT_TRUE(CLanguageText::LoadDialog(99999, 5000).isEmpty());
}

} // namespace
