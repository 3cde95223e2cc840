// The shipped language files: every id the program asks for is in each of them,
// no translation leaves a text empty that English fills, the menus offer the
// same commands in every language, and every picture they name exists.
#include "util/LanguageFile.h"
#include "util/ResourceIds.h"

#include "platform/TraceSink.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

namespace {

const QString kSourceFolder = QStringLiteral(QUARN_SOURCE_DIR "/translations");
// The tests of this file run over this list. A new language has to be added here, and its id to
// the set expected in HaveOneLanguageEach.
const char *const kLanguageFiles[] = {"English.lang", "German.lang", "French.lang"};

// Keeps the parsed file together with the number of lines traced while loading, so a caller can
// demand a load without complaints.
struct Loaded
{
    CLanguageFile file;
    int traceLines = 0;
};

Loaded LoadFrom(const QString &folder, const char *name)
{
    Loaded loaded;
    // The sink refers to a local variable, so it must be taken out again before the function
    // returns.
    platform::TraceSink::SetSink([&loaded](const QString &) { ++loaded.traceLines; });
    // EXPECT is used because ASSERT cannot return from a function with a result. After a failed
    // load the caller goes on and its own checks fail too.
    EXPECT_TRUE(loaded.file.Load(folder + QLatin1Char('/') + QLatin1String(name))) << name;
    platform::TraceSink::SetSink({});
    return loaded;
}

// Walks depth first and appends ids to one flat list, which callers must hand over empty. Popups
// and separators leave no trace in it: a popup holding 5 and 6 followed by 7 gives 5, 6, 7.
void CollectCommands(const QList<LANGUAGE_MENU_ITEM> &items, QList<unsigned int> &out)
{
    for (const LANGUAGE_MENU_ITEM &item : items) {
        if (item.kind == LANGUAGE_MENU_ITEM::Command)
            out.append(item.nCommandID);
        CollectCommands(item.items, out);
    }
}

// An icon of the desktop theme that dev.sh installs, found by its name.
bool ThemeIconExists(const QString &name)
{
    // Searches all sizes and categories below the theme folder, so one svg or png anywhere is
    // enough. Where the theme is not installed, each theme picture fails.
    QDirIterator it(QStringLiteral("/usr/share/icons/Adwaita"),
                    {name + QStringLiteral(".svg"), name + QStringLiteral(".png")}, QDir::Files,
                    QDirIterator::Subdirectories);
    return it.hasNext();
}

// An empty entry counts as missing. The ASSERT leaves only this helper, so the caller goes on to
// its next picture.
void CheckPicture(const QString &folder, const QString &entry, const char *what, unsigned int id)
{
    ASSERT_FALSE(entry.isEmpty()) << what << ' ' << id;
    if (entry.startsWith(QStringLiteral("theme:"))) {
        // Skips the six characters of the prefix, leaving the bare icon name.
        EXPECT_TRUE(ThemeIconExists(entry.mid(6)))
            << what << ' ' << id << ": no theme icon " << entry.toStdString();
    } else {
        // Other entries are paths relative to the folder of the language file, so the same check
        // serves the sources and the copied files.
        EXPECT_TRUE(QFileInfo::exists(folder + QLatin1Char('/') + entry))
            << what << ' ' << id << ": " << entry.toStdString();
    }
}

class LanguageFiles : public ::testing::TestWithParam<const char *>
{
};

TEST_P(LanguageFiles, HoldEveryIdTheProgramAsksFor)
{
    const Loaded loaded = LoadFrom(kSourceFolder, GetParam());
    const CLanguageFile &file = loaded.file;
    EXPECT_EQ(loaded.traceLines, 0) << "the file parses without a problem";
    EXPECT_NE(file.GetLangID(), 0);
    // Asks only whether the id is present, so a string that is deliberately empty passes here; the
    // next test compares emptiness with English.
    for (unsigned int id : resource_ids::kStrings)
        EXPECT_TRUE(file.HasString(id)) << "string " << id << " missing";
    for (unsigned int id : resource_ids::kMenus)
        EXPECT_NE(file.GetMenu(id), nullptr) << "menu " << id << " missing";
    for (unsigned int id : resource_ids::kIcons)
        CheckPicture(kSourceFolder, file.GetIconFile(id), "icon", id);
    for (unsigned int id : resource_ids::kBitmaps)
        CheckPicture(kSourceFolder, file.GetBitmapFile(id), "bitmap", id);
    for (unsigned int id : resource_ids::kDialogs)
        EXPECT_TRUE(file.HasDialog(id)) << "dialog " << id << " missing";
    for (unsigned int id : resource_ids::kAccelerators)
        EXPECT_FALSE(file.GetAccelerators(id).isEmpty()) << "accelerator table " << id << " missing";
    for (unsigned int id : resource_ids::kToolbars) {
        const QList<LANGUAGE_TOOLBAR_BUTTON> *toolbar = file.GetToolbar(id);
        // Has to stop the test, because the loop below reads through the pointer.
        ASSERT_NE(toolbar, nullptr) << "toolbar " << id << " missing";
        for (const LANGUAGE_TOOLBAR_BUTTON &button : *toolbar) {
            // Separators and buttons without a picture have nothing to look up. Icons and bitmaps
            // get no such exception above.
            if (!button.strPicture.isEmpty())
                CheckPicture(kSourceFolder, button.strPicture, "toolbar button", button.nCommandID);
        }
    }
}

TEST_P(LanguageFiles, TranslateEveryTextAndOfferTheSameCommands)
{
    // English is the yardstick and is also one of the parameters, where it is compared with
    // itself.
    const Loaded english = LoadFrom(kSourceFolder, "English.lang");
    const Loaded other = LoadFrom(kSourceFolder, GetParam());
    for (unsigned int id : english.file.StringIDs()) {
        // Where English itself is empty, a translation may be empty as well.
        if (!english.file.LoadString(id).isEmpty()) {
            EXPECT_FALSE(other.file.LoadString(id).isEmpty()) << "string " << id << " is empty";
        }
    }
    for (unsigned int id : english.file.MenuIDs()) {
        ASSERT_NE(other.file.GetMenu(id), nullptr) << "menu " << id;
        // Declared inside the loop because CollectCommands appends; lists kept from the menu
        // before would mix the two.
        QList<unsigned int> expected, actual;
        CollectCommands(*english.file.GetMenu(id), expected);
        CollectCommands(*other.file.GetMenu(id), actual);
        // The order counts too, so a translation may reword a menu but not rearrange its commands.
        EXPECT_EQ(actual, expected) << "menu " << id << " has other commands than in English";
    }
    for (unsigned int id : english.file.DialogIDs()) {
        for (unsigned int control : english.file.DialogControlIDs(id)) {
            // Unlike for strings, no exception is made here for a text that is empty in English.
            EXPECT_FALSE(other.file.GetDialogText(id, control).isEmpty())
                << "dialog " << id << " control " << control;
        }
    }
    // The whole tables are compared, ids and key texts alike, so shortcuts are not translated.
    for (unsigned int id : english.file.AcceleratorIDs())
        EXPECT_EQ(other.file.GetAccelerators(id), english.file.GetAccelerators(id)) << "accelerators " << id;
    for (unsigned int id : english.file.ToolbarIDs())
        EXPECT_EQ(*other.file.GetToolbar(id), *english.file.GetToolbar(id)) << "toolbar " << id;
}

// Runs both parameterised tests once for each name in the list.
INSTANTIATE_TEST_SUITE_P(Shipped, LanguageFiles, ::testing::ValuesIn(kLanguageFiles));

TEST(LanguageFiles, EveryTextIdTheCodeWritesAsANumberIsChecked)
{
    // A text id the program asks for by its number, in a call or a constant of
    // its own, must be in the list the test above checks; text_ids names are in
    // it by construction.
    const QSet<unsigned int> checked(std::begin(resource_ids::kStrings), std::end(resource_ids::kStrings));
    // The first group catches the number in a direct call, the second the one in a constant such
    // as constexpr uint32_t kTextName = 159. The pattern expects single blanks, so a declaration
    // spaced otherwise is not seen.
    const QRegularExpression asked(QStringLiteral(
        R"(CLanguageText::Load\((\d+)\)|constexpr (?:unsigned int|uint32_t) kText\w* = (\d+);)"));
    // Counts the matches over all folders. Without it, a wrong path or a changed way of writing
    // the calls would let the test pass with nothing checked.
    int seen = 0;
    for (const char *folder : {"app", "browser", "core", "dialogs"}) {
        QDirIterator it(QStringLiteral(QUARN_SOURCE_DIR "/") + QLatin1String(folder),
                        {QStringLiteral("*.cpp")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
            const QString text = QString::fromUtf8(file.readAll());
            for (auto match = asked.globalMatch(text); match.hasNext();) {
                const QRegularExpressionMatch m = match.next();
                // A match fills just one of the two groups; the empty one tells that the number is
                // in the other.
                const unsigned int id = (m.captured(1).isEmpty() ? m.captured(2) : m.captured(1)).toUInt();
                ++seen;
                EXPECT_TRUE(checked.contains(id)) << "text " << id << " of " << path.toStdString();
            }
        }
    }
    EXPECT_GT(seen, 0) << "the sources were found";
}

TEST(LanguageFiles, HaveOneLanguageEach)
{
    QSet<quint16> languages;
    for (const char *name : kLanguageFiles)
        languages.insert(LoadFrom(kSourceFolder, name).file.GetLangID());
    // These are the Windows language ids of English, German and French. Two files with the same id
    // would collapse into one entry of the set and fail the comparison.
    EXPECT_EQ(languages, (QSet<quint16> {1033, 1031, 1036}));
}

// The build copies the files and their pictures into the program folder.
TEST(LanguageFiles, AreCopiedIntoTheProgramFolder)
{
    const QString folder = QStringLiteral(QUARN_PROGRAM_DIR "/Translations");
    for (const char *name : kLanguageFiles) {
        const Loaded copy = LoadFrom(folder, name);
        // Compares the number of strings, which shows an outdated or cut-off copy but not a
        // changed wording.
        EXPECT_EQ(copy.file.StringIDs().size(), LoadFrom(kSourceFolder, name).file.StringIDs().size())
            << name;
        for (unsigned int id : resource_ids::kIcons)
            CheckPicture(folder, copy.file.GetIconFile(id), "icon", id);
    }
}

} // namespace
