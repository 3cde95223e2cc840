/*
 * Exercises a language manager against small language files that each test writes into a temporary
 * program folder. The fixture redirects the program folder there and silences the trace sink, then
 * puts both back, because they are process-wide. The path under test runs from the LanguageID
 * registry value, through the scan of Translations and the loading of one file, to the texts,
 * menus, pictures, layout direction and locale that follow from it. A manager writes its language
 * id back when it is destroyed, so several tests end one manager in an inner scope before they
 * touch the registry or build the next.
 */
#include "dialogs/common/LanguageManger.h"
#include "util/CommandIds.h"

#include "platform/Folders.h"
#include "platform/Registry.h"
#include "platform/TraceSink.h"
#include "support/TempHome.h"
#include "util/LanguageText.h"
#include "util/RegistryRoutines.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <cstdio>
#include <gtest/gtest.h>

#include "support/gui/WidgetApplication.h"
#include <memory>

namespace {

using namespace platform;

const QString kKey = QStringLiteral("Software\\Quarn Software\\QuarnDM");

bool App()
{
    return quarn::test::WidgetApplication();
}

// A temporary home, program folder and Translations/ with small language files.
class LanguageManger : public ::testing::Test
{
protected:
    // The old program folder has to be read before it is replaced, or TearDown would have nothing
    // to restore. The empty sink swallows trace output during the test.
    void SetUp() override
    {
        ASSERT_TRUE(m_program.isValid());
        m_savedProgramDir = Folders::ProgramDir();
        Folders::SetProgramDir(m_program.path());
        ASSERT_TRUE(QDir(m_program.path()).mkpath(QStringLiteral("Translations")));
        TraceSink::SetSink([](const QString &) {});
    }
    void TearDown() override
    {
        TraceSink::SetSink({});
        Folders::SetProgramDir(m_savedProgramDir);
        // CLanguageText is reached through static calls and would otherwise carry its text source
        // over into the next test.
        CLanguageText::SetSource(nullptr);
    }

    // Returns the full path, which tests compare with what the scan found. The name may hold a
    // subfolder, as in pictures/dot.svg, but that folder must exist already because QFile creates
    // none. The file is closed when the local QFile goes out of scope, so its bytes are on disk
    // before a manager reads them.
    QString Write(const QString &name, const QByteArray &text)
    {
        const QString path = m_program.path() + QStringLiteral("/Translations/") + name;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
        return path;
    }
    // Builds a minimal file with one ordinary text, 159, and two language names. The name ids run
    // 1000 above the menu commands: German is command 35211 and its name is string 36211. There is
    // no name for English, which one test relies on.
    static QByteArray Language(int id, const char *failed)
    {
        return "[Language]\nID = " + QByteArray::number(id) + "\n[Strings]\n159 = " + failed
            + "\n36211 = Deutsch\n36210 = Français\n";
    }

    // Returns false when the key or the value is missing. The output is written only when exactly
    // four bytes came back, so a caller can preset it to notice an untouched value.
    static bool ReadLanguageValue(quint32 &value)
    {
        HKEY key = nullptr;
        if (RegOpenKey(HKEY_CURRENT_USER, kKey, &key) != ERROR_SUCCESS)
            return false;
        QByteArray data;
        quint32 type = 0;
        const bool found = RegQueryValue(key, QStringLiteral("LanguageID"), &type, &data) == ERROR_SUCCESS;
        RegCloseKey(key);
        // The value is stored lowest byte first: 1033 is 09 04 00 00, which gives 9 + 4 * 256.
        // Each byte passes through quint8 because a plain char may be signed, and a byte of 0x80
        // or more would then fill the upper bits.
        if (found && data.size() == 4)
            value = quint32(quint8(data[0])) | quint32(quint8(data[1])) << 8 | quint32(quint8(data[2])) << 16
                | quint32(quint8(data[3])) << 24;
        return found;
    }
    // Creates the key if needed, so it also works in a home where no manager has run yet.
    static void WriteLanguageValue(quint32 value)
    {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKey(HKEY_CURRENT_USER, kKey, &key), ERROR_SUCCESS);
        RegWriteDword(key, QStringLiteral("LanguageID"), value);
        RegCloseKey(key);
    }

