#pragma once

#include "platform/WindowChannelClient.h"
#include "util/QuarnWindowSender.h"

#include <vector>

// The running main program's window as the launcher sees it: found or not, and
// sent messages. Behind an interface so the launcher's rules are tested without
// a second process.
class IMainWindowLink
{
public:
    virtual ~IMainWindowLink() = default;
    // One look for the window (FindWindow).
    virtual bool FindMainWindow() = 0;
    // Looks again and again, for at most about totalMs, for a window whose
    // program was just started.
    virtual bool WaitForMainWindow(int totalMs) = 0;
    // Sends to the window found last; false when it stopped answering.
    virtual bool Send(const std::vector<WINDOW_MESSAGE> &messages) = 0;
};

// Over the window channel of the runtime folder.
class CMainWindowLink : public IMainWindowLink
{
public:
    bool FindMainWindow() override;
    bool WaitForMainWindow(int totalMs) override;
    bool Send(const std::vector<WINDOW_MESSAGE> &messages) override;

private:
    platform::WindowChannelClient m_client;
};
