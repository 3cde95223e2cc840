#pragma once

// Powering the computer off is the desktop's business (logind on Linux). The
// main window's exit path and the shutdown countdown reach it only through this
// interface, so tests put a fake in and never power anything off.
class ISystemPower
{
public:
    virtual ~ISystemPower() = default;

    // Asks the system to power off. True when the request was accepted; the
    // caller then exits as if the user had quit.
    virtual bool PowerOff() = 0;
};
