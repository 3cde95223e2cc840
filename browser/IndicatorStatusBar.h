#pragma once

#include <QStatusBar>

class QLabel;
class QProgressBar;

// The browser window's status bar: the message text (stretching), a 95-pixel
// progress pane shown only while the progress is not 0, and an empty
// 245-pixel pane.
class CIndicatorStatusBar : public QStatusBar
{
    Q_OBJECT
public:
    static constexpr int ID_STATUS_BAR = 59393;
    static constexpr int ID_PANE_PROGRESS = 3001;
    static constexpr int ID_PANE_EMPTY = 3002;
    static constexpr int kProgressWidth = 95;
    static constexpr int kEmptyWidth = 245;

    explicit CIndicatorStatusBar(QWidget *parent = nullptr);

    // Sets the progress pane (0 to 100); an unchanged value changes nothing.
    void SetProgress(int progress);
    int GetProgress() const { return m_nProgress; }
    QProgressBar *ProgressPane() const { return m_pProgress; }
    QLabel *EmptyPane() const { return m_empty; }

private:
    int m_nProgress = 0;
    QProgressBar *m_pProgress = nullptr;
    QLabel *m_empty = nullptr;
};
