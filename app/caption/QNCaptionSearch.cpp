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
    m_crBack = Color(61);
    m_crPlaceholder = Color(63);
    m_crText = Color(64);
}

void CQNCaptionSearch::SetPosition(const QPoint &pt)
{
    CQNCaptionControl::SetPosition(pt);
    m_rcInner = m_rect.adjusted(0, 2, 0, -2);
    const int y = (m_rcInner.y() + BottomOf(m_rcInner)) / 2 - m_nImageHeight / 2;
    const int arrowLeft = RightOf(m_rect) - GetFrameWidth() + 2;
    m_rcArrow = QRect(arrowLeft, y, RightOf(m_rect) - arrowLeft, m_nImageHeight);
    m_rcText = QRect(m_rect.x() + 4, m_rect.y() + 4, arrowLeft - 4 - (m_rect.x() + 4), m_rect.height() - 8);
}

void CQNCaptionSearch::OnMouseHover(const QPoint &)
{
    if (!m_pPopup || m_pPopup->isVisible() || !m_bVisible || !m_pOwner)
        return;
    m_pPopup->move(m_rcInner.topLeft());
    m_pPopup->resize(m_rcInner.size());
    m_pPopup->FitCombo(m_rcInner);
    m_pPopup->Show();
}

void CQNCaptionSearch::Draw(QPainter &painter, const QRect &clip)
{
    if (MissesClip(clip))
        return;
    m_bVisible = m_pOwner && m_pOwner->CaptionWindowWidth() - m_rect.x() >= kSearchBoxRightRoom;
    if (!m_bVisible)
        return;
    painter.fillRect(m_rcInner, m_crBack);
    if (GetFrameCount() == 2)
        DrawFrame(painter, m_bitmap, GetFrameWidth(), 0, m_rcArrow.topLeft());
    if (!m_pPopup)
        return;
    const QString text = m_pPopup->GetText();
    const bool placeholder =
        text.isEmpty() || text == CLanguageText::Load(306) || text == CLanguageText::Load(307);
    painter.setFont(m_font);
    painter.setPen(placeholder ? m_crPlaceholder : m_crText);
    painter.drawText(m_rcText, Qt::AlignVCenter | Qt::TextSingleLine, text);
}

int CQNCaptionSearch::LeastWidth() const
{
    return m_pPopup ? m_pPopup->LeastWidth() : kSearchBoxMinWidth;
}

void CQNCaptionSearch::SetSearchWindow(CQNCaptionSearchWnd *popup)
{
    m_pPopup = popup;
    if (m_pPopup)
        m_pPopup->setFont(m_font);
}
