/*
 * Draws a chart into an off-screen image and copies that image to the screen on each paint.
 * AppendPoint puts a value at the front of the history, then runs DrawGrid, DrawPlot and update()
 * in that order. DrawGrid has to come first: it erases the image and computes the left edge and
 * plot width that DrawPlot and IsFlatAt rely on. DrawPlot may raise the upper limit, and then
 * calls DrawGrid again itself so that the labels match the new scale.
 */
#include "app/panes/OScopeCtrl.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr int kTop = 10;
constexpr int kMarginRight = 10;
constexpr int kMarginBottom = 25;
constexpr int kCompactMargin = 5;
constexpr int kLeftEdge = 54;
constexpr int kCompactLeftEdge = 3;
constexpr int kPixelsPerValue = 2;

QString FormatFixed(double value, int decimals)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.*lf", decimals, value);
    return QString::fromLatin1(text);
}

QFont LabelFont(int pixelSize)
{
    QFont font(QStringLiteral("Helvetica"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixelSize);
    font.setWeight(QFont::Light);
    return font;
}

} // namespace

COScopeCtrl::COScopeCtrl(QWidget *parent)
    : QWidget(parent)
{
    // Qt skips erasing the background with this attribute; that works because the picture is as
    // large as the control and covers each of its pixels.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::TabFocus);
    LayOut();
}

void COScopeCtrl::SetCompact(bool bCompact)
{
    m_bCompact = bCompact;
    LayOut();
}

// A limit below the drawn values does not last: with 20 on the plot, SetRange(0, 10, 3) ends with
// an upper limit of 21 and 1 decimal, since DrawPlot raises it at once.
void COScopeCtrl::SetRange(double dLower, double dUpper, int nDecimals)
{
    m_lowerLimit = dLower;
    m_upperLimit = dUpper;
    m_yDecimals = nDecimals;
    m_range = m_upperLimit - m_lowerLimit;
    DrawGrid();
    DrawPlot();
}

void COScopeCtrl::SetXUnits(const QString &text)
{
    m_xUnitsString = text;
    DrawGrid();
    DrawPlot();
}

void COScopeCtrl::SetYUnits(const QString &text)
{
    m_yUnitsString = text;
    DrawGrid();
    DrawPlot();
}

// Only stored here; the text appears when DrawGrid next runs in the compact form.
void COScopeCtrl::SetTitle(const QString &text)
{
    m_strTitle = text;
}

void COScopeCtrl::SetBackgroundColour(const QColor &colour)
{
    m_crBackColor = colour;
    DrawGrid();
    DrawPlot();
}

void COScopeCtrl::SetGridColour(const QColor &colour)
{
    m_crGridColor = colour;
    DrawGrid();
    DrawPlot();
}

void COScopeCtrl::SetTextColour(const QColor &colour)
{
    m_crTextColor = colour;
    DrawGrid();
    DrawPlot();
}

void COScopeCtrl::SetPlotColour(const QColor &colour)
{
    m_crPlotColor = colour;
    DrawGrid();
    DrawPlot();
}

void COScopeCtrl::LayOut()
{
    FitPicture();
    DrawGrid();
    DrawPlot();
}

void COScopeCtrl::FitPicture()
{
    const int w = width();
    const int h = height();
    m_top = kTop;
    // Example for a 400 x 200 control: the normal form gets right 390, bottom 175 and plot height
    // 165, the compact form right 395 and bottom 195.
    m_right = w - (m_bCompact ? kCompactMargin : kMarginRight);
    m_bottom = h - (m_bCompact ? kCompactMargin : kMarginBottom);
    m_plotHeight = m_bottom - m_top;
    // The back buffer follows the control's size, so any size draws whole.
    m_picture = QImage(qMax(1, w), qMax(1, h), QImage::Format_RGB32);
}

void COScopeCtrl::DrawGrid()
{
    // A hidden control learns its new size only here.
    if (m_picture.size() != QSize(qMax(1, width()), qMax(1, height())))
        FitPicture();
    m_picture.fill(m_crBackColor);
    m_left = m_bCompact ? kCompactLeftEdge : kLeftEdge;
    m_plotWidth = m_right - m_left;
    QPainter painter(&m_picture);
    painter.setPen(QPen(m_crGridColor, 0));
    // The right and bottom sides lie one pixel outside the plot, so a point on m_right or m_bottom
    // does not fall on the frame.
    const QPoint frame[] = {{m_left, m_top},
                            {m_right + 1, m_top},
                            {m_right + 1, m_bottom + 1},
                            {m_left, m_bottom + 1},
                            {m_left, m_top}};
    painter.drawPolyline(frame, 5);
    // Three dotted lines, one dot every 4 pixels. With top 10 and bottom 175, mid is 92 and
    // quarter is 41, so they lie at y 51, 92 and 133.
    const int mid = (m_top + m_bottom) / 2;
    const int quarter = m_plotHeight / 4;
    for (int x = m_left; x < m_right; x += 4) {
        painter.drawPoint(x, mid - quarter);
        painter.drawPoint(x, mid);
        painter.drawPoint(x, mid + quarter);
    }
    if (m_bCompact) {
        painter.setFont(LabelFont(11));
        painter.setPen(Qt::white);
        const QFontMetrics metrics(painter.font());
        const int width = metrics.horizontalAdvance(m_strTitle);
        painter.drawText((m_left + m_right) / 2 - width / 2, m_top - 11 + metrics.ascent(), m_strTitle);
        return;
    }
    painter.setFont(LabelFont(14));
    painter.setPen(m_crTextColor);
    const QFontMetrics metrics(painter.font());
    // Labels hang by their right edge, at their top or on their baseline.
    auto rightAligned = [&](const QString &text, int x, int baselineY) {
        painter.drawText(x - metrics.horizontalAdvance(text), baselineY, text);
    };
    rightAligned(FormatFixed(m_upperLimit, 1), m_left - 4, m_top + metrics.ascent());
    rightAligned(FormatFixed(m_lowerLimit, m_yDecimals), m_left - 4, m_bottom);
    const int belowAxis = m_bottom + 4 + metrics.ascent();
    rightAligned(QStringLiteral("0"), m_right, belowAxis);
    painter.drawText(m_left, belowAxis, QString::number(m_plotWidth / m_shiftPixels));
    painter.drawText((m_left + m_right) / 2 - metrics.horizontalAdvance(m_xUnitsString) / 2, belowAxis,
                     m_xUnitsString);
    // Turned by -90 degrees the unit text reads upwards, centred on the plot's middle; save and
    // restore keep the moved origin from later drawing.
    painter.save();
    painter.translate(m_left / 2, (m_top + m_bottom) / 2);
    painter.rotate(-90);
    painter.drawText(-metrics.horizontalAdvance(m_yUnitsString) / 2, 0, m_yUnitsString);
    painter.restore();
}

