/*
 * Runs the browser side's window as a junction: commands, posted messages, caption clicks and
 * command records come in and are passed to a handler, the pages, the download window or the
 * application. The constructor installs the handlers first and makes the record receiver last, so
 * the receiver's hooks find a finished window. A command tries the handler table, then the pages,
 * then, for application commands, the download window. Page messages go to the pages, with the
 * desktop's browser as fallback for web addresses. The application object, the download window,
 * the document and the pages can each be absent, so they are looked up and tested when needed.
 */
#include "app/QNBrowserMainFrame.h"

#include "app/DownloadAdding.h"
#include "app/QNDownloadMainFrame.h"
#include "app/QuarnApp.h"
#include "app/caption/QNCaptionBar.h"
#include "app/caption/QNCaptionBarWidget.h"
#include "app/caption/QNCaptionSearchWnd.h"
#include "app/list/QNDownloadView.h"
#include "app/skin/SkinManager.h"
#include "browser/BrowserMessages.h"
#include "browser/BrowserPages.h"
#include "browser/BrowserRecords.h"
#include "browser/BrowserTabHost.h"
#include "browser/IndicatorStatusBar.h"
#include "core/MainFrameCommands.h"
#include "core/MainFrameMessages.h"
#include "core/PostedMessage.h"
#include "core/QNDownloadDoc.h"
#include "core/UserMessages.h"
#include "core/records/CommandRecordProcessor.h"
#include "core/records/CommandRecordReceiver.h"
#include "core/records/RecordAnswer.h"
#include "dialogs/common/DesktopOpen.h"
#include "dialogs/common/LanguageManger.h"
#include "engine/video/VideoParseService.h"
#include "platform/TraceSink.h"
#include "store/AccountPersistence.h"
#include "store/Settings.h"
#include "util/CopyDataCommand.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QTabBar>

namespace {

constexpr unsigned int kFrameMenu = 601;
constexpr unsigned int kFrameAccelerators = 601;
constexpr unsigned int kPageToolbar = 608;
constexpr unsigned int kSearchToolbar = 624;
constexpr unsigned int kTabBitmap = 517;

} // namespace

CQNBrowserMainFrame::CQNBrowserMainFrame()
    : CQNBrowserMainFrame(OPTIONS())
{
}

CQNBrowserMainFrame::CQNBrowserMainFrame(const OPTIONS &options, QWidget *parent)
    : CFramelessMainFrame(Frame(options), parent)
    , m_options(options)
{
    InstallHandlers();
    BuildCaption();
    m_statusBar = new CIndicatorStatusBar(this);
    setStatusBar(m_statusBar);
    m_tabHost = new CBrowserTabHost(this);
    if (CLanguageManger *language = Language()) {
        const QPixmap tabs = language->LoadBitmap(kTabBitmap);
        // A missing bitmap leaves the tab host's icon as it was instead of replacing it with an
        // empty one.
        if (!tabs.isNull())
            m_tabHost->SetDefaultIcon(QIcon(tabs));
    }
    // The tab strip's request goes through OnCommand, so a new tab takes the same route as the
    // menu command or key with that id.
    connect(m_tabHost, &CBrowserTabHost::newTabRequested, this,
            [this] { OnCommand(CBrowserTabHost::ID_NEW_TAB); });
    setCentralWidget(m_tabHost);
    BuildCommands();
    ApplySkinStyle(Skins());

    // Other processes find this window, shown or hidden, from now until it goes.
    CCommandRecordReceiver::HOOKS hooks;
    hooks.switchForRecord = [](const COPYDATA_COMMAND &record) {
        if (theApp)
            theApp->SwitchForCommandRecord(record);
    };
    // With an application object, it decides which window comes to the front; without one this
    // window restores and raises itself.
    hooks.bringToFront = [this] {
        if (theApp) {
            theApp->BringToFront();
            return;
        }
        showNormal();
        raise();
        activateWindow();
    };
    hooks.executeRecord = [this](const COPYDATA_COMMAND &record, CRecordAnswer &answer) {
        ExecuteRecord(record, &answer);
    };
    m_receiver = new CCommandRecordReceiver(std::move(hooks), this);
}

CQNBrowserMainFrame::~CQNBrowserMainFrame()
{
    // The pages (and the request filter they installed) go before the window's
    // parts, then the channel: no record arrives while the rest goes.
    m_pages.reset();
    // Deleted by hand rather than left to the parent's cleanup: that runs in the base destructor,
    // when m_handlers and the other members are already gone, while the receiver's hooks still
    // point at this window.
    delete m_receiver;
    m_receiver = nullptr;
}

