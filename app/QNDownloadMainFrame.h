#pragma once

#include "app/FramelessMainFrame.h"
#include "app/panes/PaneFactories.h"
#include "core/MainFrameCommands.h"
#include "core/QNDownloadDoc.h"
#include "core/TrayClickCounter.h"
#include "core/WindowRegistry.h"
#include "core/list/ListOperations.h"

#include <QHash>
#include <QList>
#include <QMenu>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <array>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>

class CAnimatedProgressDlg;
class CComboBoxURLSearch;
class CDownloadAdding;
class CLanguageManger;
class CDropWindow;
class CNotifier;
class CSkinManager;
class CPostedMessage;
class CQNDownloadChildFrame;
class CQNDownloadView;
class CUpdateCheck;
class CVideoParseService;
class IMainFramePrompts;
class ISystemPower;
class QLabel;
class QMenu;
class QSystemTrayIcon;
class QToolBar;
struct UPDATE_REPLY;

// The download side's main window: a frameless window whose top is the
// caption strip, with the command bars, the status bar and the child frame
// (list and panes) as its client. It owns the download document and the
// receiver of records from other processes, runs the status and count
// timers, the tray icon (when the desktop has a tray), the update check and
// the exit path. Commands are one table of actions by command id; where each
// goes is decided by CMainFrameCommands, and a handler per target acts.
class CQNDownloadMainFrame : public CFramelessMainFrame
{
    Q_OBJECT
public:
    struct OPTIONS
    {
        CQNDownloadDoc::OPTIONS doc;
        PANE_FACTORIES panes = DefaultPaneFactories();
        CLanguageManger *pLanguage = nullptr;     // null: the application's
        ISystemPower *pPower = nullptr;           // null: logind
        IMainFramePrompts *pPrompts = nullptr;    // null: message boxes
        bool bTray = true;                        // false: never make a tray icon
        bool bTimers = true;                      // false: tests tick by hand
        CVideoParseService *pSiteTable = nullptr; // null: the application's parse service
        CSkinManager *pSkins = nullptr;           // null: the application's
    };
    using Handler = std::function<void(int nArg)>;

    static constexpr int kStatusPaneCount = 4;
    static constexpr std::array<int, kStatusPaneCount> kStatusPaneWidths = {230, 230, 230, 100};

    explicit CQNDownloadMainFrame(OPTIONS options, QWidget *parent = nullptr);
    ~CQNDownloadMainFrame() override;

    // Opens the download document with its child frame and list (once).
    // False when the document's services did not start.
    bool ActivateDownloadChild();
    CQNDownloadDoc *Document() const { return m_doc.get(); }
    CQNDownloadChildFrame *ChildFrame() const { return m_pChildFrame; }
    CQNDownloadView *View() const;

    // Runs a command; false when no handler took it.
    bool OnCommand(int nCommand) override;
    // Installs the handler of a target (other windows and dialogs plug in here).
    void SetCommandHandler(MAIN_TARGET target, Handler handler);

    // The enable flags of the list's commands and the priority commands.
    void ApplyCommandStates(const COMMAND_STATES &states);
    COMMAND_STATES GetCommandStates() const { return m_states; }
    bool IsPriorityEnabled() const { return m_priorityEnabled; }

    QLabel *StatusPane(int nIndex) const { return m_statusPanes[size_t(nIndex)]; }
    bool HasTray() const override { return m_tray != nullptr; }
    QToolBar *ToolBar() const { return m_toolBar; }

    // The ticks of the timers (1: status, 4: running count, 3: update check).
    void StatusTick();
    void CountTick();
    void StartUpdateCheck();

    // Saves the list's columns and the toolbar state.
    void SaveLayout();
    // After the options changed: the toolbar's look and the graph's colours.
    void ApplyDisplayOptions();
    // Shows a menu of the language file as a popup at a screen point.
    void ShowMenu(unsigned int nMenuID, const QPoint &at);
    // The language popup, rebuilt from the language files found.
    QMenu *LanguageMenu() const { return m_languageMenu; }
    void RebuildLanguageMenu();
    // The language commands' checks: on the language loaded, on no other.
    void UpdateLanguageChecks();

    // The update notice: what a click opens (an http(s) address or empty).
    QString NoticeTarget() const { return m_strNoticeTarget; }
    // The update notice, through the notifier.
    void ShowUpdateNotice(const QString &caption, const QString &text);
    // The completion and update notifier (made with the document).
    CNotifier *Notifier() const { return m_notifier.get(); }
    // After a skin change: the bars, the panes and the notifier take the new look.
    void RefreshSkin() override;
    // The drop window is switched on (the application's flag where there is one).
    bool IsDropWindowOn() const override;
    // The wait dialog, once it was first asked for.
    CAnimatedProgressDlg *ProgressDialog() const { return m_pProgressDlg.get(); }
    // The address box of the toolbar (control 3036), when the toolbar has one.
    CComboBoxURLSearch *URLSearchBox() const { return m_urlSearch; }

