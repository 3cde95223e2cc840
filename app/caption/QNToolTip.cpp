/*
 * Shows one line of text in a small window of its own. Show copies the pending text, sizes the
 * window to it and paintEvent draws that copy, so a text set meanwhile appears after Hide and the
 * next Show.
 */
#include "app/caption/QNToolTip.h"

#include <QPainter>

namespace {

QFont TipFont()
{
    QFont font = QWidget().font();
    font.setPixelSize(15);
    font.setWeight(QFont::Normal);
    return font;
}

} // namespace

CQNToolTip::CQNToolTip()
    : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFont(TipFont());
}

bool CQNToolTip::Show(const QPoint &globalPos)
{
    if (m_strText.isEmpty() || m_shown)
        return false;
    m_shown = true;
    m_shownText = m_strText;
    const QFontMetrics metrics(font());
    resize(metrics.horizontalAdvance(m_shownText) + 7, metrics.height() + 2);
    move(globalPos + QPoint(1, 1));
    show();
    update();
    return true;
}

void CQNToolTip::Hide()
{
    hide();
    m_shown = false;
}

void CQNToolTip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::ToolTipBase));
    painter.setPen(Qt::black);
    // A one-pixel outline reaches one pixel past the rectangle's size, hence the -1.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    painter.setPen(palette().color(QPalette::ToolTipText));
    // The y given to drawText is the baseline, so the ascent is added.
    painter.drawText(3, 1 + QFontMetrics(font()).ascent(), m_shownText);
}