bool CQNBrowserMainFrame::Listen(QString *why)
{
    return m_receiver->Listen(why);
}

// ---- Command records and adding ----

CDownloadAdding *CQNBrowserMainFrame::Adding()
{
    CQNDownloadDoc *doc = Document();
    if (!doc)
        return nullptr;
    // The helper holds on to one document, so it is made on first use and made again when the
    // document changes. The old one is deleted then, so callers should fetch the pointer through
    // this method each time and not keep it.
    if (!m_adding || m_addingDoc != doc) {
        delete m_adding;
        // The browser window is no drop target: its pages take their own drops.
        m_adding = new CDownloadAdding(this, *doc, false);
        m_addingDoc = doc;
        m_adding->SetCommandForwarder([this](uint32_t command) { OnCommand(int(command)); });
        if (theApp)
            m_adding->SetAccounts(&theApp->m_accountStore, [] { SaveAccounts(theApp->m_accountStore); });
    }
    return m_adding;
}

int CQNBrowserMainFrame::AddDownload(const QString &url, const QString &fileName, uint32_t silent,
                                     const QString &cookie, uint32_t startChoice)
{
    CDownloadAdding *adding = Adding();
    return adding ? adding->AddDownload(url, fileName, silent, cookie, startChoice)
                  : CDownloadAdding::NOT_TAKEN;
}

void CQNBrowserMainFrame::PostCommand(int nCommand)
{
    // Queued, so the caller returns before the command runs; a command that opens a dialog does
    // not hold up the record being carried out. With this window as context, Qt drops the call if
    // the window is destroyed first.
    QMetaObject::invokeMethod(
        this, [this, nCommand] { OnCommand(nCommand); }, Qt::QueuedConnection);
}

void CQNBrowserMainFrame::ExecuteRecord(const COPYDATA_COMMAND &record, CRecordAnswer *answer)
{
    CQNDownloadDoc *doc = Document();
    switch (CBrowserRecords::Classify(record)) {
    case BROWSER_RECORD_ACTION::AddDownload:
        // Adding() returns null without a document, so inside this branch doc is known to be set
        // and needs no test of its own.
        if (CDownloadAdding *adding = Adding()) {
            const BROWSER_ADD_REQUEST request = CBrowserRecords::AddOf(record);
            // Takes the answer's place when no sender waits, so that the add runs through the same
            // AddAndAnswer call in both cases.
            CRecordAnswer none;
            (answer ? *answer : none).AddAndAnswer(doc->Settings().GetDownload().OnStartDL != 0, [&] {
                return adding->AddWithSettings(request.strURL, request.strFileName, request.strCookie);
            });
        }
        break;
    case BROWSER_RECORD_ACTION::ShowOptions:
        PostCommand(command_ids::kOptions);
        break;
    case BROWSER_RECORD_ACTION::ToggleDropWindow:
        PostCommand(command_ids::kDropWindow);
        break;
    case BROWSER_RECORD_ACTION::ReloadSettings:
        if (doc)
            doc->Settings().Load();
        break;
    case BROWSER_RECORD_ACTION::SetCatcherValue:
        if (doc) {
            // Works on a copy: the options are written back and saved only when ApplyCatcher
            // returns true, so otherwise the settings stay untouched.
            URLCATCHER_OPTIONS catcher = doc->Settings().GetURLCatcher();
            if (CBrowserRecords::ApplyCatcher(record.dwCommand, catcher)) {
                doc->Settings().SetURLCatcher(catcher);
                doc->Settings().Save();
            }
        }
        break;
    case BROWSER_RECORD_ACTION::None:
        break;
    }
}

void CQNBrowserMainFrame::ProcessCommandLine()
{
    if (theApp)
        ProcessCommandLine(*theApp);
}

void CQNBrowserMainFrame::ProcessCommandLine(const CQuarnCommandLine &line)
{
    platform::TraceSink::Write(QStringLiteral("CQNBrowserMainFrame::ProcessCommandLine-0\r\n"));
    // Encoded and put in the receiver's queue instead of being run here, so the command line's
    // records reach ExecuteRecord by way of the receiver, in the order CommandLineRecords gives
    // them.
    for (const COPYDATA_COMMAND &record : CCommandRecordProcessor::CommandLineRecords(line))
        m_receiver->QueueRecord(record.Encode());
}

