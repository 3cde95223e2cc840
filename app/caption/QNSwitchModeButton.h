#pragma once

#include "app/caption/CaptionButton.h"

#include <QPainterPath>

// The two big labels that switch between the browser side and the download
// side (controls 14 and 15). The window's own side is shown selected: that
// mark is the pressed flag, which a reset keeps. Hovering lays a glow under
// the label.
class CQNSwitchModeButton : public CQNCaptionButton
{
public:
    // The glow is drawn small and stretched threefold over this area of the caption.
    static constexpr int kGlowWidth = 533;
    static constexpr int kGlowHeight = 25;

    CQNSwitchModeButton();
    void Measure() override;
    // The label in smaller letters.
    QSize CompactSize() const override { return m_compactSize; }
    void Draw(QPainter &painter, const QRect &clip) override;
    // Sends the side of this button (14 browser, 15 download), also when shown.
    void OnLButtonDown(const QPoint &pt) override;
    // Clears hover only: pressed marks the selected side.
    void ResetState() override;
    void ApplySkinColors() override;

private:
    QPainterPath LabelPath() const;
    const QImage &Glow(const QPainterPath &path);

    QColor m_textColor = Qt::black;
    QColor m_textSelectedColor = Qt::black;
    QColor m_skinGlowColor = Qt::black;
    QImage m_glow; // kept between paints: the same label glows the same
    QPainterPath m_glowPath;
    QColor m_glowColor;
    QSize m_compactSize;
};
