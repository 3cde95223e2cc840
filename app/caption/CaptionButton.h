#pragma once

#include "app/caption/CaptionControl.h"

#include "util/LanguageFile.h"

#include <QList>

// A caption control that sends a message to its window, and the popup-menu
// tracking that the menu and dropdown buttons share.
class CQNCaptionButton : public CQNCaptionControl
{
public:
    void SetMessage(uint32_t message) override { m_message = message; }
    uint32_t GetMessage() const { return m_message; }

protected:
    // Loads the control's menu (the first popup of its language menu), lets the
    // control add its own items, marks the control's rectangle as the open menu
    // (menu bar) or open dropdown, and asks the owner to show it at a screen
    // point. False, with nothing marked, when the language files lack the menu.
    bool TrackMenu(bool bMenuBar, const QPoint &global);
    virtual void AddMenuItems(QList<LANGUAGE_MENU_ITEM> &) { }

    uint32_t m_message = 0;
};