void CQNBrowserMainFrame::OnNewDownload()
{
    // The clipboard's text is the address when it holds one.
    const QString text = QGuiApplication::clipboard()->text(QClipboard::Clipboard);
    QString url;
    // A scheme anywhere in the text is enough, in lower case as written here, and the whole text
    // is then passed on, including words before the address. Without a match the address stays
    // empty and the download is still offered to AddDownload.
    for (const char *scheme : {"https://", "http://", "ftp://"}) {
        if (text.contains(QLatin1String(scheme))) {
            url = text;
            break;
        }
    }
    AddDownload(url, QString(), 0, QString(), 1);
}

// Static and fed from the parameter because it runs while the base class is being constructed,
// before m_options exists.
CFramelessMainFrame::FRAME CQNBrowserMainFrame::Frame(const OPTIONS &options)
{
    FRAME frame;
    frame.strObjectName = QStringLiteral("BrowserMainFrame");
    frame.nCaptionList = CQNCaptionBar::kBrowserList;
    frame.commandMenus = {kFrameMenu};
    frame.pLanguage = options.pLanguage;
    frame.pPrompts = options.pPrompts;
    return frame;
}

CQNDownloadDoc *CQNBrowserMainFrame::Document() const
{
    // A document given in the options wins over the application's. The application's is looked up
    // on each call, so one that appears or goes after construction is noticed.
    if (m_options.pDoc)
        return m_options.pDoc;
    return theApp ? theApp->m_pDownloadDoc : nullptr;
}

void CQNBrowserMainFrame::SetPages(std::unique_ptr<IBrowserPages> pages)
{
    // Takes ownership and destroys the pages held before; passing null leaves the window without
    // pages.
    m_pages = std::move(pages);
}

void CQNBrowserMainFrame::ActivateTab()
{
    if (QWidget *page = m_tabHost->currentWidget()) {
        page->setFocus();
        return;
    }
    if (m_pages)
        m_pages->OpenFirstPage();
}

void CQNBrowserMainFrame::RefreshLayout()
{
    ApplySkinStyle(Skins());
    UpdateCheckStates();
    m_tabHost->tabBar()->update();
    Caption()->ReloadMenus();
    if (CQNCaptionSearchWnd *search = Caption()->GetSearchWindow())
        search->update();
    update();
}

void CQNBrowserMainFrame::changeEvent(QEvent *event)
{
    CFramelessMainFrame::changeEvent(event);
    if (event->type() != QEvent::LanguageChange)
        return;
    ReloadCommandTexts();
    Caption()->ReloadMenus();
}

int CQNBrowserMainFrame::DetectVideoPage(const QString &url)
{
    // Reset before the lookup, so that a reader on another thread sees -1 and not the previous
    // page's type while the service works. Without a service it stays -1.
    m_nDetectType = -1;
    CVideoParseService *service = theApp ? theApp->m_videoParseService.get() : nullptr;
    if (service)
        m_nDetectType = service->GetDetectType(url);
    return m_nDetectType.load();
}

// ---- Commands ----

bool CQNBrowserMainFrame::IsCheckableCommand(int nCommand) const
{
    return nCommand == command_ids::kDropWindow || nCommand == command_ids::kSearchWeb
        || nCommand == command_ids::kSearchVideo
        || (nCommand >= command_ids::kSkinFirst && nCommand <= command_ids::kSkinLast);
}

void CQNBrowserMainFrame::BuildCommands()
{
    CLanguageManger *language = Language();
    // Without a language there are no pictures or keys to load, and the check states are left
    // alone too; commands still run through OnCommand.
    if (!language)
        return;
    // The pictures of the commands, as the menus show them.
    for (unsigned int toolbar : {kPageToolbar, kSearchToolbar}) {
        for (const LANGUAGE_TOOLBAR_BUTTON &button : language->LoadToolbar(toolbar)) {
            if (button.nCommandID != 0 && !button.strPicture.isEmpty())
                CommandAction(int(button.nCommandID))->setIcon(language->LoadPicture(button.strPicture));
        }
    }
    // The keys work while the window is active, whether a menu shows the command or not.
    const QHash<unsigned int, QString> keys = language->LoadAccelerators(kFrameAccelerators);
    for (auto it = keys.begin(); it != keys.end(); ++it) {
        QAction *action = CommandAction(int(it.key()));
        action->setShortcut(QKeySequence(it.value()));
        action->setShortcutContext(Qt::WindowShortcut);
        // Qt fires an action's shortcut only if the action belongs to a widget, so it is added to
        // the window itself and not just to the menus.
        addAction(action);
    }
    UpdateCheckStates();
}

