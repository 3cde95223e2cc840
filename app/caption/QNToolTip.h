#pragma once

#include <QString>
#include <QWidget>

// A one-line tip window of the drop window: the text in the tip colours with a
// black outline, sized to the text (width + 7, height + 2), shown without
// taking the focus.
class CQNToolTip : public QWidget
{
    Q_OBJECT

public:
    CQNToolTip();

    void SetText(const QString &text) { m_strText = text; }
    QString GetText() const { return m_strText; }
    // Shows the tip with its top-left at the screen point (+1, +1); false when
    // the text is empty or the tip is already shown (its text then stays).
    bool Show(const QPoint &globalPos);
    void Hide();
    bool IsShown() const { return m_shown; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_strText;
    QString m_shownText;
    bool m_shown = false;
};
