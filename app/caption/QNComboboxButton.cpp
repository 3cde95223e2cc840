/*
 * Lays out, paints and opens a button made of picture, label and arrow. Measure has to run before
 * SetPosition and CompactSize, which build on its sizes; Draw then maps the button's state to one
 * frame number used for picture and arrow alike. A press opens the menu through TrackMenu, unless
 * the rectangle kept in the shared CQNCaptionBar says this button's dropdown is the open one.
 */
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
    m_textColor = Color(57);
    m_textHotColor = Color(58);
}

void CQNComboboxButton::SetDropdownImage(const QImage &bitmap, int width, int height)
{
    m_dropdownBitmap = bitmap;
    m_dropdownWidth = width;
    m_dropdownHeight = height;
}

int CQNComboboxButton::ArrowFrameWidth() const
{
    // The arrow image is split into as many frames as the picture: 30 pixels and 3 frames give 10.
    // No frames gives 0 instead of a division by zero.
    return m_frameCount ? m_dropdownWidth / static_cast<int>(m_frameCount) : 0;
}

void CQNComboboxButton::SetPosition(const QPoint &pt)
{
    CQNCaptionButton::SetPosition(pt);
    const QRect r = m_rect.adjusted(2, 2, -2, -2);
    const int c = r.y() + r.height() / 2;
    m_imageRect = QRect(r.x(), c - m_imageHeight / 2, GetFrameWidth(), m_imageHeight);
    m_labelRect = QRect(RightOf(m_imageRect) + 4, c - m_labelSize.height() / 2,
                        m_compact ? 0 : m_labelSize.width(), m_labelSize.height());
    if (m_compact)
        m_labelRect.moveLeft(RightOf(m_imageRect)); // the arrow follows the picture at the same gap
    // The rectangle spans the whole arrow strip, but drawing uses only its top left corner and one
    // frame's width.
    m_arrowRect =
        QRect(RightOf(m_labelRect) + 4, c - m_dropdownHeight / 2 + 2, m_dropdownWidth, m_dropdownHeight);
}

void CQNComboboxButton::Measure()
{
    const QFontMetrics metrics(m_font);
    m_labelSize = QSize(metrics.horizontalAdvance(m_label), metrics.height());
    // The 12 is two side margins of 2 and two gaps of 4: picture 20, label 50 and arrow 10 give
    // 92.
    m_width = GetFrameWidth() + m_labelSize.width() + (m_hasDropdown ? ArrowFrameWidth() : 0) + 12;
    m_height = qMax(m_labelSize.height(), m_imageHeight) + 4;
}

QSize CQNComboboxButton::CompactSize() const
{
    // Drops the label and one gap: 92 with a label of 50 becomes 38.
    return QSize(m_width - m_labelSize.width() - 4, m_height);
}

int CQNComboboxButton::FrameIndex(bool enabled, bool hover, bool pressed)
{
    // Disabled wins over hover and press.
    if (!enabled)
        return 0;
    return hover || pressed ? 2 : 1;
}

void CQNComboboxButton::DrawParts(QPainter &painter, int frame)
{
    DrawFrame(painter, m_bitmap, GetFrameWidth(), frame, m_imageRect.topLeft());
    DrawFrame(painter, m_dropdownBitmap, ArrowFrameWidth(), frame, m_arrowRect.topLeft());
    if (m_compact)
        return;
    painter.setFont(m_font);
    painter.setPen(frame == 2 ? m_textHotColor : m_textColor);
    painter.drawText(m_labelRect, Qt::AlignVCenter | Qt::TextSingleLine, m_label);
}

void CQNComboboxButton::Draw(QPainter &painter, const QRect &clip)
{
    if (!m_visible || MissesClip(clip))
        return;
    DrawParts(painter, FrameIndex(m_enabled, m_hover, m_pressed));
}

void CQNComboboxButton::OnLButtonDown(const QPoint &)
{
    if (!m_enabled)
        return;
    CQNCaptionBar *bar = CQNCaptionBar::GetInstance();
    // The open dropdown is recognised by its rectangle. Forgetting it here without opening the
    // menu again lets the next press open it.
    if (bar->m_openDropdownRect == m_rect) {
        bar->m_openDropdownRect = QRect();
        return;
    }
    if (m_owner)
        TrackMenu(false, m_owner->CaptionToGlobal(QPoint(m_rect.x() - 1, BottomOf(m_rect))));
}
