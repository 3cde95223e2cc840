#pragma once

#include "app/caption/CaptionButton.h"

#include <QIcon>

// Control 0: the skin's 16 x 16 icon; a click shows the window menu.
class CQNIconButton : public CQNCaptionButton
{
public:
    void SetIcon(const QIcon &icon) { m_icon = icon; }
    void SetPosition(const QPoint &pt) override;
    void Draw(QPainter &painter, const QRect &clip) override;
    void OnLButtonDown(const QPoint &pt) override;

private:
    QIcon m_icon;
    QRect m_iconRect;
};
