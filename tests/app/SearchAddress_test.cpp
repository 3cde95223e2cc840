/*
 * Checks how a search text becomes a web address and how the caption's search box sends it. The
 * first tests call free functions directly: a text and a type number go in, and a query or a base
 * address comes out. The fixture tests drive a shown box with clicks and keys and read the
 * finished address from its searchRequested signal. The portal is a settings value in the
 * registry, while the search type lives in the shared caption bar, so tests that change either
 * need a clean start.
 */
#include "app/caption/QNCaptionBar.h"
#include "app/caption/QNCaptionComboboxSearch.h"
#include "app/caption/QNCaptionSearchWnd.h"
#include "core/SearchAddress.h"
#include "platform/Registry.h"
#include "store/Settings.h"
#include "support/TempHome.h"
#include "support/gui/UserKeys.h"
#include "util/RegistryRoutines.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace quarn::test;

namespace {

// Call it while a TempHome is alive, as both callers do. A failed ASSERT_EQ leaves just this
// helper, so the calling test runs on with the portal it had before.
void SetPortal(const QString &portal)
{
    platform::HKEY key = nullptr;
    ASSERT_EQ(platform::ERROR_SUCCESS,
              platform::RegCreateKey(platform::HKEY_CURRENT_USER, CSettings::KeyPath(), &key));
    RegWriteString(key, kSearchPortalValue, portal);
    platform::RegCloseKey(key);
}

TEST(SearchAddressTest, CaptionQueryTable)
{
    // The type counts from zero and the address from one: type 0 gives t=1 and type 1 gives t=2.
    // The other types tried give an empty query. A blank turns into a plus sign, so a typed plus
    // must become %2B to stay apart from it. Characters beyond ASCII are escaped byte by byte in
    // UTF-8, so U+00FC gives %C3%BC.
    struct Case
    {
        QString text;
        int type;
        QString query;
    } cases[] = {
        {TrimBlanks(QStringLiteral("  rock music ")), 0, QStringLiteral("&q=rock+music&t=1")},
        {QStringLiteral("#"), 0, QStringLiteral("&q=%23&t=1")},
        {QStringLiteral("%"), 0, QStringLiteral("&q=%25&t=1")},
        {QStringLiteral("="), 0, QStringLiteral("&q=%3D&t=1")},
        {QStringLiteral("?"), 0, QStringLiteral("&q=%3F&t=1")},
        {QStringLiteral("&"), 0, QStringLiteral("&q=%26&t=1")},
        {QStringLiteral("+"), 0, QStringLiteral("&q=%2B&t=1")},
        {QStringLiteral("100%+"), 0, QStringLiteral("&q=100%25%2B&t=1")}, // "%" first: no double escape
        {QString(QChar(0x00FC)), 0, QStringLiteral("&q=%C3%BC&t=1")},
        {QString(QChar(0x20AC)), 0, QStringLiteral("&q=%E2%82%AC&t=1")},
        // A character outside the basic plane is one code point of four bytes.
        {QString::fromUcs4(U"\U0001F600"), 0, QStringLiteral("&q=%F0%9F%98%80&t=1")},
        {QString(), 0, QStringLiteral("&q=&t=1")},
        {QStringLiteral("clip"), 1, QStringLiteral("&q=clip&t=2")},
        {QStringLiteral("clip"), 2, QString()},
        {QStringLiteral("clip"), -1, QString()},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.query, CaptionSearchQuery(c.text, c.type)) << c.text.toStdString() << " " << c.type;
}

TEST(SearchAddressTest, ToolbarQueryPutsTheTypeFirst)
{
    EXPECT_EQ(QStringLiteral("&t=1&q=a+b%26c"), WebSearchQuery(QStringLiteral("a b&c"), 0));
    EXPECT_EQ(QStringLiteral("&t=2&q=%C3%A9"), WebSearchQuery(QString(QChar(0x00E9)), 1));
    EXPECT_EQ(QStringLiteral("&t=1&q="), WebSearchQuery(QString(), 0));
    EXPECT_EQ(QString(), WebSearchQuery(QStringLiteral("x"), 3));
}

TEST(SearchAddressTest, OnlyBlanksAreTrimmed)
{
    EXPECT_EQ(QStringLiteral("a b"), TrimBlanks(QStringLiteral("   a b  ")));
    // A tab is no blank here: one blank goes from each end and both tabs stay.
    EXPECT_EQ(QStringLiteral("\ta\t"), TrimBlanks(QStringLiteral(" \ta\t ")));
    EXPECT_EQ(QString(), TrimBlanks(QStringLiteral("    ")));
}

TEST(SearchAddressTest, PortalIsASettingWithADefault)
{
    quarn::test::TempHome home;
    EXPECT_EQ(kDefaultSearchPortal, SearchPortal());
    EXPECT_EQ(kDefaultSearchPortal + QStringLiteral("/search/?r=qndm"), SearchBaseAddress(SearchPortal()));
    // Both trailing slashes go, because the base address adds its own /search/ after the portal.
    SetPortal(QStringLiteral("https://find.example.org//"));
    EXPECT_EQ(QStringLiteral("https://find.example.org"), SearchPortal());
}

class CaptionSearchBoxTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A search type set by an earlier test would live on in the shared caption bar, so the
        // instance is dropped before and after each test.
        CQNCaptionBar::DestroyInstance();
        m_box.show();
        m_combo = m_box.Combo();
        // The user clicks into the box; keys then go where Qt sends them.
        ASSERT_NE(nullptr, ClickToFocus(m_combo)) << "the click gives the box the focus";
    }
    void TearDown() override { CQNCaptionBar::DestroyInstance(); }
    // Replaces the box's text, then types through the keyboard focus, so it relies on the click
    // made in SetUp.
    void Type(const QString &text)
    {
        m_combo->setEditText(QString());
        TypeText(text);
    }

    // Declared before the box, so the temporary home exists before the box is built and outlives
    // it.
    quarn::test::TempHome m_home;
    CQNCaptionSearchWnd m_box;
    CQNCaptionComboboxSearch *m_combo = nullptr;
};

