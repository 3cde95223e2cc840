/*
 * Settles what a close request does to a main window: hide it, keep it open or end the program.
 * OnCloseEvent and OnExitApp gather the facts in a CLOSE_INPUT, CCloseDecision picks the action
 * and Quit() carries out the ending. The quitting flag is kept in theApp when there is one, so the
 * windows share it, while m_closed belongs to one window and marks that its quit has begun.
 */
#include "app/MainFrameClosing.h"

#include "app/MainFramePrompts.h"
#include "app/QuarnApp.h"
#include "core/CloseDecision.h"
#include "core/QNDownloadDoc.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QWidget>

namespace {

bool HasRunningJobs(CQNDownloadDoc *pDoc)
{
    // No document counts as no running downloads.
    return pDoc && pDoc->Service().HasDownloadingJobs() != 0;
}

} // namespace

CMainFrameClosing::CMainFrameClosing(QWidget &window, std::function<void()> ownQuit)
    : m_window(window)
    , m_ownQuit(std::move(ownQuit))
{
}

bool CMainFrameClosing::IsQuitting() const
{
    return theApp ? theApp->m_bQuitting : m_quittingLocal;
}

void CMainFrameClosing::SetQuitting(bool bQuitting)
{
    if (theApp)
        theApp->m_bQuitting = bQuitting;
    m_quittingLocal = bQuitting;
}

void CMainFrameClosing::Quit()
{
    SetQuitting(true);
    // Set before the saves and the window's own ending, so a close event that arrives during them
    // is accepted without a second question or a second Quit().
    m_closed = true;
    if (theApp) {
        theApp->BeginExitSaves();
        theApp->SaveMainPlacement();
    }
    if (m_ownQuit)
        m_ownQuit();
    // Comes last, after the saves and the window's own ending.
    if (theApp)
        QCoreApplication::quit();
}

void CMainFrameClosing::QuitAndClose()
{
    Quit();
    // Quit() has set m_closed, so the close event raised here is accepted at once.
    m_window.close();
}

void CMainFrameClosing::OnCloseEvent(QCloseEvent *event, CQNDownloadDoc *pDoc, bool bTray,
                                     IMainFramePrompts &prompts)
{
    // A stop by a signal or the log-out asks nothing: the application's quit
    // closes the other window too, which must not ask either.
    if (m_closed || (theApp && theApp->IsOrderlyStop())) {
        event->accept();
        return;
    }
    CLOSE_INPUT input;
    // Without a document the options and the job flag keep their CLOSE_INPUT defaults.
    if (pDoc) {
        const GENERAL_OPTIONS general = pDoc->Settings().GetGeneral();
        input.XButtonBehaviour = general.XButtonBehaviour;
        input.ExitPrompt = general.ExitPrompt;
        input.bRunningJobs = HasRunningJobs(pDoc);
    }
    input.bQuitting = IsQuitting();
    input.bTray = bTray;
    // The question is passed as a callback, so Decide can settle a case without showing it.
    switch (CCloseDecision::Decide(input, [&] { return prompts.AskQuitWithRunningDownloads(&m_window); })) {
    case CLOSE_ACTION::Hide:
        event->ignore();
        m_window.hide();
        return;
    case CLOSE_ACTION::Stay:
        // Takes back a pending quit; left set, the flag would make the next ordinary close count
        // as quitting.
        SetQuitting(false);
        event->ignore();
        return;
    case CLOSE_ACTION::Quit:
        Quit();
        event->accept();
        return;
    }
}

void CMainFrameClosing::OnExitApp(CQNDownloadDoc *pDoc, IMainFramePrompts &prompts)
{
    CLOSE_INPUT input;
    // The close button's options are not read here, because the exit command does not depend on
    // them. The quitting flag is set only in the input, so a refusal leaves nothing to undo.
    input.bAlwaysAsk = true;
    input.bQuitting = true;
    input.bRunningJobs = HasRunningJobs(pDoc);
    if (CCloseDecision::Decide(input, [&] { return prompts.AskQuitWithRunningDownloads(&m_window); })
        == CLOSE_ACTION::Quit)
        QuitAndClose();
}
