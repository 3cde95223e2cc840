/*
 * Extends the dropdown button with a count of detected videos and a menu entry for each. Measure
 * copies the count from CQNCaptionBar and sizes the texts, SetPosition places them from those
 * sizes, and Draw enables and paints from the same count, so they must run in that order.
 * AddMenuItems reads the list afresh when the menu is filled.
 */
#include "app/caption/QNComboboxAdvancedButton.h"

#include "app/caption/QNCaptionBar.h"

#include <QFontMetrics>

CQNComboboxAdvancedButton::CQNComboboxAdvancedButton()
{
    m_fontBold = CellFont(QStringLiteral("Tahoma"), 16, 700);
}

void CQNComboboxAdvancedButton::SetPosition(const QPoint &pt)
{
    // The base class places picture, label and arrow first; label and arrow then move right to
    // make room for the count.
    CQNComboboxButton::SetPosition(pt);
    const QRect r = m_rect.adjusted(2, 2, -2, -2);
    const int c = r.y() + r.height() / 2;
    m_rcCount = QRect(RightOf(m_imageRect) + 4, c - m_countSize.height() / 2, m_countSize.width(),
                      m_countSize.height());
    // Without its label the arrow follows the count at the same gap.
    m_labelRect.moveLeft(RightOf(m_rcCount) + (m_compact ? 0 : 4));
    m_arrowRect.moveLeft(RightOf(m_labelRect) + 4);
}

void CQNComboboxAdvancedButton::Measure()
{
    m_nCount = static_cast<int>(CQNCaptionBar::GetInstance()->GetDetectedVideos().size());
    // Must be the font Draw picks for the same count, or the bold text would outgrow its
    // rectangle.
    const QFontMetrics metrics(m_nCount ? m_fontBold : m_font);
    m_labelSize = QSize(metrics.horizontalAdvance(m_label), metrics.height());
    m_countSize = QSize(metrics.horizontalAdvance(QString::number(m_nCount)), metrics.height());
    // The 12 is three gaps of 4 and the last 4 the side margins: picture 20, label 60, count 8 and
    // arrow 10 give 114.
    m_width = GetFrameWidth() + m_labelSize.width() + m_countSize.width() + 12
        + (m_hasDropdown ? ArrowFrameWidth() : 0) + 4;
    m_height = qMax(qMax(m_imageHeight, m_labelSize.height()), m_countSize.height()) + 4;
}

void CQNComboboxAdvancedButton::Draw(QPainter &painter, const QRect &)
{
    // Enabled follows the count of the last measure; the bar measures at every layout.
    m_enabled = m_nCount != 0;
    if (!m_visible)
        return;
    // Hovering changes nothing here: the frame is hot while there are videos and disabled
    // otherwise.
    const int frame = m_enabled ? 2 : 0;
    DrawFrame(painter, m_bitmap, GetFrameWidth(), frame, m_imageRect.topLeft());
    DrawFrame(painter, m_dropdownBitmap, ArrowFrameWidth(), frame, m_arrowRect.topLeft());
    painter.setFont(m_nCount ? m_fontBold : m_font);
    painter.setPen(m_enabled ? m_textHotColor : m_textColor);
    if (!m_compact)
        painter.drawText(m_labelRect, Qt::AlignVCenter | Qt::TextSingleLine, m_label);
    painter.drawText(m_rcCount, Qt::AlignVCenter | Qt::TextSingleLine, QString::number(m_nCount));
}

void CQNComboboxAdvancedButton::AddMenuItems(QList<LANGUAGE_MENU_ITEM> &items)
{
    const std::vector<VIDEO_PARSE_RESULT> &videos = CQNCaptionBar::GetInstance()->GetDetectedVideos();
    for (size_t i = 0; i < videos.size(); ++i) {
        LANGUAGE_MENU_ITEM item;
        item.nCommandID = static_cast<unsigned int>(kFirstVideoCommand + static_cast<int>(i));
        item.strText = CQNCaptionBar::VideoMenuText(videos[i]);
        // Inserting at the same place puts later videos first: items A, B, C with videos 0 and 1
        // become A, B, 1, 0, C. The command id keeps the list index, not the menu row. The minimum
        // keeps the position valid in a menu of fewer than two items.
        items.insert(qMin<qsizetype>(kVideoInsertPosition, items.size()), item);
    }
}
