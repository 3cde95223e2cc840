#pragma once

// What the download main window tests share: prompts and power that a test
// answers and counts, and the window over a store in a temporary home, opened
// without timers (tests tick by hand) and with a site table of its own.
#include "app/MainFramePrompts.h"
#include "app/QNDownloadMainFrame.h"
#include "app/panes/QNDownloadChildFrame.h"
#include "core/SystemPower.h"
#include "engine/video/VideoParseService.h"
#include "support/EventPump.h"
#include "support/TempHome.h"
#include "support/gui/EnglishProgramTest.h"

#include <QStringList>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace quarn::test {

class FakePrompts : public IMainFramePrompts
{
public:
    bool AskQuitWithRunningDownloads(QWidget *) override
    {
        ++asked;
        return answerYes;
    }
    bool ConfirmPowerOff(QWidget *) override
    {
        ++countdowns;
        if (duringCountdown)
            duringCountdown();
        return confirmPowerOff;
    }
    void ShowError(QWidget *, const QString &text) override { errors << text; }
    void ShowInformation(QWidget *, const QString &caption, const QString &text) override
    {
        informations << caption + QStringLiteral("|") + text;
    }
    QString ChooseListFile(QWidget *, bool bSave) override
    {
        listFileAsks << bSave;
        return listFile;
    }
    // Runs while the countdown is open (another notice arriving meanwhile).
    std::function<void()> duringCountdown;

    int asked = 0;
    bool answerYes = false;
    int countdowns = 0;
    bool confirmPowerOff = false;
    QStringList errors;
    QStringList informations;
    QList<bool> listFileAsks;
    QString listFile;
};

class FakePower : public ISystemPower
{
public:
    bool PowerOff() override
    {
        ++calls;
        return true;
    }
    int calls = 0;
};

class MainFrameFixture : public EnglishProgramTest
{
protected:
    void TearDown() override
    {
        frame.reset();
        EnglishProgramTest::TearDown();
    }

    // The window's options: its store in the temporary home, the fakes above.
    CQNDownloadMainFrame::OPTIONS FrameOptions()
    {
        CQNDownloadMainFrame::OPTIONS options;
        options.doc.strDataFolder = home.DataHome() + QStringLiteral("/store");
        options.pLanguage = language.get();
        options.pPower = &power;
        options.pPrompts = &prompts;
        options.bTimers = false;
        options.pSiteTable = &video;
        return options;
    }

    // Makes the window with its download child (a test that looks at the
    // window before it shows builds the frame itself).
    void Make(CQNDownloadMainFrame::OPTIONS options)
    {
        frame = std::make_unique<CQNDownloadMainFrame>(std::move(options));
        ASSERT_TRUE(frame->ActivateDownloadChild());
    }

    // Makes the window, shows it at a size that fits every pane and lets it settle.
    void Open(CQNDownloadMainFrame::OPTIONS options)
    {
        Make(std::move(options));
        if (HasFatalFailure())
            return;
        frame->resize(1100, 720);
        frame->show();
        PumpFor(100);
    }
    void Open() { Open(FrameOptions()); }

    TempHome home;
    FakePrompts prompts;
    FakePower power;
    CVideoParseService video;
    std::unique_ptr<CQNDownloadMainFrame> frame;
};

} // namespace quarn::test
