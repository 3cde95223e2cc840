#pragma once

#include <QString>

class QWidget;

// The questions the download window asks the user, behind an interface so
// that tests answer them.
class IMainFramePrompts
{
public:
    virtual ~IMainFramePrompts() = default;
    // Text 243 with Yes, No and Cancel, No preselected; true only for Yes.
    virtual bool AskQuitWithRunningDownloads(QWidget *parent) = 0;
    // The shutdown countdown; true when the computer is to power off.
    virtual bool ConfirmPowerOff(QWidget *parent) = 0;
    virtual void ShowError(QWidget *parent, const QString &text) = 0;
};

// The program's message boxes.
class CMainFramePrompts : public IMainFramePrompts
{
public:
    bool AskQuitWithRunningDownloads(QWidget *parent) override;
    bool ConfirmPowerOff(QWidget *parent) override;
    void ShowError(QWidget *parent, const QString &text) override;
};
