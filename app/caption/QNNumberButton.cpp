/*
 * Paints the running count over its bitmap and passes a click on as the button's message. Draw
 * sets the visible flag from the count, so a click is judged by what the last paint found.
 */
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
    m_textColor = Color(68);
}

void CQNNumberButton::Draw(QPainter &painter, const QRect &clip)
{
    const int count = CQNCaptionBar::GetInstance()->m_runningCount;
    // Set ahead of the clip test, so the flag is renewed even when nothing has to be painted.
    m_visible = count != 0;
    if (!m_visible || MissesClip(clip))
        return;
    DrawFrame(painter, m_bitmap, GetFrameWidth(), 0, m_rect.topLeft());
    painter.setFont(m_font);
    painter.setPen(m_textColor);
    painter.drawText(m_rect, Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, QString::number(count));
}

void CQNNumberButton::OnLButtonDown(const QPoint &)
{
    if (m_visible && m_message != 0 && m_owner)
        m_owner->SendCaptionMessage(m_message);
    Invalidate();
}
