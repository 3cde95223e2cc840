// The list header's right-click menu as a user meets it in each language: the
// fixed items read as the language's column menu gives them, the sort items
// show the list's sort, and the alignment items align the clicked column.
#include "MainFrameTestSupport.h"

#include "app/QuarnApp.h"
#include "app/list/QNDownloadView.h"
#include "app/list/QNFlatHeaderCtrl.h"
#include "core/list/DownloadListModel.h"
#include "core/list/ListColumns.h"
#include "dialogs/common/DialogResources.h"
#include "store/DownloadStore.h"
#include "support/gui/Screenshots.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTest>
#include <map>

using namespace quarn::test;

namespace {

// Opens the menu of a column heading with a simulated right click and compares its items with the
// texts read from the loaded language file. The application object takes the language manager over
// from the base fixture and keeps it for the whole test, while a new frame is opened for each
// language and borrows it. Header, Add and the click helpers use the open frame, so Open comes
// first. Choosing an alignment item in the menu must then show up in the list model and in the
// check marks of the next menu.
class HeaderMenuTest : public MainFrameFixture
{
protected:
    // The program's application object holds the language, as at run time:
    // every menu of the language's file is read through it.
    void SetUp() override
    {
        // The base class goes first, because the next line moves out the manager it has set up.
        // Afterwards the fixture's own pointer is empty, and tests reach the manager through
        // Language().
        MainFrameFixture::SetUp();
        app.m_pLanguageManager = std::move(language);
        theApp = &app;
    }
    void TearDown() override
    {
        // The frame is destroyed while the manager it points to still exists. The manager is not
        // handed back: it stays with app, which lives until the fixture itself is destroyed.
        frame.reset();
        theApp = nullptr;
        MainFrameFixture::TearDown();
    }
    CLanguageManger *Language() const { return app.m_pLanguageManager.get(); }

    CQNFlatHeaderCtrl *Header() const { return frame->View()->Header(); }
    // A download in the list (an empty list has nothing to sort).
    void Add(const QString &name)
    {
        // The assertions here are fatal but leave only this function, so callers wrap it in
        // ASSERT_NO_FATAL_FAILURE to stop the test as well.
        DOWNLOAD_ITEM item;
        item.URL = item.URLorg = QStringLiteral("http://127.0.0.1:9/") + name;
        item.FileName = home.Path() + QStringLiteral("/dl/") + name;
        uint32_t id = 0;
        ASSERT_EQ(CDownloadStore::ADD_OK, frame->Document()->AddItem(id, item));
        ASSERT_TRUE(PumpUntil([&] { return frame->Document()->ListService().FindItem(id) >= 0; }, 5000));
    }
    QPoint OnHeading(int column) const
    {
        // Ten pixels inside the section and at half height, clear of the border where a header
        // takes a press as the start of a resize. The point is relative to the viewport, which
        // receives the clicks.
        return QPoint(Header()->sectionViewportPosition(column) + 10, Header()->height() / 2);
    }

    // A right click on a column heading, as the desktop delivers it; the menu it opened.
    QMenu *RightClickHeading(int column)
    {
        QWidget *viewport = Header()->viewport();
        const QPoint at = OnHeading(column);
        QTest::mousePress(viewport, Qt::RightButton, {}, at);
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
        QCoreApplication::sendEvent(viewport, &event);
        QTest::mouseRelease(viewport, Qt::RightButton, {}, at);
        PumpUntil([] { return QApplication::activePopupWidget() != nullptr; }, 5000);
        // Null if no popup came up in time, and also if the popup is something other than a menu.
        // Callers assert on it before use.
        return qobject_cast<QMenu *>(QApplication::activePopupWidget());
    }

    // The commands of menu 502 in the loaded language file, and their texts.
    std::map<int, QString> ColumnMenuTexts() const
    {
        std::map<int, QString> texts;
        // Goes one level down, to the items directly inside the popups, and takes commands only;
        // separators and nested popups are left out.
        for (const LANGUAGE_MENU_ITEM &popup : Language()->LoadMenu(CQNFlatHeaderCtrl::kColumnMenu)) {
            for (const LANGUAGE_MENU_ITEM &item : popup.items) {
                if (item.kind == LANGUAGE_MENU_ITEM::Command)
                    texts[int(item.nCommandID)] = item.strText;
            }
        }
        return texts;
    }

