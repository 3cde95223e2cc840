#pragma once

#include "core/QuarnCommandLine.h"
#include "dialogs/common/LanguageSource.h"
#include "platform/InstanceLock.h"
#include "store/AccountStore.h"

#include <QString>
#include <memory>

class CCommandRecordQueue;
class CHTMLPeekerMap;
class CDownloadAdding;
class CLanguageManger;
class CAuthPromptFactory;
class CLoginPromptBridge;
class CQNBrowserMainFrame;
class CQNDownloadMainFrame;
class CQNDownloadDoc;
class CQNDownloadView;
class CSkinManager;
class CVideoParseService;
namespace platform {
class RegistryBatch;
class StopSignals;
} // namespace platform
class QApplication;
class QMainWindow;
class QWidget;

// The application object of the main program: start-up with the single-instance
// check and the hand-over to a running instance, the two main windows, and the
// process-wide services. Its members serve the whole program (theApp).
class CQuarnApp : public CQuarnCommandLine, public ILanguageSource
{
public:
    CQuarnApp();
    ~CQuarnApp() override;
    CQuarnApp(const CQuarnApp &) = delete;
    CQuarnApp &operator=(const CQuarnApp &) = delete;

    // The life of the process: InitInstance, the event loop, ExitInstance.
    // Returns the exit status.
    int Run(int argc, char **argv);

    // False when the process must end now (after a hand-over, or when start-up
    // failed); m_exitCode then holds the status.
    bool InitInstance(int &argc, char **argv);
    int ExitInstance();

    // The two main windows; which one CloseMainFrame closes.
    enum : int { MAINFRAME_DOWNLOAD = 0, MAINFRAME_BROWSER = 1 };
    // The values of m_nMode (the reverse numbering).
    enum : int { MODE_BROWSER = 0, MODE_DOWNLOAD = 1 };

    // Shows the main window of mode (1 download, 0 browser) and hides the other.
    void SwitchMainFrame(int mode, bool activate);
    // Writes the shown main window's placement as "WP" in the profile section
    // "MainFrame".
    void SaveMainPlacement();
    // The saves from the quit to the end of ExitInstance go to the settings
    // file as one change (a large file takes seconds per write).
    void BeginExitSaves();
    // True once a signal or the log-out asked the program to stop.
    bool IsOrderlyStop() const { return m_bOrderlyStop; }
    // Saves the placement and the download window's layout, then closes the
    // main window named (MAINFRAME_DOWNLOAD or MAINFRAME_BROWSER).
    void CloseMainFrame(int which);
    // Switches to the side a received record needs, before it is queued.
    void SwitchForCommandRecord(const COPYDATA_COMMAND &record);
    // Shows, raises and activates the main window; where the desktop refuses
    // focus, asks for attention instead.
    void BringToFront();

    QString GetAppFolder() const { return m_strAppFolder; }
    // The main window of the current side (m_nMode).
    QWidget *MainFrame() const;
    // The download window's list, once it exists.
    CQNDownloadView *DownloadView() const;

    // The instance lock stands for the design's named semaphore.
    platform::InstanceLock m_hInstanceSemaphore;
    CQNDownloadDoc *m_pDownloadDoc = nullptr; // set by the download window while its document exists
    std::unique_ptr<CLanguageManger> m_pLanguageManager;
    std::unique_ptr<CSkinManager> m_pSkinManager; // made once the instance check has passed
    CAccountStore m_accountStore;
    std::shared_ptr<CHTMLPeekerMap> m_pPeekerMap;
    // Owned here; ExitInstance deletes them in order (browser window first).
    std::unique_ptr<CQNDownloadMainFrame> m_pDownloadFrame;
    std::unique_ptr<CQNBrowserMainFrame> m_pBrowserFrame;
    bool m_bQuitting = false;
    int m_nMode = 0; // 1 download window, 0 browser window
    std::unique_ptr<CVideoParseService> m_videoParseService;
    quint32 m_dwDropWindow = 1;
    QString m_strExtensionsEnabled;
    QString m_strAppFolder;
    bool m_bFirstShow = true;
    int m_exitCode = 0;

    // The download window's adding of downloads, made once its document exists
    // (the browser's pages add through it too).
    CDownloadAdding *DownloadAdding();

    // ILanguageSource: the dialogs' texts and pictures.
    const CLanguageManger *LanguageManager() const override { return m_pLanguageManager.get(); }

private:
    bool HandOver();
    // Signals and the desktop's log-out request run OrderlyStop.
    void WatchForStopRequests();
    // The Exit command's stop without its question.
    void OrderlyStop();
    void ReadStartValues();
    void LoadSkin();
    bool CreateMainFrames();
    void ReportStartFailure(int &argc, char **argv, const QString &why);
    void ShowFirstTime(QWidget *frame);

    std::unique_ptr<QApplication> m_application;
    std::unique_ptr<platform::StopSignals> m_stopSignals;
    std::unique_ptr<CAuthPromptFactory> m_loginPrompts; // the bridge's dialogs; outlives it
    std::unique_ptr<CLoginPromptBridge> m_loginPrompt;  // outlives the document's jobs
    CCommandRecordQueue *m_downloadQueue = nullptr;     // the download window's records, owned by it
    bool m_accountsLoaded = false;
    // A stop asked while InitInstance still runs (a start-up message box has
    // its own event loop) waits until the main event loop runs.
    bool m_bStarting = false;
    std::unique_ptr<platform::RegistryBatch> m_exitSaves;
    bool m_bStopAsked = false;
    bool m_bOrderlyStop = false;
};

// The one application object, set by main() for the life of the process.
extern CQuarnApp *theApp;
