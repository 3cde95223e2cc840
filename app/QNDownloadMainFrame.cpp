/*
 * Runs the download side's main window: it builds the caption, toolbar, status bar and tray, opens
 * the document and its child window, and turns commands and posted messages into work on them. The
 * constructor makes the bars while there is no document yet; ActivateDownloadChild then adds
 * document, child window, drop window and notifier, and the destructor takes these down before
 * what they depend on. Menus and toolbar share one action per command id, so its state, text and
 * icon are set in one place. OnCommand finds a handler through the routing table, DispatchMessage
 * serves posted messages, and one-second timers refresh the status texts, tray and running count.
 */
#include "app/QNDownloadMainFrame.h"
#include "dialogs/common/DialogTexts.h"
#include "util/CommandIds.h"

#include "app/DownloadAdding.h"
#include "app/DropWindow.h"
#include "app/LanguageMenu.h"
#include "app/LogindSystemPower.h"
#include "app/MainFramePrompts.h"
#include "app/QNBrowserMainFrame.h"
#include "app/QuarnApp.h"
#include "app/ToolbarButtons.h"
#include "app/caption/ComboBoxURLSearch.h"
#include "app/caption/QNCaptionBar.h"
#include "app/caption/QNCaptionBarWidget.h"
#include "app/caption/QNToolTip.h"
#include "app/list/QNDownloadView.h"
#include "app/list/QNFlatHeaderCtrl.h"
#include "app/panes/BandwidthView.h"
#include "app/panes/DownloadView.h"
#include "app/panes/QNDownloadChildFrame.h"
#include "app/skin/SkinManager.h"
#include "browser/BrowserMessages.h"
#include "core/AppProfile.h"
#include "core/DownloadAdder.h"
#include "core/MainFrameMessages.h"
#include "core/MainStatusTexts.h"
#include "core/PostedMessage.h"
#include "core/SearchAddress.h"
#include "core/URLListFile.h"
#include "core/URLListReader.h"
#include "core/UpdateCheckWorker.h"
#include "core/UserMessages.h"
#include "core/list/DownloadListModel.h"
#include "dialogs/AboutDialog.h"
#include "dialogs/CustomizeToolbarDialog.h"
#include "dialogs/UpdateQuarnDialog.h"
#include "dialogs/common/DesktopOpen.h"
#include "dialogs/common/DialogResources.h"
#include "dialogs/common/LanguageManger.h"
#include "dialogs/common/LanguagePictures.h"
#include "dialogs/notifier/Notifier.h"
#include "dialogs/options/OptionsDialog.h"
#include "dialogs/status/AnimatedProgressDlg.h"
#include "engine/update/UpdateCheck.h"
#include "engine/video/VideoParseService.h"
#include "platform/Registry.h"
#include "platform/TraceSink.h"
#include "store/Settings.h"
#include "util/CopyDataCommand.h"
#include "util/LanguageText.h"
#include "util/RegistryRoutines.h"
#include "util/ResourceIds.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QStatusBar>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The main menu, the main toolbar and the program icon all have number 128. They do not clash
// because each number goes to its own loader: LoadMenu, LoadToolbar or LoadIcon.
constexpr unsigned int kMainMenu = 128;
constexpr unsigned int kTrayMenu = 131;
constexpr unsigned int kMainToolbar = 128;
constexpr int kLargeIconSide = 32,
              kSmallIconSide = 16; // the toolbar's icons, "Large toolbar icons" on and off
constexpr unsigned int kIconProgram = 128;
constexpr unsigned int kDropWindowFace = 166;
constexpr int kDropWindowAlpha = 100;
constexpr int kStatusPanePadding = 12; // the status bar's own spacing around a pane's text
constexpr unsigned int kListMenu = 152;
constexpr unsigned int kDropWindowMenu = 153;
constexpr unsigned int kCategoryMenu = 168;
constexpr int kNoCategoryCommand = command_ids::kNoCategory;
// BuildCategoryMenu starts from this id when the "no category" popup lists the categories.
constexpr uint32_t kRootCategoryId = 1;
// The order here is the order of play: the animation steps through the positions 0, 1, 2 and back
// to 0, so it shows 230, 231, 229 and then 230 again.
constexpr unsigned int kTrayFrames[] = {230, 231, 229};
// Three frames at 100 ms each make one round of the animation take 300 ms.
constexpr int kTrayFrameMs = 100;
// The automatic update check waits this long after ActivateDownloadChild starts the timers, so it
// does not compete with the start of the window.
constexpr int kUpdateDelayMs = 8000;
const QString kProfileSection = QStringLiteral("QuarnProfile");
const QString kCommandBarsEntry = QStringLiteral("CommandBars");
const QString kToolbarButtonsEntry = QStringLiteral("ToolbarButtons");
constexpr unsigned int kControlAddressBox = 1012; // texts of the customising dialog
constexpr unsigned int kControlListBox = 1013;
// Given to both saveState and restoreState. Qt refuses a state saved under another number, so
// raising this makes stored bar positions be ignored, which is needed when the bars change in a
// way old states do not fit.
constexpr int kCommandBarsVersion = 1;
const char *const kUpdateNoticeCaption = "Click here for more information";
constexpr unsigned int kDefaultNotifierSkin = 167;
constexpr unsigned int kSearchToolbar = 624; // the address boxes' pictures
constexpr unsigned int kURLSearchLeftIcon = 363;
constexpr unsigned int kURLSearchRightIcon = 364;
constexpr unsigned int kTextURLSearchHint =
    CComboBoxURLSearch::kCommandID; // the address box's hint, by its command id

// Commands whose toolbar button shows its caption beside the icon.
bool ShowsCaption(int command)
{
    // Consulted by ApplyToolbarLook only while the texts under the icons are switched off; with
    // them on, the whole toolbar shows its texts anyway.
    switch (command) {
    case command_ids::kStartSelectedButton:
    case command_ids::kStopSelectedButton:
    case command_ids::kNewDownloadButton:
    case command_ids::kPaneBandwidth:
    case command_ids::kPaneProperties:
    case command_ids::kPanePreview:
    case command_ids::kOptions:
    case command_ids::kDelete:
    case command_ids::kOpenWebPage:
        return true;
    default:
        return false;
    }
}

// The commands whose menu text a toolbar button of another id borrows.
int TextCommandOf(int command)
{
    // Three toolbar buttons have ids of their own but no menu text under them. kNewDownloadButton,
    // for example, is looked up as kFileNew, while a command such as kDelete comes back unchanged.
    switch (command) {
    case command_ids::kStartSelectedButton:
        return command_ids::kStartSelected;
    case command_ids::kStopSelectedButton:
        return command_ids::kStopSelected;
    case command_ids::kNewDownloadButton:
        return command_ids::kFileNew;
    default:
        return command;
    }
}

// Toolbar ids that are controls, not buttons: the address box and two plain boxes.
bool IsToolbarControl(int command)
{
    return command == 3036 || command == 3037 || command == 3038;
}

// Removes each ampersand that is not followed by another one. "&File" becomes "File"; in "A && B"
// the first ampersand is kept and the second removed, which leaves "A & B".
QString WithoutAccessKey(QString text)
{
    text.remove(QRegularExpression(QStringLiteral("&(?!&)")));
    return text;
}

} // namespace

// The base class is constructed before the members, so Frame(options) still reads the full
// options; only afterwards does the m_options initialiser move them away.
CQNDownloadMainFrame::CQNDownloadMainFrame(OPTIONS options, QWidget *parent)
    : CFramelessMainFrame(Frame(options), parent)
    , m_options(std::move(options))
    , m_strVersion(QString::fromLatin1(CUpdateCheck::kProgramVersion))
{
    // A power object given by the caller is used but not owned. Otherwise the window makes one and
    // points the option at it, so pPower is set from here on and OnShutdownComputer can use it
    // without a check.
    if (!m_options.pPower) {
        m_ownPower = std::make_unique<CLogindSystemPower>();
        m_options.pPower = m_ownPower.get();
    }

    // The handlers look up the document, the child window and the caption when they run, not now,
    // so they can be installed before any of these exist.
    InstallHandlers();
    BuildCaption();
    BuildToolBar();
    BuildStatusBar();
    BuildTray();
    ApplySkinStyle(Skins());

    // Only the interval and the step are set up here; StatusTick starts and stops the animation as
    // downloads begin and end.
    m_trayAnimation.setInterval(kTrayFrameMs);
    connect(&m_trayAnimation, &QTimer::timeout, this, [this] {
        if (!m_tray || !Language())
            return;
        // The step wraps at the size of the frame table, so adding a frame to the table needs no
        // change here.
        m_trayFrame = (m_trayFrame + 1) % int(std::size(kTrayFrames));
        // Each frame is loaded from the current language at the moment it is shown. One that does
        // not load leaves the previous picture in the tray.
        const QIcon frame = Language()->LoadIcon(kTrayFrames[m_trayFrame]);
        if (!frame.isNull())
            m_tray->setIcon(frame);
    });
    // The three timers are configured here but stay still until ActivateDownloadChild starts them,
    // and it does so only when the options ask for timers.
    m_statusTimer.setInterval(1000);
    connect(&m_statusTimer, &QTimer::timeout, this, &CQNDownloadMainFrame::StatusTick);
    m_countTimer.setInterval(1000);
    connect(&m_countTimer, &QTimer::timeout, this, &CQNDownloadMainFrame::CountTick);
    // Fires once. The flag is tested when the timer fires rather than when it starts, because
    // ActivateDownloadChild fills it from the settings in between.
    m_updateTimer.setSingleShot(true);
    m_updateTimer.setInterval(kUpdateDelayMs);
    connect(&m_updateTimer, &QTimer::timeout, this, [this] {
        if (m_bAutoCheckUpdate)
            StartUpdateCheck();
    });
}

