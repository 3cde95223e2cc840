/*
 * Checks the reader of language files, which turns sections of numbered entries into strings,
 * menus, dialog texts, pictures, toolbars and shortcuts. Most tests give Parse a text in memory
 * and compare the result with expected items built by the small helpers. TraceCapture collects the
 * lines the reader reports meanwhile, so a test can tell a clean read from a damaged one and find
 * the place named. Load is tested on real files, and the last test compares the built-in English
 * with its source file.
 */
#include "util/LanguageFile.h"

#include "platform/TraceSink.h"
#include "util/EnglishText.h"

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Captures the trace lines written while it lives.
class TraceCapture
{
public:
    TraceCapture()
    {
        // The sink holds a pointer to this object, so the destructor has to replace it; otherwise
        // a later trace line would be appended to a destroyed list.
        platform::TraceSink::SetSink([this](const QString &line) { m_lines.append(line); });
    }
    ~TraceCapture() { platform::TraceSink::SetSink({}); }
    const QStringList &Lines() const { return m_lines; }

private:
    QStringList m_lines;
};

LANGUAGE_MENU_ITEM Command(unsigned int id, const char *text)
{
    // The values follow the member order of the item: kind, id, text, children. Texts are decoded
    // as UTF-8, or those with umlauts would not equal the parsed ones.
    return {LANGUAGE_MENU_ITEM::Command, id, QString::fromUtf8(text), {}};
}

LANGUAGE_MENU_ITEM Separator()
{
    // Only commands carry an id, so separators and popups are expected with 0.
    return {LANGUAGE_MENU_ITEM::Separator, 0, {}, {}};
}

LANGUAGE_MENU_ITEM Popup(const char *text, QList<LANGUAGE_MENU_ITEM> items)
{
    return {LANGUAGE_MENU_ITEM::Popup, 0, QString::fromUtf8(text), std::move(items)};
}

TEST(LanguageFile, ReadsEverySectionOfAWellFormedFile)
{
    TraceCapture trace;
    // Quotes keep the leading blank of 270 and turn on the escapes in 252; the unquoted 490 keeps
    // its backslashes as they are. Comment lines may be indented. Popups are closed by end, not by
    // indentation, which the nesting test further down leaves out entirely.
    const CLanguageFile file = CLanguageFile::Parse(R"LANG(# comment
[Language]
ID = 1031
Name = Deutsch

[Strings]
159 = Fehlgeschlagen
270 = " (keine Verbindung)"
252 = "Kategorie \"%s\" löschen?\nJa\tNein \\ Ende"
490 = C:\Pfad\ohne Escapes
  ; indented comment

[Menu 131]
popup = &Symbol
    32808 = &Öffnen
    separator
    popup = Mehr
        60002 = &Beenden
    end
end

[Dialog 176]
0 = Eigenschaften
1126 = Titel

[Icons]
128 = pictures/quarn.svg
[Bitmaps]
166 = theme:folder-symbolic
[Toolbar 128]
195 = theme:media-playback-start-symbolic
separator
3036 = ""
[Accelerators 601]
3003 = Ctrl+T
)LANG");
    // The trace and the problem counter are checked together, as a well-formed file must leave
    // both untouched.
    EXPECT_TRUE(trace.Lines().isEmpty()) << trace.Lines().join(QString()).toStdString();
    EXPECT_EQ(file.GetProblemCount(), 0);
    EXPECT_EQ(file.GetLangID(), 1031);
    EXPECT_EQ(file.LoadString(159), QStringLiteral("Fehlgeschlagen"));
    EXPECT_EQ(file.LoadString(270), QStringLiteral(" (keine Verbindung)"));
    EXPECT_EQ(file.LoadString(252), QStringLiteral("Kategorie \"%s\" löschen?\nJa\tNein \\ Ende"));
    EXPECT_EQ(file.LoadString(490), QStringLiteral("C:\\Pfad\\ohne Escapes"));
    // An id that is not in the file gives an empty text, not an error.
    EXPECT_TRUE(file.LoadString(1).isEmpty());

    ASSERT_NE(file.GetMenu(131), nullptr);
    const QList<LANGUAGE_MENU_ITEM> expected = {
        Popup("&Symbol",
              {Command(32808, "&Öffnen"), Separator(), Popup("Mehr", {Command(60002, "&Beenden")})})};
    EXPECT_EQ(*file.GetMenu(131), expected);
    // An absent menu is a null pointer, so callers have to test it before use.
    EXPECT_EQ(file.GetMenu(132), nullptr);

    EXPECT_EQ(file.GetDialogText(176, 0), QStringLiteral("Eigenschaften"));
    EXPECT_EQ(file.GetDialogText(176, 1126), QStringLiteral("Titel"));
    EXPECT_EQ(file.GetIconFile(128), QStringLiteral("pictures/quarn.svg"));
    EXPECT_EQ(file.GetBitmapFile(166), QStringLiteral("theme:folder-symbolic"));
    ASSERT_NE(file.GetToolbar(128), nullptr);
    // The separator is an entry with id 0 and no picture. A button whose picture is given as empty
    // differs from it only by its id, 3036.
    const QList<LANGUAGE_TOOLBAR_BUTTON> buttons = {{195,
                                                     QStringLiteral("theme:media-playback-start-symbolic")},
                                                    {0, {}},
                                                    {3036, {}}};
    EXPECT_EQ(*file.GetToolbar(128), buttons);
    EXPECT_EQ(file.GetAccelerators(601), (QHash<unsigned int, QString> {{3003, QStringLiteral("Ctrl+T")}}));
}

