#include "app/caption/QNSeparatorButton.h"

CQNSeparatorButton::CQNSeparatorButton()
{
    ApplySkinColors();
}

void CQNSeparatorButton::ApplySkinColors()
{
    m_leftColor = Color(60);
    m_rightColor = Color(59);
}

void CQNSeparatorButton::Draw(QPainter &painter, const QRect &clip)
{
    if (!m_visible || MissesClip(clip))
        return;
    // The right line sits on the rectangle's right edge, one column past it.
    painter.setPen(QPen(m_leftColor, 1));
    painter.drawLine(m_rect.x(), m_rect.y() + 4, m_rect.x(), BottomOf(m_rect) + 4);
    painter.setPen(QPen(m_rightColor, 1));
    painter.drawLine(RightOf(m_rect), m_rect.y() + 4, RightOf(m_rect), BottomOf(m_rect) + 4);
}