CQNDownloadMainFrame::~CQNDownloadMainFrame()
{
    if (m_updateCheck)
        m_updateCheck->Cancel(); // the worker owns its share and ends by itself
    m_statusTimer.stop();
    m_countTimer.stop();
    m_updateTimer.stop();
    m_pProgressDlg.reset();
    // The notifier observes the store: it goes before the document closes.
    m_notifier.reset();
    // The list and the panes use the document: they go before it.
    if (m_pChildFrame) {
        // OnQuit saves this layout as well; saving here covers a window that is destroyed without
        // going through a quit.
        m_pChildFrame->SaveCurrentLayout();
        // Deleted by hand because of the order. Left to Qt, the central widget would go in
        // QWidget's own destructor, after the member m_doc is already destroyed, while the child
        // window still holds a reference to that document.
        delete m_pChildFrame;
        // With the pointer cleared, View() returns null for anything that asks while the document
        // closes.
        m_pChildFrame = nullptr;
    }
    if (m_doc) {
        m_doc->OnCloseDocument();
        // The application's pointer is cleared only when it still names this document, so one that
        // was set to another document meanwhile is left as it is.
        if (theApp && theApp->m_pDownloadDoc == m_doc.get())
            theApp->m_pDownloadDoc = nullptr;
        m_doc.reset();
    }
}

// Called while the base class is being constructed, when no member of this class exists yet, so it
// works from the options alone.
CFramelessMainFrame::FRAME CQNDownloadMainFrame::Frame(const OPTIONS &options)
{
    FRAME frame;
    frame.strObjectName = QStringLiteral("DownloadMainFrame");
    frame.nCaptionList = CQNCaptionBar::kDownloadList;
    frame.commandMenus = {kMainMenu, kTrayMenu};
    frame.pLanguage = options.pLanguage;
    frame.pPrompts = options.pPrompts;
    frame.pSkins = options.pSkins;
    return frame;
}

// Null until ActivateDownloadChild has made the child window and again once the destructor has
// deleted it, so callers outside that span must test the result.
CQNDownloadView *CQNDownloadMainFrame::View() const
{
    return m_pChildFrame ? m_pChildFrame->View() : nullptr;
}

// Builds everything that needs a document. A second call finds the child window and returns true
// without doing anything. On the first call the result is that of OnNewDocument, but the window is
// completed even when that is false.
bool CQNDownloadMainFrame::ActivateDownloadChild()
{
    if (m_pChildFrame)
        return true;
    m_doc = std::make_unique<CQNDownloadDoc>(m_options.doc);
    if (theApp)
        theApp->m_pDownloadDoc = m_doc.get();
    // A store or settings file that failed to open is reported and the start goes on, so the user
    // still gets a window to work with.
    if (!m_doc->IsStoreOpen())
        Prompts().ShowError(this, m_doc->GetStoreError());
    const QString settingsError = m_doc->Settings().LoadError();
    if (!settingsError.isEmpty()) {
        platform::TraceSink::Write(QStringLiteral("CQNDownloadMainFrame::ActivateDownloadChild-1\r\n"));
        Prompts().ShowError(this, settingsError);
    }
    const bool started = m_doc->OnNewDocument();
    m_doc->SetDeleteProgressWindow(WindowId());
    // Read once and kept, because the update timer tests it later without going back to the
    // settings.
    m_bAutoCheckUpdate = m_doc->Settings().GetGeneral().AutoCheckUpdate != 0;
    ApplyToolbarLook(); // the icon size is a setting of the document's

    m_pChildFrame = new CQNDownloadChildFrame(*m_doc, m_options.panes, this);
    setCentralWidget(m_pChildFrame);
    // Both signals are connected before Create() runs, so a change that it reports while it builds
    // the panes already arrives here.
    connect(m_pChildFrame, &CQNDownloadChildFrame::paneVisibilityChanged, this,
            [this] { UpdatePaneChecks(); });
    connect(m_pChildFrame, &CQNDownloadChildFrame::categoryCommandsChanged, this,
            &CQNDownloadMainFrame::UpdateCategoryCommands);
    // ConnectView and ConnectPanes reach for the list and for the panes' contents, which Create()
    // makes, so they have to come after it.
    m_pChildFrame->Create();
    ConnectView();
    ConnectPanes();
    CreateDropWindow();
    CreateNotifier();
    UpdatePaneChecks();
    UpdateCheckStates();
    UpdateCategoryCommands();
    // Brings the commands into the state of a default COMMAND_STATES until the view reports its
    // own for the first time.
    ApplyCommandStates(COMMAND_STATES {});

    QByteArray bars;
    // Qt matches stored bars by object name, so the toolbar must exist and carry its name by now.
    // Without a stored value, or when Qt refuses it, the bars stay as they were built.
    if (CAppProfile::ReadBinary(kProfileSection, kCommandBarsEntry, bars))
        restoreState(bars, kCommandBarsVersion);
    // With timers off nothing runs by itself: no clock, no tray animation and no automatic update
    // check.
    if (m_options.bTimers) {
        m_statusTimer.start();
        m_countTimer.start();
        m_updateTimer.start();
    }
    // Fills the status bar at once instead of leaving it empty until the first second has passed;
    // it also runs when the timers are off.
    StatusTick();
    return started;
}

void CQNDownloadMainFrame::ConnectView()
{
    // Used without a null test, so this may be called only after the child window has been
    // created.
    CQNDownloadView *view = View();
    connect(view, &CQNDownloadView::commandStatesChanged, this, &CQNDownloadMainFrame::ApplyCommandStates);
    connect(view, &CQNDownloadView::contextMenuRequested, this,
            [this](const QPoint &at) { ShowMenu(kListMenu, at); });
    // One signal serves web pages and local files, so the text itself decides: an address goes to
    // the browser and anything else is opened as a path, where bFolder says how.
    connect(view, &CQNDownloadView::openRequested, this, [](const QString &path, bool bFolder) {
        if (CDesktopOpen::IsWebAddress(path))
            CDesktopOpen::OpenWebAddress(path);
        else
            CDesktopOpen::OpenPath(path, bFolder);
    });
}

// ---- Command table ----

bool CQNDownloadMainFrame::IsCheckableCommand(int nCommand) const
{
    const COMMAND_ROUTE route = CMainFrameCommands::Route(nCommand);
    // The upper bound leaves out the categories pane: 32773 to 32775 can be closed and so carry a
    // check mark, while 32776 also has a pane id but is not one TogglePane switches.
    return (route.target == MAIN_TARGET::TogglePane && nCommand <= CQNDownloadChildFrame::ID_PANE_PREVIEW)
        || route.target == MAIN_TARGET::DropWindow || route.target == MAIN_TARGET::Language
        || route.target == MAIN_TARGET::Skin || route.target == MAIN_TARGET::SearchType;
}

void CQNDownloadMainFrame::SetCommandHandler(MAIN_TARGET target, Handler handler)
{
    // Setting a target a second time replaces its handler. An empty handler is stored too, and
    // OnCommand then treats the target as having none.
    m_handlers[target] = std::move(handler);
}

// True means that a handler was found and called, not that it changed anything: many handlers
// return quietly when there is no document or child window. False is left for commands with no
// route or no handler, which are traced.
bool CQNDownloadMainFrame::OnCommand(int nCommand)
{
    const COMMAND_ROUTE route = CMainFrameCommands::Route(nCommand);
    auto found = m_handlers.find(route.target);
    if (route.target == MAIN_TARGET::None || found == m_handlers.end() || !found->second) {
        TraceUnbuilt(nCommand);
        return false;
    }
    // The handler gets the route's argument, not the command id. What it means depends on the
    // target: a priority, a pane id, a category, a text id or a command.
    found->second(route.nArg);
    return true;
}

void CQNDownloadMainFrame::TraceUnbuilt(int nCommand) const
{
    platform::TraceSink::WriteF("CQNDownloadMainFrame::OnCommand-%d\r\n", nCommand);
}

