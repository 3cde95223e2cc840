#include "app/caption/QNMenuButton.h"

#include "app/caption/CaptionOwner.h"
#include "app/caption/QNCaptionBar.h"

#include <QFontMetrics>

CQNMenuButton::CQNMenuButton()
{
    m_font = CellFont(QStringLiteral("Tahoma"), 16, 400);
    ApplySkinColors();
}

void CQNMenuButton::ApplySkinColors()
{
    m_crText = Color(2);
    m_crTextHighlight = Color(3);
    m_crHighlight = Color(4);
}

void CQNMenuButton::SetPosition(const QPoint &pt)
{
    CQNCaptionButton::SetPosition(pt);
    m_rcHighlight = m_rect.adjusted(2, 2, -2, -2);
    m_rcText = m_rect.adjusted(8, 4, -8, -4);
}

void CQNMenuButton::Measure()
{
    const QFontMetrics metrics(m_font);
    QString shown = m_strLabel;
    shown.remove(QLatin1Char('&'));
    m_nWidth = metrics.horizontalAdvance(shown) + 16;
    m_nHeight = metrics.height() + 8;
}

void CQNMenuButton::Draw(QPainter &painter, const QRect &clip)
{
    if (!m_bVisible || MissesClip(clip))
        return;
    const bool lit = m_bHover || m_bPressed || CQNCaptionBar::GetInstance()->m_rcOpenMenu == m_rect;
    if (lit)
        painter.fillRect(m_rcHighlight, m_crHighlight);
    painter.setFont(m_font);
    painter.setPen(lit ? m_crTextHighlight : m_crText);
    painter.drawText(m_rcText, Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextShowMnemonic, m_strLabel);
}

void CQNMenuButton::OnLButtonDown(const QPoint &)
{
    CQNCaptionBar *bar = CQNCaptionBar::GetInstance();
    if (bar->m_rcOpenMenu == m_rect) {
        bar->m_rcOpenMenu = QRect();
        return;
    }
    OpenMenu();
}

void CQNMenuButton::OnMouseHover(const QPoint &pt)
{
    CQNCaptionButton::OnMouseHover(pt);
    if (!CQNCaptionBar::GetInstance()->m_rcOpenMenu.isNull())
        OpenMenu();
}

void CQNMenuButton::OnMouseLeave()
{
    m_bPressed = false;
    CQNCaptionButton::OnMouseLeave();
}

void CQNMenuButton::OpenMenu()
{
    if (m_pOwner)
        TrackMenu(true, m_pOwner->CaptionToGlobal(QPoint(m_rcHighlight.x() - 1, BottomOf(m_rcHighlight))));
}
