/*
 * Checks two search boxes of the tool bar. The web search box builds an address from its text and
 * a type and hands it to an opener; the fixture puts in an opener that records the addresses, so
 * no page is opened. The address box sorts clicks by where they fall and emits commandActivated
 * with its text. Its routing is checked first as a plain function and then with clicks and keys in
 * a window.
 */
#include "app/caption/ComboBoxSearch.h"
#include "app/caption/ComboBoxURLSearch.h"
#include "support/TempHome.h"
#include "support/gui/Screenshots.h"
#include "support/gui/UserKeys.h"

#include <QApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace quarn::test;

namespace {

class WebSearchBoxTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_box.SetOpener([this](const QString &address) {
            m_opened.append(address);
            return true;
        });
        m_box.show();
    }
    // Request 0 gives t=1 in the address and request 1 gives t=2.
    void Search(const QString &text, int request = 0)
    {
        m_box.setEditText(text);
        m_box.RunSearch(request);
    }

    quarn::test::TempHome m_home;
    CComboBoxSearch m_box;
    QStringList m_opened;
};

TEST_F(WebSearchBoxTest, SearchesOpenThePortalWithTheTypeAndText)
{
    const QString base = QStringLiteral("http://search.quarnsoft.com/search/?r=qndm");
    Search(QStringLiteral(" a b&c "));
    Search(QString(QChar(0x00E9)) + QStringLiteral("%#"), 1);
    ASSERT_NE(nullptr, ClickToFocus(&m_box));
    // The box still holds the text of the second search. End puts the caret behind it, so the x is
    // added and the third address carries both. Its t=1 shows that request 1 did not change the
    // box's own type.
    PressKey(Qt::Key_End);
    TypeText(QStringLiteral("x"));
    PressKey(Qt::Key_Return);
    ASSERT_EQ(3, m_opened.size());
    EXPECT_EQ(base + QStringLiteral("&t=1&q=a+b%26c"), m_opened[0]);
    EXPECT_EQ(base + QStringLiteral("&t=2&q=%C3%A9%25%23"), m_opened[1]);
    EXPECT_EQ(base + QStringLiteral("&t=1&q=%C3%A9%25%23x"),
              m_opened[2]); // Enter searches with the box's type
}

TEST_F(WebSearchBoxTest, HistoryHoldsEachTextOnceAndNoBlanks)
{
    Search(QStringLiteral("music"));
    Search(QStringLiteral("music"));
    Search(QStringLiteral("Music")); // another text: exact duplicates only
    // Blanks alone still open an address with an empty q, but leave the history at two entries.
    Search(QStringLiteral("    "));
    EXPECT_EQ(2, m_box.count());
    EXPECT_TRUE(m_opened.last().endsWith(QStringLiteral("&t=1&q=")));
    EXPECT_EQ(QStringLiteral("Search the web"), CComboBoxSearch::GetPlaceholder(0));
    EXPECT_EQ(QStringLiteral("Search for videos"), CComboBoxSearch::GetPlaceholder(1));
    EXPECT_EQ(QString(), CComboBoxSearch::GetPlaceholder(2));
}

TEST(URLSearchBoxTest, ClickRoutingTable)
{
    // The icon covers x 0 to 21 and the go picture x 180 to 195, so x 5 and x 185 hit them and x
    // 100 lies between. A keyboard action passes wherever the point is; while customizing, both
    // pictures ignore the mouse.
    const QRect icon(0, 0, 22, 24), go(180, 4, 16, 16);
    struct Case
    {
        bool keyboard;
        QPoint point;
        bool customizing;
        URL_SEARCH_CLICK route;
    } cases[] = {
        {true, {5, 5}, false, URL_SEARCH_CLICK::Pass},
        {true, {100, 5}, true, URL_SEARCH_CLICK::Pass},
        {false, {5, 5}, false, URL_SEARCH_CLICK::Mouse},
        {false, {185, 10}, false, URL_SEARCH_CLICK::Activate},
        {false, {100, 10}, false, URL_SEARCH_CLICK::Ignore},
        {false, {5, 5}, true, URL_SEARCH_CLICK::Ignore},
        {false, {185, 10}, true, URL_SEARCH_CLICK::Ignore},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.route, RouteURLSearchClick(c.keyboard, c.point, icon, go, c.customizing))
            << c.keyboard << " " << c.point.x() << " " << c.customizing;
}

