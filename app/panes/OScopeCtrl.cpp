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
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::TabFocus);
    LayOut();
}

void COScopeCtrl::SetCompact(bool bCompact)
{
    m_bCompact = bCompact;
    LayOut();
}

void COScopeCtrl::SetRange(double dLower, double dUpper, int nDecimals)
{
    m_dLowerLimit = dLower;
    m_dUpperLimit = dUpper;
    m_nYDecimals = nDecimals;
    m_dRange = m_dUpperLimit - m_dLowerLimit;
    DrawGrid();
    DrawPlot();
}

void COScopeCtrl::SetXUnits(const QString &text)
{
    m_strXUnitsString = text;
    DrawGrid();
    DrawPlot();
}

void COScopeCtrl::SetYUnits(const QString &text)
{
    m_strYUnitsString = text;
    DrawGrid();
    DrawPlot();
}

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
    m_nTop = kTop;
    m_nRight = w - (m_bCompact ? kCompactMargin : kMarginRight);
    m_nBottom = h - (m_bCompact ? kCompactMargin : kMarginBottom);
    m_nPlotHeight = m_nBottom - m_nTop;
    // The back buffer follows the control's size, so any size draws whole.
    m_picture = QImage(qMax(1, w), qMax(1, h), QImage::Format_RGB32);
}

void COScopeCtrl::DrawGrid()
{
    // A hidden control learns its new size only here.
    if (m_picture.size() != QSize(qMax(1, width()), qMax(1, height())))
        FitPicture();
    m_picture.fill(m_crBackColor);
    m_nLeft = m_bCompact ? kCompactLeftEdge : kLeftEdge;
    m_nPlotWidth = m_nRight - m_nLeft;
    QPainter painter(&m_picture);
    painter.setPen(QPen(m_crGridColor, 0));
    const QPoint frame[] = {{m_nLeft, m_nTop},
                            {m_nRight + 1, m_nTop},
                            {m_nRight + 1, m_nBottom + 1},
                            {m_nLeft, m_nBottom + 1},
                            {m_nLeft, m_nTop}};
    painter.drawPolyline(frame, 5);
    const int mid = (m_nTop + m_nBottom) / 2;
    const int quarter = m_nPlotHeight / 4;
    for (int x = m_nLeft; x < m_nRight; x += 4) {
        painter.drawPoint(x, mid - quarter);
        painter.drawPoint(x, mid);
        painter.drawPoint(x, mid + quarter);
    }
    if (m_bCompact) {
        painter.setFont(LabelFont(11));
        painter.setPen(Qt::white);
        const QFontMetrics metrics(painter.font());
        const int width = metrics.horizontalAdvance(m_strTitle);
        painter.drawText((m_nLeft + m_nRight) / 2 - width / 2, m_nTop - 11 + metrics.ascent(), m_strTitle);
        return;
    }
    painter.setFont(LabelFont(14));
    painter.setPen(m_crTextColor);
    const QFontMetrics metrics(painter.font());
    // Labels hang by their right edge, at their top or on their baseline.
    auto rightAligned = [&](const QString &text, int x, int baselineY) {
        painter.drawText(x - metrics.horizontalAdvance(text), baselineY, text);
    };
    rightAligned(FormatFixed(m_dUpperLimit, 1), m_nLeft - 4, m_nTop + metrics.ascent());
    rightAligned(FormatFixed(m_dLowerLimit, m_nYDecimals), m_nLeft - 4, m_nBottom);
    const int belowAxis = m_nBottom + 4 + metrics.ascent();
    rightAligned(QStringLiteral("0"), m_nRight, belowAxis);
    painter.drawText(m_nLeft, belowAxis, QString::number(m_nPlotWidth / m_nShiftPixels));
    painter.drawText((m_nLeft + m_nRight) / 2 - metrics.horizontalAdvance(m_strXUnitsString) / 2, belowAxis,
                     m_strXUnitsString);
    painter.save();
    painter.translate(m_nLeft / 2, (m_nTop + m_nBottom) / 2);
    painter.rotate(-90);
    painter.drawText(-metrics.horizontalAdvance(m_strYUnitsString) / 2, 0, m_strYUnitsString);
    painter.restore();
}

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
    if (m_history.empty() || m_nPlotWidth <= 0)
        return;
    // Only the values that fit the plot are drawn, and only they raise the limit.
    const size_t drawable =
        std::min(m_history.size(), static_cast<size_t>(m_nPlotWidth / kPixelsPerValue + 1));
    const double highest =
        *std::max_element(m_history.begin(), m_history.begin() + static_cast<long>(drawable));
    if (highest >= m_dUpperLimit) {
        m_dUpperLimit = RaisedLimit(highest);
        m_nYDecimals = 1;
        m_dRange = m_dUpperLimit - m_dLowerLimit;
        DrawGrid();
    }
    QPainter painter(&m_picture);
    painter.setPen(QPen(m_crPlotColor, 0));
    QPolygon line;
    int x = m_nRight;
    for (size_t i = 0; i < drawable; ++i, x -= kPixelsPerValue) {
        line << QPoint(x, PlotY(m_history[i], m_dUpperLimit, m_nTop, m_nBottom));
        if (x <= m_nLeft)
            break;
    }
    if (line.size() == 1)
        painter.drawPoint(line.first());
    else
        painter.drawPolyline(line);
    m_dPreviousPosition = m_dCurrentPosition;
}

bool COScopeCtrl::IsFlatAt(double dValue) const
{
    // The plot is full and every value on it is this one: one more moves nothing.
    const size_t shown = m_nPlotWidth > 0 ? static_cast<size_t>(m_nPlotWidth / kPixelsPerValue + 1) : 0;
    if (shown == 0 || m_history.size() < shown)
        return false;
    return std::all_of(m_history.begin(), m_history.begin() + static_cast<long>(shown),
                       [dValue](double value) { return value == dValue; });
}

double COScopeCtrl::AppendPoint(double dNewPoint)
{
    const bool unchanged = IsFlatAt(dNewPoint);
    m_history.push_front(dNewPoint);
    if (m_history.size() > kMaxHistory)
        m_history.pop_back();
    const double previous = m_dCurrentPosition;
    m_dPreviousPosition = m_dCurrentPosition;
    m_dCurrentPosition = dNewPoint;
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

void COScopeCtrl::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_bCompact)
        event->ignore();
    else
        QWidget::mouseReleaseEvent(event);
}
