// Both main windows over one application object, as start-up makes them:
// the skin installed for the caption, the download window with its document,
// then the browser window. The application object owns the windows.
#pragma once

#include "app/QNBrowserMainFrame.h"
#include "app/QNDownloadMainFrame.h"
#include "app/QuarnApp.h"
#include "app/caption/QNCaptionBar.h"
#include "app/skin/SkinManager.h"
#include "dialogs/common/SkinColors.h"

#include <QString>

#include <memory>

class MainFramePair
{
public:
    explicit MainFramePair(CQuarnApp &app)
        : m_app(app)
    {
    }

    // theApp, the caption bar and the skins of the program folder.
    void InstallSkin()
    {
        CQNCaptionBar::DestroyInstance();
        theApp = &m_app;
        m_app.m_pSkinManager = std::make_unique<CSkinManager>();
        m_app.m_pSkinManager->SetProgramFolder(QStringLiteral(QUARN_PROGRAM_DIR));
        m_app.m_pSkinManager->Reload();
        const CSkinManager *skins = m_app.m_pSkinManager.get();
        SetSkinColorSource([skins](int index) { return skins->GetQColor(index); });
        CQNCaptionBar::GetInstance()->SetSkinManager(skins);
    }

    // Both windows, hidden; false when the download window has no document.
    bool Make(const QString &dataFolder, CLanguageManger *language, IMainFramePrompts *prompts,
              ISystemPower *power, CVideoParseService *video)
    {
        CQNDownloadMainFrame::OPTIONS options;
        options.doc.strDataFolder = dataFolder;
        options.pLanguage = language;
        options.pPrompts = prompts;
        options.pPower = power;
        options.bTray = false;
        options.bTimers = false;
        options.pSiteTable = video;
        m_app.m_pDownloadFrame = std::make_unique<CQNDownloadMainFrame>(std::move(options));
        download = m_app.m_pDownloadFrame.get();
        if (!download->ActivateDownloadChild())
            return false;
        CQNBrowserMainFrame::OPTIONS browserOptions;
        browserOptions.pLanguage = language;
        browserOptions.pPrompts = prompts;
        m_app.m_pBrowserFrame = std::make_unique<CQNBrowserMainFrame>(browserOptions);
        browser = m_app.m_pBrowserFrame.get();
        return true;
    }

    // The windows first, then what they drew with.
    void Release()
    {
        browser = nullptr;
        download = nullptr;
        m_app.m_pBrowserFrame.reset();
        m_app.m_pDownloadFrame.reset();
        CQNCaptionBar::DestroyInstance();
        SetSkinColorSource(nullptr);
        m_app.m_pSkinManager.reset();
    }

    CQNDownloadMainFrame *download = nullptr;
    CQNBrowserMainFrame *browser = nullptr;

private:
    CQuarnApp &m_app;
};
