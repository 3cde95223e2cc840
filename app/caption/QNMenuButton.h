#pragma once

#include "app/caption/CaptionButton.h"

// A menu of the caption's menu bar (controls 5 to 9). The caption widget shows
// these menus in a real menu bar over the controls' place; the control keeps
// the label, the menu id, the size the layout needs and the menu-bar rules.
class CQNMenuButton : public CQNCaptionButton
{
public:
    CQNMenuButton();
    void SetPosition(const QPoint &pt) override;
    void Measure() override;
    void Draw(QPainter &painter, const QRect &clip) override;
    // A click on the button of the showing menu only closes it; otherwise opens
    // this button's menu.
    void OnLButtonDown(const QPoint &pt) override;
    // While a menu shows, moving onto another menu button opens that one.
    void OnMouseHover(const QPoint &pt) override;
    void OnMouseLeave() override;
    void ApplySkinColors() override;

    QFont GetFont() const { return m_font; }

private:
    void OpenMenu();

    QRect m_highlightRect;
    QRect m_textRect;
    QColor m_textColor;
    QColor m_textHighlightColor;
    QColor m_highlightColor;
};