void CQNBrowserMainFrame::UpdateCommandStates(QMenu *menu)
{
    SetPageCommandStates(menu, false);
    // The property marks a menu that already has the connection below. Without it each further
    // update of the same menu would add one more aboutToHide handler.
    if (menu->property("pageStatesReset").toBool())
        return;
    // The same actions carry the window's keys: once the menu is gone they
    // run whatever it last showed, and the page ignores what does not apply.
    menu->setProperty("pageStatesReset", true);
    connect(menu, &QMenu::aboutToHide, this, [this, menu] { SetPageCommandStates(menu, true); });
}

void CQNBrowserMainFrame::SetPageCommandStates(QMenu *menu, bool bAllEnabled)
{
    if (!m_pages)
        return;
    for (QAction *action : menu->actions()) {
        bool isCommand = false;
        const int command = action->data().toInt(&isCommand);
        // Entries without a number in their data, and those that open a submenu, are no commands.
        // The entries inside a submenu are not visited from here.
        if (!isCommand || action->menu())
            continue;
        // No value means that the command is not the pages' own, and its enabled state is left as
        // it is; only a real yes or no is applied.
        if (const std::optional<bool> enabled = m_pages->PageCommandEnabled(command))
            action->setEnabled(bAllEnabled || *enabled);
    }
}

void CQNBrowserMainFrame::SetCommandHandler(int nCommand, Handler handler)
{
    // Replaces an earlier handler of the same command. An empty handler is skipped by OnCommand,
    // which then goes on to the pages.
    m_handlers[nCommand] = std::move(handler);
}

bool CQNBrowserMainFrame::OnCommand(int nCommand)
{
    // The detected videos share one handler, stored under the first id, but the handler still gets
    // the real id: 20005 is looked up as 20000 and called with 20005.
    const int key =
        nCommand >= command_ids::kDetectedVideoFirst && nCommand <= command_ids::kDetectedVideoLast
        ? command_ids::kDetectedVideoFirst
        : nCommand;
    auto found = m_handlers.find(key);
    // A handler that is found settles the command: the result is true whatever the handler managed
    // to do, and neither the pages nor the download window is asked.
    if (found != m_handlers.end() && found->second) {
        found->second(nCommand);
        return true;
    }
    if (m_pages && m_pages->OnPageCommand(nCommand))
        return true;
    if (CMainFrameCommands::IsApplicationCommand(nCommand) && theApp && theApp->m_pDownloadFrame)
        return theApp->m_pDownloadFrame->OnCommand(nCommand);
    platform::TraceSink::WriteF("CQNBrowserMainFrame::OnCommand-%d\r\n", nCommand);
    return false;
}

void CQNBrowserMainFrame::InstallHandlers()
{
    SetCommandHandler(command_ids::kExit, [this](int) {
        SetQuitting(true);
        // Queued, so the window closes only after the handler, and the menu or key event that led
        // to it, has returned.
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
    });
    // The download window's own commands go to it when it exists.
    SetCommandHandler(command_ids::kOptions, [this](int) { SendToDownloadWindow(UM_SHOW_OPTIONS); });
    SetCommandHandler(command_ids::kDropWindow,
                      [this](int) { SendToDownloadWindow(UM_SHOW_HIDE_DROP_WINDOW); });
    // The caption's own commands: both captions follow the shared caption bar.
    for (int command : {command_ids::kSearchWeb, command_ids::kSearchVideo, command_ids::kClearSearchHistory,
                        command_ids::kClearDetectedVideos}) {
        SetCommandHandler(command, [this](int id) {
            // The shared caption bar changes first; the check marks here and the download window's
            // caption are refreshed afterwards, so both show the new state.
            Caption()->HandleCommand(unsigned(id));
            UpdateCheckStates();
            SendToDownloadWindow(UM_CAPTION_CHANGED, 1);
        });
    }
    for (int command = command_ids::kSkinFirst; command <= command_ids::kSkinLast; ++command)
        SetCommandHandler(command, [this](int id) { OnSkin(id - command_ids::kSkinFirst); });
    SetCommandHandler(command_ids::kFileNew, [this](int) { OnNewDownload(); });
    SetCommandHandler(command_ids::kDetectedVideoFirst, [this](int id) {
        // The pages add their detected videos themselves when they are there.
        if (!m_pages || !m_pages->OnPageCommand(id))
            if (CDownloadAdding *adding = Adding())
                adding->AddDetectedVideo(id - command_ids::kDetectedVideoFirst);
    });
    SetCommandHandler(command_ids::kLeech, [this](int) {
        if (CDownloadAdding *adding = Adding())
            adding->ShowLeechDialog(QString(), 1, QString());
    });
    for (int command :
         {CMainFrameCommands::SC_SIZE, CMainFrameCommands::SC_MOVE, CMainFrameCommands::SC_MINIMIZE,
          CMainFrameCommands::SC_MAXIMIZE, CMainFrameCommands::SC_CLOSE, CMainFrameCommands::SC_RESTORE})
        SetCommandHandler(command, [this](int id) { OnSystemCommand(id); });
}

