#pragma once

#include "app/caption/CaptionButton.h"

// A dropdown of the caption (Software, Video, Music, the search type): a
// picture, a label and an arrow; a click opens its menu below it.
class CQNComboboxButton : public CQNCaptionButton
{
public:
    CQNComboboxButton();
    void SetDropdownImage(const QImage &bitmap, int width, int height);
    void SetDropdownBitmap(const QImage &bitmap) { m_dropdownBitmap = bitmap; }
    void SetPosition(const QPoint &pt) override;
    void Measure() override;
    // Picture and arrow only.
    QSize CompactSize() const override;
    void Draw(QPainter &painter, const QRect &clip) override;
    // Nothing when disabled; a click on the showing dropdown only closes it.
    void OnLButtonDown(const QPoint &pt) override;
    void ApplySkinColors() override;

    // 0 disabled, 2 hot (hover or pressed), else 1.
    static int FrameIndex(bool enabled, bool hover, bool pressed);

protected:
    int ArrowFrameWidth() const;
    void DrawParts(QPainter &painter, int frame);

    bool m_hasDropdown = true;
    QImage m_dropdownBitmap;
    int m_dropdownWidth = 0;
    int m_dropdownHeight = 0;
    QSize m_labelSize;
    QColor m_textColor;
    QColor m_textHotColor;
    QRect m_imageRect;
    QRect m_labelRect;
    QRect m_arrowRect;
};
