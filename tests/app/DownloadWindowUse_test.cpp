// The download window as a user meets it: the list's context menu on a right
// click, a link dropped on the drop window downloaded from nginx, the status bar
// and the list's columns wide enough for their texts in each language, a start
// without a language file, and a language switch that changes the whole window.
#include "MainFrameTestSupport.h"

#include "app/DownloadAdding.h"
#include "app/DropWindow.h"
#include "app/QuarnApp.h"
#include "app/caption/QNCaptionBarWidget.h"
#include "app/list/QNDownloadView.h"
#include "app/list/QNFlatHeaderCtrl.h"
#include "app/panes/DownloadView.h"
#include "core/MainStatusTexts.h"
#include "core/list/ColumnLayout.h"
#include "core/list/DownloadListModel.h"
#include "core/list/ListColumns.h"
#include "core/list/ListRow.h"
#include "platform/Registry.h"
#include "store/Settings.h"
#include "support/NginxServer.h"
#include "support/TestFiles.h"
#include "support/gui/Screenshots.h"
#include "util/CommandIds.h"
#include "util/LanguageText.h"
#include "util/RegistryRoutines.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDockWidget>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPainter>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>

using namespace quarn::test;

namespace {

// Drives a real main frame through simulated mouse, menu and drop events, then reads the widgets,
// the list model and the store to see what a user would see. The fixture holds the frame, the home
// folder and the language manager; a test calls Open before it touches the frame, and events must
// be pumped before the list catches up with the store. Two tests lend the language manager to an
// application object and hand it back once the frame is gone, because the frame keeps only a raw
// pointer to it. S turns Qt texts into something the assertion messages can print.
std::string S(const QString &text)
{
    return text.toStdString();
}

// Add and RightClick work on the open frame, so both need Open first. RightClick only brings the
// menu up: a test fetches it with OpenMenu and reads its state with Commands.
class DownloadWindowUse : public MainFrameFixture
{
protected:
    // Stores one download, waits for its row and returns its id. Tests keep the id and ask
    // FindItem for the row when they need it, so they do not depend on the order in which the list
    // shows its rows.
    uint32_t Add(const QString &name, int32_t status)
    {
        DOWNLOAD_ITEM item;
        item.URL = QStringLiteral("http://127.0.0.1:9/") + name;
        item.URLorg = item.URL;
        item.FileName = home.Path() + QStringLiteral("/dl/") + name;
        item.Status = status;
        uint32_t id = 0;
        // EXPECT and not ASSERT, because a fatal assertion returns without a value and so cannot
        // stand in a function that returns the id.
        EXPECT_EQ(CDownloadStore::ADD_OK, frame->Document()->AddItem(id, item));
        EXPECT_TRUE(PumpUntil([&] { return frame->Document()->ListService().FindItem(id) >= 0; }));
        // The size is 700 MB: 700 * 1024 * 1024 = 734003200. It is set by id, so the item has to
        // be in the store already.
        frame->Document()->Store().SetSize(id, 734003200, 0);
        return id;
    }

    // The popup menu the window shows now, or null.
    QMenu *OpenMenu() const
    {
        // The search goes through all levels below the frame, so a menu without the frame among
        // its ancestors is not found. The first visible menu is returned, which is why the tests
        // close one menu before they open the next.
        for (QMenu *menu : frame->findChildren<QMenu *>()) {
            if (menu->isVisible())
                return menu;
        }
        return nullptr;
    }

    // A right click at a point of the list, as the desktop delivers it.
    void RightClick(const QPoint &at)
    {
        CQNDownloadView *view = frame->View();
        // QTest hands the mouse events straight to the widget, and no context menu event follows
        // from them; the helper therefore sends that event itself, between the press and the
        // release.
        QTest::mousePress(view->viewport(), Qt::RightButton, {}, at);
        const QPoint global = view->viewport()->mapToGlobal(at);
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, global);
        QCoreApplication::sendEvent(view->viewport(), &event);
        // The menu opened on the press takes the release.
        if (QWidget *popup = QApplication::activePopupWidget())
            QTest::mouseRelease(popup, Qt::RightButton, {}, popup->mapFromGlobal(global));
        else
            QTest::mouseRelease(view->viewport(), Qt::RightButton, {}, at);
        // The result of the wait is dropped here. If no menu came up, OpenMenu returns null and
        // the caller's own assertion reports it.
        PumpUntil([this] { return OpenMenu() != nullptr; });
    }