    // A member and not a local, so the global pointer set in SetUp stays good through the whole
    // test and TearDown.
    CQuarnApp app;
};

TEST_F(HeaderMenuTest, TheFixedItemsShowTheLanguagesTextsAndTheAlignmentItemsAlignTheColumn)
{
    const int kFixed[] = {CQNFlatHeaderCtrl::ID_ALIGN_LEFT, CQNFlatHeaderCtrl::ID_ALIGN_CENTRE,
                          CQNFlatHeaderCtrl::ID_ALIGN_RIGHT, CQNFlatHeaderCtrl::ID_SORT_ASCENDING,
                          CQNFlatHeaderCtrl::ID_SORT_DESCENDING};
    for (const char *file : {"English", "German", "French"}) {
        SCOPED_TRACE(file);
        ASSERT_TRUE(Language()->LoadLanguage(CLanguageManger::TranslationsFolder() + QLatin1Char('/')
                                             + QLatin1String(file) + QStringLiteral(".lang")));
        CQNDownloadMainFrame::OPTIONS options = FrameOptions();
        options.pLanguage = Language();
        // Gives each language a data folder of its own, so the downloads of the turn before are
        // not in the list.
        options.doc.strDataFolder += QLatin1String(file);
        Open(options);
        ASSERT_NO_FATAL_FAILURE(Add(QStringLiteral("holiday-video.mp4")));
        ASSERT_NO_FATAL_FAILURE(Add(QStringLiteral("report-2026.pdf")));
        const std::map<int, QString> texts = ColumnMenuTexts();
        // The language's menu holds just the five fixed commands. The loop over kFixed therefore
        // covers all of it, and an extra command in a language file would fail here.
        ASSERT_EQ(texts.size(), 5u);
        // Shows that the texts really changed. If the English ones were still loaded, the menu and
        // the map would agree with each other and the comparisons below would pass.
        if (QLatin1String(file) != QLatin1String("English")) {
            EXPECT_NE(texts.at(CQNFlatHeaderCtrl::ID_ALIGN_LEFT), QStringLiteral("Align &Left"));
        }
        CDownloadListModel *model = frame->View()->Model();

        // The list sorts by the size column: the menu on that heading shows it.
        QTest::mouseClick(Header()->viewport(), Qt::LeftButton, {}, OnHeading(LIST_COLUMN_SIZE));
        // The direction is read from the header after the click and not assumed, so the test holds
        // whichever way the first click sorts.
        const bool ascending = Header()->sortIndicatorOrder() == Qt::AscendingOrder;
        ASSERT_EQ(Header()->sortIndicatorSection(), LIST_COLUMN_SIZE);
        QMenu *menu = RightClickHeading(LIST_COLUMN_SIZE);
        ASSERT_NE(menu, nullptr) << "a right click on a heading opens the header's menu";
        for (int id : kFixed) {
            QAction *action = dialog_resources::FindCommand(menu, unsigned(id));
            ASSERT_NE(action, nullptr) << id;
            ASSERT_TRUE(texts.count(id)) << id;
            EXPECT_FALSE(action->text().isEmpty()) << id;
            EXPECT_EQ(action->text(), texts.at(id)) << id;
        }
        QAction *sortAscending = dialog_resources::FindCommand(menu, CQNFlatHeaderCtrl::ID_SORT_ASCENDING);
        QAction *sortDescending = dialog_resources::FindCommand(menu, CQNFlatHeaderCtrl::ID_SORT_DESCENDING);
        // The two check marks must be opposite: one item shows the current direction and the other
        // is clear.
        EXPECT_EQ(sortAscending->isChecked(), ascending);
        EXPECT_EQ(sortDescending->isChecked(), !ascending);
        EXPECT_TRUE(dialog_resources::FindCommand(menu, CQNFlatHeaderCtrl::ID_ALIGN_RIGHT)->isChecked())
            << "the size column is right-aligned";
        const QString name = QString::fromLatin1(file).toLower();
        SaveScreenshot(*menu, QStringLiteral("downloadmainframe"), QStringLiteral("header-menu-") + name);
        menu->close();
        PumpFor(20);

        // The name column, left-aligned, is aligned right and then centred by the user.
        ASSERT_EQ(model->GetColumnAlign(LIST_COLUMN_FILE_NAME), LISTALIGN_LEFT);
        // The order lets both steps start from an unchecked item: the column is left-aligned
        // before the first and right-aligned before the second.
        for (int id : {CQNFlatHeaderCtrl::ID_ALIGN_RIGHT, CQNFlatHeaderCtrl::ID_ALIGN_CENTRE}) {
            menu = RightClickHeading(LIST_COLUMN_FILE_NAME);
            ASSERT_NE(menu, nullptr);
            QAction *action = dialog_resources::FindCommand(menu, unsigned(id));
            ASSERT_NE(action, nullptr);
            EXPECT_FALSE(action->isChecked());
            EXPECT_TRUE(action->isEnabled());
            // Clicks on the item's place in the menu and does not trigger the action, so the
            // menu's own mouse handling is tested and the click closes it.
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
            PumpUntil([] { return QApplication::activePopupWidget() == nullptr; }, 5000);
            EXPECT_EQ(model->GetColumnAlign(LIST_COLUMN_FILE_NAME),
                      id == CQNFlatHeaderCtrl::ID_ALIGN_RIGHT ? LISTALIGN_RIGHT : LISTALIGN_CENTRE);
        }
        // A third menu on the same heading must show the last choice and no longer the alignment
        // the column started with.
        menu = RightClickHeading(LIST_COLUMN_FILE_NAME);
        ASSERT_NE(menu, nullptr);
        EXPECT_TRUE(dialog_resources::FindCommand(menu, CQNFlatHeaderCtrl::ID_ALIGN_CENTRE)->isChecked());
        EXPECT_FALSE(dialog_resources::FindCommand(menu, CQNFlatHeaderCtrl::ID_ALIGN_LEFT)->isChecked());
        menu->close();
        PumpFor(20);
        // The picture ends where the status column begins, so it shows the header up to and
        // including the centred name column.
        SaveScreenshot(Header()
                           ->grab(QRect(0, 0, Header()->sectionViewportPosition(LIST_COLUMN_STATUS),
                                        Header()->height()))
                           .toImage(),
                       QStringLiteral("downloadmainframe"), QStringLiteral("header-name-centred-") + name);
        // Closes the window before the next turn loads another language into the manager it uses.
        frame.reset();
    }
}

} // namespace
