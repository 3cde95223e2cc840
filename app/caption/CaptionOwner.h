#pragma once

#include "util/LanguageFile.h"

#include <QList>
#include <QPoint>
#include <QRect>
#include <cstdint>

// What a caption control needs of the window that hosts its list: where its
// messages go, repaints, screen positions and popup menus. The caption widget
// (CQNCaptionBarWidget) is the one real owner; tests use a fake.
class ICaptionOwner
{
public:
    virtual ~ICaptionOwner() = default;

    // A button's message (UM_*): delivered at once, as a sent message.
    virtual void SendCaptionMessage(uint32_t message) = 0;
    // A control's command (its id), delivered later, as a posted WM_COMMAND.
    virtual void PostCaptionCommand(int commandId) = 0;
    // The rectangle needs painting.
    virtual void InvalidateCaption(const QRect &rect) = 0;
    // A point of the caption in screen coordinates.
    virtual QPoint CaptionToGlobal(const QPoint &point) const = 0;
    // Width of the hosting window.
    virtual int CaptionWindowWidth() const = 0;
    // The window menu (restore, move, size, minimize, maximize, close) at a screen point.
    virtual void ShowSystemMenu(const QPoint &global) = 0;
    // Shows a popup menu of these items at a screen point without waiting for
    // it; its chosen command comes back as a command of the window, and the
    // owner tells the caption bar when it closed (MenuClosed).
    virtual void TrackCaptionMenu(int controlId, const QList<LANGUAGE_MENU_ITEM> &items,
                                  const QPoint &global) = 0;
};
