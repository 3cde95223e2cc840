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
    // A message with an OK button.
    virtual void ShowInformation(QWidget *parent, const QString &caption, const QString &text) = 0;
    // The file dialog of the ".lst" files (title 264): a path to save to or to
    // open; empty when cancelled.
    virtual QString ChooseListFile(QWidget *parent, bool bSave) = 0;
};

// The program's message boxes.
class CMainFramePrompts : public IMainFramePrompts
{
public:
    bool AskQuitWithRunningDownloads(QWidget *parent) override;
    bool ConfirmPowerOff(QWidget *parent) override;
    void ShowError(QWidget *parent, const QString &text) override;
    void ShowInformation(QWidget *parent, const QString &caption, const QString &text) override;
    QString ChooseListFile(QWidget *parent, bool bSave) override;
};