TEST(URLSearchBoxTest, GoIconRunsTheCommandAndTheListStaysEmpty)
{
    // The box in a window beside another control that can take the focus.
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *box = new CComboBoxURLSearch(&window);
    auto *other = new QLineEdit(&window);
    layout->addWidget(box);
    layout->addWidget(other);
    // One flat colour per icon lets a single pixel below prove which icon is drawn where.
    auto square = [](Qt::GlobalColor color) {
        QPixmap pixmap(16, 16);
        pixmap.fill(color);
        return QIcon(pixmap);
    };
    box->SetIcons(square(Qt::darkGreen), square(Qt::darkBlue));
    box->SetHint(QStringLiteral("Address or search"));
    box->setFixedSize(260, 28);
    window.show();
    QSignalSpy commands(box, &CComboBoxURLSearch::commandActivated);
    QLineEdit *edit = box->lineEdit();
    EXPECT_EQ(QStringLiteral("Address or search"), edit->placeholderText());
    quarn::test::SaveScreenshot(*box, QStringLiteral("toolbar-address-box"), QStringLiteral("hint"));
    const QImage shot = box->grab().toImage();
    // GetGoArea is in the coordinates of the inner edit, but the picture is of the whole box, so
    // the edit's corner is added to each point.
    const QPoint inEdit = edit->mapTo(box, QPoint());
    EXPECT_EQ(QColor(Qt::darkBlue), QColor(shot.pixel(inEdit + box->GetGoArea().center())));
    EXPECT_EQ(QColor(Qt::darkGreen), QColor(shot.pixel(inEdit + QPoint(12, edit->height() / 2))));

    // The user clicks into the text and types; the hint goes while the box
    // has the focus and comes back when another control takes it.
    ASSERT_EQ(box, ClickToFocus(box));
    TypeText(QStringLiteral("example.org"));
    EXPECT_EQ(QStringLiteral("example.org"), box->currentText());
    EXPECT_TRUE(edit->placeholderText().isEmpty()); // no hint while being edited
    ASSERT_EQ(other, ClickToFocus(other));
    EXPECT_EQ(QStringLiteral("Address or search"), edit->placeholderText());
    QTest::mouseClick(edit, Qt::LeftButton, {}, box->GetGoArea().center());
    ASSERT_EQ(1, commands.count());
    EXPECT_EQ(CComboBoxURLSearch::kCommandID, commands.at(0).at(0).toUInt());
    EXPECT_EQ(QStringLiteral("example.org"), commands.at(0).at(1).toString());
    // A point 40 pixels right of the icon lies between the icon and the go picture, so no command
    // follows.
    QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(box->GetIconArea().right() + 40, 10));
    EXPECT_EQ(1, commands.count());
    // The keys go to the widget with the focus, so the box is clicked again before Return.
    ASSERT_EQ(box, ClickToFocus(box));
    PressKey(Qt::Key_Return);
    EXPECT_EQ(2, commands.count());
    PressKey(Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(3, commands.count());
    EXPECT_EQ(QStringLiteral("example.org"), commands.at(2).at(1).toString());
    // While the tool bar is customised, the go picture does nothing.
    box->SetCustomizing(true);
    QTest::mouseClick(edit, Qt::LeftButton, {}, box->GetGoArea().center());
    EXPECT_EQ(3, commands.count());

    box->addItem(QStringLiteral("old"));
    box->setEditText(QStringLiteral("example.org"));
    box->showPopup();
    // Opening the list drops the entry added above and must leave the edited text alone.
    EXPECT_EQ(0, box->count());
    EXPECT_EQ(QStringLiteral("example.org"), box->currentText());
    box->hidePopup();
    quarn::test::SaveScreenshot(*box, QStringLiteral("toolbar-address-box"), QStringLiteral("text"));
    box->setEnabled(false);
    // The text is empty, which would call for the hint, but a disabled box shows none.
    box->setEditText(QString());
    EXPECT_TRUE(edit->placeholderText().isEmpty());
}

} // namespace