void CQNDownloadMainFrame::InstallHandlers()
{
    SetCommandHandler(MAIN_TARGET::ListView, [this](int command) {
        if (CQNDownloadView *view = View())
            view->OnCommand(command);
    });
    // The flag is tested here as well because a command can arrive by its id, without passing the
    // disabled menu entry.
    SetCommandHandler(MAIN_TARGET::Priority, [this](int priority) {
        if (View() && m_priorityEnabled)
            View()->SetPriority(priority);
    });
    SetCommandHandler(MAIN_TARGET::ReloadList, [this](int) {
        if (m_doc) {
            CListService &list = m_doc->ListService();
            // Reloads the list by setting the view kind and id that are already in force once
            // more.
            list.SetView(list.GetViewKind(), list.GetViewId(), true);
        }
    });
    SetCommandHandler(MAIN_TARGET::TogglePane, [this](int pane) {
        if (m_pChildFrame)
            m_pChildFrame->TogglePane(pane);
    });
    SetCommandHandler(MAIN_TARGET::ResetLayout, [this](int) {
        if (m_pChildFrame)
            m_pChildFrame->ResetLayout();
    });
    SetCommandHandler(MAIN_TARGET::MoveToCategory, [this](int category) {
        if (m_pChildFrame)
            m_pChildFrame->OnMoveToCategory(uint32_t(category));
    });
    // The category commands work on the category pane's selection; a
    // command whose flag is off does nothing, also when it arrives by id.
    const std::pair<MAIN_TARGET, int> categoryCommands[] = {
        {MAIN_TARGET::NewCategory, command_ids::kNewCategory},
        {MAIN_TARGET::EditCategory, command_ids::kEditCategory},
        {MAIN_TARGET::DeleteCategory, command_ids::kDeleteCategory},
        {MAIN_TARGET::OpenCategoryFolder, command_ids::kOpenCategoryFolder},
    };
    for (const auto &[target, command] : categoryCommands) {
        // The lambda outlives the loop, so it needs its own copies of the pair. The init captures
        // are written out because structured bindings cannot be captured by plain name before
        // C++20.
        SetCommandHandler(target, [this, target = target, command = command](int) {
            if (!m_pChildFrame || !m_pChildFrame->IsCategoryCommandEnabled(command))
                return;
            switch (target) {
            case MAIN_TARGET::NewCategory:
                m_pChildFrame->OnAddCategory();
                break;
            case MAIN_TARGET::EditCategory:
                m_pChildFrame->OnEditCategory();
                break;
            case MAIN_TARGET::DeleteCategory:
                m_pChildFrame->OnDeleteCategory();
                break;
            // The table above holds four targets and three have a case, so what arrives here is
            // OpenCategoryFolder.
            default:
                m_pChildFrame->OnOpenCategoryFolder();
                break;
            }
        });
    }
    SetCommandHandler(MAIN_TARGET::DropWindow, [this](int) { OnToggleDropWindow(); });
    SetCommandHandler(MAIN_TARGET::Language, [this](int command) { OnLanguage(command); });
    SetCommandHandler(MAIN_TARGET::OpenAddress, [](int) {
        CDesktopOpen::OpenWebAddress(CLanguageText::Load(text_ids::kTextHttpsWwwQuarnsoftComHelp));
    });
    SetCommandHandler(MAIN_TARGET::WebPage,
                      [](int text) { CDesktopOpen::OpenWebAddress(CLanguageText::Load(unsigned(text))); });
    SetCommandHandler(MAIN_TARGET::SearchPortal,
                      [](int) { CDesktopOpen::OpenWebAddress(SearchPortal() + QStringLiteral("/?r=qndm")); });
    SetCommandHandler(MAIN_TARGET::About, [this](int) {
        CAboutDialog about(this);
        about.exec();
    });
    SetCommandHandler(MAIN_TARGET::CheckUpdate, [this](int) { OnCheckUpdate(); });
    SetCommandHandler(MAIN_TARGET::Skin, [this](int skin) { OnSkin(skin); });
    SetCommandHandler(MAIN_TARGET::ExportList, [this](int) { OnExportList(); });
    SetCommandHandler(MAIN_TARGET::ImportList, [this](int) { OnImportList(); });
    SetCommandHandler(MAIN_TARGET::CustomiseBars, [this](int) { OnCustomiseBars(); });
    SetCommandHandler(MAIN_TARGET::Restore, [this](int) { OnRestore(); });
    SetCommandHandler(MAIN_TARGET::StartLink,
                      [this](int link) { ForwardToBrowser(UM_OPEN_START_LINK, quint64(link)); });
    SetCommandHandler(MAIN_TARGET::Exit, [this](int) {
        // The flag is set first so that it already holds when the close arrives. The close itself
        // is queued, so the menu or dialog code that raised the command has returned before the
        // window begins to go away.
        SetQuitting(true);
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
    });
    SetCommandHandler(MAIN_TARGET::Options, [this](int) {
        platform::TraceSink::Write(QStringLiteral("CQNDownloadMainFrame::On_Menu_Tools_Options-1\r\n"));
        // Accounts given in the options come before the application's own store. When there is
        // neither, or no document, the options dialog is not opened.
        CAccountStore *accounts =
            m_options.doc.pAccounts ? m_options.doc.pAccounts : (theApp ? &theApp->m_accountStore : nullptr);
        if (!m_doc || !accounts)
            return;
        // The callback lets the dialog bring display settings into effect while it is still open;
        // accepting it applies them once more after it has closed.
        COptionsDialog dialog(
            *m_doc, *accounts, [this] { ApplyDisplayOptions(); }, this);
        if (dialog.exec() == QDialog::Accepted)
            ApplyDisplayOptions();
    });
    // The caption's own commands, from the tray and other menus.
    SetCommandHandler(MAIN_TARGET::SearchType,
                      [this](int type) { Caption()->HandleCommand(command_ids::kSearchWeb + type); });
    SetCommandHandler(MAIN_TARGET::ClearSearchHistory,
                      [this](int) { Caption()->HandleCommand(command_ids::kClearSearchHistory); });
    SetCommandHandler(MAIN_TARGET::ClearDetectedVideos,
                      [this](int) { Caption()->HandleCommand(command_ids::kClearDetectedVideos); });
    SetCommandHandler(MAIN_TARGET::SystemCommand, [this](int command) { OnSystemCommand(command); });
}

// One flag can drive several commands. bStart switches both the toolbar's start button and the
// menu's start command, which have different ids, and bStatus switches the list export along with
// the status window.
void CQNDownloadMainFrame::ApplyCommandStates(const COMMAND_STATES &states)
{
    m_states = states;
    const std::pair<int, bool> flags[] = {
        {command_ids::kStartSelectedButton, states.bStart},
        {command_ids::kStartSelected, states.bStart},
        {command_ids::kStopSelectedButton, states.bStop},
        {command_ids::kStopSelected, states.bStop},
        {command_ids::kDownloadAgain, states.bRedownload},
        {command_ids::kRemove, states.bRemove},
        {command_ids::kDelete, states.bDelete},
        {command_ids::kStatusWindow, states.bStatus},
        {command_ids::kExportList, states.bStatus},
        {command_ids::kOpen, states.bOpen},
        {command_ids::kCopyURLs, states.bCopy},
    };
    for (const auto &[command, enabled] : flags)
        CommandAction(command)->setEnabled(enabled);
    // The priority commands depend on the statuses of the selected downloads, which the flags do
    // not carry, so they are worked out separately each time the states change.
    UpdatePriorityFlag();
}

// Collects the status of each selected download and lets IsPriorityEnabled decide on the whole
// list. Without a view the list is empty.
void CQNDownloadMainFrame::UpdatePriorityFlag()
{
    std::vector<int32_t> statuses;
    if (CQNDownloadView *view = View()) {
        std::vector<uint32_t> ids;
        // GetSelectedIDs also fills in these two, but only the ids matter here.
        int first = -1;
        int last = -1;
        view->GetSelectedIDs(ids, first, last);
        for (uint32_t id : ids) {
            DOWNLOAD_ITEM item;
            // A download that cannot be read counts as one that may not change.
            statuses.push_back(m_doc->Store().GetItem(id, item) != 0 ? item.Status
                                                                     : int32_t(STATUS_DOWNLOADING));
        }
    }
    // Kept in a member so that the Priority handler applies the same answer as the menu entries.
    m_priorityEnabled = CMainFrameCommands::IsPriorityEnabled(statuses);
    // Counts through the ids from first to last, so the priority commands must keep consecutive
    // numbers.
    for (int command = command_ids::kPriorityFirst; command <= command_ids::kPriorityLast; ++command)
        CommandAction(command)->setEnabled(m_priorityEnabled);
}

void CQNDownloadMainFrame::UpdateCategoryCommands()
{
    // Without a child window all four commands are off.
    for (int command : {command_ids::kNewCategory, command_ids::kDeleteCategory, command_ids::kEditCategory,
                        command_ids::kOpenCategoryFolder})
        CommandAction(command)->setEnabled(m_pChildFrame && m_pChildFrame->IsCategoryCommandEnabled(command));
}

// Runs for the popups BuildMenu fills and recognises the two that need run-time content by the
// command id of their first entry. Other popups are left as the language file describes them.
void CQNDownloadMainFrame::PreparePopup(QMenu *popup)
{
    const QList<QAction *> actions = popup->actions();
    if (actions.isEmpty())
        return;
    // The popup that begins with the placeholder lists the language files
    // found instead. The menus are made again after a switch: the one made
    // last is the one shown.
    if (actions.first()->data().toInt() == command_ids::kLanguageMenuPlaceholder) {
        m_languageMenu = popup;
        // The list is made again at each opening, so language files that appear or vanish while
        // the program runs are taken into account. The direct call after this replaces the
        // placeholder straight away.
        connect(popup, &QMenu::aboutToShow, this, &CQNDownloadMainFrame::RebuildLanguageMenu);
        RebuildLanguageMenu();
        return;
    }
    // The popup that begins with "no category" lists every category after
    // it, read again each time it opens.
    if (actions.first()->data().toInt() != kNoCategoryCommand)
        return;
    connect(popup, &QMenu::aboutToShow, this, [this, popup] {
        const QList<QAction *> items = popup->actions();
        // Begins at 1 so that the "no category" entry stays; everything after it is from the
        // previous opening.
        for (qsizetype i = 1; i < items.size(); ++i) {
            popup->removeAction(items[i]);
            // Only entries owned by this popup are deleted. Shared command actions belong
            // elsewhere and are still used by other menus, so they are just taken out.
            if (items[i]->parent() == popup)
                items[i]->deleteLater();
        }
        if (!m_pChildFrame)
            return;
        // The separator belongs to the popup, so the next opening removes and deletes it with the
        // categories below it.
        popup->addSeparator();
        m_pChildFrame->BuildCategoryMenu(kRootCategoryId, popup);
    });
}

bool CQNDownloadMainFrame::IsDropWindowOn() const
{
    // With an application object the base class answers; without one the window's own visibility
    // has to do.
    if (theApp)
        return CFramelessMainFrame::IsDropWindowOn();
    return m_dropWindow && m_dropWindow->isVisible();
}

