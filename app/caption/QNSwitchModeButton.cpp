/*
 * Paints the side labels as filled outlines and sends the switch message on a click. Measure
 * reports the space for normal and for compact letters, and Draw builds the outline for the size
 * in force, lays the cached glow under it while hovered and fills it in the normal or selected
 * colour. ApplySkinColors changes the colours alone; the glow notices a new colour at its next
 * use.
 */
#include "app/caption/QNSwitchModeButton.h"

#include "app/caption/CaptionOwner.h"
#include "core/CaptionLayout.h"
#include "core/UserMessages.h"

#include <QFontMetrics>

namespace {

// The label's outline font: Arial with an em of 24 pixels; three quarters of
// that (and of the measuring font's cell) where a narrow caption asks for
// smaller letters.
constexpr int kPathEm = 24;
constexpr int kCompactPathEm = 18;
constexpr int kMeasureCell = 32;
constexpr int kCompactMeasureCell = 24;

QFont PathFont(bool compact)
{
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(compact ? kCompactPathEm : kPathEm);
    return font;
}

QColor Opaque(QColor color)
{
    // Text and glow are painted solid whatever alpha the skin's colour carries.
    color.setAlpha(255);
    return color;
}

} // namespace

CQNSwitchModeButton::CQNSwitchModeButton()
{
    m_font = CellFont(QStringLiteral("Arial"), kMeasureCell, 400);
    ApplySkinColors();
}

void CQNSwitchModeButton::ApplySkinColors()
{
    m_textColor = Opaque(Color(69));
    m_textSelectedColor = Opaque(Color(70));
    m_skinGlowColor = Opaque(Color(71));
}

void CQNSwitchModeButton::Measure()
{
    const QFontMetrics metrics(m_font);
    const QSize label(metrics.horizontalAdvance(m_label), metrics.height());
    m_imageWidth = label.width();
    m_imageHeight = label.height();
    m_width = label.width() + 4;
    m_height = label.height() + 4;
    const QFontMetrics compact(CellFont(QStringLiteral("Arial"), kCompactMeasureCell, 400));
    m_compactSize = QSize(compact.horizontalAdvance(m_label) + 4, compact.height() + 4);
}

QPainterPath CQNSwitchModeButton::LabelPath() const
{
    const QFont font = PathFont(m_compact);
    QPainterPath path;
    // addText takes the baseline, so adding the ascent puts the top of the text line at the
    // rectangle's top.
    path.addText(QPointF(m_rect.x(), m_rect.y() + QFontMetricsF(font).ascent()), font, m_label);
    return path;
}

const QImage &CQNSwitchModeButton::Glow(const QPainterPath &path)
{
    // The path holds position and letter size as well as the label, so moving the button or
    // changing to compact letters also renews the glow.
    if (!m_glow.isNull() && m_glowPath == path && m_glowColor == m_skinGlowColor)
        return m_glow;
    m_glow = QImage(kGlowWidth, kGlowHeight, QImage::Format_ARGB32_Premultiplied);
    m_glow.fill(Qt::transparent);
    QPainter p(&m_glow);
    p.setRenderHint(QPainter::Antialiasing);
    // Maps caption coordinates to the small image: x = 301 becomes 301 / 3 - 1 / 3 = 100.
    p.setTransform(QTransform(1 / 3.0, 0, 0, 1 / 3.0, -1 / 3.0, -1 / 3.0));
    p.strokePath(path, QPen(m_skinGlowColor, 3));
    p.fillPath(path, m_skinGlowColor);
    p.end();
    m_glowPath = path;
    m_glowColor = m_skinGlowColor;
    return m_glow;
}

void CQNSwitchModeButton::Draw(QPainter &painter, const QRect &clip)
{
    if (!m_visible || MissesClip(clip))
        return;
    const QPainterPath path = LabelPath();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The target starts at the painter's origin, not at the button, because the path is in caption
    // coordinates. It is 533 * 3 + 1 = 1600 wide and 25 * 3 = 75 high.
    if (m_hover)
        painter.drawImage(QRectF(0, 0, kGlowWidth * 3 + 1, kGlowHeight * 3), Glow(path));
    painter.fillPath(path, m_pressed ? m_textSelectedColor : m_textColor);
    painter.restore();
}

// A control other than the browser one sends the download message. The pressed flag is left alone
// here.
void CQNSwitchModeButton::OnLButtonDown(const QPoint &)
{
    // By the control, not by its label: a translated label must still switch.
    if (m_owner)
        m_owner->SendCaptionMessage(m_commandId == CAPTION_BROWSER_SIDE ? UM_SHOW_BROWSER_SIDE
                                                                        : UM_SHOW_DOWNLOAD_SIDE);
    Invalidate();
}

void CQNSwitchModeButton::ResetState()
{
    m_hover = false;
}
