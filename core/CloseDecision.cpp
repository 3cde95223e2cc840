#include "core/CloseDecision.h"

CLOSE_ACTION CCloseDecision::Decide(const CLOSE_INPUT &input, const std::function<bool()> &askQuit)
{
    // Hiding without a tray would leave a running program that nobody can
    // reach, so without one the close button closes.
    if (input.XButtonBehaviour == 1 && !input.bQuitting && input.bTray && !input.bAlwaysAsk)
        return CLOSE_ACTION::Hide;
    const bool ask = (input.ExitPrompt != 0 || input.bAlwaysAsk) && input.bRunningJobs;
    if (ask && !(askQuit && askQuit()))
        return CLOSE_ACTION::Stay;
    return CLOSE_ACTION::Quit;
}
