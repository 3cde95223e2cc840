/*
 * Paints a picture button with an optional label and sends its message to the owner on the press,
 * not on the release. Measure widens the button for the label, SetPosition divides that width
 * between picture and label, and Draw paints both parts; in compact form the picture has the whole
 * rectangle.
 */
#include "app/caption/QNImageButton.h"

#include "app/caption/CaptionOwner.h"

#include <QFontMetrics>

CQNImageButton::CQNImageButton()
{
    m_font = CellFont(QStringLiteral("Tahoma"), 16, 400);
    ApplySkinColors();
}

void CQNImageButton::ApplySkinColors()
{
    m_textColor = Color(57);
    m_textHotColor = Color(58);
}

void CQNImageButton::SetPosition(const QPoint &pt)
{
    CQNCaptionButton::SetPosition(pt);
    m_imageRect = m_rect;
    if (m_showLabel && !m_compact) {
        // A width of 88 and a label of 50 leave 30 for the picture and put the label from 34 to
        // 84. The picture's margin is taken off last, so it does not shift the label.
        m_imageRect.setWidth(m_rect.width() - m_labelSize.width() - 8);
        const int c = m_imageRect.y() + m_imageRect.height() / 2;
        const int top = c - m_labelSize.height() / 2 + 2;
        m_labelRect = QRect(RightOf(m_imageRect) + 4, top, RightOf(m_rect) - 4 - (RightOf(m_imageRect) + 4),
                            m_labelSize.height());
    }
    m_imageRect.adjust(2, 2, -2, -2);
}

void CQNImageButton::Measure()
{
    if (!m_showLabel)
        return;
    const QFontMetrics metrics(m_font);
    m_labelSize = QSize(metrics.horizontalAdvance(m_label), metrics.height());
    // Adds to the width already set, so the picture's own width must be in place before each call.
    m_width += m_labelSize.width() + 8;
    m_height = qMax(m_height, m_labelSize.height());
}

QSize CQNImageButton::CompactSize() const
{
    return m_showLabel ? QSize(m_width - m_labelSize.width() - 8, m_height) : QSize();
}

void CQNImageButton::Draw(QPainter &painter, const QRect &clip)
{
    if (!m_visible || MissesClip(clip))
        return;
    const int frame = GetFrameIndex();
    DrawFrame(painter, m_bitmap, GetFrameWidth(), frame, m_imageRect.topLeft());
    if (m_showLabel && !m_compact) {
        painter.setFont(m_font);
        painter.setPen(frame == 2 ? m_textHotColor : m_textColor);
        painter.drawText(m_labelRect, Qt::AlignVCenter | Qt::TextSingleLine, m_label);
    }
}

void CQNImageButton::OnLButtonDown(const QPoint &)
{
    // A disabled button, a zero message or a missing owner sends nothing.
    if (m_enabled && m_message != 0 && m_owner)
        m_owner->SendCaptionMessage(m_message);
    m_pressed = true;
    Invalidate();
}

void CQNImageButton::OnMouseLeave()
{
    // Leaving ends the press even when the mouse button is still held.
    m_pressed = false;
    CQNCaptionButton::OnMouseLeave();
}