// Scales from 0 at the bottom: value 5 of limit 10 between 10 and 175 is 82.5 pixels, cut to 82,
// so y is 93. A limit of 0 or less returns the bottom edge instead of dividing by it.
int COScopeCtrl::PlotY(double dValue, double dUpper, int nTop, int nBottom)
{
    if (dUpper <= 0)
        return nBottom;
    return nBottom - static_cast<int>(std::trunc(dValue / dUpper * (nBottom - nTop)));
}

double COScopeCtrl::RaisedLimit(double dValue)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", dValue + 1);
    return std::strtod(text, nullptr);
}

void COScopeCtrl::DrawPlot()
{
    // A width of 0 or less has to leave here, as the cast to size_t below would turn a negative
    // count into a huge one. Past this test drawable is at least 1, so max_element has a value to
    // point to.
    if (m_history.empty() || m_plotWidth <= 0)
        return;
    // Only the values that fit the plot are drawn, and only they raise the limit.
    const size_t drawable =
        std::min(m_history.size(), static_cast<size_t>(m_plotWidth / kPixelsPerValue + 1));
    const double highest =
        *std::max_element(m_history.begin(), m_history.begin() + static_cast<long>(drawable));
    // A value equal to the limit raises it too: 10 on a limit of 10 gives 11. DrawGrid must run
    // before the painter below is opened, because an image takes one active painter at a time and
    // DrawGrid may even replace the image.
    if (highest >= m_upperLimit) {
        m_upperLimit = RaisedLimit(highest);
        m_yDecimals = 1;
        m_range = m_upperLimit - m_lowerLimit;
        DrawGrid();
    }
    QPainter painter(&m_picture);
    painter.setPen(QPen(m_crPlotColor, 0));
    QPolygon line;
    // Walks from the newest value at the right edge to older ones on the left. A plot from 54 to
    // 390 is 336 wide and takes 336 / 2 + 1 = 169 values, the last at x 54.
    int x = m_right;
    for (size_t i = 0; i < drawable; ++i, x -= kPixelsPerValue) {
        line << QPoint(x, PlotY(m_history[i], m_upperLimit, m_top, m_bottom));
        if (x <= m_left)
            break;
    }
    // A polyline of one point draws nothing, so the first value is drawn as a dot.
    if (line.size() == 1)
        painter.drawPoint(line.first());
    else
        painter.drawPolyline(line);
    m_previousPosition = m_currentPosition;
}

// Uses the same count as DrawPlot. A plot that is not full yet is never flat, since even an equal
// value makes the line longer.
bool COScopeCtrl::IsFlatAt(double dValue) const
{
    // The plot is full and every value on it is this one: one more moves nothing.
    const size_t shown = m_plotWidth > 0 ? static_cast<size_t>(m_plotWidth / kPixelsPerValue + 1) : 0;
    if (shown == 0 || m_history.size() < shown)
        return false;
    return std::all_of(m_history.begin(), m_history.begin() + static_cast<long>(shown),
                       [dValue](double value) { return value == dValue; });
}

double COScopeCtrl::AppendPoint(double dNewPoint)
{
    // Asked before the value is pushed: the test is about the picture as it stands now.
    const bool unchanged = IsFlatAt(dNewPoint);
    m_history.push_front(dNewPoint);
    if (m_history.size() > kMaxHistory)
        m_history.pop_back();
    // The first call returns 0, the initial m_currentPosition.
    const double previous = m_currentPosition;
    m_previousPosition = m_currentPosition;
    m_currentPosition = dNewPoint;
    // An idle chart draws nothing: the same line again is the same picture.
    if (unchanged)
        return previous;
    DrawGrid();
    DrawPlot();
    update();
    return previous;
}

void COScopeCtrl::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.drawImage(0, 0, m_picture);
}

void COScopeCtrl::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    LayOut();
}

void COScopeCtrl::mousePressEvent(QMouseEvent *event)
{
    // The compact graph belongs to the drop window: its clicks drag and open
    // the window's menu.
    if (m_bCompact)
        event->ignore();
    else
        QWidget::mousePressEvent(event);
}

// Ignored in the compact form just like the press, so the parent receives both halves of a click.
void COScopeCtrl::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_bCompact)
        event->ignore();
    else
        QWidget::mouseReleaseEvent(event);
}