void CQNDownloadMainFrame::UpdatePaneChecks()
{
    if (!m_pChildFrame)
        return;
    // Pane ids serve as command ids too, so one number finds both the pane and its menu entry. The
    // loop relies on 32773 to 32775 being consecutive and stops before the categories pane, which
    // has no check.
    for (int pane = CQNDownloadChildFrame::ID_PANE_BANDWIDTH; pane <= CQNDownloadChildFrame::ID_PANE_PREVIEW;
         ++pane)
        CommandAction(pane)->setChecked(m_pChildFrame->IsPaneVisible(pane));
}

// ---- Bars ----

void CQNDownloadMainFrame::OnCaptionSearch(const QString &address)
{
    // Without a browser window (it failed to start) the desktop's browser opens it.
    if (!ForwardToBrowser(UM_OPEN_URL, 0, address))
        CDesktopOpen::OpenWebAddress(address);
}

void CQNDownloadMainFrame::OnCaptionMessage(uint32_t message)
{
    switch (message) {
    case UM_SHOW_BROWSER_SIDE:
        if (theApp)
            theApp->SwitchMainFrame(CQuarnApp::MODE_BROWSER, false);
        break;
    case UM_SHOW_DOWNLOAD_SIDE:
        break; // this is the download side
    case UM_OPEN_VENDOR_SITE:
        ForwardToBrowser(message, 0);
        break;
    default:
        platform::TraceSink::WriteF("CQNDownloadMainFrame::OnCaptionMessage-%u\r\n", unsigned(message));
        break;
    }
}

// Returns false only when there is no browser window, which lets OnCaptionSearch fall back to the
// desktop's browser.
bool CQNDownloadMainFrame::ForwardToBrowser(uint32_t message, quint64 wParam, const QString &text)
{
    CQNBrowserMainFrame *browser = theApp ? theApp->m_pBrowserFrame.get() : nullptr;
    if (!browser) {
        platform::TraceSink::WriteF("CQNDownloadMainFrame::ForwardToBrowser-%u\r\n", unsigned(message));
        return false;
    }
    // Pages open on the browser side, so the user sees them where they open.
    theApp->SwitchMainFrame(CQuarnApp::MODE_BROWSER, false);
    // sendEvent delivers before it returns, so the event can live on the stack. A posted event
    // would have to be on the heap, because Qt takes ownership of it.
    CPostedMessage event(message, wParam);
    // The test is for a null string, not an empty one: the default argument adds no payload, while
    // an empty text given on purpose is still sent.
    if (!text.isNull())
        event.SetPayload(std::make_unique<QString>(text));
    QCoreApplication::sendEvent(browser, &event);
    return true;
}

QMenu *CQNDownloadMainFrame::BuildMenu(const QList<LANGUAGE_MENU_ITEM> &items, QWidget *parent)
{
    auto *menu = new QMenu(parent);
    dialog_resources::MENU_HOOKS hooks;
    // Entries use the window's shared actions instead of new ones, so enabling or checking a
    // command once shows in each menu that holds it.
    hooks.shared = [this](unsigned int command) { return CommandAction(int(command)); };
    // The checks are refreshed each time a menu opens, since panes, skin or drop window may have
    // changed without passing through the menu.
    hooks.opened = [this](QMenu *opened) {
        connect(opened, &QMenu::aboutToShow, this, &CQNDownloadMainFrame::UpdateCheckStates);
    };
    hooks.filled = [this](QMenu *popup) { PreparePopup(popup); };
    dialog_resources::FillMenu(menu, items, hooks);
    return menu;
}

void CQNDownloadMainFrame::RebuildLanguageMenu()
{
    CLanguageManger *language = Language();
    // Nothing is listed before a popup with the placeholder has been prepared, or when no language
    // is loaded.
    if (!m_languageMenu || !language)
        return;
    // clear() deletes only the entries that the menu owns itself, so the command actions survive
    // and are filled in again below.
    m_languageMenu->clear();
    const QList<LANGUAGE_MENU_TEXT> entries =
        CLanguageMenu::Build(language->GetLanguages(), language->GetLangID(),
                             [language](quint16 id) { return language->GetLanguageName(id); });
    for (const LANGUAGE_MENU_TEXT &entry : entries) {
        QAction *action = CommandAction(int(entry.nCommand));
        action->setText(entry.strText);
        action->setStatusTip(entry.strPath);
        m_languageMenu->addAction(action);
    }
    UpdateLanguageChecks();
}

void CQNDownloadMainFrame::UpdateLanguageChecks()
{
    // A click toggles a command's check by itself: the check follows the
    // language that is loaded, whatever the click did.
    CLanguageManger *language = Language();
    const quint16 current = language ? language->GetLangID() : 0;
    // Goes through the fixed table of languages rather than the menu's present entries, so an
    // action that is in no menu at the moment gets the right check as well.
    for (const CLanguageManger::LANGUAGE_MENU_ENTRY &entry : CLanguageManger::kMenuLanguages)
        CommandAction(int(entry.nMenuID))->setChecked(entry.wLangID == current);
}

void CQNDownloadMainFrame::BuildToolBar()
{
    m_toolBar = new QToolBar(CLanguageText::Load(text_ids::kTextStandard), this);
    // saveState and restoreState identify a toolbar by its object name; under a changed name the
    // stored position would no longer be found.
    m_toolBar->setObjectName(QStringLiteral("Toolbar128"));
    addToolBar(Qt::TopToolBarArea, m_toolBar);
    // Has to come first: it fills the default buttons and the pictures, which ToolbarCommands and
    // FillToolBar then read.
    LoadToolbarButtons();
    // The user's arrangement, when one was kept and reads.
    QList<int> buttons = m_defaultButtons;
    QByteArray stored;
    if (CAppProfile::ReadBinary(kProfileSection, kToolbarButtonsEntry, stored))
        CToolbarButtons::Decode(stored, ToolbarCommands(), buttons);
    FillToolBar(buttons);
}

// Reads the toolbar of the current language into the default button list and the map of pictures.
// Both are cleared first, so without a language they end up empty and not out of date.
void CQNDownloadMainFrame::LoadToolbarButtons()
{
    m_defaultButtons.clear();
    m_toolbarPictures.clear();
    CLanguageManger *language = Language();
    if (!language)
        return;
    for (const LANGUAGE_TOOLBAR_BUTTON &button : language->LoadToolbar(kMainToolbar)) {
        // Id 0 stands for a separator. It is kept without a picture, as are the control ids such
        // as 3036; any other button needs one to get into the list.
        const int command = int(button.nCommandID);
        // A button without a picture (and not a control) is left out.
        if (command != 0 && !IsToolbarControl(command) && button.strPicture.isEmpty())
            continue;
        m_defaultButtons << command;
        if (!button.strPicture.isEmpty())
            m_toolbarPictures.insert(command, button.strPicture);
    }
}

// Reads the live toolbar back into the form FillToolBar takes: command ids in order, with 0 for a
// separator. This works because each action on the bar carries its command id as data.
QList<int> CQNDownloadMainFrame::ToolbarButtons() const
{
    QList<int> buttons;
    for (QAction *action : m_toolBar->actions())
        buttons << (action->isSeparator() ? 0 : action->data().toInt());
    return buttons;
}

// The set of ids a stored arrangement may contain: the default buttons, which bring in the control
// ids, together with the commands of the main menu.
QSet<int> CQNDownloadMainFrame::ToolbarCommands() const
{
    QSet<int> known(m_defaultButtons.begin(), m_defaultButtons.end());
    for (const TOOLBAR_COMMAND_GROUP &group : CommandGroups())
        known.unite(QSet<int>(group.commands.begin(), group.commands.end()));
    // Zero marks a separator in the default list and is not a command.
    known.remove(0);
    return known;
}

// Makes one group from each top-level popup of the main menu. Commands from nested popups are
// added to the group of the top-level popup, in menu order.
QList<TOOLBAR_COMMAND_GROUP> CQNDownloadMainFrame::CommandGroups() const
{
    QList<TOOLBAR_COMMAND_GROUP> groups;
    CLanguageManger *language = Language();
    if (!language)
        return groups;
    // Lists the menus make at run time (languages, categories) are no buttons.
    std::function<void(const QList<LANGUAGE_MENU_ITEM> &, QList<int> &)> collect =
        [&](const QList<LANGUAGE_MENU_ITEM> &items, QList<int> &commands) {
            // Duplicates are dropped within one group only, because each group starts with its own
            // list. A command that stands in two top-level menus is offered in both groups.
            for (const LANGUAGE_MENU_ITEM &item : items) {
                if (item.kind == LANGUAGE_MENU_ITEM::Popup) {
                    const bool generated = !item.items.isEmpty()
                        && (item.items.first().nCommandID == command_ids::kLanguageMenuPlaceholder
                            || item.items.first().nCommandID == command_ids::kNoCategory);
                    if (!generated)
                        collect(item.items, commands);
                } else if (item.kind == LANGUAGE_MENU_ITEM::Command
                           && !commands.contains(int(item.nCommandID))) {
                    commands << int(item.nCommandID);
                }
            }
        };
    for (const LANGUAGE_MENU_ITEM &menu : language->LoadMenu(kMainMenu)) {
        if (menu.kind != LANGUAGE_MENU_ITEM::Popup)
            continue;
        TOOLBAR_COMMAND_GROUP group;
        group.strTitle = menu.strText;
        collect(menu.items, group.commands);
        groups << group;
    }
    return groups;
}

