/*
 * Checks how a tokenizer cuts a text, either at one delimiter character or at runs of characters
 * from a set. The tokenizer keeps a cursor: NextToken moves it forward, CountTokens tells what is
 * left from there, and changing the delimiters affects only the rest of the text.
 */
#include "util/Tokenizer.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace {

// Takes the tokens by count, not by NextToken's result. The count is read once before the loop
// because it shrinks with each token taken.
QStringList AllTokens(CTokenizer &tokenizer)
{
    QStringList tokens;
    const int count = tokenizer.CountTokens();
    for (int i = 0; i < count; ++i) {
        QString token;
        tokenizer.NextToken(token);
        tokens << token;
    }
    return tokens;
}

} // namespace

TEST(Tokenizer, SplitsAsEachModeSays)
{
    const struct
    {
        const char *text;
        QChar delimiter; // used when set is null
        QString set;
        QStringList tokens;
    } cases[] = {
        {"a,,b", ',', QString(), {"a", "", "b"}},
        {"a,,b", ' ', ",", {"a", "b"}},
        {"227 Entering Passive Mode (1,2,3,4,5,6)",
         ' ',
         "()",
         {"227 Entering Passive Mode ", "1,2,3,4,5,6", ""}},
        {",a,", ',', QString(), {"", "a", ""}},
        {";;a;;b;;", ' ', ";", {"", "a", "b", ""}},
        {"one", ',', QString(), {"one"}},
        {"one", ' ', ",;", {"one"}},
        {"a b  c", ' ', QString(), {"a", "b", "", "c"}},
        {"x=1;y=2", ' ', "=;", {"x", "1", "y", "2"}},
        {",", ',', QString(), {"", ""}},
        {",,,", ' ', ",", {"", ""}},
        {"", ',', QString(), {}},
    };
    // With a single delimiter each occurrence separates, so "a,,b" holds an empty token. With a
    // set a whole run separates once: ",,," has one run and so two empty tokens, one on each side.
    for (const auto &c : cases) {
        CTokenizer tokenizer;
        tokenizer.SetText(c.text);
        if (c.set.isNull())
            tokenizer.SetDelimiter(c.delimiter);
        else
            tokenizer.SetDelimiters(c.set);
        EXPECT_EQ(tokenizer.CountTokens(), c.tokens.size()) << c.text;
        EXPECT_EQ(AllTokens(tokenizer), c.tokens) << c.text;
    }
}

TEST(Tokenizer, PastTheLastTokenComeEmptyOnes)
{
    CTokenizer single;
    single.SetText("a,b");
    single.SetDelimiter(',');
    QString token;
    EXPECT_EQ(single.NextToken(token), 1);
    EXPECT_EQ(token, "a");
    EXPECT_EQ(single.CountTokens(), 1);
    EXPECT_EQ(single.NextToken(token), 1);
    EXPECT_EQ(token, "b");
    EXPECT_EQ(single.CountTokens(), 0);
    token = "stale";
    EXPECT_EQ(single.NextToken(token), 0);
    EXPECT_EQ(token, "");

    CTokenizer set("a;", ";");
    EXPECT_EQ(set.CountTokens(), 2);
    EXPECT_EQ(set.NextToken(token), 1);
    EXPECT_EQ(token, "a");
    EXPECT_EQ(set.NextToken(token), 1);
    EXPECT_EQ(token, "");
    EXPECT_EQ(set.NextToken(token), 0);
}

TEST(Tokenizer, SettingsAndEmptyStates)
{
    CTokenizer empty;
    QString token = "stale";
    EXPECT_EQ(empty.CountTokens(), 0) << "no cursor";
    EXPECT_EQ(empty.NextToken(token), 0);
    EXPECT_EQ(token, "");

    CTokenizer nullSet("a b", QString());
    EXPECT_EQ(nullSet.CountTokens(), 0) << "a null set leaves the tokenizer empty";

    CTokenizer blank("a b", QStringLiteral(""));
    EXPECT_EQ(blank.CountTokens(), 2) << "an empty set means the blank";

    CTokenizer tokenizer("k=v;w", "=");
    // A null set is refused and "=" stays in force, so "k=v;w" still counts "k" and "v;w".
    EXPECT_EQ(tokenizer.SetDelimiters(QString()), 0);
    EXPECT_EQ(tokenizer.CountTokens(), 2);
    EXPECT_EQ(tokenizer.NextToken(token), 1);
    EXPECT_EQ(token, "k");
    EXPECT_EQ(tokenizer.SetDelimiters(";"), 1) << "the cursor stays where it is";
    EXPECT_EQ(tokenizer.CountTokens(), 2);
    EXPECT_EQ(tokenizer.NextToken(token), 1);
    EXPECT_EQ(token, "v");
    // The cursor now stands at "w", which holds no blank, so one token is left.
    EXPECT_EQ(tokenizer.SetDelimiter(' '), 1);
    EXPECT_EQ(tokenizer.CountTokens(), 1);

    tokenizer.SetText("");
    EXPECT_EQ(tokenizer.CountTokens(), 0) << "nothing left";
    // The count is 0 for an empty text, yet NextToken still hands out one empty token and returns
    // 1.
    EXPECT_EQ(tokenizer.NextToken(token), 1);
    EXPECT_EQ(token, "");
}
