#pragma once

#include <cstdint>
#include <functional>

// What closing the download window does, decided without widgets.
struct CLOSE_INPUT
{
    uint32_t XButtonBehaviour = 0; // 1: the close button only hides the program
    uint32_t ExitPrompt = 0;       // ask before quitting with running downloads
    bool bQuitting = false;        // the user chose Exit (not the close button)
    bool bRunningJobs = false;
    bool bTray = false;      // a hidden program needs a tray icon to come back
    bool bAlwaysAsk = false; // the exit message asks about running jobs whatever ExitPrompt says
};

enum class CLOSE_ACTION {
    Hide, // hide the window; the program keeps running in the tray
    Stay, // the user said no: nothing closes, and quitting is cleared
    Quit, // save and end the program
};

class CCloseDecision
{
public:
    // `askQuit` asks the user (text 243, Yes/No/Cancel with No preselected)
    // and answers true only for Yes. It is called only when it matters.
    static CLOSE_ACTION Decide(const CLOSE_INPUT &input, const std::function<bool()> &askQuit);
};
