#pragma once

#include <functional>

class CQNDownloadDoc;
class IMainFramePrompts;
class QCloseEvent;
class QWidget;

// The close steps that both main windows share: the program's quitting flag
// (the window's own while no application object exists, as in tests), the
// close button's hide-stay-quit decision and the exit command's question.
// What differs stays with each window: where its tray and document come from
// and what it saves and ends when the program quits (`ownQuit`).
class CMainFrameClosing
{
public:
    CMainFrameClosing(QWidget &window, std::function<void()> ownQuit);

    bool IsQuitting() const;
    void SetQuitting(bool bQuitting);

    // Ends the program from this window, without asking: quitting is set, the
    // main window's placement saved, the window's own steps run, and the event
    // loop of the application object told to end. The window closes without
    // asking from then on.
    void Quit();
    // Quit, then close the window.
    void QuitAndClose();

    // The window's closeEvent: a window that has quit closes; otherwise the
    // document's close options decide (no document: it quits). Hide ignores
    // the event and hides the window; Stay ignores it and clears quitting.
    void OnCloseEvent(QCloseEvent *event, CQNDownloadDoc *pDoc, bool bTray, IMainFramePrompts &prompts);
    // The exit command: asks about running downloads whatever the exit prompt
    // option says; on yes (or with nothing running) quits and closes.
    void OnExitApp(CQNDownloadDoc *pDoc, IMainFramePrompts &prompts);

private:
    QWidget &m_window;
    std::function<void()> m_ownQuit;
    bool m_quittingLocal = false;
    bool m_closed = false;
};
