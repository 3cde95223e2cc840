/*
 * Draws text cells and percentage bars with a painter, and offers a small widget that shows
 * either. The widget's setters only store the mode and its values and ask for a repaint;
 * paintEvent then picks the free drawing function for the mode. Those functions keep no state, so
 * other painting code can call them with its own painter and rectangle. The contrast functions
 * stand apart and choose a label colour for a given background.
 */
#include "dialogs/common/ProgressBar.h"

#include "dialogs/common/SkinColors.h"

#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {

// Edges here are exclusive on the right and at the bottom, as the drawing
// rules count them; QRect's right()/bottom() are inclusive, so everything is
// computed from x/width and y/height.
void FillSpan(QPainter &painter, int left, int top, int right, int bottom, const QColor &color)
{
    if (right > left && bottom > top)
        painter.fillRect(QRect(left, top, right - left, bottom - top), color);
}

} // namespace

void DrawTextCell(QPainter &painter, const QColor &textColor, const QColor &, const QString &text,
                  const QRect &rect, int flags)
{
    painter.fillRect(rect, SkinColor(SKINCOLOR_TEXT_CELL));
    if (text.isEmpty())
        return;
    painter.save();
    painter.setPen(textColor);
    painter.drawText(rect, flags, text);
    painter.restore();
}