    quarn::test::TempHome m_home;
    QTemporaryDir m_program;
    QString m_savedProgramDir;
};

// The first manager lives in its own scope so that its destructor has stored its id before the
// zero is written. If it lived on, its late write could replace the zero under test.
TEST_F(LanguageManger, MissingOrZeroLanguageIdReadsAs1033AndIsWrittenBack)
{
    quint32 value = 0;
    ASSERT_FALSE(ReadLanguageValue(value));
    {
        CLanguageManger manager;
        EXPECT_EQ(manager.GetLangID(), 1033);
        ASSERT_TRUE(ReadLanguageValue(value)) << "the default is written back at once";
        EXPECT_EQ(value, 1033u);
    }
    WriteLanguageValue(0);
    CLanguageManger manager;
    EXPECT_EQ(manager.GetLangID(), 1033);
}

// Seven files go in and three languages come out: 1036, 1031 and 1049. The two French files share
// an id, so one entry remains, and b-french is the later one both by name and by time of writing.
// A file without an id, one with a broken header and one with another extension add nothing.
TEST_F(LanguageManger, ScanKeepsTheLaterFileOfALanguageAndSkipsFilesWithoutOne)
{
    Write(QStringLiteral("a-french.lang"), Language(1036, "Échec A"));
    const QString later = Write(QStringLiteral("b-french.lang"), Language(1036, "Échec B"));
    const QString german = Write(QStringLiteral("German.lang"), Language(1031, "Fehlgeschlagen"));
    Write(QStringLiteral("nolanguage.lang"), "[Strings]\n159 = x\n");
    Write(QStringLiteral("damaged.lang"), "\xff\xfe[Language\nID = 1041");
    Write(QStringLiteral("Russian.lang"), Language(1049, "Ошибка"));
    Write(QStringLiteral("notes.txt"), Language(1046, "x"));

    CLanguageManger manager;
    EXPECT_EQ(manager.GetLanguages().size(), 3);
    LANGUAGE_DLL entry;
    ASSERT_TRUE(manager.LookupLanguage(1036, entry));
    EXPECT_EQ(entry.strPath, later);
    EXPECT_EQ(entry.nMenuID, 35210u);
    ASSERT_TRUE(manager.LookupLanguage(1031, entry));
    EXPECT_EQ(entry.strPath, german);
    ASSERT_TRUE(manager.LookupLanguage(1049, entry)) << "a file outside the table is listed";
    EXPECT_EQ(entry.nMenuID, 0u) << "but has no menu command";
    EXPECT_FALSE(manager.LookupLanguage(1041, entry));
    EXPECT_FALSE(manager.LookupLanguage(1046, entry)) << "only *.lang files count";
}

// An id can be stored and have a file and still not load at start, because the menu table decides.
// The stored id is kept as it is even then, while the texts stay English.
TEST_F(LanguageManger, StartUpLoadsOnlyALanguageOfTheTable)
{
    Write(QStringLiteral("Russian.lang"), Language(1049, "Ошибка"));
    Write(QStringLiteral("German.lang"), Language(1031, "Fehlgeschlagen"));
    WriteLanguageValue(1049);
    {
        CLanguageManger manager;
        EXPECT_FALSE(manager.LoadStartupLanguage())
            << "1049 is outside the table, whatever Translations holds";
        EXPECT_EQ(manager.GetLangID(), 1049);
        EXPECT_EQ(manager.LoadString(159), QStringLiteral("Failed")) << "the program's own English answers";
        EXPECT_EQ(CLanguageText::Load(159), QStringLiteral("Failed"));
    }
    // The manager above is gone by now, so the id it stores on destruction cannot overwrite this
    // one.
    WriteLanguageValue(1031);
    CLanguageManger manager;
    EXPECT_TRUE(manager.LoadStartupLanguage());
    EXPECT_EQ(manager.GetLangID(), 1031);
    EXPECT_EQ(manager.LoadString(159), QStringLiteral("Fehlgeschlagen"));
    EXPECT_EQ(CLanguageText::Load(159), QStringLiteral("Fehlgeschlagen"))
        << "code below the windows reads it too";
    EXPECT_EQ(QLocale().language(), QLocale::German);
    // The default locale belongs to the whole process, so it is set back for the tests that
    // follow.
    QLocale::setDefault(QLocale::c());
}