// Rebuilds the toolbar from a list of ids, where 0 gives a separator. It runs at the start, after
// customising and after a language change, so each step has to work on actions that were on the
// bar before.
void CQNDownloadMainFrame::FillToolBar(const QList<int> &buttons)
{
    m_toolBar->clear();
    CLanguageManger *language = Language();
    for (int command : buttons) {
        if (command == 0) {
            m_toolBar->addSeparator();
            continue;
        }
        if (IsToolbarControl(command)) {
            AddToolbarControl(command);
            continue;
        }
        QAction *action = CommandAction(command);
        const QString picture = m_toolbarPictures.value(command);
        if (!picture.isEmpty() && language)
            action->setIcon(language->LoadPicture(picture));
        // A text set by a menu is kept; only an action that has none yet gets one, without its
        // access key. A language change therefore sets the texts of the toolbar's own buttons
        // before it calls this.
        if (action->text().isEmpty())
            action->setText(WithoutAccessKey(CommandText(TextCommandOf(command))));
        // The tool button exists only once the action is on the bar, so the drop-down parts are
        // attached after this.
        m_toolBar->addAction(action);
        // New, start and stop keep their related commands in a drop-down part.
        switch (command) {
        case command_ids::kNewDownloadButton:
            MakeSplitButton(action,
                            {command_ids::kFileNew, command_ids::kPasteURLs, command_ids::kBatch,
                             command_ids::kLeech});
            break;
        case command_ids::kStartSelectedButton:
            MakeSplitButton(action,
                            {command_ids::kStartSelected, command_ids::kStartAll,
                             command_ids::kStartNotStarted});
            break;
        case command_ids::kStopSelectedButton:
            MakeSplitButton(action, {command_ids::kStopSelected, command_ids::kStopAll});
            break;
        default:
            break;
        }
    }
    // Clearing the bar discarded the old tool buttons along with their own styles, so the look is
    // applied to the new ones at the end.
    ApplyToolbarLook();
}

void CQNDownloadMainFrame::OnCustomiseBars()
{
    CLanguageManger *language = Language();
    const QList<int> current = ToolbarButtons();
    // The control ids have no menu command to take a text from, so their names come from the texts
    // of the customising dialog: one for the address box and one shared by the plain boxes.
    auto textOf = [this](int command) {
        if (command == int(CComboBoxURLSearch::kCommandID))
            return CDialogTexts::Load(CCustomizeToolbarDialog::kDialogID, kControlAddressBox);
        if (IsToolbarControl(command))
            return CDialogTexts::Load(CCustomizeToolbarDialog::kDialogID, kControlListBox);
        return CommandText(TextCommandOf(command));
    };
    auto iconOf = [this, language](int command) {
        const QString picture = m_toolbarPictures.value(command);
        return picture.isEmpty() || !language ? QIcon() : language->LoadPicture(picture);
    };
    CCustomizeToolbarDialog dialog(CommandGroups(), current, m_defaultButtons,
                                   m_toolBar->toolButtonStyle() == Qt::ToolButtonTextUnderIcon, textOf,
                                   iconOf, this);
    // Cancelling leaves the bar, the stored arrangement and the text setting as they were.
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QList<int> buttons = dialog.Buttons();
    // BuildToolBar decodes this value at the next start.
    CAppProfile::WriteBinary(kProfileSection, kToolbarButtonsEntry, CToolbarButtons::Encode(buttons));
    platform::HKEY key = nullptr;
    if (platform::RegCreateKey(platform::HKEY_CURRENT_USER, CSettings::KeyPath(), &key)
        == platform::ERROR_SUCCESS) {
        // Written before FillToolBar is called, because that ends in ApplyToolbarLook, which reads
        // the setting back from the registry.
        RegWriteDword(key, QStringLiteral("ShowTextBelowIcons"), dialog.TextBelowIcons() ? 1 : 0);
        platform::RegCloseKey(key);
    }
    FillToolBar(buttons);
}

void CQNDownloadMainFrame::MakeSplitButton(QAction *action, const std::initializer_list<int> &commands)
{
    // Works only for an action that is already on the toolbar and shown there as a tool button;
    // otherwise there is nothing to attach a menu to.
    auto *tool = qobject_cast<QToolButton *>(m_toolBar->widgetForAction(action));
    if (!tool)
        return;
    // Owned by the tool button, so the menu disappears with it when the bar is filled again and
    // does not pile up on the window.
    auto *menu = new QMenu(tool);
    for (int command : commands)
        menu->addAction(CommandAction(command));
    tool->setMenu(menu);
    // The main part still triggers the action itself; only the arrow beside it opens the menu.
    tool->setPopupMode(QToolButton::MenuButtonPopup);
}

void CQNDownloadMainFrame::AddToolbarControl(int nCommand)
{
    // Each control is made once and comes back when the toolbar is filled again.
    if (QAction *made = m_controlActions.value(nCommand)) {
        m_toolBar->addAction(made);
        // The toolbar hid the box when it was taken off.
        if (QWidget *box = m_toolBar->widgetForAction(made))
            box->setVisible(true);
        return;
    }
    if (nCommand != int(CComboBoxURLSearch::kCommandID)) {
        auto *combo = new QComboBox(m_toolBar);
        combo->setObjectName(QStringLiteral("Control%1").arg(nCommand));
        QAction *action = m_toolBar->addWidget(combo);
        // addWidget returns an action without data. ToolbarButtons would read that as 0, and the
        // box would come back as a separator when the bar is next refilled.
        action->setData(nCommand);
        m_controlActions.insert(nCommand, action);
        return;
    }
    m_urlSearch = new CComboBoxURLSearch(m_toolBar);
    m_urlSearch->setObjectName(QStringLiteral("Control%1").arg(nCommand));
    if (CLanguageManger *language = Language()) {
        QIcon left;
        QIcon right;
        // The two pictures are picked by id from a toolbar resource that is never shown as a bar.
        // An id that is missing there leaves its icon empty.
        for (const LANGUAGE_TOOLBAR_BUTTON &button : language->LoadToolbar(kSearchToolbar)) {
            if (button.nCommandID == kURLSearchLeftIcon)
                left = language->LoadPicture(button.strPicture);
            else if (button.nCommandID == kURLSearchRightIcon)
                right = language->LoadPicture(button.strPicture);
        }
        m_urlSearch->SetIcons(left, right);
    }
    m_urlSearch->SetHint(CLanguageText::Load(kTextURLSearchHint));
    // The typed address goes to the new-download dialog.
    connect(m_urlSearch, &CComboBoxURLSearch::commandActivated, this,
            [this](unsigned int, const QString &text) {
                if (CDownloadAdding *adding = Adding())
                    adding->Adder().NewDownloadFromText(text.trimmed());
            });
    QAction *action = m_toolBar->addWidget(m_urlSearch);
    action->setData(nCommand);
    m_controlActions.insert(nCommand, action);
}

void CQNDownloadMainFrame::ApplyToolbarLook()
{
    // Texts below the icons are the default, and also hold when the registry key cannot be opened.
    quint32 textBelow = 1;
    platform::HKEY key = nullptr;
    if (platform::RegCreateKey(platform::HKEY_CURRENT_USER, CSettings::KeyPath(), &key)
        == platform::ERROR_SUCCESS) {
        RegReadDword(key, QStringLiteral("ShowTextBelowIcons"), textBelow, 1);
        platform::RegCloseKey(key);
    }
    // Set on the whole bar before the loop below, because the toolbar passes its style on to its
    // buttons and would overwrite a style given to a single one.
    m_toolBar->setToolButtonStyle(textBelow ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonIconOnly);
    // Before the document exists the setting's default, large, holds.
    const bool large = !m_doc || m_doc->Settings().GetGeneral().LargeIcons != 0;
    m_toolBar->setIconSize(large ? QSize(kLargeIconSide, kLargeIconSide)
                                 : QSize(kSmallIconSide, kSmallIconSide));
    for (QAction *action : m_toolBar->actions()) {
        auto *tool = qobject_cast<QToolButton *>(m_toolBar->widgetForAction(action));
        if (tool && !textBelow && ShowsCaption(action->data().toInt()))
            tool->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    }
}

void CQNDownloadMainFrame::ApplyDisplayOptions()
{
    ApplyToolbarLook();
    if (m_pChildFrame) {
        // The pane's content is null as long as the pane has not been shown, and the cast passes
        // that on, so the colours are applied only to a view that exists.
        if (auto *bandwidth = qobject_cast<CBandwidthView *>(
                m_pChildFrame->PaneContent(CQNDownloadChildFrame::ID_PANE_BANDWIDTH)))
            bandwidth->ApplyColours();
    }
    update();
}

void CQNDownloadMainFrame::BuildStatusBar()
{
    auto *bar = new QStatusBar(this);
    bar->setObjectName(QStringLiteral("StatusBar"));
    bar->setSizeGripEnabled(false);
    // StatusTick fills the panes by position: 0 is the clock, 1 and 2 are the scheduled start and
    // stop, and 3 is the speed. Changing the order here means changing the indexes there.
    for (int i = 0; i < kStatusPaneCount; ++i) {
        auto *pane = new QLabel(bar);
        pane->setObjectName(QStringLiteral("StatusPane%1").arg(i));
        bar->addWidget(pane);
        m_statusPanes[size_t(i)] = pane;
    }
    setStatusBar(bar);
    SizeStatusPanes();
}

void CQNDownloadMainFrame::SizeStatusPanes()
{
    // Wide enough for the longest text each pane shows in this language, and
    // never narrower than the classic widths.
    const time_t now = time(nullptr);
    for (int i = 0; i < kStatusPaneCount; ++i) {
        QLabel *pane = m_statusPanes[size_t(i)];
        const QFontMetrics metrics(pane->font());
        int width = kStatusPaneWidths[size_t(i)];
        // The pane grows to its widest text plus margins and padding. With a margin of 0, a text
        // 90 pixels wide asks for 90 + 12 = 102; if the classic width is larger, that one stays. A
        // fixed width keeps the panes from moving as the clock and the speed change.
        for (const QString &text : CMainStatusTexts::WidestTexts(i, now))
            width =
                std::max(width, metrics.horizontalAdvance(text) + 2 * pane->margin() + kStatusPanePadding);
        pane->setFixedWidth(width);
    }
}