// A damaged or cut-off file keeps what can be read; every problem is one trace
// line naming the file and the line.
TEST(LanguageFile, DamagedFilesKeepWhatCanBeReadAndSayWhere)
{
    struct Case
    {
        const char *name;
        QByteArray text;
        // Counted from 1; with 0 the test does not check which line is named.
        int problemLine;
        std::function<void(const CLanguageFile &)> check;
    };
    // Each case pairs damaged input with something that must survive it. Popups still open at the
    // end of the text are kept with their entries, and a bad entry costs only itself: 65536 is
    // refused as an id, while 65535, the largest in 16 bits, is taken.
    const Case cases[] = {
        {"cut off inside a nested popup", "[Menu 5]\npopup = a\n 1 = one\n popup = b\n  2 = two", 0,
         [](const CLanguageFile &f) {
             ASSERT_NE(f.GetMenu(5), nullptr);
             EXPECT_EQ(*f.GetMenu(5),
                       (QList<LANGUAGE_MENU_ITEM> {
                           Popup("a", {Command(1, "one"), Popup("b", {Command(2, "two")})})}));
         }},
        {"cut off inside a quoted text", "[Strings]\n1 = ok\n2 = \"half a te", 3,
         [](const CLanguageFile &f) {
             EXPECT_EQ(f.LoadString(1), QStringLiteral("ok"));
             // A text without its closing quote is kept up to where the input ends.
             EXPECT_EQ(f.LoadString(2), QStringLiteral("half a te"));
         }},
        {"id that is no number", "[Strings]\nx1 = bad\n2 = good", 2,
         [](const CLanguageFile &f) { EXPECT_EQ(f.StringIDs(), QList<unsigned int> {2}); }},
        {"id beyond 16 bits", "[Strings]\n65536 = bad\n65535 = good", 2,
         [](const CLanguageFile &f) { EXPECT_EQ(f.StringIDs(), QList<unsigned int> {65535}); }},
        {"line without =", "[Strings]\njust words\n3 = three", 2,
         [](const CLanguageFile &f) { EXPECT_EQ(f.LoadString(3), QStringLiteral("three")); }},
        {"unknown section is skipped", "[Pictures]\n1 = a\n[Strings]\n1 = b", 1,
         [](const CLanguageFile &f) { EXPECT_EQ(f.LoadString(1), QStringLiteral("b")); }},
        {"header without ]", "[Strings\n1 = a\n[Strings]\n2 = b", 1,
         [](const CLanguageFile &f) { EXPECT_EQ(f.StringIDs(), QList<unsigned int> {2}); }},
        {"entry before any section", "1 = a\n[Strings]\n2 = b", 1,
         [](const CLanguageFile &f) { EXPECT_EQ(f.StringIDs(), QList<unsigned int> {2}); }},
        {"later duplicate wins", "[Strings]\n1 = first\n1 = second", 3,
         [](const CLanguageFile &f) { EXPECT_EQ(f.LoadString(1), QStringLiteral("second")); }},
        {"stray end", "[Menu 7]\nend\n1 = x", 2,
         [](const CLanguageFile &f) {
             // With no popup open, end has nothing to close. It is reported and skipped, and the
             // next entry still goes to the top level of the menu.
             EXPECT_EQ(*f.GetMenu(7), (QList<LANGUAGE_MENU_ITEM> {Command(1, "x")}));
         }},
        {"bad language id", "[Language]\nID = english\n[Strings]\n1 = a", 2,
         [](const CLanguageFile &f) {
             // A language id that cannot be read leaves 0, the same value a file that failed to
             // load has.
             EXPECT_EQ(f.GetLangID(), 0);
             EXPECT_EQ(f.LoadString(1), QStringLiteral("a"));
         }},
        {"menu section without id", "[Menu]\n1 = x\n[Strings]\n1 = y", 1,
         [](const CLanguageFile &f) {
             // Without an id the whole section is dropped. Its entry must not slip into another
             // section, so string 1 comes from the strings alone.
             EXPECT_TRUE(f.MenuIDs().isEmpty());
             EXPECT_EQ(f.LoadString(1), QStringLiteral("y"));
         }},
        {"invalid UTF-8",
         QByteArray("[Strings]\n1 = a\xff\xfe"
                    "b\n2 = c"),
         0,
         [](const CLanguageFile &f) {
             // The bytes ff and fe cannot occur in UTF-8, and what stands in for them is left
             // open. The literal above is split because the b would otherwise be read as another
             // digit of the hex escape.
             EXPECT_TRUE(f.LoadString(1).startsWith(QLatin1Char('a')));
             EXPECT_EQ(f.LoadString(2), QStringLiteral("c"));
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Created anew for each case, so the first line belongs to this input and not to an
        // earlier one.
        TraceCapture trace;
        const CLanguageFile file = CLanguageFile::Parse(c.text, QStringLiteral("Test.lang"));
        EXPECT_GE(file.GetProblemCount(), 1);
        ASSERT_FALSE(trace.Lines().isEmpty());
        const QString first = trace.Lines().first();
        EXPECT_TRUE(first.startsWith(QStringLiteral("CLanguageFile::Parse-"))) << first.toStdString();
        EXPECT_TRUE(first.contains(QStringLiteral("Test.lang"))) << first.toStdString();
        if (c.problemLine > 0) {
            // The blank after the number is part of the comparison; without it an expected 2 would
            // also accept 20.
            EXPECT_TRUE(first.startsWith(QStringLiteral("CLanguageFile::Parse-%1 ").arg(c.problemLine)))
                << first.toStdString();
        }
        // An ASSERT that fails inside a check leaves only that lambda, so the remaining cases
        // still run.
        c.check(file);
    }
}

// Counts nested popups, not items: a list without popups is 0 deep, and a popup adds 1 to the
// deepest list inside it, so an empty popup alone gives 1.
int MenuDepth(const QList<LANGUAGE_MENU_ITEM> &items)
{
    int deepest = 0;
    for (const LANGUAGE_MENU_ITEM &item : items) {
        if (item.kind == LANGUAGE_MENU_ITEM::Popup)
            deepest = std::max(deepest, 1 + MenuDepth(item.items));
    }
    return deepest;
}

TEST(LanguageFile, PopupsNestedTooDeepAreSkippedWhole)
{
    QByteArray text = "[Menu 1]\n";
    // Three levels more than the limit, so that the skipped branch contains popups of its own and
    // not just one refused line.
    const int depth = CLanguageFile::kMaxMenuDepth + 3;
    for (int i = 0; i < depth; ++i)
        text += "popup = p\n" + QByteArray::number(100 + i) + " = c\n";
    // Writes one end for each popup, the skipped ones included. The parser has to count those
    // while skipping; if the first one ended the skip, the others would close popups that were
    // kept and leave ends over.
    for (int i = 0; i < depth; ++i)
        text += "end\n";
    // Stands after the last end and therefore belongs to the top level, where last() looks for it.
    text += "2 = after\n";
    TraceCapture trace;
    const CLanguageFile file = CLanguageFile::Parse(text);
    ASSERT_NE(file.GetMenu(1), nullptr);
    EXPECT_EQ(MenuDepth(*file.GetMenu(1)), CLanguageFile::kMaxMenuDepth);
    EXPECT_EQ(file.GetMenu(1)->last(), Command(2, "after")) << "the entry after the skipped popups is kept";
    EXPECT_EQ(trace.Lines().size(), 1) << "one line for the whole skipped branch";
}

TEST(LanguageFile, LoadRefusesMissingAndOversizedFiles)
{
    TraceCapture trace;
    QTemporaryDir dir;
    CLanguageFile file;
    EXPECT_FALSE(file.Load(dir.filePath(QStringLiteral("missing.lang"))));
    EXPECT_EQ(file.GetLangID(), 0);

    QFile big(dir.filePath(QStringLiteral("big.lang")));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    // The file starts with a valid language id, so the 0 expected after Load shows that the
    // content was refused as a whole and not read up to the limit.
    ASSERT_TRUE(big.write("[Language]\nID = 1033\n") > 0);
    // One byte over the limit is enough to be refused.
    ASSERT_TRUE(big.resize(CLanguageFile::kMaxFileBytes + 1));
    big.close();
    EXPECT_FALSE(file.Load(big.fileName()));
    EXPECT_EQ(file.GetLangID(), 0);
    // One line for the missing file and one for the oversized one.
    EXPECT_EQ(trace.Lines().size(), 2);
}

// The program's own English texts are the English language file, not a copy.
TEST(LanguageFile, BuiltInEnglishIsTheEnglishFile)
{
    CLanguageFile english;
    ASSERT_TRUE(english.Load(QStringLiteral(QUARN_SOURCE_DIR "/translations/English.lang")));
    const CLanguageFile &builtIn = CEnglishText::File();
    // If the file held no strings, the loop below would compare nothing and pass.
    ASSERT_FALSE(english.StringIDs().isEmpty());
    // The loop looks only at ids of the file, so equal counts are needed to rule out extra strings
    // in the built-in text.
    EXPECT_EQ(builtIn.StringIDs().size(), english.StringIDs().size());
    for (unsigned int id : english.StringIDs())
        EXPECT_EQ(builtIn.LoadString(id), english.LoadString(id)) << "string " << id;
    // Asks through an object of the class instead of the parsed file, so this way to the texts is
    // covered as well.
    EXPECT_EQ(CEnglishText().LoadString(159), QStringLiteral("Failed"));
}

} // namespace
