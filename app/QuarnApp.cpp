#include "app/QuarnApp.h"

#include "app/DownloadAdding.h"
#include "app/QNBrowserMainFrame.h"
#include "app/QNBrowserPages.h"
#include "app/QNDownloadMainFrame.h"
#include "app/caption/QNCaptionBar.h"
#include "app/list/QNDownloadView.h"
#include "app/panes/QNDownloadChildFrame.h"
#include "app/skin/SkinManager.h"
#include "core/AppProfile.h"
#include "core/LoginPromptBridge.h"
#include "core/QNDownloadDoc.h"
#include "core/WindowPlacement.h"
#include "core/records/CommandRecordQueue.h"
#include "core/records/CommandRecordReceiver.h"
#include "dialogs/accounts/AuthPromptFactory.h"
#include "dialogs/batch/NewBatchDialog.h"
#include "dialogs/categories/CategoryPanes.h"
#include "dialogs/common/LanguageManger.h"
#include "dialogs/common/MessageBoxTitleFit.h"
#include "dialogs/common/QtTranslations.h"
#include "dialogs/common/SkinColors.h"
#include "engine/video/HTMLPeekerMap.h"
#include "engine/video/VideoParseService.h"
#include "platform/Folders.h"
#include "platform/Registry.h"
#include "platform/RegistryBatch.h"
#include "platform/StopSignals.h"
#include "platform/TraceSink.h"
#include "store/AccountPersistence.h"
#include "store/Settings.h"
#include "util/InstallInfo.h"
#include "util/RegistryRoutines.h"
#include "util/ThreadLib.h"

#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>
#include <QSessionManager>
#include <cstdio>
#include <cstdlib>

CQuarnApp *theApp = nullptr;

namespace {
constexpr quint32 kThreadBuckets = 1999;

QStringList ArgumentsOf(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromUtf8(argv[i]);
    return arguments;
}

// A message box needs a desktop and a user to close it.
bool CanShowMessageBox()
{
    if (QGuiApplication::platformName() == QLatin1String("offscreen")
        || QGuiApplication::platformName() == QLatin1String("minimal"))
        return false;
    return true;
}

bool HasDisplay()
{
    const char *platform = std::getenv("QT_QPA_PLATFORM");
    if (platform && (qstrcmp(platform, "offscreen") == 0 || qstrcmp(platform, "minimal") == 0))
        return false;
    return std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
}
} // namespace

CQuarnApp::CQuarnApp()
{
    SetLanguageSource(this);
    // Whichever main window shows a category dialog, the panes are the download window's.
    ICategoryPanes::SetCurrentSource(
        [this]() -> ICategoryPanes * { return m_pDownloadFrame ? m_pDownloadFrame->ChildFrame() : nullptr; });
}

CQuarnApp::~CQuarnApp()
{
    ICategoryPanes::SetCurrentSource(nullptr);
    SetLanguageSource(nullptr);
}

int CQuarnApp::Run(int argc, char **argv)
{
    if (InitInstance(argc, argv)) {
        m_bStarting = false;
        if (m_bStopAsked)
            QMetaObject::invokeMethod(
                m_application.get(), [this] { OrderlyStop(); }, Qt::QueuedConnection);
        m_exitCode = m_application->exec();
    }
    return ExitInstance();
}

