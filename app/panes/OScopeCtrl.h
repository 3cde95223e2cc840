#pragma once

#include <QColor>
#include <QImage>
#include <QRect>
#include <QString>
#include <QWidget>
#include <deque>

// A scrolling line chart: one value per call of AppendPoint, 2 pixels per
// value, the newest on the plot's right edge; the y axis runs from 0 at the
// bottom edge to the upper limit at the top, and the upper limit grows to a
// value + 1 whenever a drawn value reaches it (it never shrinks). The normal
// form draws axis labels; the compact form (the drop window's graph) draws
// only a title above the plot, and leaves its mouse events to its parent.
//
// Host: `new COScopeCtrl(parent)`, SetRange, units and colours, then
// AppendPoint once a tick; it draws into a back buffer of its own size.
class COScopeCtrl : public QWidget
{
    Q_OBJECT

public:
    // Only the values the widest plot can show are kept.
    static constexpr size_t kMaxHistory = 4096;

    explicit COScopeCtrl(QWidget *parent = nullptr);

    void SetCompact(bool bCompact);
    bool IsCompact() const { return m_bCompact; }
    void SetRange(double dLower, double dUpper, int nDecimals);
    void SetXUnits(const QString &text);
    void SetYUnits(const QString &text);
    QString GetXUnits() const { return m_xUnitsString; }
    QString GetYUnits() const { return m_yUnitsString; }
    void SetTitle(const QString &text);
    QString GetTitle() const { return m_strTitle; }
    void SetBackgroundColour(const QColor &colour);
    void SetGridColour(const QColor &colour);
    void SetTextColour(const QColor &colour);
    void SetPlotColour(const QColor &colour);
    QColor GetBackgroundColour() const { return m_crBackColor; }
    QColor GetPlotColour() const { return m_crPlotColor; }

    // Appends the value and redraws; returns the value appended before it.
    double AppendPoint(double dNewPoint);
    void DrawGrid();
    void DrawPlot();

    double GetUpperLimit() const { return m_upperLimit; }
    int GetDecimals() const { return m_yDecimals; }
    const std::deque<double> &History() const { return m_history; }
    QRect PlotRect() const { return QRect(QPoint(m_left, m_top), QPoint(m_right, m_bottom)); }
    // What the control shows (grid and plot), the size of the control.
    const QImage &Picture() const { return m_picture; }

    // The y of a value on a plot from `top` to `bottom` with that upper limit.
    static int PlotY(double dValue, double dUpper, int nTop, int nBottom);
    // "%.2f" of value + 1, read back: the upper limit after a value reached it.
    static double RaisedLimit(double dValue);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    bool IsFlatAt(double dValue) const;
    void LayOut();
    void FitPicture();

    QString m_strTitle;
    bool m_bCompact = false;
    int m_shiftPixels = 4;
    int m_yDecimals = 3;
    QString m_xUnitsString = QStringLiteral("Samples");
    QString m_yUnitsString = QStringLiteral("Y units");
    QColor m_crBackColor = QColor(0, 0, 0);
    QColor m_crGridColor = QColor(0, 0xFF, 0xFF); // cyan
    QColor m_crTextColor = QColor(0, 0, 0);
    QColor m_crPlotColor = QColor(0xFF, 0xFF, 0xFF);
    double m_currentPosition = 0;
    double m_previousPosition = 0;
    int m_plotHeight = 0;
    int m_plotWidth = 0;
    double m_lowerLimit = -10;
    double m_upperLimit = 10;
    double m_range = 20;
    int m_left = 0; // the plot edges, right and bottom on the last pixel inside
    int m_top = 10;
    int m_right = 0;
    int m_bottom = 0;
    QImage m_picture;
    std::deque<double> m_history; // newest first
};
