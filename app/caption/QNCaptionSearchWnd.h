#pragma once

#include <QWidget>

class CQNCaptionComboboxSearch;

// The search box of a main window's caption: holds the editable box and is laid
// over the caption's search control by the caption widget. Each main window has
// one, made by its caption widget or handed to it (SetSearchWindow).
class CQNCaptionSearchWnd : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kWidth = 300;
    static constexpr int kHeight = 28;

    explicit CQNCaptionSearchWnd(QWidget *parent = nullptr);

    // Placeholder refreshed, then shown.
    void Show();
    void Hide() { hide(); }
    void ResetPlaceholder(bool force);
    void RunSearch();
    QString GetText() const;
    // Empties the history.
    void ClearHistory();
    // The box takes the rectangle's size at (0, 0).
    void FitCombo(const QRect &rect);
    CQNCaptionComboboxSearch *Combo() const { return m_combo; }
    // The least width at which the box shows its placeholder whole.
    int LeastWidth() const;

signals:
    // The search address, to be opened on the browser side.
    void searchRequested(const QString &address);

private:
    CQNCaptionComboboxSearch *m_combo;
};