bool CQuarnApp::InitInstance(int &argc, char **argv)
{
    // Command line, then the single-instance check. The language manager comes
    // after it: a second start needs no language file.
    const QString runtime = platform::Folders::RuntimeDir();
    ParseCommandLine(ArgumentsOf(argc, argv), runtime);
    if (!COPYDATA_COMMAND::Fits(m_strURL)) {
        // A cut address would download another file: the request is refused whole.
        std::fprintf(stderr, "Quarn: the address is longer than %zu bytes and is refused\n",
                     COPYDATA_COMMAND::kMaxTextBytes);
        m_exitCode = 1;
        return false;
    }
    switch (m_hInstanceSemaphore.Acquire(runtime)) {
    case platform::InstanceLock::Result::HeldByOther:
        m_exitCode = HandOver() ? 0 : 1;
        return false;
    case platform::InstanceLock::Result::Failed:
        // Two instances would write the same store files: never start without the lock.
        ReportStartFailure(
            argc, argv,
            runtime.isEmpty()
                ? QStringLiteral("Quarn cannot start: its runtime folder %1 cannot be created, or is "
                                 "owned by another user or open to others.")
                      .arg(platform::Folders::RuntimeDirPath())
                : QStringLiteral("Quarn cannot start: %1.").arg(m_hInstanceSemaphore.ErrorText()));
        return false;
    case platform::InstanceLock::Result::Acquired:
        break;
    }

    bool bLanguageLoaded = false;
    {
        // One write of the settings file, at once: the helpers need the folder.
        platform::RegistryBatch early;
        m_pLanguageManager = std::make_unique<CLanguageManger>();
        // Without a file of that language, the built-in texts stay.
        bLanguageLoaded = m_pLanguageManager->LoadStartupLanguage();
        m_strAppFolder = platform::Folders::ProgramDir();
        // No installer names this folder to the browser helpers here: the program does.
        RecordInstallDir(m_strAppFolder);
    }
    // The values the rest of start-up writes back (defaults, the skin, window
    // ids) go to the settings file as one change, when InitInstance returns.
    platform::RegistryBatch startWrites;
    ReadStartValues();
    // The built-in browser's engine shares its GL contexts; it must be said
    // before the application exists.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    m_application = std::make_unique<QApplication>(argc, argv);
    m_bStarting = true;
    // Qt's own texts follow the language loaded above, now that an application holds them.
    if (bLanguageLoaded)
        CQtTranslations::Install(CLanguageManger::LocaleOf(m_pLanguageManager->GetLangID()));
    m_application->installEventFilter(new CMessageBoxTitleFit(m_application.get()));
    WatchForStopRequests();
    LoadSkin();
    LoadAccounts(m_accountStore);
    m_accountsLoaded = true;
    m_pPeekerMap = std::make_shared<CHTMLPeekerMap>();
    CHTMLPeekerMap::SetGlobal(m_pPeekerMap);
    ThreadLib::Init(kThreadBuckets);
    // The download document's page resolver uses the parse service: it comes first.
    m_videoParseService = std::make_unique<CVideoParseService>();
    m_videoParseService->InitSiteTable();
    // The captions list the videos the service detects.
    CVideoParseService *videos = m_videoParseService.get();
    CQNCaptionBar::GetInstance()
        ->SetVideoSource([videos](std::vector<VIDEO_PARSE_RESULT> &out) { return videos->TakeResults(out); },
                         [videos] { videos->ClearResults(); });
    if (!CreateMainFrames())
        return false;
    m_nMode = ChooseStartMode(m_nCmdMode, m_nLinkType, m_strURL);
    SwitchMainFrame(m_nMode, false);
    DownloadAdding(); // the adding commands work from the first show on
    return true;
}

void CQuarnApp::WatchForStopRequests()
{
    // A log-out, a shut-down or `kill` ends the program as its Exit command
    // does, without its question: jobs stopped, their states and the store written.
    m_stopSignals = std::make_unique<platform::StopSignals>([this](int) { OrderlyStop(); });
    if (!m_stopSignals->Install())
        platform::TraceSink::Write(QStringLiteral("CQuarnApp::WatchForStopRequests-1\r\n"));
    QObject::connect(m_application.get(), &QGuiApplication::commitDataRequest,
                     [this](QSessionManager &) { OrderlyStop(); });
}

