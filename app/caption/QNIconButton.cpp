/*
 * Paints an icon at a fixed size and turns a press on it into the window menu, opened at the icon
 * rectangle's lower left corner in global coordinates.
 */
#include "app/caption/QNIconButton.h"

#include "app/caption/CaptionOwner.h"

namespace {
constexpr int kIconSize = 16;
}

void CQNIconButton::SetPosition(const QPoint &pt)
{
    CQNCaptionButton::SetPosition(pt);
    m_iconRect = m_rect.adjusted(2, 2, -2, -2);
}

void CQNIconButton::Draw(QPainter &painter, const QRect &)
{
    if (!m_icon.isNull())
        m_icon.paint(&painter, QRect(m_iconRect.topLeft(), QSize(kIconSize, kIconSize)));
}

void CQNIconButton::OnLButtonDown(const QPoint &)
{
    if (m_owner)
        m_owner->ShowSystemMenu(m_owner->CaptionToGlobal(QPoint(m_iconRect.x(), BottomOf(m_iconRect))));
}
