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
    m_crText = Color(57);
    m_crTextHot = Color(58);
}

void CQNImageButton::SetPosition(const QPoint &pt)
{
    CQNCaptionButton::SetPosition(pt);
    m_rcImage = m_rect;
    if (m_showLabel && !m_bCompact) {
        m_rcImage.setWidth(m_rect.width() - m_labelSize.width() - 8);
        const int c = m_rcImage.y() + m_rcImage.height() / 2;
        const int top = c - m_labelSize.height() / 2 + 2;
        m_rcLabel = QRect(RightOf(m_rcImage) + 4, top, RightOf(m_rect) - 4 - (RightOf(m_rcImage) + 4),
                          m_labelSize.height());
    }
    m_rcImage.adjust(2, 2, -2, -2);
}

void CQNImageButton::Measure()
{
    if (!m_showLabel)
        return;
    const QFontMetrics metrics(m_font);
    m_labelSize = QSize(metrics.horizontalAdvance(m_strLabel), metrics.height());
    m_nWidth += m_labelSize.width() + 8;
    m_nHeight = qMax(m_nHeight, m_labelSize.height());
}

QSize CQNImageButton::CompactSize() const
{
    return m_showLabel ? QSize(m_nWidth - m_labelSize.width() - 8, m_nHeight) : QSize();
}

void CQNImageButton::Draw(QPainter &painter, const QRect &clip)
{
    if (!m_bVisible || MissesClip(clip))
        return;
    const int frame = GetFrameIndex();
    DrawFrame(painter, m_bitmap, GetFrameWidth(), frame, m_rcImage.topLeft());
    if (m_showLabel && !m_bCompact) {
        painter.setFont(m_font);
        painter.setPen(frame == 2 ? m_crTextHot : m_crText);
        painter.drawText(m_rcLabel, Qt::AlignVCenter | Qt::TextSingleLine, m_strLabel);
    }
}

void CQNImageButton::OnLButtonDown(const QPoint &)
{
    if (m_bEnabled && m_nMessage != 0 && m_pOwner)
        m_pOwner->SendCaptionMessage(m_nMessage);
    m_bPressed = true;
    Invalidate();
}

void CQNImageButton::OnMouseLeave()
{
    m_bPressed = false;
    CQNCaptionButton::OnMouseLeave();
}