TEST_F(LanguageManger, LoadedFileAnswersItsTextsAndNamesOnly)
{
    const QString french = Write(QStringLiteral("French.lang"), Language(1036, "Échec"));
    CLanguageManger manager;
    ASSERT_TRUE(manager.LoadLanguage(french));
    EXPECT_EQ(manager.GetLangID(), 1036);
    EXPECT_EQ(manager.LoadString(159), QStringLiteral("Échec"));
    EXPECT_TRUE(manager.LoadString(155).isEmpty()) << "a missing id is empty, with no fallback to English";
    EXPECT_EQ(manager.GetLanguageName(1031), QStringLiteral("Deutsch"));
    EXPECT_TRUE(manager.GetLanguageName(1049).isEmpty()) << "outside the table";
    EXPECT_TRUE(manager.GetLanguageName(1033).isEmpty()) << "the file has no name for it";
    EXPECT_FALSE(manager.IsRightToLeft());
}

// Follows one failure across two program runs: the failed load sets the id to 0, the destructor
// stores that 0, and the next manager reads it as 1033.
TEST_F(LanguageManger, FailedLoadLeavesLanguageZeroWhichTheNextStartReadsAs1033)
{
    const QString german = Write(QStringLiteral("German.lang"), Language(1031, "Fehlgeschlagen"));
    {
        CLanguageManger manager;
        ASSERT_TRUE(manager.LoadLanguage(german));
        EXPECT_FALSE(manager.LoadLanguage(m_program.path() + QStringLiteral("/Translations/gone.lang")));
        EXPECT_EQ(manager.GetLangID(), 0);
        EXPECT_EQ(manager.LoadString(159), QStringLiteral("Failed")) << "texts come from the program again";
        EXPECT_EQ(CLanguageText::Load(159), QStringLiteral("Failed"));
        // The built-in English answers for the menus too.
        const QList<LANGUAGE_MENU_ITEM> tray = manager.LoadMenu(131);
        ASSERT_FALSE(tray.isEmpty());
        EXPECT_EQ(tray.first().kind, LANGUAGE_MENU_ITEM::Popup);
        EXPECT_FALSE(manager.LoadToolbar(128).isEmpty());
    }
    // Starts at 1 so that the 0 expected below can only have come from the registry.
    quint32 value = 1;
    ASSERT_TRUE(ReadLanguageValue(value));
    EXPECT_EQ(value, 0u) << "the destructor stores the failed state";
    CLanguageManger next;
    EXPECT_EQ(next.GetLangID(), 1033);
}

// Checks a sample of pairs in both directions. Zero is the answer for no match either way, so it
// can serve neither as a language nor as a command.
TEST_F(LanguageManger, TableMapsBothWays)
{
    const struct
    {
        unsigned int menu;
        quint16 lang;
    } table[] = {{35201, 2052}, {35207, 1033}, {35210, 1036}, {35211, 1031}, {35216, 1041}, {35223, 1046}};
    for (const auto &row : table) {
        EXPECT_EQ(CLanguageManger::MenuIdToLangId(row.menu), row.lang);
        EXPECT_EQ(CLanguageManger::LangIdToMenuId(row.lang), row.menu);
    }
    EXPECT_EQ(CLanguageManger::MenuIdToLangId(command_ids::kLanguageFirst), 0);
    EXPECT_EQ(CLanguageManger::LangIdToMenuId(1049), 0u);
    EXPECT_EQ(CLanguageManger::LangIdToMenuId(1025), 0u) << "right-to-left languages are not in the table";
}