    // Command id -> enabled, for the commands of a menu and its submenus.
    static std::map<int, bool> Commands(const QMenu *menu)
    {
        // The result is flat: a submenu's title gets no entry of its own, only the commands inside
        // it do.
        std::map<int, bool> commands;
        for (QAction *action : menu->actions()) {
            if (action->menu()) {
                const std::map<int, bool> inner = Commands(action->menu());
                // insert keeps an entry that is already there, while the assignment below replaces
                // it. For an id that occurs twice, a later plain item therefore wins over an
                // earlier one, but a later submenu does not.
                commands.insert(inner.begin(), inner.end());
            } else if (!action->isSeparator()) {
                // The id is read from the action's data. An action without data gives 0, so all
                // such items share the key 0.
                commands[action->data().toInt()] = action->isEnabled();
            }
        }
        return commands;
    }
};

TEST_F(DownloadWindowUse, ARightClickOnARowOrTheEmptyListOpensTheListMenu)
{
    Open();
    const uint32_t stoppedId = Add(QStringLiteral("holiday-video.mp4"), STATUS_STOPPED);
    const uint32_t completedId = Add(QStringLiteral("report-2026.pdf"), STATUS_COMPLETED);
    CQNDownloadView *view = frame->View();
    ASSERT_EQ(view->Model()->rowCount(), 2);

    // A stopped row: it can start, not stop; its priority can change.
    const int stopped = frame->Document()->ListService().FindItem(stoppedId);
    // Both coordinates are relative to the viewport, as the click needs them: 20 pixels into the
    // file name column and 10 below the top of the row. The x value serves the two later clicks as
    // well.
    const QPoint onRow(view->columnViewportPosition(LIST_COLUMN_FILE_NAME) + 20,
                       view->rowViewportPosition(stopped) + 10);
    RightClick(onRow);
    QMenu *menu = OpenMenu();
    ASSERT_NE(menu, nullptr) << "a right click on a row opens the list's menu";
    EXPECT_EQ(view->selectionModel()->selectedRows().size(), 1);
    EXPECT_EQ(view->selectionModel()->selectedRows().first().row(), stopped) << "the clicked row is selected";
    // The enabled states are copied out while this menu is open; the variable menu is pointed at
    // other menus further down.
    const std::map<int, bool> onStopped = Commands(menu);
    // The table is used twice: here with its flags for the stopped row, and at the end as the list
    // of commands to look up when nothing is selected.
    const struct
    {
        int command;
        bool enabled;
    } kStopped[] = {
        {command_ids::kOpen, false},          {command_ids::kOpenDownloadFolder, true},
        {command_ids::kStartSelected, true},  {command_ids::kStopSelected, false},
        {command_ids::kDownloadAgain, false}, {command_ids::kStatusWindow, true},
        {command_ids::kCopyURLs, true},       {command_ids::kPriorityLast, true},
        {command_ids::kPriorityFirst, true},  {command_ids::kRemove, true},
        {command_ids::kDelete, true},
    };
    for (const auto &c : kStopped) {
        // The presence is asserted first because at() throws for a missing key; this way the
        // failure names the command.
        ASSERT_TRUE(onStopped.count(c.command)) << c.command;
        EXPECT_EQ(onStopped.at(c.command), c.enabled) << c.command;
    }
    EXPECT_EQ(menu->defaultAction(), menu->actions().first()) << "the first item is the default";
    EXPECT_EQ(menu->actions().first()->text(), QStringLiteral("&Open"));
    SaveScreenshot(*menu, QStringLiteral("downloadmainframe"), QStringLiteral("list-menu"));
    menu->close();
    // Gives the events that the closing queued time to run before the next right click.
    PumpFor(50);

    // A finished row opens; its priority no longer changes.
    const int completed = frame->Document()->ListService().FindItem(completedId);
    RightClick(QPoint(onRow.x(), view->rowViewportPosition(completed) + 10));
    menu = OpenMenu();
    ASSERT_NE(menu, nullptr);
    const std::map<int, bool> onCompleted = Commands(menu);
    EXPECT_TRUE(onCompleted.at(command_ids::kOpen));
    EXPECT_TRUE(onCompleted.at(command_ids::kDownloadAgain))
        << "one finished download can be downloaded again";
    EXPECT_FALSE(onCompleted.at(command_ids::kStartSelected));
    EXPECT_FALSE(onCompleted.at(command_ids::kPriorityLast));
    menu->close();
    PumpFor(50);

    // Below the rows: nothing selected, and the commands of a selection are off.
    ASSERT_FALSE(view->selectionModel()->selectedRows().isEmpty());
    // Five pixels above the lower edge of the viewport, which is below both rows as long as the
    // list is taller than they are. A row is still selected at this moment, so the empty selection
    // checked afterwards can only come from this click.
    RightClick(QPoint(onRow.x(), view->viewport()->height() - 5));
    menu = OpenMenu();
    ASSERT_NE(menu, nullptr) << "the empty part of the list opens the menu too";
    EXPECT_TRUE(view->selectionModel()->selectedRows().isEmpty());
    const std::map<int, bool> onNothing = Commands(menu);
    for (const auto &c : kStopped) {
        // The download folder opens without a selection.
        if (c.command != command_ids::kOpenDownloadFolder) {
            // at() also demands that the command is still in the menu: without a selection the
            // items are switched off, not left out.
            EXPECT_FALSE(onNothing.at(c.command)) << c.command;
        }
    }
    menu->close();
}

