#include "app/QuarnApp.h"

#include "app/CommandRecordReceiver.h"
#include "app/LanguageManger.h"
#include "app/MainFrameStandIn.h"
#include "app/QNCaptionBar.h"
#include "app/SkinColors.h"
#include "app/SkinManager.h"
#include "engine/video/HTMLPeekerMap.h"
#include "engine/video/VideoParseService.h"
#include "platform/Folders.h"
#include "platform/Registry.h"
#include "platform/TraceSink.h"
#include "store/AccountPersistence.h"
#include "store/Settings.h"
#include "util/RegistryRoutines.h"
#include "util/ThreadLib.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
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
    if (QGuiApplication::platformName() == QLatin1String("offscreen") || QGuiApplication::platformName() == QLatin1String("minimal"))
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

CQuarnApp::CQuarnApp() = default;

CQuarnApp::~CQuarnApp() = default;

int CQuarnApp::Run(int argc, char **argv)
{
    if (InitInstance(argc, argv))
        m_nExitCode = m_application->exec();
    return ExitInstance();
}

bool CQuarnApp::InitInstance(int &argc, char **argv)
{
    // Command line, then the single-instance check. The language manager comes
    // after it: a second start needs no language file.
    const QString runtime = platform::Folders::RuntimeDir();
    ParseCommandLine(ArgumentsOf(argc, argv), runtime);
    switch (m_hInstanceSemaphore.Acquire(runtime)) {
    case platform::InstanceLock::Result::HeldByOther:
        m_nExitCode = HandOver() ? 0 : 1;
        return false;
    case platform::InstanceLock::Result::Failed:
        // Two instances would write the same store files: never start without the lock.
        ReportStartFailure(argc, argv,
                           runtime.isEmpty()
                               ? QStringLiteral("Quarn cannot start: its runtime folder %1 cannot be created, or is "
                                                "owned by another user or open to others.")
                                     .arg(platform::Folders::RuntimeDirPath())
                               : QStringLiteral("Quarn cannot start: %1.").arg(m_hInstanceSemaphore.ErrorText()));
        return false;
    case platform::InstanceLock::Result::Acquired:
        break;
    }

    m_pLanguageManager = std::make_unique<CLanguageManger>();
    m_pLanguageManager->LoadStartupLanguage(); // without a file of that language, the built-in texts stay

    m_strAppFolder = platform::Folders::ProgramDir();
    ReadStartValues();
    m_application = std::make_unique<QApplication>(argc, argv);
    LoadSkin();
    LoadAccounts(m_accountStore);
    m_bAccountsLoaded = true;
    m_pPeekerMap = std::make_shared<CHTMLPeekerMap>();
    CHTMLPeekerMap::SetGlobal(m_pPeekerMap);
    ThreadLib::Init(kThreadBuckets);
    if (!CreateMainFrames())
        return false;
    // [download document and its services, first browser tab: opened here once those windows exist]
    m_videoParseService = std::make_unique<CVideoParseService>();
    m_videoParseService->InitSiteTable();
    m_nMode = ChooseStartMode(m_nCmdMode, m_nLinkType, m_strURL);
    SwitchMainFrame(m_nMode, false);
    return true;
}

