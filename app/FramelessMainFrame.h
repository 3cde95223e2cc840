#pragma once

#include "app/MainFrameClosing.h"
#include "core/WindowRegistry.h"

#include <QList>
#include <QMainWindow>
#include <cstdint>
#include <map>
#include <memory>

class CLanguageManger;
class CPostedMessage;
class CQNCaptionBarWidget;
class CQNDownloadDoc;
class CSkinManager;
class IMainFramePrompts;
class QMenu;

// What the download and the browser main windows share: a frameless window
// with the caption strip on top, a 1-pixel border in the skin's border colour
// and a margin inside it where a press resizes the window (CFrameEdges); the
// window's id in the registry and the posted messages it takes; the command
// table with the texts of the window's menus; and the close steps (the close
// button, the exit command, minimising to the tray). Each window says what
// differs: its caption list and menus, which commands check, where the
// caption's messages go, its document and tray, and what it ends on quit.
class CFramelessMainFrame : public QMainWindow
{
    Q_OBJECT
public:
    static constexpr int kMinWidth = 640;
    static constexpr int kMinHeight = 600;

    uint32_t WindowId() const { return m_windowId.Get(); }
    // The check marks of the skin, the drop window and the search type, read
    // where their state is kept (the other window, the tray and command
    // records change them too); every menu of the window runs it as it opens.
    void UpdateCheckStates();
    // Whether the drop window is switched on.
    virtual bool IsDropWindowOn() const;
    // After a skin change: what the window shows in the skin takes it again.
    virtual void RefreshSkin();
    CQNCaptionBarWidget *Caption() const { return m_caption; }

    // The command table: one action per command id, made on first use with
    // the text the window's menus give it.
    QAction *CommandAction(int nCommand);
    // Runs a command; false when nothing took it.
    virtual bool OnCommand(int nCommand) = 0;
    // Whether a tray icon holds the program while its windows are hidden.
    virtual bool HasTray() const = 0;

    bool IsQuitting() const;
    void SetQuitting(bool bQuitting);

protected:
    struct FRAME
    {
        QString strObjectName;
        int nCaptionList = 0;                  // CQNCaptionBar::kBrowserList or kDownloadList
        QList<unsigned int> commandMenus;      // the language menus that name the commands, first wins
        CLanguageManger *pLanguage = nullptr;  // null: the application's
        IMainFramePrompts *pPrompts = nullptr; // null: message boxes
        CSkinManager *pSkins = nullptr;        // null: the application's
    };
    CFramelessMainFrame(const FRAME &frame, QWidget *parent);
    ~CFramelessMainFrame() override;

    CLanguageManger *Language() const;
    IMainFramePrompts &Prompts() const { return *m_prompts; }
    QString CommandText(int nCommand) const;
    // After a language change: every action takes its text again.
    void ReloadCommandTexts();
    CMainFrameClosing &Closing() { return m_closing; }
    // Makes the caption of the window's list and wires it to the window; the
    // window calls it from its constructor, once its command table can answer.
    void BuildCaption();
    // The exit command: asks about running downloads, then quits.
    void OnExitApp();
    // The window menu's commands (SC_CLOSE, SC_MINIMIZE, SC_MAXIMIZE, SC_RESTORE).
    void OnSystemCommand(int nCommand);

    virtual bool IsCheckableCommand(int nCommand) const = 0;
    CSkinManager *Skins() const;
    // Skin 0 to 2 (commands 32904 to 32906): the caption bar and every main
    // window take it.
    void OnSkin(int nSkin);
    // Sets which commands of a caption menu that opens can run now.
    virtual void UpdateCommandStates(QMenu * /*menu*/) { }
    // The skin's style sheet on the window: its menus (the caption's
    // included), bars, pane titles and status bar are its children.
    void ApplySkinStyle(const CSkinManager *skins);
    // Each popup of the caption's menus, as it is made.
    virtual void PreparePopup(QMenu * /*popup*/) { }
    // The caption's messages (UM_SHOW_*_SIDE, navigation, vendor site) and searches.
    virtual void OnCaptionMessage(uint32_t message) = 0;
    virtual void OnCaptionSearch(const QString &address) = 0;
    // The posted messages other than UM_EXIT_APP, which this frame takes.
    virtual void DispatchMessage(const CPostedMessage &message) = 0;
    // The download document whose options decide a close; null when none.
    virtual CQNDownloadDoc *ClosingDocument() const = 0;
    // What the window saves and ends when the program quits.
    virtual void OnQuit() = 0;

    bool event(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    CWindowId m_windowId {this};
    int m_captionList;
    QList<unsigned int> m_commandMenus;
    CLanguageManger *m_language;
    CSkinManager *m_skins;
    std::unique_ptr<IMainFramePrompts> m_ownPrompts;
    IMainFramePrompts *m_prompts;
    std::map<int, QAction *> m_actions;
    CQNCaptionBarWidget *m_caption = nullptr;
    CMainFrameClosing m_closing {*this, [this] { OnQuit(); }};
};