// Qt passes a layout direction down to child widgets but stops at a child that is itself a window.
// The owned dialog therefore shows whether the call reaches such windows too, and the unrelated
// widget shows that it goes no further.
TEST_F(LanguageManger, RightToLeftLanguageMirrorsAWindowItsChildrenAndOwnedWindows)
{
    if (!App())
        GTEST_SKIP() << "needs a widget application";
    const QString arabic = Write(QStringLiteral("Arabic.lang"), Language(1025, "x"));
    CLanguageManger manager;
    ASSERT_TRUE(manager.LoadLanguage(arabic));
    EXPECT_TRUE(manager.IsRightToLeft());

    QWidget window;
    // The window on the stack ends up as parent of the label, through the layout, and of the
    // dialog, so nothing here is deleted by hand.
    auto *layout = new QVBoxLayout(&window);
    auto *label = new QLabel(QStringLiteral("label"));
    layout->addWidget(label);
    auto *owned = new QDialog(&window);
    auto *ownedChild = new QLabel(QStringLiteral("in dialog"), owned);
    QWidget stranger;

    CLanguageManger::SetRightToLeftLayout(&window, manager.IsRightToLeft());
    for (QWidget *w : {&window, static_cast<QWidget *>(label), static_cast<QWidget *>(owned),
                       static_cast<QWidget *>(ownedChild)})
        EXPECT_EQ(w->layoutDirection(), Qt::RightToLeft) << w->metaObject()->className();
    EXPECT_EQ(stranger.layoutDirection(), Qt::LeftToRight);

    CLanguageManger::SetRightToLeftLayout(&window, false);
    for (QWidget *w : {&window, static_cast<QWidget *>(label), static_cast<QWidget *>(owned),
                       static_cast<QWidget *>(ownedChild)})
        EXPECT_EQ(w->layoutDirection(), Qt::LeftToRight) << w->metaObject()->className();
}

TEST_F(LanguageManger, PicturesComeFromBesideTheFileOrFromTheIconTheme)
{
    if (!App())
        GTEST_SKIP() << "needs a widget application";
    ASSERT_TRUE(QDir(m_program.path()).mkpath(QStringLiteral("Translations/pictures")));
    Write(QStringLiteral("pictures/dot.svg"),
          "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"16\" height=\"16\"><circle cx=\"8\" cy=\"8\" "
          "r=\"6\" "
          "fill=\"#d93025\"/></svg>");
    const QString path = Write(QStringLiteral("English.lang"),
                               "[Language]\nID = 1033\n[Icons]\n1 = pictures/dot.svg\n"
                               "2 = theme:folder-symbolic\n3 = pictures/none.svg\n"
                               "[Bitmaps]\n4 = pictures/dot.svg\n");
    CLanguageManger manager;
    EXPECT_TRUE(manager.LoadIcon(1).isNull()) << "no file loaded yet";
    ASSERT_TRUE(manager.LoadLanguage(path));
    // The circle is centred at 8,8 in a 16 unit drawing, so the middle pixel, 8,8 or 16,16, has
    // its fill colour. The width is checked first because QIcon may return a smaller pixmap than
    // the one asked for.
    for (int size : {16, 32}) {
        const QImage image = manager.LoadIcon(1).pixmap(size, size).toImage();
        ASSERT_EQ(image.width(), size);
        EXPECT_EQ(QColor(image.pixel(size / 2, size / 2)), QColor(0xd9, 0x30, 0x25)) << "drawn at " << size;
    }
    EXPECT_FALSE(manager.LoadIcon(2).pixmap(16, 16).isNull()) << "theme icon";
    EXPECT_TRUE(manager.LoadIcon(3).isNull()) << "missing picture";
    EXPECT_TRUE(manager.LoadIcon(99).isNull()) << "unknown id";
    EXPECT_EQ(manager.LoadBitmap(4).size(), QSize(16, 16));
}

// Qt's default locale turns French and writes a comma, while the C library's number format must
// stay as it was. Had LC_NUMERIC followed the language, snprintf would give 1,50 here.
TEST_F(LanguageManger, LocaleFollowsTheLanguageButPrintfKeepsItsPoint)
{
    CLanguageManger::ApplyLocale(1036);
    EXPECT_EQ(QLocale().language(), QLocale::French);
    EXPECT_EQ(QLocale().toString(1.5, 'f', 2), QStringLiteral("1,50"));
    char text[16];
    std::snprintf(text, sizeof text, "%.2f", 1.5);
    EXPECT_STREQ(text, "1.50") << "LC_NUMERIC stays C";
    EXPECT_EQ(QString::asprintf("%.2f KB", 1.5), QStringLiteral("1.50 KB"));
    QLocale::setDefault(QLocale::c());
}

} // namespace
