#pragma once

#include "app/caption/CaptionButton.h"

// A vertical separator of two 1-pixel lines (controls 18 and 22).
class CQNSeparatorButton : public CQNCaptionButton
{
public:
    CQNSeparatorButton();
    void Draw(QPainter &painter, const QRect &clip) override;
    void ApplySkinColors() override;

private:
    QColor m_leftColor;
    QColor m_rightColor;
};
