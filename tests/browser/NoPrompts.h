#pragma once

#include "app/MainFramePrompts.h"

#include <QString>

// Main-window prompts that answer no and show nothing, for tests that build
// the real main windows.
class NoPrompts : public IMainFramePrompts
{
public:
    bool AskQuitWithRunningDownloads(QWidget *) override { return false; }
    bool ConfirmPowerOff(QWidget *) override { return false; }
    void ShowError(QWidget *, const QString &) override { }
    void ShowInformation(QWidget *, const QString &, const QString &) override { }
    QString ChooseListFile(QWidget *, bool) override { return QString(); }
};
