#include "app/caption/QNIconButton.h"

#include "app/caption/CaptionOwner.h"

namespace {
constexpr int kIconSize = 16;
}

void CQNIconButton::SetPosition(const QPoint &pt)
{
    CQNCaptionButton::SetPosition(pt);
    m_rcIcon = m_rect.adjusted(2, 2, -2, -2);
}

void CQNIconButton::Draw(QPainter &painter, const QRect &)
{
    if (!m_icon.isNull())
        m_icon.paint(&painter, QRect(m_rcIcon.topLeft(), QSize(kIconSize, kIconSize)));
}

void CQNIconButton::OnLButtonDown(const QPoint &)
{
    if (m_pOwner)
        m_pOwner->ShowSystemMenu(m_pOwner->CaptionToGlobal(QPoint(m_rcIcon.x(), BottomOf(m_rcIcon))));
}
