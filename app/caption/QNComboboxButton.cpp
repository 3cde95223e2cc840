#include "app/caption/QNComboboxButton.h"

#include "app/caption/CaptionOwner.h"
#include "app/caption/QNCaptionBar.h"

#include <QFontMetrics>

CQNComboboxButton::CQNComboboxButton()
{
    m_font = CellFont(QStringLiteral("Tahoma"), 16, 400);
    ApplySkinColors();
}

void CQNComboboxButton::ApplySkinColors()
{
    m_crText = Color(57);
    m_crTextHot = Color(58);
}

void CQNComboboxButton::SetDropdownImage(const QImage &bitmap, int width, int height)
{
    m_dropdownBitmap = bitmap;
    m_dropdownWidth = width;
    m_dropdownHeight = height;
}

int CQNComboboxButton::ArrowFrameWidth() const
{
    return m_nFrameCount ? m_dropdownWidth / static_cast<int>(m_nFrameCount) : 0;
}

void CQNComboboxButton::SetPosition(const QPoint &pt)
{
    CQNCaptionButton::SetPosition(pt);
    const QRect r = m_rect.adjusted(2, 2, -2, -2);
    const int c = r.y() + r.height() / 2;
    m_rcImage = QRect(r.x(), c - m_nImageHeight / 2, GetFrameWidth(), m_nImageHeight);
    m_rcLabel = QRect(RightOf(m_rcImage) + 4, c - m_labelSize.height() / 2,
                      m_bCompact ? 0 : m_labelSize.width(), m_labelSize.height());
    if (m_bCompact)
        m_rcLabel.moveLeft(RightOf(m_rcImage)); // the arrow follows the picture at the same gap
    m_rcArrow =
        QRect(RightOf(m_rcLabel) + 4, c - m_dropdownHeight / 2 + 2, m_dropdownWidth, m_dropdownHeight);
}

void CQNComboboxButton::Measure()
{
    const QFontMetrics metrics(m_font);
    m_labelSize = QSize(metrics.horizontalAdvance(m_strLabel), metrics.height());
    m_nWidth = GetFrameWidth() + m_labelSize.width() + (m_bHasDropdown ? ArrowFrameWidth() : 0) + 12;
    m_nHeight = qMax(m_labelSize.height(), m_nImageHeight) + 4;
}

QSize CQNComboboxButton::CompactSize() const
{
    return QSize(m_nWidth - m_labelSize.width() - 4, m_nHeight);
}

int CQNComboboxButton::FrameIndex(bool enabled, bool hover, bool pressed)
{
    if (!enabled)
        return 0;
    return hover || pressed ? 2 : 1;
}

void CQNComboboxButton::DrawParts(QPainter &painter, int frame)
{
    DrawFrame(painter, m_bitmap, GetFrameWidth(), frame, m_rcImage.topLeft());
    DrawFrame(painter, m_dropdownBitmap, ArrowFrameWidth(), frame, m_rcArrow.topLeft());
    if (m_bCompact)
        return;
    painter.setFont(m_font);
    painter.setPen(frame == 2 ? m_crTextHot : m_crText);
    painter.drawText(m_rcLabel, Qt::AlignVCenter | Qt::TextSingleLine, m_strLabel);
}

void CQNComboboxButton::Draw(QPainter &painter, const QRect &clip)
{
    if (!m_bVisible || MissesClip(clip))
        return;
    DrawParts(painter, FrameIndex(m_bEnabled, m_bHover, m_bPressed));
}

void CQNComboboxButton::OnLButtonDown(const QPoint &)
{
    if (!m_bEnabled)
        return;
    CQNCaptionBar *bar = CQNCaptionBar::GetInstance();
    if (bar->m_rcOpenDropdown == m_rect) {
        bar->m_rcOpenDropdown = QRect();
        return;
    }
    if (m_pOwner)
        TrackMenu(false, m_pOwner->CaptionToGlobal(QPoint(m_rect.x() - 1, BottomOf(m_rect))));
}
