#pragma once

#include "app/caption/CaptionButton.h"

// Window buttons, navigation buttons, the logo and the Search button: one
// picture of 1 to 3 frames, and for the logo a label beside it.
class CQNImageButton : public CQNCaptionButton
{
public:
    CQNImageButton();
    void ShowLabel(bool show) { m_showLabel = show; }
    void SetPosition(const QPoint &pt) override;
    void Measure() override;
    // The picture only, for a button that shows a label.
    QSize CompactSize() const override;
    void Draw(QPainter &painter, const QRect &clip) override;
    // Sends its message when enabled; pressed is set in any case.
    void OnLButtonDown(const QPoint &pt) override;
    void OnMouseLeave() override;
    void ApplySkinColors() override;

    int GetFrameIndex() const { return ImageFrameIndex(GetFrameCount(), m_enabled, m_hover, m_pressed); }

private:
    QRect m_imageRect;
    QRect m_labelRect;
    QColor m_textColor;
    QColor m_textHotColor;
    bool m_showLabel = false;
    QSize m_labelSize;
};
