/*
 * Paints a title strip: the setters store a value and request a repaint, and paintEvent draws the
 * background first and the title over it. Colours are kept as 0x00BBGGRR numbers and turned into
 * Qt colours only while painting. Lighten converts such a number to hue, lightness and saturation
 * and back to give the gradient its second colour, with Round and Ramp as its arithmetic helpers.
 */
#include "dialogs/options/QNCaption.h"

#include "dialogs/common/CellFont.h"
#include "dialogs/common/SkinColors.h"

#include <QLinearGradient>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {

// Adding 0.5 and cutting off the fraction rounds to the nearest integer for values that are not
// negative, the only kind Lighten passes.
int Round(double value)
{
    return static_cast<int>(value + 0.5);
}

// Gives one colour channel: it rises from m1 to m2 over the first sixth of the hue circle, stays
// at m2 until the half and falls back to m1 by two thirds. Lighten shifts the hue by at most a
// third, so one wrap in either direction is enough.
double Ramp(double m1, double m2, double hue)
{
    if (hue < 0)
        hue += 1;
    if (hue > 1)
        hue -= 1;
    if (hue < 1.0 / 6)
        return m1 + (m2 - m1) * hue * 6;
    if (hue < 0.5)
        return m2;
    if (hue < 2.0 / 3)
        return m1 + (m2 - m1) * (2.0 / 3 - hue) * 6;
    return m1;
}

} // namespace

CQNCaption::CQNCaption(const QString &title, QWidget *parent)
    : QWidget(parent)
    , m_strTitle(title)
{
}

void CQNCaption::SetText(const QString &title)
{
    m_strTitle = title;
    update();
}

void CQNCaption::SetBorderWidth(int width)
{
    m_border = std::max(0, width);
    update();
}

uint32_t CQNCaption::Lighten(uint32_t colorRef)
{
    const double r = (colorRef & 0xFF) / 255.0, g = ((colorRef >> 8) & 0xFF) / 255.0,
                 b = ((colorRef >> 16) & 0xFF) / 255.0;
    const double max = std::max({r, g, b}), min = std::min({r, g, b});
    const double l = (max + min) / 2;
    double h = 0, s = 0;
    // A grey has no hue and d would be 0, so h and s stay 0 and the divisions are skipped.
    if (max != min) {
        const double d = max - min;
        s = l < 0.5 ? d / (max + min) : d / (2 - max - min);
        h = r == max ? (g - b) / d : g == max ? 2 + (b - r) / d : 4 + (r - g) / d;
        h *= 60;
        if (h < 0)
            h += 360;
    }
    const int hue = Round(h / 360 * 240), sat = Round(s * 240);
    // For the default base 0xA8A8A8, 168/255 becomes 158 of 240, adding 0.3 gives 230, and 230/240
    // of 255 rounds to 244, so the result is 0xF4F4F4. The cap at 1.0 keeps bright colours within
    // the scale.
    const int light = Round(240 * std::min(1.0, Round(l * 240) / 240.0 + 0.3));
    int red, green, blue;
    if (sat == 0) {
        red = green = blue = Round(light / 240.0 * 255);
    } else {
        const double ll = light / 240.0, ss = sat / 240.0, hh = hue / 240.0;
        const double m2 = ll < 0.5 ? ll * (1 + ss) : ll + ss - ll * ss;
        const double m1 = 2 * ll - m2;
        red = Round(Ramp(m1, m2, hh + 1.0 / 3) * 255);
        green = Round(Ramp(m1, m2, hh) * 255);
        blue = Round(Ramp(m1, m2, hh - 1.0 / 3) * 255);
    }
    return static_cast<uint32_t>(red) | (static_cast<uint32_t>(green) << 8)
        | (static_cast<uint32_t>(blue) << 16);
}

QSize CQNCaption::sizeHint() const
{
    return {200, 30};
}

void CQNCaption::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    DrawBackground(painter, rect());
    DrawText(painter, rect());
}

void CQNCaption::DrawBackground(QPainter &painter, const QRect &rect) const
{
    painter.fillRect(rect, ColorFromRef(m_crBackground));
    const QRect inner = rect.adjusted(m_border, m_border, -m_border, -m_border);
    if (!m_gradient) {
        painter.fillRect(inner, ColorFromRef(m_crBase));
        return;
    }
    QLinearGradient gradient(inner.topLeft(), inner.bottomLeft());
    gradient.setColorAt(0, ColorFromRef(m_crBase));
    gradient.setColorAt(1, ColorFromRef(Lighten(m_crBase)));
    painter.fillRect(inner, gradient);
}

void CQNCaption::DrawText(QPainter &painter, const QRect &rect) const
{
    if (m_strTitle.isEmpty())
        return;
    painter.setFont(CellFont(m_fontFace, m_fontHeight, 700));
    painter.setPen(ColorFromRef(m_crText));
    painter.drawText(rect.adjusted(10, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     m_strTitle);
}