void CQNDownloadMainFrame::BuildTray()
{
    // Many desktops have no tray: the program runs without one.
    if (!m_options.bTray || !QSystemTrayIcon::isSystemTrayAvailable())
        return;
    // Made only past the check above, so m_tray stays null on a desktop without a tray and its
    // users have to test it.
    m_tray = new QSystemTrayIcon(this);
    const QIcon icon = Language() ? Language()->LoadIcon(kIconProgram) : QIcon();
    m_tray->setIcon(icon.isNull() ? windowIcon() : icon);
    m_tray->setToolTip(QString::fromLatin1(kQuarnWindowTitle));
    if (CLanguageManger *language = Language()) {
        const QList<LANGUAGE_MENU_ITEM> menu = language->LoadMenu(kTrayMenu);
        // The menu resource wraps its entries in one outer popup, so the first item has to be a
        // popup and its inner items become the tray menu.
        if (!menu.isEmpty() && menu.first().kind == LANGUAGE_MENU_ITEM::Popup) {
            m_trayMenu = BuildMenu(menu.first().items, this);
            m_trayMenu->setDefaultAction(CommandAction(command_ids::kRestore));
            m_tray->setContextMenu(m_trayMenu);
        }
    }
    // A left click does not open the menu at once. It is only recorded, and StatusTick opens the
    // menu when OnTick says so, which leaves time for a second click to turn it into a restore.
    connect(m_tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        switch (reason) {
        case QSystemTrayIcon::Trigger:
            m_trayClicks.OnLeftRelease();
            break;
        case QSystemTrayIcon::DoubleClick:
            // A double click restores; its clicks must not open the menu.
            m_trayClicks.OnLeftRelease();
            m_trayClicks.OnLeftRelease();
            OnCommand(command_ids::kRestore);
            break;
        case QSystemTrayIcon::Context:
            // Qt opens the context menu by itself here; the click record is merely told that a
            // menu is up.
            m_trayClicks.OnMenuShown();
            break;
        default:
            break;
        }
    });
    m_tray->show();
}

void CQNDownloadMainFrame::ShowMenu(unsigned int nMenuID, const QPoint &at)
{
    m_trayClicks.OnMenuShown();
    CLanguageManger *language = Language();
    if (!language)
        return;
    const QList<LANGUAGE_MENU_ITEM> items = language->LoadMenu(nMenuID);
    // Shows nothing unless the resource begins with a popup; the entries inside that popup are
    // what appears.
    if (items.isEmpty() || items.first().kind != LANGUAGE_MENU_ITEM::Popup)
        return;
    // A popup may name a command its own way ("Hide Drop Window"): the
    // window's other menus show the same action, so its name comes back.
    std::vector<std::pair<QPointer<QAction>, QString>> names;
    // Goes down into nested popups too, as their entries use shared actions just like the top
    // ones.
    std::function<void(const QList<LANGUAGE_MENU_ITEM> &)> keep = [&](const QList<LANGUAGE_MENU_ITEM> &list) {
        for (const LANGUAGE_MENU_ITEM &item : list) {
            if (item.kind == LANGUAGE_MENU_ITEM::Command) {
                QAction *action = CommandAction(int(item.nCommandID));
                names.emplace_back(action, action->text());
            } else if (item.kind == LANGUAGE_MENU_ITEM::Popup) {
                keep(item.items);
            }
        }
    };
    // Has to run before BuildMenu, which gives the shared actions the texts of this menu. The
    // names are put back when the menu hides.
    keep(items.first().items);
    QMenu *menu = BuildMenu(items.first().items, this);
    // A new menu is built on each call, so it deletes itself on closing and does not collect on
    // the window.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The names are captured by copy because popup() returns at once, and this function has ended
    // long before the menu hides. An action destroyed in the meantime shows up as a null QPointer
    // and is passed over.
    connect(menu, &QMenu::aboutToHide, this, [names] {
        for (const auto &[action, text] : names) {
            if (action && !text.isEmpty())
                action->setText(text);
        }
    });
    if (!menu->actions().isEmpty())
        menu->setDefaultAction(menu->actions().first());
    activateWindow();
    menu->popup(at);
}

// ---- Timers ----

void CQNDownloadMainFrame::StatusTick()
{
    // The speed comes from the bandwidth pane. Without that pane's content it counts as 0, and
    // SpeedPane is told that there is no figure.
    auto *bandwidth = m_pChildFrame
        ? qobject_cast<CBandwidthView *>(m_pChildFrame->PaneContent(CQNDownloadChildFrame::ID_PANE_BANDWIDTH))
        : nullptr;
    const quint64 speed = bandwidth ? bandwidth->GetSpeedSum() : 0;
    const QString speedText = CMainStatusTexts::SpeedPane(bandwidth != nullptr, speed);
    m_statusPanes[3]->setText(speedText);
    if (m_dropWindow) {
        m_dropWindow->SetGraphVisible(m_doc && m_doc->Service().HasDownloadingJobs());
        m_dropWindow->UpdateSpeed(uint32_t(speed), speedText);
    }
    // Comes after the sum has been read, so the status bar and the drop window show the speed as
    // it stood before this tick.
    if (bandwidth)
        bandwidth->Tick(); // this second's point of the graph
    const time_t now = time(nullptr);
    m_statusPanes[0]->setText(CMainStatusTexts::ClockPane(now));
    if (m_doc) {
        qint64 start = 0;
        qint64 stop = 0;
        bool startArmed = false;
        bool stopArmed = false;
        m_doc->Scheduler().GetScheduleTimes(start, startArmed, stop, stopArmed);
        m_statusPanes[1]->setText(CMainStatusTexts::SchedulePane(true, start, startArmed, now));
        m_statusPanes[2]->setText(CMainStatusTexts::SchedulePane(false, stop, stopArmed, now));
    }
    // Posted rather than called, so the rows are refreshed after this tick is done. The message
    // carries the row count of the moment it was posted.
    if (CQNDownloadView *view = View())
        CWindowRegistry::Post(view->WindowId(), UM_REFRESH_ACTIVE_ROWS, quint64(view->Model()->rowCount()));
    if (m_tray) {
        // The tooltip follows the speed each second while something is downloading, but the
        // animation is started only when it is not running yet.
        if (m_doc && m_doc->Service().HasDownloadingJobs()) {
            m_tray->setToolTip(speedText);
            if (!m_trayAnimation.isActive())
                m_trayAnimation.start();
        } else if (m_trayAnimation.isActive()) {
            // The running animation is the mark that the tray still shows a download, so the title
            // and the program icon are put back once when the last job ends and not on every tick.
            m_trayAnimation.stop();
            m_tray->setToolTip(QString::fromLatin1(kQuarnWindowTitle));
            const QIcon icon = Language() ? Language()->LoadIcon(kIconProgram) : QIcon();
            m_tray->setIcon(icon.isNull() ? windowIcon() : icon);
        }
    }
    // Opens a recorded left click's menu. The pointer's present position is used, since up to a
    // tick or more may lie between the click and this moment.
    if (m_trayClicks.OnTick())
        ShowMenu(kTrayMenu, QCursor::pos());
}

void CQNDownloadMainFrame::CountTick()
{
    const int running = m_doc ? int(m_doc->Service().GetDownloadingJobCount()) : 0;
    // The caption is touched only when the number has changed, which spares a repaint every
    // second.
    if (running == m_captionRunningCount)
        return;
    m_captionRunningCount = running;
    CQNCaptionBar::GetInstance()->SetRunningCount(running);
    // Comes back through DispatchMessage, which emits captionChanged and repaints the window.
    CWindowRegistry::Post(WindowId(), UM_CAPTION_CHANGED, 0);
}

// ---- Update check ----

void CQNDownloadMainFrame::StartUpdateCheck()
{
    // Once per run, and only with a document to count the downloads of.
    if (m_updateCheckStarted || !m_doc)
        return;
    // Set before the worker starts, so a check that fails is not tried again during this run.
    m_updateCheckStarted = true;
    // Shared with the worker, which may outlast the window; the destructor cancels the check and
    // gives up its own share. The answer comes back as UM_UPDATE_CHECK_DONE.
    m_updateCheck = std::make_shared<CUpdateCheck>();
    // A failed check shows nothing: the window takes only answers.
    CUpdateCheckWorker::Start(m_updateCheck, UPDATE_CHECK_SETTINGS::Read(), m_doc->Store().GetCount(),
                              WindowId(), UM_UPDATE_CHECK_DONE,
                              QStringLiteral("VersionChecker in MainFrame"));
}

void CQNDownloadMainFrame::OnUpdateCheckDone(const UPDATE_REPLY &reply)
{
    // An empty or refused target keeps the one stored before.
    if (!reply.strNoticeTarget.isEmpty())
        m_strNoticeTarget = reply.strNoticeTarget;
    // The target has been stored by now, so a click on the notice already opens the address that
    // came with this answer.
    if (CUpdateCheck::IsNewVersion(m_strVersion, reply.strVersion))
        ShowUpdateNotice(QString::fromLatin1(kUpdateNoticeCaption),
                         QStringLiteral("%1 %2").arg(CLanguageText::Load(
                                                         text_ids::kTextANewVersionIsAvailable),
                                                     reply.strVersion));
    // An answer without a site list (a portal page, an error page) leaves the table alone.
    CVideoParseService *video =
        m_options.pSiteTable ? m_options.pSiteTable : (theApp ? theApp->m_videoParseService.get() : nullptr);
    // Without a video service, or without a site list in the reply, the table in use stays in
    // force.
    if (reply.bHasSiteList && video)
        video->ReplaceSiteTable(reply.sites);
}