namespace {

// Undoes the sRGB gamma of a channel from 0 to 1, so that the luminance weights apply to linear
// light. Near black the curve is a straight line.
double Linear(double channel)
{
    return channel <= 0.03928 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

double Luminance(const QColor &color)
{
    // The weights add up to 1, so white gives 1 and black gives 0.
    return 0.2126 * Linear(color.redF()) + 0.7152 * Linear(color.greenF()) + 0.0722 * Linear(color.blueF());
}

} // namespace

double ContrastRatio(const QColor &a, const QColor &b)
{
    const double la = Luminance(a);
    const double lb = Luminance(b);
    // The 0.05 keeps the divisor above zero. White against black gives 1.05 / 0.05 = 21, and equal
    // colours give 1.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor ReadableTextColor(const QColor &background)
{
    return ContrastRatio(Qt::black, background) >= ContrastRatio(Qt::white, background) ? QColor(Qt::black)
                                                                                        : QColor(Qt::white);
}

void DrawProgressCell(QPainter &painter, const QColor &labelColor, const QColor &filledLabelColor,
                      QRect &rect, int percent, const QColor &topColor, const QColor &bottomColor)
{
    // setLeft keeps the right edge, so it already takes one pixel off the width. A cell at 0,0 of
    // 100x20 becomes x 1, width 97, height 19, which gives L = 1, R = 98 and B = 19.
    rect.setLeft(rect.left() + 1);
    rect.setWidth(rect.width() - 2);
    rect.setHeight(rect.height() - 1);
    const int L = rect.x();
    const int T = rect.y();
    const int R = rect.x() + rect.width();
    const int B = rect.y() + rect.height();
    if (R <= L || B <= T)
        return;

    const QColor outline = ColorFromRef(0x418BAD);
    // The right and bottom lines lie on column R and row B, just outside the adjusted rectangle
    // but still inside the cell as it was passed in.
    FillSpan(painter, L, B, R + 1, B + 1, outline); // bottom, one past the right edge
    FillSpan(painter, L, T, R, T + 1, outline);     // top
    FillSpan(painter, L, T, L + 1, B, outline);     // left
    FillSpan(painter, R, T, R + 1, B, outline);     // right
    FillSpan(painter, L + 1, T + 1, R, B, ColorFromRef(0xE0E0E0));
    const QColor highlight = ColorFromRef(0xF1FCFF);
    FillSpan(painter, L + 1, T + 1, R, T + 2, highlight);
    FillSpan(painter, L + 1, T + 1, L + 2, B, highlight);

    percent = std::clamp(percent, 0, 100);
    const int X0 = L + 2;
    // At 0 percent the frame stays empty and gets no label either.
    if (percent == 0 || R <= X0 || B <= T + 2)
        return;
    // The product is 64-bit so that a wide bar cannot overflow. With X0 = 3 and R = 98, 50 percent
    // gives 95 * 50 / 100 = 47, so the fill ends at 50. On a narrow bar a small percentage can
    // round down to no fill, and the label is still drawn.
    const int Xf = static_cast<int>(X0 + static_cast<int64_t>(R - X0) * percent / 100);

    if (Xf > X0) {
        QLinearGradient gradient(0, T + 2, 0, B);
        gradient.setColorAt(0, topColor);
        gradient.setColorAt(1, bottomColor);
        painter.fillRect(QRect(X0, T + 2, Xf - X0, B - T - 2), gradient);
    }

    const QString label = QStringLiteral("%1%").arg(percent);
    const QRect labelRect(L + 1, T + 2, std::max(0, R - 1 - (L + 1)), std::max(0, B - 1 - (T + 2)));
    const int flags = Qt::AlignCenter | Qt::TextSingleLine;
    painter.save();
    // The label is drawn twice in the same rectangle, clipped first to the filled side and then to
    // the empty side, so a digit that straddles Xf changes colour exactly at the edge. The restore
    // afterwards brings back the caller's clip and pen.
    painter.setClipRect(QRect(X0, T + 2, Xf - X0, B - T - 2));
    painter.setPen(filledLabelColor);
    painter.drawText(labelRect, flags, label);
    painter.setClipRect(QRect(Xf, T + 2, R - Xf, B - T - 2));
    painter.setPen(labelColor);
    painter.drawText(labelRect, flags, label);
    painter.restore();
}

CQNProgressBar::CQNProgressBar(QWidget *parent)
    : QWidget(parent)
{
}

// Leaves the colours alone, so text set after SetFramedText keeps the framed text's colours.
void CQNProgressBar::SetText(const QString &text, int flags)
{
    m_nMode = ModeText;
    m_strText = text;
    m_format = flags;
    update();
}

void CQNProgressBar::SetFramedText(const QString &text, const QColor &textColor, const QColor &backColor,
                                   int flags)
{
    m_nMode = ModeFramedText;
    m_strText = text;
    m_textColor = textColor;
    m_backColor = backColor;
    m_format = flags;
    update();
}

// The percentage is stored as given and clamped only when drawn, so GetPercent can return a value
// outside 0-100. A mode outside the enum paints nothing.
void CQNProgressBar::SetPercent(int mode, int percent)
{
    m_nMode = mode;
    m_percent = percent;
    update();
}

void CQNProgressBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QRect area = rect();
    switch (m_nMode) {
    case ModeText:
        DrawTextCell(painter, m_textColor, m_backColor, m_strText, area, m_format);
        break;
    case ModeFramedText:
        DrawTextCell(painter, m_textColor, m_backColor, m_strText, area, m_format);
        painter.setPen(palette().color(QPalette::Disabled, QPalette::Text));
        // A one-pixel outline covers one column and one row more than its rectangle, so without
        // the -1 the right and bottom lines would fall outside the widget.
        painter.drawRect(area.adjusted(0, 0, -1, -1));
        break;
    case ModeGrey:
        // Cancels the left + 1 inside DrawProgressCell, so the bar's outline starts at the
        // widget's column 0.
        area.setLeft(area.left() - 1);
        DrawProgressCell(painter, m_textColor, m_backColor, area, m_percent, ColorFromRef(0xB4B4B4),
                         ColorFromRef(0x4A4A4A));
        break;
    case ModeSkin:
        area.setLeft(area.left() - 1);
        DrawProgressCell(painter, m_textColor, m_backColor, area, m_percent, SkinColor(SKINCOLOR_BAR_TOP),
                         SkinColor(SKINCOLOR_BAR_BOTTOM));
        break;
    default:
        break;
    }
}
