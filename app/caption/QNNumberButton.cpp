#include "app/caption/QNNumberButton.h"

#include "app/caption/CaptionOwner.h"
#include "app/caption/QNCaptionBar.h"

CQNNumberButton::CQNNumberButton()
{
    m_font = CellFont(QStringLiteral("Tahoma"), 14, 400);
    ApplySkinColors();
}

void CQNNumberButton::ApplySkinColors()
{
    m_crText = Color(68);
}

void CQNNumberButton::Draw(QPainter &painter, const QRect &clip)
{
    const int count = CQNCaptionBar::GetInstance()->m_nRunningCount;
    m_bVisible = count != 0;
    if (!m_bVisible || MissesClip(clip))
        return;
    DrawFrame(painter, m_bitmap, GetFrameWidth(), 0, m_rect.topLeft());
    painter.setFont(m_font);
    painter.setPen(m_crText);
    painter.drawText(m_rect, Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, QString::number(count));
}

void CQNNumberButton::OnLButtonDown(const QPoint &)
{
    if (m_bVisible && m_nMessage != 0 && m_pOwner)
        m_pOwner->SendCaptionMessage(m_nMessage);
    Invalidate();
}
