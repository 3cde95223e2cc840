#pragma once

#include "app/caption/CaptionButton.h"

// The counter of running downloads (control 16) on the corner of the
// "DOWNLOAD" switch; shown only while the count is not 0.
class CQNNumberButton : public CQNCaptionButton
{
public:
    CQNNumberButton();
    void Draw(QPainter &painter, const QRect &clip) override;
    void OnLButtonDown(const QPoint &pt) override;
    void ApplySkinColors() override;

private:
    QColor m_textColor;
};
