#pragma once

#include "launcher/LauncherDialogs.h"

#include <memory>

class QApplication;

// The launcher's dialogs on the desktop. The widget application is made only
// when a dialog is shown, so runs that only switch settings need no display;
// without one a dialog is not shown: a line on standard error says so, and the
// question counts as declined, so the download stays with the browser.
class CLauncherDialogWindows : public ILauncherDialogs
{
public:
    CLauncherDialogWindows(int &argc, char **argv);
    ~CLauncherDialogWindows() override;

    CONFIRM_ANSWER AskConfirm(const CONFIRM_REQUEST &request) override;
    void ShowInformation() override;

private:
    // False when no display can be opened.
    bool EnsureApplication();

    int &m_argc;
    char **m_argv;
    std::unique_ptr<QApplication> m_application;
};