void CQNBrowserMainFrame::SendToDownloadWindow(uint32_t message, quint64 wParam)
{
    CQNDownloadMainFrame *frame = theApp ? theApp->m_pDownloadFrame.get() : nullptr;
    if (!frame)
        return;
    // Sent, not posted: the download window has dealt with the message when this returns, which is
    // why the event can live on the stack. Without that window the message is dropped.
    CPostedMessage event(message, wParam);
    QCoreApplication::sendEvent(frame, &event);
}

// ---- Caption ----

void CQNBrowserMainFrame::OnCaptionSearch(const QString &address)
{
    OnPageMessage(UM_OPEN_URL, address);
}

void CQNBrowserMainFrame::OnCaptionMessage(uint32_t message)
{
    switch (message) {
    case UM_SHOW_DOWNLOAD_SIDE:
        if (theApp)
            theApp->SwitchMainFrame(CQuarnApp::MODE_DOWNLOAD, false);
        break;
    case UM_SHOW_BROWSER_SIDE:
    case UM_COUNT_CLICKED:
        break; // this is the browser side
    default:
        OnPageMessage(message);
        break;
    }
}

bool CQNBrowserMainFrame::OnPageMessage(uint32_t message, const QString &text)
{
    // The pages come first. When they are absent or decline, only opening a web address has a
    // fallback; other messages are traced and reported as not taken.
    if (m_pages && m_pages->OnPageMessage(message, text))
        return true;
    // Without pages a search still reaches the user, through the desktop's browser.
    if (message == UM_OPEN_URL && CDesktopOpen::IsWebAddress(text)) {
        CDesktopOpen::OpenWebAddress(text);
        return true;
    }
    platform::TraceSink::WriteF("CQNBrowserMainFrame::OnPageMessage-%u\r\n", unsigned(message));
    return false;
}

// ---- Messages ----

void CQNBrowserMainFrame::DispatchMessage(const CPostedMessage &message)
{
    switch (message.Message()) {
    case CVideoParseService::UM_VIDEO_PARSE_DONE:
        // The list of detected videos belongs to the shared caption bar, so it is updated once
        // here and the download window is then told that its caption changed.
        CQNCaptionBar::GetInstance()->UpdateDetectedVideos();
        SendToDownloadWindow(UM_CAPTION_CHANGED, 1);
        break;
    case UM_SHOW_DOWNLOAD_SIDE:
        if (theApp)
            theApp->SwitchMainFrame(CQuarnApp::MODE_DOWNLOAD, false);
        break;
    case UM_CAPTION_CHANGED:
        emit captionChanged(int(message.WParam()));
        Caption()->update();
        break;
    case UM_REPAINT_CAPTION:
        Caption()->update();
        break;
    case UM_CAPTION_SEARCH:
        if (CQNCaptionSearchWnd *search = Caption()->GetSearchWindow())
            search->RunSearch();
        break;
    case UM_OPEN_START_LINK:
        // OnPageMessage carries only text, so the link's number travels as a string and the pages
        // turn it back: 3 goes as "3".
        OnPageMessage(message.Message(), QString::number(message.WParam()));
        break;
    case UM_OPEN_URL:
        // A message that carries no string payload is ignored.
        if (const QString *address = message.Payload<QString>())
            OnPageMessage(message.Message(), *address);
        break;
    case UM_OPEN_VENDOR_SITE:
    case UM_NAV_BACK:
    case UM_NAV_FORWARD:
    case UM_NAV_REFRESH:
    case UM_NAV_HOME:
        OnPageMessage(message.Message());
        break;
    case UM_PROCESS_COPYDATA:
        m_receiver->ProcessCopyData();
        break;
    default:
        break;
    }
}

// ---- Closing ----

void CQNBrowserMainFrame::OnQuit()
{
    // Passes the quit on to the download window; without one there is nothing further for this
    // window to end.
    if (theApp && theApp->m_pDownloadFrame)
        theApp->m_pDownloadFrame->QuitAsked();
}

bool CQNBrowserMainFrame::HasTray() const
{
    // False while there is no download window, so the close decision then counts on no tray.
    return theApp && theApp->m_pDownloadFrame && theApp->m_pDownloadFrame->HasTray();
}