bool CQuarnApp::HandOver()
{
    quint32 bringToFront = 1;
    if (!m_strURL.isEmpty()) {
        platform::HKEY key = nullptr;
        // Opened, not created; without the key the default stands and the
        // request still goes out, so that it is never lost silently.
        if (platform::RegOpenKey(platform::HKEY_CURRENT_USER, CSettings::KeyPath(), &key) == platform::ERROR_SUCCESS) {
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

int CQuarnApp::SelectSkin(int nID)
{
    if (!m_pSkinManager || !m_pSkinManager->SelectSkin(nID))
        return 0;
    CQNCaptionBar::GetInstance()->ApplySkinImages();
    return 1;
}

void CQuarnApp::ReadStartValues()
{
    platform::HKEY key = nullptr;
    if (platform::RegCreateKey(platform::HKEY_CURRENT_USER, CSettings::KeyPath(), &key) != platform::ERROR_SUCCESS)
        return;
    RegReadDword(key, QStringLiteral("DropWindow"), m_dwDropWindow, 1);
    RegReadString(key, QStringLiteral("ExtensionsEnabled"), m_strExtensionsEnabled, QString());
    platform::RegCloseKey(key);
}

bool CQuarnApp::CreateMainFrames()
{
    m_pDownloadFrame = new CMainFrameStandIn(1);
    m_pBrowserFrame = new CMainFrameStandIn(0);
    // The browser main window is the one other processes find.
    CCommandRecordReceiver::HOOKS hooks;
    hooks.switchForRecord = [this](const COPYDATA_COMMAND &record) { SwitchForCommandRecord(record); };
    hooks.bringToFront = [this] { BringToFront(); };
    m_pReceiver = new CCommandRecordReceiver(std::move(hooks), m_pBrowserFrame);
    QString why;
    if (!m_pReceiver->Listen(&why)) {
        int argc = 0;
        ReportStartFailure(argc, nullptr, QStringLiteral("Quarn cannot open its window channel: %1.").arg(why));
        return false;
    }
    return true;
}

QWidget *CQuarnApp::MainFrame() const
{
    return m_nMode == 1 ? static_cast<QWidget *>(m_pDownloadFrame) : m_pBrowserFrame;
}

void CQuarnApp::SwitchMainFrame(int mode, bool activate)
{
    CMainFrameStandIn *shown = mode == 1 ? m_pDownloadFrame : m_pBrowserFrame;
    CMainFrameStandIn *hidden = mode == 1 ? m_pBrowserFrame : m_pDownloadFrame;
    if (!shown || !hidden)
        return;
    if (m_bFirstShow) {
        m_bFirstShow = false;
        hidden->hide();
        if (!m_bMinimized)
            shown->showMaximized();
        m_nMode = mode;
        m_pReceiver->ProcessCommandLine();
        return;
    }
    if (!shown->isVisible()) {
        shown->show();
        hidden->hide();
    }
    m_nMode = mode;
    if (activate)
        BringToFront();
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
    m_nExitCode = 1;
    std::fprintf(stderr, "%s\n", why.toLocal8Bit().constData());
    if (!m_application && argv && HasDisplay())
        m_application = std::make_unique<QApplication>(argc, argv);
    if (m_application && CanShowMessageBox())
        QMessageBox::critical(nullptr, QString::fromLatin1(kQuarnWindowTitle), why);
}

int CQuarnApp::ExitInstance()
{
    // The windows go first: the receiver with the browser window, so no record
    // arrives while the services shut down.
    delete m_pBrowserFrame;
    m_pBrowserFrame = nullptr;
    m_pReceiver = nullptr;
    delete m_pDownloadFrame;
    m_pDownloadFrame = nullptr;
    if (m_pPeekerMap) {
        CHTMLPeekerMap::SetGlobal(nullptr);
        m_pPeekerMap.reset(); // aborts every running page fetch
    }
    if (m_videoParseService)
        m_videoParseService->Shutdown();
    // Only the instance that loaded the accounts saves them: a hand-over must
    // not overwrite what the running instance keeps.
    if (m_bAccountsLoaded)
        SaveAccounts(m_accountStore);
    CQNCaptionBar::DestroyInstance();
    if (m_pSkinManager) {
        // Written here, not by a destructor at process end: the registry must still be there.
        m_pSkinManager->WriteSkinID();
        SetSkinColorSource(nullptr);
        m_pSkinManager.reset();
    }
    m_pLanguageManager.reset(); // writes "LanguageID"
    m_videoParseService.reset();
    m_application.reset();
    return m_nExitCode;
}