TEST_F(DownloadWindowUse, ALinkDroppedOnTheDropWindowIsDownloaded)
{
    NginxServer server;
    const QByteArray content = PatternBytes(300000, 5, 11);
    // The file is in place before the server starts, so the first request can already be answered.
    ASSERT_TRUE(server.WriteFile(QStringLiteral("files/dropped.bin"), content));
    ASSERT_TRUE(server.Start()) << S(server.Error());
    Open();
    // Nothing below calls this object or keeps a pointer to it. It is created before the drop so
    // that it is there when the link arrives.
    new CDownloadAdding(frame.get(), *frame->Document());
    const QString downloads = home.Path() + QStringLiteral("/dl");
    ASSERT_TRUE(QDir().mkpath(downloads));
    CSettings &settings = frame->Document()->Settings();
    // The options are read, changed and written back as a whole, so the fields not named here keep
    // their values. Both groups must be stored before the drop.
    COMPLETION_OPTIONS completion = settings.GetCompletion();
    completion.DownloadDir = downloads;
    settings.SetCompletion(completion);
    DOWNLOAD_OPTIONS download = settings.GetDownload();
    download.OnStartDL = 1;    // silently
    download.StartSetting = 1; // and at once
    settings.SetDownload(download);

    CDropWindow *drop = frame->DropWindow();
    ASSERT_NE(drop, nullptr);
    ASSERT_TRUE(drop->isVisible()) << "the drop window is on by default";
    // The drag events keep a pointer to this data and do not copy it, so it has to outlive both of
    // them.
    QMimeData link;
    link.setUrls({QUrl(server.Url(QStringLiteral("/files/dropped.bin")))});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &link, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(drop, &enter);
    // On a real desktop a widget that refuses the drag gets no drop. The drop below is sent
    // directly and would arrive anyway, so the acceptance needs its own check.
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent dropped(QPointF(10, 10), Qt::CopyAction, &link, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(drop, &dropped);

    const QString file = downloads + QStringLiteral("/dropped.bin");
    // Allows up to 30 seconds. The size is compared first, so the file is hashed only once it has
    // 300000 bytes; the hash then catches a file of full length with wrong content. QFileInfo is
    // made anew on each pass because an existing one caches the size.
    ASSERT_TRUE(PumpUntil(
        [&] { return QFileInfo(file).size() == content.size() && FileSha256(file) == Sha256(content); },
        30000))
        << "the dropped link is added and downloaded";
    EXPECT_EQ(frame->Document()->Store().GetCount(), 1u);
    // The store already counts the download, but the list model may follow only after more events
    // have run.
    EXPECT_TRUE(PumpUntil([&] { return frame->View()->Model()->rowCount() == 1; }));
}

TEST_F(DownloadWindowUse, StatusBarAndListColumnsFitTheirTextsInEachLanguage)
{
    // Each turn loads the language before it opens a new frame, so the default widths measured are
    // those of a window built in that language.
    for (const char *file : {"English", "German", "French"}) {
        SCOPED_TRACE(file);
        ASSERT_TRUE(language->LoadLanguage(CLanguageManger::TranslationsFolder() + QLatin1Char('/')
                                           + QLatin1String(file) + QStringLiteral(".lang")));
        // No stored columns: the defaults of this language are measured.
        ASSERT_TRUE(WriteColumnLayoutValue(QString()));
        CQNDownloadMainFrame::OPTIONS options = FrameOptions();
        // The language's name is appended to the data folder, so each turn starts without the
        // three downloads of the turn before.
        options.doc.strDataFolder += QLatin1String(file);
        Open(options);
        frame->resize(1900, 720); // the list shows every column up to the date
        PumpFor(50);
        Add(QStringLiteral("holiday-video.mp4"), STATUS_STOPPED);
        Add(QStringLiteral("report-2026.pdf"), STATUS_COMPLETED);
        Add(QStringLiteral("source-archive.tar.gz"), STATUS_FAILED);
        // Called by hand after the three downloads are added, so the label texts measured below do
        // not depend on when a tick would come.
        frame->StatusTick();

        for (int pane = 0; pane < CQNDownloadMainFrame::kStatusPaneCount; ++pane) {
            QLabel *label = frame->StatusPane(pane);
            const QFontMetrics metrics(label->font());
            // Measures the widest texts a pane can be given as well as the one it shows now, since
            // a pane that fits at this moment could still cut off a longer value later. The
            // label's own font is used, and contentsRect leaves out its frame and margins.
            for (const QString &text : CMainStatusTexts::WidestTexts(pane, time(nullptr)))
                EXPECT_LE(metrics.horizontalAdvance(text), label->contentsRect().width()) << S(text);
            EXPECT_LE(metrics.horizontalAdvance(label->text()), label->contentsRect().width())
                << S(label->text());
        }
        CQNDownloadView *view = frame->View();
        const QFontMetrics cell(view->font());
        // The cells come from sample rows and not from the three downloads, so speeds, times and
        // sizes are measured that those downloads do not have. File names are not among the
        // columns, as they have no longest form.
        for (const LIST_ROW &row : TypicalListRows()) {
            for (int column : {LIST_COLUMN_STATUS, LIST_COLUMN_SIZE, LIST_COLUMN_RECEIVED, LIST_COLUMN_SPEED,
                               LIST_COLUMN_CREATED, LIST_COLUMN_ELAPSED, LIST_COLUMN_TIME_LEFT}) {
                const QString text = FormatListCell(row, column);
                // Two pixels are held back and the comparison is strict: in a column 100 pixels
                // wide a text may take at most 97.
                EXPECT_LT(cell.horizontalAdvance(text), view->columnWidth(column) - 2) << S(text);
            }
        }

        const QString name = QString::fromLatin1(file).toLower();
        QStatusBar *bar = frame->statusBar();
        SaveScreenshot(*bar, QStringLiteral("downloadmainframe"), QStringLiteral("statusbar-") + name);
        // The header and the first rows of the list, from the left.
        const int height = view->horizontalHeader()->height() + 3 * view->rowHeight(0) + 4;
        SaveScreenshot(view->grab(QRect(0, 0, view->width(), height)).toImage(),
                       QStringLiteral("downloadmainframe"), QStringLiteral("list-row-") + name);
        // The frame goes before the next turn loads another language. The view and label pointers
        // of this turn are dead from here on.
        frame.reset();
    }
}

TEST_F(DownloadWindowUse, WithoutALanguageFileTheBuiltInEnglishGivesMenusToolbarAndPictures)
{
    // A language with no file: nothing loads, and the program's own English answers.
    platform::HKEY key = nullptr;
    ASSERT_EQ(platform::RegCreateKey(platform::HKEY_CURRENT_USER, CSettings::KeyPath(), &key),
              platform::ERROR_SUCCESS);
    // The language id is stored before the new manager below looks for its startup language.
    RegWriteDword(key, QStringLiteral("LanguageID"), 2052);
    platform::RegCloseKey(key);
    // Replaces the fixture's manager, so no text loaded by that one can answer in place of the
    // built-in texts.
    language = std::make_unique<CLanguageManger>();
    ASSERT_FALSE(language->LoadStartupLanguage());
    EXPECT_EQ(CLanguageText::Load(220), QStringLiteral("File Name"));
    CQuarnApp app; // the caption reads the application's language manager
    // The application object now owns the manager and the fixture's pointer is empty, so the
    // frame's options must take the pointer from app.
    app.m_pLanguageManager = std::move(language);
    theApp = &app;
    CQNDownloadMainFrame::OPTIONS options = FrameOptions();
    options.pLanguage = app.m_pLanguageManager.get();
    Open(options);

    QMenuBar *menus = frame->Caption()->GetMenuBar();
    ASSERT_NE(menus, nullptr);
    QStringList titles;
    for (QAction *action : menus->actions())
        titles << action->text();
    EXPECT_GE(titles.size(), 4) << S(titles.join(','));
    EXPECT_TRUE(titles.contains(QStringLiteral("&Edit"))) << S(titles.join(','));
    EXPECT_TRUE(titles.contains(QStringLiteral("&Help"))) << S(titles.join(','));
    EXPECT_EQ(frame->CommandAction(command_ids::kOptions)->text(), QStringLiteral("&Options..."));
    QToolBar *toolbar = frame->ToolBar();
    int buttons = 0;
    for (QAction *action : toolbar->actions()) {
        // Skips separators and actions shown by some other widget than a tool button. An action
        // without a widget yields null and is skipped too.
        if (action->isSeparator() || !qobject_cast<QToolButton *>(toolbar->widgetForAction(action)))
            continue;
        ++buttons;
        EXPECT_FALSE(action->icon().isNull()) << action->data().toInt();
        EXPECT_FALSE(action->text().isEmpty()) << action->data().toInt();
    }
    // Without this count an empty toolbar would pass, as the loop above would have checked
    // nothing.
    EXPECT_GE(buttons, 5);
    EXPECT_FALSE(frame->windowIcon().isNull());
    EXPECT_FALSE(app.m_pLanguageManager->LoadBitmap(166).isNull()) << "the drop window's face";
    SaveScreenshot(*frame, QStringLiteral("downloadmainframe"), QStringLiteral("no-language-file"));

    // The order matters: the frame still uses the manager through a raw pointer, so it goes first;
    // then the manager returns to the fixture; and the global pointer is cleared before app leaves
    // its scope.
    frame.reset();
    language = std::move(app.m_pLanguageManager);
    theApp = nullptr;
}

TEST_F(DownloadWindowUse, ALanguageSwitchChangesTheWholeWindowAtOnce)
{
    CQuarnApp app;
    app.m_pLanguageManager = std::move(language);
    theApp = &app;
    // Moving the unique_ptr changed the owner but not the object, so this pointer stays good until
    // the manager is destroyed.
    CLanguageManger *manager = app.m_pLanguageManager.get();
    CQNDownloadMainFrame::OPTIONS options = FrameOptions();
    options.pLanguage = manager;
    Open(options);
    QMenuBar *menus = frame->Caption()->GetMenuBar();
    ASSERT_NE(menus, nullptr);
    auto *newButton = qobject_cast<QToolButton *>(
        frame->ToolBar()->widgetForAction(frame->CommandAction(command_ids::kNewDownloadButton)));
    ASSERT_NE(newButton, nullptr);
    QDockWidget *categories = frame->ChildFrame()->Pane(CQNDownloadChildFrame::ID_PANE_CATEGORIES);
    auto *tree = qobject_cast<CDownloadView *>(
        frame->ChildFrame()->PaneContent(CQNDownloadChildFrame::ID_PANE_CATEGORIES));
    ASSERT_NE(tree, nullptr);
    struct SHOWN
    {
        QString menus, button, pane, node, status;
    };
    // The menu bar, button, dock and tree were looked up once, before the switch, so the switch
    // has to give new texts to these same widgets. The tree's node and the status pane are asked
    // for on each call and may have been replaced.
    auto shown = [&] {
        QStringList titles;
        for (QAction *action : menus->actions())
            titles << action->text();
        return SHOWN {titles.join(QLatin1Char('|')), newButton->text(), categories->windowTitle(),
                      tree->AllDownloadsNode()->text(0), frame->StatusPane(3)->text()};
    };
    const SHOWN english = shown();
    EXPECT_EQ(english.pane, QStringLiteral("CATEGORIES"));

    frame->OnCommand(35211); // German, from the language menu
    ASSERT_EQ(manager->GetLangID(), 1031);
    // Read straight after the command, with no events pumped in between: the new texts must be in
    // place when OnCommand returns.
    const SHOWN german = shown();
    EXPECT_TRUE(german.menus.contains(QStringLiteral("&Hilfe"))) << S(german.menus);
    // The pane shows its title in capitals, so the loaded text is raised before it is compared.
    EXPECT_EQ(german.pane, CLanguageText::Load(134).toUpper());
    EXPECT_EQ(german.node, CLanguageText::Load(138));
    // The five parts are compared one by one, so a single part that kept its English text fails
    // with that text in the message.
    for (const auto &[before, after] : {std::pair {english.menus, german.menus},
                                        {english.button, german.button},
                                        {english.pane, german.pane},
                                        {english.node, german.node},
                                        {english.status, german.status}})
        EXPECT_NE(before, after) << S(before) << " stays after the switch";
    // An empty text would also differ from the English one and pass the loop above.
    EXPECT_FALSE(german.button.isEmpty());
    SaveScreenshot(*frame, QStringLiteral("downloadmainframe"), QStringLiteral("switched-to-german"));

    frame->OnCommand(35207); // back to English
    // The way back must restore the exact first texts, which shows that the switch to German left
    // nothing behind in these four places.
    const SHOWN again = shown();
    EXPECT_EQ(again.menus, english.menus);
    EXPECT_EQ(again.button, english.button);
    EXPECT_EQ(again.pane, english.pane);
    EXPECT_EQ(again.node, english.node);

    frame.reset();
    language = std::move(app.m_pLanguageManager);
    theApp = nullptr;
}

} // namespace
