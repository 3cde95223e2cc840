/*
 * Sizes, paints and opens the button of one caption menu. Measure derives the cell from the label,
 * SetPosition cuts the highlight and text rectangles out of the placed cell, and Draw and OpenMenu
 * use those, so a button is placed before it is drawn or opened. Which menu shows is state shared
 * through the caption bar: an open-menu rectangle equal to this button's own is taken to mean that
 * this menu is up.
 */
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
    m_textColor = Color(2);
    m_textHighlightColor = Color(3);
    m_highlightColor = Color(4);
}

void CQNMenuButton::SetPosition(const QPoint &pt)
{
    CQNCaptionButton::SetPosition(pt);
    m_highlightRect = m_rect.adjusted(2, 2, -2, -2);
    m_textRect = m_rect.adjusted(8, 4, -8, -4);
}

void CQNMenuButton::Measure()
{
    const QFontMetrics metrics(m_font);
    QString shown = m_label;
    shown.remove(QLatin1Char('&'));
    // The extra 16 and 8 pixels are the margins SetPosition takes off again: 8 on each side, 4
    // above and below.
    m_width = metrics.horizontalAdvance(shown) + 16;
    m_height = metrics.height() + 8;
}

void CQNMenuButton::Draw(QPainter &painter, const QRect &clip)
{
    if (!m_visible || MissesClip(clip))
        return;
    const bool lit = m_hover || m_pressed || CQNCaptionBar::GetInstance()->m_openMenuRect == m_rect;
    if (lit)
        painter.fillRect(m_highlightRect, m_highlightColor);
    painter.setFont(m_font);
    painter.setPen(lit ? m_textHighlightColor : m_textColor);
    painter.drawText(m_textRect, Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextShowMnemonic, m_label);
}

void CQNMenuButton::OnLButtonDown(const QPoint &)
{
    CQNCaptionBar *bar = CQNCaptionBar::GetInstance();
    if (bar->m_openMenuRect == m_rect) {
        bar->m_openMenuRect = QRect();
        return;
    }
    OpenMenu();
}

void CQNMenuButton::OnMouseHover(const QPoint &pt)
{
    CQNCaptionButton::OnMouseHover(pt);
    // A null rectangle means that no menu shows, and then hovering opens nothing.
    if (!CQNCaptionBar::GetInstance()->m_openMenuRect.isNull())
        OpenMenu();
}

void CQNMenuButton::OnMouseLeave()
{
    m_pressed = false;
    CQNCaptionButton::OnMouseLeave();
}

void CQNMenuButton::OpenMenu()
{
    if (m_owner)
        TrackMenu(true, m_owner->CaptionToGlobal(QPoint(m_highlightRect.x() - 1, BottomOf(m_highlightRect))));
}
