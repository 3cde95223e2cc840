#pragma once

#include <QColor>
#include <QRect>
#include <QString>
#include <QWidget>

class QPainter;

// Black or white, whichever reads better on the colour (the larger contrast
// ratio of the two), for a label drawn over a bar's fill.
QColor ReadableTextColor(const QColor &background);
// The contrast ratio of two colours (1 to 21), from their relative luminance.
double ContrastRatio(const QColor &a, const QColor &b);

// Fills the rectangle with skin colour 55 and draws the text over it (when
// not empty) in the text colour with the alignment flags.
void DrawTextCell(QPainter &painter, const QColor &textColor, const QColor &backColor, const QString &text,
                  const QRect &rect, int flags);

// A framed percentage bar with a centred "n%" label in `labelColor` over the
// empty part and `filledLabelColor` over the fill. The rectangle is adjusted
// in place (left + 1, right - 2, bottom - 1), as the list's cell drawing
// expects. Percent is clamped to 0-100; a cell too narrow for a fill gets the
// frame only, so a shrunk or hidden column never paints outside itself.
void DrawProgressCell(QPainter &painter, const QColor &labelColor, const QColor &filledLabelColor,
                      QRect &rect, int percent, const QColor &topColor, const QColor &bottomColor);

// A small control that shows one line of text, a framed text or a bar.
class CQNProgressBar : public QWidget
{
    Q_OBJECT

public:
    enum Mode { ModeText = 0, ModeFramedText = 1, ModeGrey = 2, ModeSkin = 3 };

    explicit CQNProgressBar(QWidget *parent = nullptr);

    void SetText(const QString &text, int flags);
    void SetFramedText(const QString &text, const QColor &textColor, const QColor &backColor, int flags);
    void SetPercent(int mode, int percent);

    int GetMode() const { return m_nMode; }
    int GetPercent() const { return m_percent; }
    QString GetText() const { return m_strText; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_nMode = ModeText;
    QString m_strText;
    int m_format = 0;
    int m_percent = 0;
    QColor m_textColor = Qt::black;
    QColor m_backColor = Qt::black;
};