    // The floating drop window (made with the document).
    CDropWindow *DropWindow() const { return m_dropWindow.get(); }

    // Saves and closes without asking again: the browser window has asked.
    void QuitAsked();

signals:
    // The caption's running count or layout changed (wParam of UM_CAPTION_CHANGED).
    void captionChanged(int nRelayout);
    // An update notice to show (until the notifier takes it).
    void updateNoticeShown(const QString &caption, const QString &text);

protected:
    // A language switch (QEvent::LanguageChange) retitles the whole window.
    void changeEvent(QEvent *event) override;

private:
    static FRAME Frame(const OPTIONS &options);
    bool IsCheckableCommand(int nCommand) const override;
    void OnCaptionMessage(uint32_t message) override;
    void OnCaptionSearch(const QString &address) override;
    void DispatchMessage(const CPostedMessage &message) override;
    CQNDownloadDoc *ClosingDocument() const override { return m_doc.get(); }
    // Switches to the browser side and hands it the message (with the text as
    // its payload when there is one); false when there is no browser window.
    bool ForwardToBrowser(uint32_t message, quint64 wParam, const QString &text = QString());
    void ApplyToolbarLook();
    void BuildToolBar();
    void BuildStatusBar();
    void SizeStatusPanes();
    // After a language switch, or at start: every text and picture of the window.
    void ApplyLanguageTexts();
    // The language file's toolbar 128: its buttons and their pictures.
    void LoadToolbarButtons();
    // The toolbar's commands as it shows them now (0 for a separator).
    QList<int> ToolbarButtons() const;
    void BuildTray();
    void InstallHandlers();
    QMenu *BuildMenu(const class QList<struct LANGUAGE_MENU_ITEM> &items, QWidget *parent);
    void ConnectView();
    void UpdatePriorityFlag();
    void UpdatePaneChecks();
    void UpdateCategoryCommands();
    void PreparePopup(QMenu *popup) override;
    void OnRestore();
    void OnShutdownComputer();
    void OnNotifierClick();
    void CreateNotifier();
    void ApplyNotifierSkin();
    void OnShowProgressDialog();
    void OnCloseProgressDialog();
    void OnCheckUpdate();
    CDownloadAdding *Adding() const;
    void OnExportList();
    void OnImportList();
    void OnListFileRead(const struct URL_LIST_READ &read);
    void AddToolbarControl(int nCommand);
    void FillToolBar(const QList<int> &buttons);
    QList<struct TOOLBAR_COMMAND_GROUP> CommandGroups() const;
    QSet<int> ToolbarCommands() const;
    void OnCustomiseBars();
    void MakeSplitButton(QAction *action, const std::initializer_list<int> &commands);
    void OnUpdateCheckDone(const UPDATE_REPLY &reply);
    void OnToggleDropWindow();
    void CreateDropWindow();
    void ConnectPanes();
    void OnLanguage(int nCommand);
    // What this window saves and ends when the program quits.
    void OnQuit() override;
    void TraceUnbuilt(int nCommand) const;

    OPTIONS m_options;
    std::unique_ptr<CQNDownloadDoc> m_doc;
    CQNDownloadChildFrame *m_pChildFrame = nullptr;
    std::unique_ptr<ISystemPower> m_ownPower;

    std::map<MAIN_TARGET, Handler> m_handlers;
    COMMAND_STATES m_states;
    bool m_priorityEnabled = false;

    QToolBar *m_toolBar = nullptr;
    QPointer<QMenu> m_languageMenu; // the one the caption shows now
    CComboBoxURLSearch *m_urlSearch = nullptr;
    QList<int> m_defaultButtons;            // the language file's toolbar 128
    QHash<int, QString> m_toolbarPictures;  // command -> picture of toolbar 128
    QHash<int, QAction *> m_controlActions; // the toolbar's boxes, made once
    std::array<QLabel *, kStatusPaneCount> m_statusPanes {};

    QSystemTrayIcon *m_tray = nullptr;
    QMenu *m_trayMenu = nullptr;
    CTrayClickCounter m_trayClicks;
    QTimer m_trayAnimation;
    int m_trayFrame = 0;

    QTimer m_statusTimer; // timer 1
    QTimer m_countTimer;  // timer 4
    QTimer m_updateTimer; // timer 3, once
    bool m_bAutoCheckUpdate = true;
    bool m_updateCheckStarted = false;
    std::shared_ptr<CUpdateCheck> m_updateCheck;
    QString m_strNoticeTarget;
    QString m_strVersion;
    int m_captionRunningCount = 0;
    std::unique_ptr<CDropWindow> m_dropWindow; // no parent: it stays when the window is minimised
    std::unique_ptr<CNotifier> m_notifier;
    std::unique_ptr<CAnimatedProgressDlg> m_pProgressDlg;
    int m_progressRequests = 0;     // deletions waiting behind the wait dialog
    bool m_shutdownRunning = false; // the countdown is open
};
