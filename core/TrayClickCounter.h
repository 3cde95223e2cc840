#pragma once

#include <cstdint>

// The tray icon's clicks as the status tick reads them: one left click opens
// the tray menu at the next tick; the two clicks of a double click restore the
// window and open no menu. Each tick starts a new count, so a double click
// does not stop later single clicks from opening the menu.
class CTrayClickCounter
{
public:
    void OnLeftRelease() { ++m_clicks; }
    // The menu opened by other means (right click, context key).
    void OnMenuShown() { m_clicks = 0; }
    // The status tick: true when the tray menu is to open now.
    bool OnTick();
    uint32_t Count() const { return m_clicks; }

private:
    uint32_t m_clicks = 0;
};
