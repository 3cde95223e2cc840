/*
 * Paints the search box's background, arrow and text into the caption, and on hover lays the real
 * editable window over the same spot. SetPosition computes the rectangles that both steps use.
 * Draw also decides from the window's width whether the box is shown, and OnMouseHover relies on
 * that stored answer.
 */
#include "app/caption/QNCaptionSearch.h"

#include "app/caption/CaptionOwner.h"
#include "app/caption/QNCaptionSearchWnd.h"
#include "core/CaptionLayout.h"
#include "util/LanguageText.h"

CQNCaptionSearch::CQNCaptionSearch()
{
    m_font = CellFont(QStringLiteral("Tahoma"), 16, 400);
    ApplySkinColors();
}

void CQNCaptionSearch::ApplySkinColors()
{
    m_backColor = Color(61);
    m_placeholderColor = Color(63);
    m_textColor = Color(64);
}

void CQNCaptionSearch::SetPosition(const QPoint &pt)
{
    CQNCaptionControl::SetPosition(pt);
    m_innerRect = m_rect.adjusted(0, 2, 0, -2);
    const int y = (m_innerRect.y() + BottomOf(m_innerRect)) / 2 - m_imageHeight / 2;
    // With the left edge at 0, the right edge at 300 and a frame 20 wide, the arrow starts at 282
    // and the text runs from 4 to 278.
    const int arrowLeft = RightOf(m_rect) - GetFrameWidth() + 2;
    m_arrowRect = QRect(arrowLeft, y, RightOf(m_rect) - arrowLeft, m_imageHeight);
    m_textRect = QRect(m_rect.x() + 4, m_rect.y() + 4, arrowLeft - 4 - (m_rect.x() + 4), m_rect.height() - 8);
}

void CQNCaptionSearch::OnMouseHover(const QPoint &)
{
    // A search window already showing is left alone, so hovering does not disturb its geometry or
    // text during typing.
    if (!m_popup || m_popup->isVisible() || !m_visible || !m_owner)
        return;
    m_popup->move(m_innerRect.topLeft());
    m_popup->resize(m_innerRect.size());
    m_popup->FitCombo(m_innerRect);
    m_popup->Show();
}

void CQNCaptionSearch::Draw(QPainter &painter, const QRect &clip)
{
    if (MissesClip(clip))
        return;
    // Worked out only when the paint touches the box; a paint elsewhere keeps the earlier answer.
    m_visible = m_owner && m_owner->CaptionWindowWidth() - m_rect.x() >= kSearchBoxRightRoom;
    if (!m_visible)
        return;
    painter.fillRect(m_innerRect, m_backColor);
    if (GetFrameCount() == 2)
        DrawFrame(painter, m_bitmap, GetFrameWidth(), 0, m_arrowRect.topLeft());
    if (!m_popup)
        return;
    const QString text = m_popup->GetText();
    // Placeholder texts take the paler role's colour; an empty text selects it too but draws
    // nothing.
    const bool placeholder =
        text.isEmpty() || text == CLanguageText::Load(306) || text == CLanguageText::Load(307);
    painter.setFont(m_font);
    painter.setPen(placeholder ? m_placeholderColor : m_textColor);
    painter.drawText(m_textRect, Qt::AlignVCenter | Qt::TextSingleLine, text);
}

int CQNCaptionSearch::LeastWidth() const
{
    return m_popup ? m_popup->LeastWidth() : kSearchBoxMinWidth;
}

void CQNCaptionSearch::SetSearchWindow(CQNCaptionSearchWnd *popup)
{
    m_popup = popup;
    // The same font keeps painted and editable text alike.
    if (m_popup)
        m_popup->setFont(m_font);
}