TEST_F(CaptionSearchBoxTest, EnterSearchesAndKeepsOneHistoryEntryPerText)
{
    QSignalSpy searches(&m_box, &CQNCaptionSearchWnd::searchRequested);
    Type(QStringLiteral("  Rock Music "));
    PressKey(Qt::Key_Return);
    // Differs from the first text in case alone. The address keeps the case as typed, but the
    // history treats the two as one and keeps the first spelling.
    Type(QStringLiteral("rock music"));
    PressKey(Qt::Key_Enter, Qt::KeypadModifier); // the keypad's Enter searches too
    ASSERT_EQ(2, searches.count());
    EXPECT_EQ(kDefaultSearchPortal + QStringLiteral("/search/?r=qndm&q=Rock+Music&t=1"),
              searches.at(0).at(0).toString());
    EXPECT_EQ(kDefaultSearchPortal + QStringLiteral("/search/?r=qndm&q=rock+music&t=1"),
              searches.at(1).at(0).toString());
    EXPECT_EQ(1, m_combo->count());
    EXPECT_EQ(QStringLiteral("Rock Music"), m_combo->itemText(0));
    // Blanks only: a search with an empty text, nothing in the history.
    Type(QStringLiteral("   "));
    m_box.RunSearch();
    EXPECT_TRUE(searches.last().at(0).toString().endsWith(QStringLiteral("&q=&t=1")));
    EXPECT_EQ(1, m_combo->count());
    m_box.ClearHistory();
    EXPECT_EQ(0, m_combo->count());
}

TEST_F(CaptionSearchBoxTest, OnlyWebAddressesAreSearched)
{
    // The box already exists here, so this works only if the portal is read when the search runs.
    SetPortal(QStringLiteral("file:///etc"));
    QSignalSpy searches(&m_box, &CQNCaptionSearchWnd::searchRequested);
    Type(QStringLiteral("x"));
    m_box.RunSearch();
    EXPECT_EQ(0, searches.count());
}

TEST_F(CaptionSearchBoxTest, ControlKeysOtherThanSelectCopyPasteCutDoNothing)
{
    const QLineEdit *edit = m_combo->lineEdit();
    Type(QStringLiteral("hello"));
    PressKey(Qt::Key_Z, Qt::ControlModifier); // no undo
    EXPECT_EQ(QStringLiteral("hello"), edit->text());
    PressKey(Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(QStringLiteral("hello"), edit->selectedText());
    PressKey(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QStringLiteral("hello"), QApplication::clipboard()->text());
    // The selection made by Ctrl+A is still there after the copy, so the cut empties the box and
    // leaves hello on the clipboard for the two pastes.
    PressKey(Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(QString(), edit->text());
    PressKey(Qt::Key_V, Qt::ControlModifier);
    PressKey(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(QStringLiteral("hellohello"), edit->text());
    PressKey(Qt::Key_Z, Qt::ControlModifier);
    PressKey(Qt::Key_B, Qt::ControlModifier);
    EXPECT_EQ(QStringLiteral("hellohello"), edit->text());
}

TEST_F(CaptionSearchBoxTest, PlaceholderFollowsTheSearchTypeAndTypedTextStays)
{
    QLineEdit *edit = m_combo->lineEdit();
    EXPECT_EQ(QStringLiteral("Search the web"), edit->placeholderText());
    CQNCaptionBar::GetInstance()->SetSearchType(1);
    m_box.ResetPlaceholder(false);
    EXPECT_EQ(QStringLiteral("Search for videos"), edit->placeholderText());
    EXPECT_TRUE(edit->text().isEmpty());
    Type(QStringLiteral("cats"));
    CQNCaptionBar::GetInstance()->SetSearchType(0);
    m_box.ResetPlaceholder(false);
    EXPECT_EQ(QStringLiteral("cats"), edit->text());
    // A box that holds a placeholder text itself is cleared.
    m_combo->setEditText(QStringLiteral("Search for videos"));
    // The bar is at type 0 while the text is the placeholder of type 1, so comparing the text with
    // the current placeholder alone would not be enough.
    m_box.ResetPlaceholder(false);
    EXPECT_TRUE(edit->text().isEmpty());
    Type(QStringLiteral("dogs"));
    m_box.ResetPlaceholder(true);
    EXPECT_TRUE(edit->text().isEmpty());
}

} // namespace
