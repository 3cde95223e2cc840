#pragma once

#include "dialogs/options/OptionsPage.h"
#include "store/Settings.h"

#include <ctime>
#include <functional>

class QButtonGroup;
class QDateEdit;
class QTimeEdit;
class QLabel;
class QTimer;

// The scheduler page: when scheduled downloads start (once at a date and
// time, or daily at a time) and after how long all downloads stop (counted
// from now or from the start). It shows the current time, refreshed every
// second.
class CSchedulerOptionsDialog : public COptionsPage
{
    Q_OBJECT
public:
    static constexpr unsigned int kTemplate = 318;

    CSchedulerOptionsDialog(SCHEDULER_OPTIONS &values, QWidget *parent);
    void ShowValues() override;
    void ReadValues() override;

    // The clock the page shows (the system's by default).
    void SetClock(std::function<time_t()> now);
    QString ClockText() const;

private:
    void UpdateEnabling();
    void OnOnceTimeChanged();
    void OnDailyTimeChanged();
    void OnDurationChanged();

    SCHEDULER_OPTIONS &m_values;
    QButtonGroup *m_startKind = nullptr;
    QButtonGroup *m_stopFrom = nullptr;
    QDateEdit *m_date = nullptr;
    QTimeEdit *m_onceTime = nullptr;
    QTimeEdit *m_dailyTime = nullptr;
    QLabel *m_clock = nullptr;
    QTimer *m_clockTimer = nullptr;
    std::function<time_t()> m_now;
    bool m_showing = false;
};
