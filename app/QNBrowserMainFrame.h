#pragma once

#include "app/FramelessMainFrame.h"
#include "util/CommandIds.h"
#include "util/CopyDataCommand.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>

class CBrowserTabHost;
class CCommandRecordReceiver;
class CRecordAnswer;
class CDownloadAdding;
class CQuarnCommandLine;
class CIndicatorStatusBar;
class CLanguageManger;
class CPostedMessage;
class CQNCaptionBarWidget;
class CQNDownloadDoc;
class IBrowserPages;
class IMainFramePrompts;

// The browser side's main window: a frameless window whose top is the
// caption strip (list 0 of the caption bar), with the tab host of the browser
// pages as its client and a status bar below. It is made once at start-up and
// lives, shown or hidden, until the program ends. Commands are one table of
// actions by command id; commands that need the download side, its dialogs or
// the pages go through handlers that the application and the pages install.
class CQNBrowserMainFrame : public CFramelessMainFrame
{
    Q_OBJECT
public:
    struct OPTIONS
    {
        CLanguageManger *pLanguage = nullptr;  // null: the application's
        IMainFramePrompts *pPrompts = nullptr; // null: message boxes
        CQNDownloadDoc *pDoc = nullptr;        // null: the application's download document
    };
    // A command's handler gets the command id.
    using Handler = std::function<void(int nCommand)>;

    CQNBrowserMainFrame();
    explicit CQNBrowserMainFrame(const OPTIONS &options, QWidget *parent = nullptr);
    ~CQNBrowserMainFrame() override;

    CIndicatorStatusBar *StatusBar() const { return m_statusBar; }
    CBrowserTabHost *TabHost() const { return m_tabHost; }

    // The pages of the window (documents, views, start pages); the window owns
    // them and lets them go first when it is destroyed.
    void SetPages(std::unique_ptr<IBrowserPages> pages);
    IBrowserPages *Pages() const { return m_pages.get(); }

    // Brings the current tab to the front again, or opens a first page.
    void ActivateTab();
    // After a skin change: the caption, the tab strip and the search box again.
    void RefreshLayout();
    void RefreshSkin() override { RefreshLayout(); }
    // The detect type of a page the top-level browser loads: -1 first, then
    // the video parse service's type of the URL. Read by the request filter on
    // other threads.
    int DetectVideoPage(const QString &url);
    int GetDetectType() const { return m_nDetectType.load(); }

    // The receiver of the window channel, made with the window; Listen opens
    // the channel (the application does it at start-up).
    CCommandRecordReceiver *Receiver() const { return m_receiver; }
    bool Listen(QString *why);
    // Carries out one record of this window's queue (UM_PROCESS_COPYDATA).
    // answer: the sender's, when one waits for the outcome of an added download.
    void ExecuteRecord(const COPYDATA_COMMAND &record, CRecordAnswer *answer = nullptr);
    // Queues the records of the program's own command line, when this window
    // is the first one shown.
    void ProcessCommandLine();
    void ProcessCommandLine(const CQuarnCommandLine &line);

    // Adds a download for a page, the new-download command or a detected
    // video: 1 when the download was taken (it is in the list now), 0 when not
    // (cancelled, refused, no address). Nothing without the download document.
    int AddDownload(const QString &url, const QString &fileName, uint32_t silent, const QString &cookie,
                    uint32_t startChoice);
    // The adding of downloads, once the download document exists.
    CDownloadAdding *Adding();

    // Runs a command; false when nothing took it.
    bool OnCommand(int nCommand) override;
    // The tray is the download window's.
    bool HasTray() const override;
    // Installs the handler of a command (20000 stands for the whole
    // detected-video range 20000 to 29999).
    void SetCommandHandler(int nCommand, Handler handler);

signals:
    // The caption changed (wParam of UM_CAPTION_CHANGED).
    void captionChanged(int nRelayout);

protected:
    // A language switch (QEvent::LanguageChange): the commands' texts and the
    // caption's menus and labels.
    void changeEvent(QEvent *event) override;

private:
    static FRAME Frame(const OPTIONS &options);
    bool IsCheckableCommand(int nCommand) const override;
    void OnCaptionMessage(uint32_t message) override;
    void OnCaptionSearch(const QString &address) override;
    void DispatchMessage(const CPostedMessage &message) override;
    CQNDownloadDoc *ClosingDocument() const override { return Document(); }
    void OnNewDownload();
    void PostCommand(int nCommand);
    void BuildCommands();
    void InstallHandlers();
    bool OnPageMessage(uint32_t message, const QString &text = QString());
    void SendToDownloadWindow(uint32_t message, quint64 wParam = 0);
    // The pages' commands of the menu, enabled as the active page says.
    void UpdateCommandStates(QMenu *menu) override;
    // Each page command of the menu as the page says, or all enabled.
    void SetPageCommandStates(QMenu *menu, bool bAllEnabled);
    // What this window ends when the program quits: the download window
    // saves and closes, then this one.
    void OnQuit() override;
    CQNDownloadDoc *Document() const;

    OPTIONS m_options;
    CIndicatorStatusBar *m_statusBar = nullptr;
    CBrowserTabHost *m_tabHost = nullptr;
    std::unique_ptr<IBrowserPages> m_pages;
    CCommandRecordReceiver *m_receiver = nullptr;
    CDownloadAdding *m_adding = nullptr; // a child of the window
    CQNDownloadDoc *m_addingDoc = nullptr;
    std::map<int, Handler> m_handlers;
    std::atomic<int32_t> m_nDetectType {-1};
};
