#pragma once

#include <QColor>
#include <QWidget>
#include <cstdint>

// The title strip at the top of each options page: a grey vertical gradient
// with the page's title in bold at the left. Only the painting is its own; the
// title is the widget's text.
class CQNCaption : public QWidget
{
    Q_OBJECT
public:
    explicit CQNCaption(const QString &title = QString(), QWidget *parent = nullptr);

    void SetText(const QString &title);
    QString GetText() const { return m_strTitle; }
    // The border the gradient keeps from the edges (0: the whole strip).
    void SetBorderWidth(int width);

    // The colour (0x00BBGGRR) with its lightness raised by 0.3 of the full
    // scale, on the 0..240 hue-lightness-saturation scale with rounding.
    static uint32_t Lighten(uint32_t colorRef);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void DrawBackground(QPainter &painter, const QRect &rect) const;
    void DrawText(QPainter &painter, const QRect &rect) const;

    QString m_strTitle;
    int m_fontHeight = 18;
    QString m_fontFace = QStringLiteral("Verdana");
    int m_gradient = 1;
    uint32_t m_crBackground = 0xFFFFFF;
    uint32_t m_crBase = 0xA8A8A8;
    uint32_t m_crText = 0x000000;
    int m_border = 0;
};
