#pragma once

#include <QComboBox>

// The editable box of the caption's web search, with the history of this
// window's searches (kept while the window lives, never saved). An empty box
// shows the placeholder of the caption bar's search type; Enter runs the
// search; of the Control keys only select-all, copy, paste and cut act.
class CQNCaptionComboboxSearch : public QComboBox
{
    Q_OBJECT
public:
    explicit CQNCaptionComboboxSearch(QWidget *parent = nullptr);

    // Takes the placeholder of the current search type; the typed text is
    // cleared when force is set or when it is one of the two placeholder texts.
    void ResetPlaceholder(bool force);
    // Adds the trimmed text to the history (unless an entry equals it, ignoring
    // case) and asks for the search address of it.
    void RunSearch();
    QString GetText() const { return currentText(); }
    // The least width at which the box shows its placeholder whole.
    int LeastWidth() const;

signals:
    // The search address, to be opened on the browser side (UM_OPEN_URL).
    void searchRequested(const QString &address);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    bool IsPlaceholderText(const QString &text) const;
};