void CQNDownloadMainFrame::ShowUpdateNotice(const QString &caption, const QString &text)
{
    if (m_notifier)
        m_notifier->ShowUpdateNotice(caption, text);
    // Emitted with or without a notifier, so listeners learn of the notice even when no window can
    // show it.
    emit updateNoticeShown(caption, text);
}

void CQNDownloadMainFrame::OnNotifierClick()
{
    if (!m_notifier)
        return;
    // The same notifier shows update notices and finished downloads, so a click has to be told
    // apart by what is on show. An update notice opens the target from the reply, or the built-in
    // address if no reply has brought one.
    if (m_notifier->IsUpdateNoticeShowing()) {
        CDesktopOpen::OpenWebAddress(m_strNoticeTarget.isEmpty()
                                         ? CLanguageText::Load(text_ids::kTextHttpsWwwQuarnsoftComUpdate)
                                         : m_strNoticeTarget);
        return;
    }
    // Hides the notice and opens its file as the completion settings say.
    m_notifier->OpenClickedNotice();
}

void CQNDownloadMainFrame::CreateNotifier()
{
    // Reads the store and the settings of the document, so m_doc must exist, and the notifier has
    // to be destroyed before it.
    m_notifier = std::make_unique<CNotifier>(m_doc->Store(), m_doc->Settings());
    m_notifier->Create(this, WindowId());
    ApplyNotifierSkin();
    m_notifier->SetTextFont(QStringLiteral("Verdana"), 85, 0, 4);
    m_notifier->SetTextColor(0, 0xC80000);
    // Comes last, so that the first event observed finds the window complete with skin, font and
    // colours.
    m_notifier->StartObserving();
}

// Uses m_notifier without a test: CreateNotifier calls this just after making it, and RefreshSkin
// checks it first.
void CQNDownloadMainFrame::ApplyNotifierSkin()
{
    CSkinManager *skins = Skins();
    // Zero means the skin names no picture of its own, or there are no skins; the default picture
    // is then used.
    const int bitmap = skins ? skins->GetNotifierBitmapID() : 0;
    CLanguageManger *language = Language();
    if (!language)
        return;
    // A skin whose picture cannot be loaded keeps the one before.
    if (!m_notifier->SetSkin(language->LoadBitmap(bitmap > 0 ? unsigned(bitmap) : kDefaultNotifierSkin)))
        return;
    // The text area follows the size of the picture just set, with 10 pixels left free at the
    // sides and bottom and 30 at the top. A picture of 200 by 120 gives the corners (10, 30) and
    // (190, 110).
    const QSize size = m_notifier->NotifierSize();
    m_notifier->SetTextRect(10, 30, size.width() - 10, size.height() - 10);
}

void CQNDownloadMainFrame::OnCheckUpdate()
{
    // Independent of the automatic check: it neither tests nor sets the once-per-run flag, so the
    // user can open it as often as wanted.
    CUpdateQuarnDialog dialog(m_doc ? quint32(m_doc->Store().GetCount()) : 0, this);
    dialog.SetDownloadAction([this](const QString &link) {
        // The new version goes through the new-download dialog, which decides how it starts.
        if (CDownloadAdding *adding = Adding())
            adding->Adder().AddDownload(link, QString(), 0, QString(), 1);
    });
    dialog.exec();
}

// ---- Skins ----

void CQNDownloadMainFrame::RefreshSkin()
{
    // The base class comes first, because the panes and the notifier then take their colours and
    // picture from the skin it has put into effect.
    CFramelessMainFrame::RefreshSkin();
    if (m_pChildFrame)
        m_pChildFrame->RefreshPanes();
    if (m_notifier)
        ApplyNotifierSkin();
    update();
}

// ---- URL list files ----

CDownloadAdding *CQNDownloadMainFrame::Adding() const
{
    // The adding object is found among the window's direct children and not kept in a member. The
    // result is null when none has been attached, so callers have to test it.
    return findChild<CDownloadAdding *>(QString(), Qt::FindDirectChildrenOnly);
}

void CQNDownloadMainFrame::OnExportList()
{
    CQNDownloadView *view = View();
    if (!view || !m_doc)
        return;
    const QString path = Prompts().ChooseListFile(this, true);
    if (path.isEmpty())
        return;
    // The selection is read after the file dialog has closed, so what counts is the selection at
    // that moment.
    std::vector<uint32_t> ids;
    int first = -1;
    int last = -1;
    view->GetSelectedIDs(ids, first, last);
    QString error;
    if (!m_doc->ExportList(path, ids, error)) {
        // A file that could not be written is not reported as saved.
        Prompts().ShowError(this, error);
        return;
    }
    Prompts().ShowInformation(this, CLanguageText::Load(text_ids::kTextExport),
                              CLanguageText::Load(text_ids::kTextTheListOfAddressesWas));
}

void CQNDownloadMainFrame::OnImportList()
{
    // Checked before the file is asked for, so the user is not made to choose one that nothing
    // could take in.
    CDownloadAdding *adding = Adding();
    if (!adding)
        return;
    const QString path = Prompts().ChooseListFile(this, false);
    if (path.isEmpty())
        return;
    // Read on a worker: a huge file never holds the window.
    if (!CURLListReader::Start(path, WindowId(), UM_URL_LIST_READ))
        platform::TraceSink::Write(QStringLiteral("CQNDownloadMainFrame::OnImportList-1\r\n"));
}

void CQNDownloadMainFrame::OnListFileRead(const URL_LIST_READ &read)
{
    CDownloadAdding *adding = Adding();
    if (!adding)
        return;
    // A file that did not open ends here with its error; there are no lines to offer in that case.
    if (!read.bOpened) {
        Prompts().ShowError(this, read.strError);
        return;
    }
    if (read.nSkipped > 0 || read.nUnread > 0)
        m_options.pPrompts->ShowInformation(
            this, windowTitle(),
            CLanguageText::Load(text_ids::kTextNotAllOfTheList).arg(read.nSkipped).arg(read.nUnread));
    // Nothing is added until the user confirms the addresses.
    adding->Adder().AddURLList(read.lines);
}

// ---- Drop window, language ----

void CQNDownloadMainFrame::CreateDropWindow()
{
    // Has no parent, so the drop window does not hide with this one; the unique_ptr is its owner.
    m_dropWindow = std::make_unique<CDropWindow>();
    m_dropWindow->Create();
    if (CLanguageManger *language = Language())
        m_dropWindow->LoadFace(language->LoadBitmap(kDropWindowFace).toImage(), -1, -1, -1);
    m_dropWindow->SetAlpha(kDropWindowAlpha);
    connect(m_dropWindow.get(), &CDropWindow::menuRequested, this,
            [this](const QPoint &at) { ShowMenu(kDropWindowMenu, at); });
    connect(m_dropWindow.get(), &CDropWindow::urlsDropped, this, [this](const QStringList &urls) {
        // Each address is posted to this window as a message of its own. The drop can finish at
        // once, and whatever AddDroppedText does runs afterwards from the event loop.
        for (const QString &url : urls) {
            auto message = std::make_unique<CPostedMessage>(UM_ADD_DROPPED_TEXT);
            message->SetPayload(std::make_unique<QString>(url));
            CWindowRegistry::Post(WindowId(), std::move(message));
        }
    });
    // Shown unless a setting says otherwise. The registry value replaces this default, and the
    // application's value, when there is an application, replaces both.
    quint32 shown = 1;
    platform::HKEY key = nullptr;
    if (platform::RegCreateKey(platform::HKEY_CURRENT_USER, CSettings::KeyPath(), &key)
        == platform::ERROR_SUCCESS) {
        RegReadDword(key, QStringLiteral("DropWindow"), shown, 1);
        platform::RegCloseKey(key);
    }
    if (theApp)
        shown = theApp->m_dwDropWindow;
    CommandAction(command_ids::kDropWindow)->setChecked(shown != 0);
    m_dropWindow->setVisible(shown != 0);
}

void CQNDownloadMainFrame::ConnectPanes()
{
    auto *categories =
        qobject_cast<CDownloadView *>(m_pChildFrame->PaneContent(CQNDownloadChildFrame::ID_PANE_CATEGORIES));
    if (!categories)
        return;
    connect(categories, &CDownloadView::categoryMenuRequested, this, [this](const QPoint &at, bool bRoot) {
        // The root's menu has no folder to open.
        if (bRoot)
            CommandAction(command_ids::kOpen)->setEnabled(false);
        ShowMenu(kCategoryMenu, at);
    });
}

void CQNDownloadMainFrame::OnToggleDropWindow()
{
    // Flips the drop window and keeps the registry, the application's value, the menu check and
    // the window itself in step. If the registry key cannot be opened nothing changes, so they do
    // not drift apart.
    quint32 shown = 1;
    platform::HKEY key = nullptr;
    if (platform::RegCreateKey(platform::HKEY_CURRENT_USER, CSettings::KeyPath(), &key)
        != platform::ERROR_SUCCESS)
        return;
    RegReadDword(key, QStringLiteral("DropWindow"), shown, 1);
    if (theApp)
        shown = theApp->m_dwDropWindow;
    // Any value other than 0 counts as shown: 1 becomes 0 and hides the window, and 0 becomes 1
    // and shows it.
    shown = shown ? 0 : 1;
    RegWriteDword(key, QStringLiteral("DropWindow"), shown);
    platform::RegCloseKey(key);
    if (theApp)
        theApp->m_dwDropWindow = shown;
    // A click has already toggled the check by itself, and a posted message has not; setting it
    // outright gives the right result for both.
    CommandAction(command_ids::kDropWindow)->setChecked(shown != 0);
    if (m_dropWindow)
        m_dropWindow->setVisible(shown != 0);
}

