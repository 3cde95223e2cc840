// The main windows' rules that need the windows' own classes, without a
// window: the language popup, what a click may open and the tool bar's
// stored arrangement.
#include "app/LanguageMenu.h"
#include "app/ToolbarButtons.h"
#include "dialogs/common/DesktopOpen.h"
#include "util/CommandIds.h"

#include <gtest/gtest.h>

namespace {

// A QHash has no fixed iteration order, so the order checked here has to come from Build: by
// command 35207, 35210, 35211, although the language ids would sort as 1031, 1033, 1036.
TEST(LanguageMenu, ListsTheKnownLanguagesInCommandOrderAndNamesDamagedFiles)
{
    QHash<quint16, LANGUAGE_DLL> languages;
    languages.insert(1031, {35211, QStringLiteral("/p/Translations/German.lang")});
    languages.insert(1033, {35207, QStringLiteral("/p/Translations/English.lang")});
    languages.insert(1036, {35210, QStringLiteral("/p/Translations/French.lang")});
    languages.insert(1049, {0, QStringLiteral("/p/Translations/Russian.lang")}); // not in the menu table
    // Gives no name for 1036. Build has to take that as a damaged file and make the entry's text
    // from the id and the file name.
    const auto names = [](quint16 id) {
        return id == 1033 ? QStringLiteral("English") : id == 1031 ? QStringLiteral("Deutsch") : QString();
    };
    const QList<LANGUAGE_MENU_TEXT> entries = CLanguageMenu::Build(languages, 1031, names);
    // Four languages go in and three come out: 1049 carries command 0, so it gets no entry.
    ASSERT_EQ(entries.size(), 3);
    EXPECT_EQ(entries[0],
              (LANGUAGE_MENU_TEXT {35207, 1033, "English", "/p/Translations/English.lang", false}));
    EXPECT_EQ(entries[1].nCommand, 35210u);
    // The damaged file is named with its own language id, not the current one.
    EXPECT_EQ(entries[1].strText, QStringLiteral("(dll 1036 corrupt or missing) French.lang"));
    EXPECT_EQ(entries[2], (LANGUAGE_MENU_TEXT {35211, 1031, "Deutsch", "/p/Translations/German.lang", true}));
}

TEST(DesktopOpen, OnlyWebAddressesLeave)
{
    EXPECT_TRUE(CDesktopOpen::IsWebAddress("https://example.com/new"));
    EXPECT_TRUE(CDesktopOpen::IsWebAddress("http://example.com"));
    for (const char *refused : {"file:///etc/passwd", "/home/user/x.desktop", "javascript:alert(1)",
                                "smb://host/share", "https://", ""})
        EXPECT_FALSE(CDesktopOpen::IsWebAddress(QString::fromLatin1(refused))) << refused;

    // Slashes on both sides of the joint shrink to one, and a folder without a trailing slash gets
    // one.
    EXPECT_EQ(CDesktopOpen::JoinFolderAndName("/home/u/dl//", "//a.zip"), QStringLiteral("/home/u/dl/a.zip"));
    EXPECT_EQ(CDesktopOpen::JoinFolderAndName("/home/u/dl", "a.zip"), QStringLiteral("/home/u/dl/a.zip"));
}

TEST(ToolbarButtonsTest, StoredArrangementsAreCheckedBeforeUse)
{
    const QSet<int> known = {command_ids::kStartSelectedButton, command_ids::kStopSelectedButton,
                             command_ids::kNewDownloadButton, command_ids::kCheckUpdate};
    const QList<int> kept = {command_ids::kNewDownloadButton, 0, command_ids::kCheckUpdate};
    QList<int> out;
    // The 0 is not among the known commands and still has to survive the round trip.
    ASSERT_TRUE(CToolbarButtons::Decode(CToolbarButtons::Encode(kept), known, out));
    EXPECT_EQ(out, kept);
    const struct
    {
        QByteArray bytes;
        bool ok;
        QList<int> buttons;
    } cases[] = {
        {QByteArray(), false, {}},
        {QByteArray("\xc5\x00\x00", 3), false, {}},                 // cut off
        {CToolbarButtons::Encode(QList<int>(201, 195)), false, {}}, // too many
        {CToolbarButtons::Encode({command_ids::kStartSelectedButton, 4242,
                                  0x10000 + command_ids::kStartSelectedButton,
                                  command_ids::kStopSelectedButton}),
         true,
         {command_ids::kStartSelectedButton, command_ids::kStopSelectedButton}}, // unknown ones dropped
    };
    for (const auto &c : cases) {
        // Starts with a recognisable entry, so a refused record that cleared or half filled the
        // list would show.
        QList<int> result = {1};
        EXPECT_EQ(CToolbarButtons::Decode(c.bytes, known, result), c.ok) << c.bytes.toHex().toStdString();
        EXPECT_EQ(result, c.ok ? c.buttons : QList<int> {1}) << "a damaged record leaves the list alone";
    }
}

} // namespace