void CQuarnApp::OrderlyStop()
{
    platform::TraceSink::Write(QStringLiteral("CQuarnApp::OrderlyStop-0\r\n"));
    if (m_bStarting) {
        // The windows are still being built: quitting from inside would pull
        // them from under their own start-up. A start-up box is closed, as
        // nobody may be there to close it; the stop follows once it returns.
        m_bStopAsked = true;
        if (auto *box = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
            box->reject();
        return;
    }
    m_bOrderlyStop = true;
    if (m_pDownloadFrame)
        m_pDownloadFrame->QuitAsked();
    else
        QCoreApplication::quit();
}

bool CQuarnApp::HandOver()
{
    quint32 bringToFront = 1;
    if (!m_strURL.isEmpty()) {
        platform::HKEY key = nullptr;
        // Opened, not created; without the key the default stands and the
        // request still goes out, so that it is never lost silently.
        if (platform::RegOpenKey(platform::HKEY_CURRENT_USER, CSettings::KeyPath(), &key)
            == platform::ERROR_SUCCESS) {
            RegReadDword(key, QStringLiteral("Bring_to_front"), bringToFront, 1);
            platform::RegCloseKey(key);
        }
    }
    QString why;
    if (CQuarnWindowSender::Send(BuildHandOver(bringToFront), CQuarnWindowSender::kFindRetryMs, &why))
        return true;
    std::fprintf(stderr, "Quarn: another Quarn runs, but the request could not be handed to it: %s\n",
                 why.toLocal8Bit().constData());
    return false;
}

void CQuarnApp::LoadSkin()
{
    m_pSkinManager = std::make_unique<CSkinManager>();
    m_pSkinManager->SetProgramFolder(m_strAppFolder);
    m_pSkinManager->SetIconSource([this] { return m_pLanguageManager->LoadIcon(CSkinManager::kIconID); });
    m_pSkinManager->Reload();
    const CSkinManager *skin = m_pSkinManager.get();
    SetSkinColorSource([skin](int index) { return skin->GetQColor(index); });
    CQNCaptionBar::GetInstance()->SetSkinManager(skin);
}

void CQuarnApp::ReadStartValues()
{
    platform::HKEY key = nullptr;
    if (platform::RegCreateKey(platform::HKEY_CURRENT_USER, CSettings::KeyPath(), &key)
        != platform::ERROR_SUCCESS)
        return;
    RegReadDword(key, QStringLiteral("DropWindow"), m_dwDropWindow, 1);
    // The same value is the URL catcher's file-type list: a missing one gets
    // that list's default, or an empty one written here would catch nothing.
    RegReadString(key, QStringLiteral("ExtensionsEnabled"), m_strExtensionsEnabled,
                  CSettings::DefaultExtensions());
    platform::RegCloseKey(key);
}

bool CQuarnApp::CreateMainFrames()
{
    // The login prompt outlives the window and its document's jobs.
    m_loginPrompts = std::make_unique<CAuthPromptFactory>();
    m_loginPrompts->SetAccounts(&m_accountStore, [this] { SaveAccounts(m_accountStore); });
    m_loginPrompt = std::make_unique<CLoginPromptBridge>(*m_loginPrompts);
    CQNDownloadMainFrame::OPTIONS options;
    options.doc.pAccounts = &m_accountStore;
    options.doc.pVideo = m_videoParseService.get();
    options.doc.pPrompt = m_loginPrompt.get();
    m_pDownloadFrame = std::make_unique<CQNDownloadMainFrame>(std::move(options));
    m_loginPrompts->SetParentWindow(m_pDownloadFrame.get());
    m_pBrowserFrame = std::make_unique<CQNBrowserMainFrame>();
    m_pBrowserFrame->SetPages(std::make_unique<CQNBrowserPages>(*m_pBrowserFrame));
    // Parse results go to the browser window, whose caption lists the videos.
    m_videoParseService->SetPoster(
        [id = m_pBrowserFrame->WindowId()](quint32 message, quintptr wParam, qintptr lParam) {
            CWindowRegistry::Post(id, message, quint64(wParam), qint64(lParam));
        });
    // The browser window is the one other processes find, shown or hidden. A
    // record that finds the download side shown goes to that side's queue.
    m_downloadQueue = new CCommandRecordQueue(
        "CQNDownloadMainFrame",
        [this](const COPYDATA_COMMAND &record, CRecordAnswer &answer) {
            if (CDownloadAdding *adding = DownloadAdding())
                adding->Processor().Execute(record, &answer);
        },
        m_pDownloadFrame.get());
    // Records wait until the download service runs: a start-up message box
    // runs a nested event loop, and adding there would wait for the service.
    m_downloadQueue->Hold(true);
    m_pBrowserFrame->Receiver()->HoldRecords(true);
    m_pBrowserFrame->Receiver()->SetForwardHook([this](const QByteArray &record, CRecordAnswer &answer) {
        if (m_nMode != MODE_DOWNLOAD)
            return false;
        m_downloadQueue->Queue(record, std::move(answer));
        return true;
    });
    CQNBrowserMainFrame *browser = m_pBrowserFrame.get();
    browser->SetCommandHandler(command_ids::kBatch, [this, browser](int) {
        if (!m_pDownloadFrame || !m_pDownloadFrame->Document())
            return;
        CNewBatchDialog dialog(*m_pDownloadFrame->Document(), DownloadView(), browser);
        dialog.SetAccounts(&m_accountStore, [this] { SaveAccounts(m_accountStore); });
        dialog.exec();
    });
    QString why;
    if (!m_pBrowserFrame->Listen(&why)) {
        int argc = 0;
        ReportStartFailure(argc, nullptr,
                           QStringLiteral("Quarn cannot open its window channel: %1.").arg(why));
        return false;
    }
    return true;
}

CDownloadAdding *CQuarnApp::DownloadAdding()
{
    if (!m_pDownloadFrame || !m_pDownloadFrame->Document())
        return nullptr;
    if (auto *adding = m_pDownloadFrame->findChild<CDownloadAdding *>(QString(), Qt::FindDirectChildrenOnly))
        return adding;
    auto *adding = new CDownloadAdding(m_pDownloadFrame.get(), *m_pDownloadFrame->Document());
    CQNDownloadMainFrame *frame = m_pDownloadFrame.get();
    frame->SetCommandHandler(MAIN_TARGET::NewFromClipboard,
                             [adding](int) { adding->OnCommand(CDownloadAdding::ID_FILE_NEW); });
    frame->SetCommandHandler(MAIN_TARGET::PasteURLs,
                             [adding](int) { adding->OnCommand(CDownloadAdding::ID_PASTE_URLS); });
    frame->SetCommandHandler(MAIN_TARGET::DetectedVideo,
                             [adding](int index) { adding->AddDetectedVideo(index); });
    frame->SetCommandHandler(MAIN_TARGET::BatchDialog, [this, frame](int) {
        CNewBatchDialog dialog(*frame->Document(), DownloadView());
        dialog.SetAccounts(&m_accountStore, [this] { SaveAccounts(m_accountStore); });
        dialog.exec();
    });
    adding->SetAccounts(&m_accountStore, [this] { SaveAccounts(m_accountStore); });
    frame->SetCommandHandler(MAIN_TARGET::LeechDialog, [adding](int) { adding->ShowLeechDialog({}, 1, {}); });
    adding->SetCommandForwarder([frame](uint32_t command) { frame->OnCommand(int(command)); });
    return adding;
}

CQNDownloadView *CQuarnApp::DownloadView() const
{
    return m_pDownloadFrame ? m_pDownloadFrame->View() : nullptr;
}

QWidget *CQuarnApp::MainFrame() const
{
    if (m_nMode == MODE_BROWSER && m_pBrowserFrame)
        return m_pBrowserFrame.get();
    return m_pDownloadFrame.get();
}

namespace {

QList<SCREEN_AREA> Screens()
{
    QList<SCREEN_AREA> screens;
    if (QScreen *primary = QGuiApplication::primaryScreen())
        screens.push_back({primary->geometry(), primary->availableGeometry()});
    for (QScreen *screen : QGuiApplication::screens()) {
        if (screen != QGuiApplication::primaryScreen())
            screens.push_back({screen->geometry(), screen->availableGeometry()});
    }
    return screens;
}

// Wayland lets no client read or set a window's position.
bool CanPlaceWindows()
{
    return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

const QString kPlacementSection = QStringLiteral("MainFrame");
const QString kPlacementEntry = QStringLiteral("WP");

} // namespace

void CQuarnApp::ShowFirstTime(QWidget *frame)
{
    QByteArray bytes;
    WINDOW_PLACEMENT placement;
    const bool stored = CAppProfile::ReadBinary(kPlacementSection, kPlacementEntry, bytes)
        && CWindowPlacement::Decode(bytes, placement);
    bool startMinimized = m_bMinimized;
    if (m_pDownloadDoc && m_pDownloadDoc->Settings().GetGeneral().StartMinimized)
        startMinimized = true;
    const CWindowPlacement::SHOW_PLAN plan =
        CWindowPlacement::Plan(stored, placement, startMinimized, CanPlaceWindows(), Screens(),
                               frame->minimumSize());
    if (plan.bGeometry) {
        if (plan.bPosition)
            frame->setGeometry(plan.geometry);
        else
            frame->resize(plan.geometry.size());
    }
    switch (plan.show) {
    case CWindowPlacement::SHOW::Maximized:
        frame->showMaximized();
        break;
    case CWindowPlacement::SHOW::Normal:
        frame->showNormal();
        break;
    case CWindowPlacement::SHOW::Minimized:
        // Hidden in the tray when there is one; without one a hidden window
        // could never be reached again.
        if (!m_pDownloadFrame || !m_pDownloadFrame->HasTray())
            frame->showMinimized();
        break;
    }
}

void CQuarnApp::SwitchMainFrame(int mode, bool activate)
{
    if (mode == MODE_BROWSER && !m_pBrowserFrame)
        mode = MODE_DOWNLOAD;
    if (mode != MODE_BROWSER)
        mode = MODE_DOWNLOAD;
    QWidget *shown =
        mode == MODE_DOWNLOAD ? static_cast<QWidget *>(m_pDownloadFrame.get()) : m_pBrowserFrame.get();
    QWidget *hidden =
        mode == MODE_DOWNLOAD ? static_cast<QWidget *>(m_pBrowserFrame.get()) : m_pDownloadFrame.get();
    if (!shown)
        return;
    if (m_bFirstShow) {
        m_bFirstShow = false;
        if (hidden)
            hidden->hide();
        // The downloads run whichever side shows first.
        if (!m_pDownloadFrame->ActivateDownloadChild())
            platform::TraceSink::Write(QStringLiteral("CQuarnApp::SwitchMainFrame-1\r\n"));
        // Held records run now; a service that could not start refuses them
        // within its lock time instead of holding them for ever.
        if (m_downloadQueue)
            m_downloadQueue->Hold(false);
        if (m_pBrowserFrame && m_pBrowserFrame->Receiver())
            m_pBrowserFrame->Receiver()->HoldRecords(false);
        m_nMode = mode;
        // The browser side has its first tab whichever side shows first, so a
        // later switch never finds it empty. It is opened before the window
        // shows: the page's view makes its window native again, which under a
        // window manager would lose the maximised state just given.
        if (m_pBrowserFrame)
            m_pBrowserFrame->ActivateTab();
        ShowFirstTime(shown);
        // The program's own command line goes to the window shown first.
        if (mode == MODE_BROWSER) {
            m_pBrowserFrame->ProcessCommandLine();
        } else {
            for (const COPYDATA_COMMAND &record : CCommandRecordProcessor::CommandLineRecords(*this))
                m_downloadQueue->Queue(record.Encode());
        }
        return;
    }
    if (shown != MainFrame())
        SaveMainPlacement();
    if (!shown->isVisible()) {
        if (hidden && hidden->isVisible()) {
            // The new window takes the place of the one it replaces.
            if (hidden->isMaximized()) {
                shown->setGeometry(hidden->normalGeometry());
                shown->showMaximized();
            } else {
                shown->setGeometry(hidden->geometry());
                shown->showNormal();
            }
            hidden->hide();
        } else {
            ShowFirstTime(shown);
        }
    }
    m_nMode = mode;
    if (activate)
        BringToFront();
}

void CQuarnApp::SaveMainPlacement()
{
    QWidget *frame = MainFrame();
    if (!frame)
        return;
    const QRect normal =
        frame->isMaximized() || frame->isMinimized() ? frame->normalGeometry() : frame->geometry();
    if (!normal.isValid())
        return;
    const WINDOW_PLACEMENT placement =
        CWindowPlacement::FromWindow(normal, frame->isMaximized(), frame->isMinimized(), Screens());
    CAppProfile::WriteBinary(kPlacementSection, kPlacementEntry, CWindowPlacement::Encode(placement));
}

void CQuarnApp::CloseMainFrame(int which)
{
    SaveMainPlacement();
    if (m_pDownloadFrame)
        m_pDownloadFrame->SaveLayout();
    QWidget *frame =
        which == MAINFRAME_DOWNLOAD ? static_cast<QWidget *>(m_pDownloadFrame.get()) : m_pBrowserFrame.get();
    if (frame)
        frame->close();
}

void CQuarnApp::SwitchForCommandRecord(const COPYDATA_COMMAND &record)
{
    const int mode = ModeForCommandRecord(m_nMode, record);
    if (mode != m_nMode)
        SwitchMainFrame(mode, false);
}

void CQuarnApp::BringToFront()
{
    QWidget *frame = MainFrame();
    if (!frame)
        return;
    frame->showNormal();
    frame->raise();
    frame->activateWindow();
    if (!frame->isActiveWindow())
        QApplication::alert(frame); // the desktop may refuse focus to a request from another process
}

void CQuarnApp::ReportStartFailure(int &argc, char **argv, const QString &why)
{
    m_exitCode = 1;
    std::fprintf(stderr, "%s\n", why.toLocal8Bit().constData());
    if (!m_application && argv && HasDisplay())
        m_application = std::make_unique<QApplication>(argc, argv);
    if (m_application && CanShowMessageBox())
        QMessageBox::critical(nullptr, QString::fromLatin1(kQuarnWindowTitle), why);
}

void CQuarnApp::BeginExitSaves()
{
    if (!m_exitSaves)
        m_exitSaves = std::make_unique<platform::RegistryBatch>();
}

int CQuarnApp::ExitInstance()
{
    BeginExitSaves();
    // The windows go first: the receiver with the browser window, so no record
    // arrives while the services shut down. Open login prompts end first.
    if (m_loginPrompt)
        m_loginPrompt->Close();
    if (m_videoParseService)
        m_videoParseService->SetPoster(nullptr); // the window's id is gone with it
    m_pBrowserFrame.reset();
    m_downloadQueue = nullptr; // goes with the download window
    m_pDownloadFrame.reset();  // closes the document: its jobs end
    m_loginPrompt.reset();     // no job asks it any more
    m_loginPrompts.reset();
    if (m_pPeekerMap) {
        CHTMLPeekerMap::SetGlobal(nullptr);
        m_pPeekerMap.reset(); // aborts every running page fetch
    }
    if (m_videoParseService)
        m_videoParseService->Shutdown();
    // Only the instance that loaded the accounts saves them: a hand-over must
    // not overwrite what the running instance keeps.
    if (m_accountsLoaded)
        SaveAccounts(m_accountStore);
    CQNCaptionBar::DestroyInstance();
    if (m_pSkinManager) {
        // Written here, not by a destructor at process end: the registry must still be there.
        m_pSkinManager->WriteSkinID();
        SetSkinColorSource(nullptr);
        m_pSkinManager.reset();
    }
    m_pLanguageManager.reset(); // writes "LanguageID"
    m_exitSaves.reset();        // every save above, written as one
    m_videoParseService.reset();
    m_stopSignals.reset(); // its notifier goes before the application object
    m_application.reset();
    return m_exitCode;
}