void CQNDownloadMainFrame::OnLanguage(int nCommand)
{
    CLanguageManger *language = Language();
    if (!language)
        return;
    // Kept so that the former language can be loaded again if the chosen file fails below.
    const quint16 before = language->GetLangID();
    LANGUAGE_DLL dll;
    const quint16 id = CLanguageManger::MenuIdToLangId(unsigned(nCommand));
    if (id == 0 || !language->LookupLanguage(id, dll)) {
        // The click moved the check to an entry that could not be loaded, so it is put back on the
        // language in force.
        UpdateLanguageChecks();
        return;
    }
    if (!language->LoadLanguage(dll.strPath)) {
        // A file that was found but no longer loads leaves the language before.
        LANGUAGE_DLL previous;
        if (language->LookupLanguage(before, previous))
            language->LoadLanguage(previous.strPath);
        UpdateLanguageChecks();
        // Retitled on this path too, so that the windows match whichever language is loaded after
        // the failed attempt.
        CLanguageManger::RetitleWindows();
        return;
    }
    CLanguageManger::ApplyLocale(id);
    // The direction is set only when it really differs, because Qt lays out every window again on
    // a change.
    if (QApplication::isRightToLeft() != language->IsRightToLeft())
        QApplication::setLayoutDirection(language->IsRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
    platform::HKEY key = nullptr;
    if (platform::RegCreateKey(platform::HKEY_CURRENT_USER, CSettings::KeyPath(), &key)
        == platform::ERROR_SUCCESS) {
        // Stored only after the language has loaded, so a file that fails is not remembered for
        // the next start.
        RegWriteDword(key, QStringLiteral("CurLanguageID"), id);
        platform::RegCloseKey(key);
    }
    UpdateLanguageChecks();
    // Both windows, their panes and Qt's own widgets retitle themselves now.
    CLanguageManger::RetitleWindows();
}

void CQNDownloadMainFrame::changeEvent(QEvent *event)
{
    // The base class handles the event first; a LanguageChange, as sent when the windows are
    // retitled, then reloads the texts of this window.
    CFramelessMainFrame::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        ApplyLanguageTexts();
}

void CQNDownloadMainFrame::ApplyLanguageTexts()
{
    // The whole window changes at once: every command's text, the menus, the
    // toolbar's labels and pictures, the panes, the list's pictures, the status bar.
    ReloadCommandTexts();
    // The toolbar's own buttons borrow the text of a menu command.
    for (int command : {command_ids::kStartSelectedButton, command_ids::kStopSelectedButton,
                        command_ids::kNewDownloadButton})
        CommandAction(command)->setText(WithoutAccessKey(CommandText(TextCommandOf(command))));
    // Follows the reload of the command texts, so the rebuilt menus meet actions that are already
    // in the new language.
    Caption()->ReloadMenus();
    m_toolBar->setWindowTitle(CLanguageText::Load(text_ids::kTextStandard));
    if (m_urlSearch)
        m_urlSearch->SetHint(CLanguageText::Load(kTextURLSearchHint));
    // The arrangement on the bar is read before it is cleared, so the user's buttons stay while
    // their pictures come from the new language.
    const QList<int> buttons = ToolbarButtons();
    LoadToolbarButtons();
    FillToolBar(buttons);
    if (m_trayMenu && Language()) {
        const QList<LANGUAGE_MENU_ITEM> menu = Language()->LoadMenu(kTrayMenu);
        if (!menu.isEmpty() && menu.first().kind == LANGUAGE_MENU_ITEM::Popup) {
            // The new menu is handed to the tray before the old one goes, and the deletion is
            // deferred because the language command may have come from that very menu.
            QMenu *old = m_trayMenu;
            m_trayMenu = BuildMenu(menu.first().items, this);
            m_trayMenu->setDefaultAction(CommandAction(command_ids::kRestore));
            m_tray->setContextMenu(m_trayMenu);
            old->deleteLater();
        }
    }
    if (m_pChildFrame)
        m_pChildFrame->ReloadTexts();
    if (CQNDownloadView *view = View())
        view->ReloadStatusPictures();
    if (m_dropWindow && Language())
        m_dropWindow->LoadFace(Language()->LoadBitmap(kDropWindowFace).toImage(), -1, -1, -1);
    // Widths depend on the longest texts of a language, so they are measured again before the new
    // texts are put in.
    SizeStatusPanes();
    StatusTick();
}

// ---- Closing ----

void CQNDownloadMainFrame::SaveLayout()
{
    // Column widths belong to the list's header and are saved apart from the bar positions written
    // below.
    if (CQNDownloadView *view = View())
        view->Header()->SaveColumnLayout();
    CAppProfile::WriteBinary(kProfileSection, kCommandBarsEntry, saveState(kCommandBarsVersion));
}

void CQNDownloadMainFrame::OnQuit()
{
    SaveLayout();
    if (m_pChildFrame)
        m_pChildFrame->SaveCurrentLayout();
    // Takes the icon away now; the tray object itself lives until the window is destroyed.
    if (m_tray)
        m_tray->hide();
}

void CQNDownloadMainFrame::QuitAsked()
{
    Closing().QuitAndClose();
}

void CQNDownloadMainFrame::OnShutdownComputer()
{
    // Several downloads that end at once each find nothing left to do.
    if (m_shutdownRunning)
        return;
    // The question belongs to this window, so it is brought back on screen and to the front before
    // the user is asked.
    if (isMinimized() || !isVisible())
        showNormal();
    raise();
    activateWindow();
    // The prompt keeps processing messages while it waits, so another request can arrive in the
    // middle; the flag makes that one return at once. It is cleared afterwards, so a refusal does
    // not stop a later request.
    m_shutdownRunning = true;
    const bool confirmed = Prompts().ConfirmPowerOff(this);
    m_shutdownRunning = false;
    if (!confirmed)
        return;
    // When the system declines, the program stays open and only a trace is written.
    if (!m_options.pPower->PowerOff()) {
        platform::TraceSink::Write(QStringLiteral("CQNDownloadMainFrame::OnShutdownComputer-1\r\n"));
        return;
    }
    // The system asks every program to end: this one ends as if the user quit.
    Closing().QuitAndClose();
}

void CQNDownloadMainFrame::OnRestore()
{
    // The side the user left is the one that comes back; the tray is this window's.
    QWidget *current = theApp && theApp->MainFrame() ? theApp->MainFrame() : this;
    // A hidden window comes back maximised if it was maximised before and normal otherwise. A
    // visible but minimised one is restored, and one already on screen is just raised.
    if (!current->isVisible())
        current->isMaximized() ? current->showMaximized() : current->showNormal();
    else if (current->isMinimized())
        current->showNormal();
    current->raise();
    current->activateWindow();
    // A window system may refuse to hand over the focus; the alert then draws attention to the
    // window instead.
    if (!current->isActiveWindow())
        QApplication::alert(current);
}

// ---- Messages ----

void CQNDownloadMainFrame::DispatchMessage(const CPostedMessage &message)
{
    // The payload is read by type and tested before use, so a message that comes without the
    // expected payload does nothing. Unknown messages are ignored.
    switch (message.Message()) {
    case UM_SHUTDOWN_COMPUTER:
        OnShutdownComputer();
        break;
    case UM_SHOW_OPTIONS:
        OnCommand(command_ids::kOptions);
        break;
    case UM_SHOW_HIDE_DROP_WINDOW:
        OnToggleDropWindow();
        break;
    case UM_CAPTION_CHANGED:
        // The message's number is passed on as it is; CountTick sends 0.
        emit captionChanged(int(message.WParam()));
        update();
        break;
    case UM_ADD_DROPPED_TEXT:
        if (const QString *text = message.Payload<QString>(); text && Adding())
            Adding()->AddDroppedText(*text);
        break;
    // The result is copied into the lambda because the message and its payload are gone by the
    // time the zero timer fires.
    case UM_URL_LIST_READ:
        // The confirmation is a modal dialog: it runs after this handler.
        if (const URL_LIST_READ *read = message.Payload<URL_LIST_READ>())
            QTimer::singleShot(0, this, [this, copy = *read] { OnListFileRead(copy); });
        break;
    case UM_UPDATE_CHECK_DONE:
        if (const UPDATE_REPLY *reply = message.Payload<UPDATE_REPLY>())
            OnUpdateCheckDone(*reply);
        break;
    case UM_SHOW_PROGRESS_DIALOG:
        OnShowProgressDialog();
        break;
    case UM_CLOSE_PROGRESS_DIALOG:
        OnCloseProgressDialog();
        break;
    case UM_NOTIFIER_CLICK:
        OnNotifierClick();
        break;
    default:
        break;
    }
}

void CQNDownloadMainFrame::OnShowProgressDialog()
{
    // Counts the deletions that want the dialog. Two requests make 2; the first close brings it to
    // 1 and the dialog stays, the second brings it to 0 and it closes.
    ++m_progressRequests;
    // Made at the first request and reused for later ones.
    if (!m_pProgressDlg)
        m_pProgressDlg = std::make_unique<CAnimatedProgressDlg>(this);
    // A second deletion while the dialog runs shares it.
    if (m_pProgressDlg->IsRunning())
        return;
    // Modal for the window without a loop of its own: the posted message
    // that asked for it returns at once, and its close is another message.
    m_pProgressDlg->open();
}

void CQNDownloadMainFrame::OnCloseProgressDialog()
{
    // Does not go below 0, so a close without a matching request cannot cancel out a later one.
    if (m_progressRequests > 0)
        --m_progressRequests;
    // The dialog closes when the last deletion behind it has finished.
    if (m_progressRequests == 0 && m_pProgressDlg && m_pProgressDlg->IsRunning())
        m_pProgressDlg->done(QDialog::Accepted);
}
