/*
 * Edits a SCHEDULER_OPTIONS object that belongs to the caller, writing each user change into it at
 * once. Check boxes and radio buttons go through ReadValues and then ShowValues, so that the
 * enabling follows the choice, while dates, times and durations are stored by their own handlers.
 * ShowValues fills the widgets under m_showing, which keeps the resulting change signals from
 * being taken for user edits. Apart from that, a timer refreshes the clock label through the
 * replaceable m_now.
 */
#include "dialogs/options/SchedulerOptionsDialog.h"

#include "dialogs/options/OptionsPageRules.h"
#include "util/LanguageText.h"
#include "util/ResourceIds.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimeEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr unsigned int kStart = 1044, kOnce = 1225, kDaily = 1226, kDate = 1209, kOnceTime = 1224;
constexpr unsigned int kDailyTime = 1227, kStop = 1197, kFromNow = 1236, kFromStart = 1237;
constexpr unsigned int kHours = 1232, kMinutes = 1234, kClock = 1223;
constexpr unsigned int kLabelHours = 1115, kLabelMinutes = 1116, kLabelNow = 1117;
constexpr int kClockIntervalMs = 1000;
const QString kTimeFormat = QStringLiteral("HH:mm AP");

} // namespace

CSchedulerOptionsDialog::CSchedulerOptionsDialog(SCHEDULER_OPTIONS &values, QWidget *parent)
    : COptionsPage(kTemplate, 326, 153, parent)
    , m_values(values)
    , m_now([] { return time(nullptr); })
{
    Body()->addWidget(MakeCheck(kStart));
    m_startKind = new QButtonGroup(this);
    auto *start = new QGridLayout;
    start->setContentsMargins(20, 0, 0, 0);
    // The button ids equal the stored flag values: 1 is once and 0 is daily for
    // SchedulerStartOnce, and below 1 is from now and 0 is from the start for
    // SchedulerStopFromNow. ShowValues and ReadValues both rely on this.
    m_startKind->addButton(MakeRadio(kOnce), 1);
    m_startKind->addButton(MakeRadio(kDaily), 0);
    m_date = Add(kDate, new QDateEdit(this));
    m_date->setCalendarPopup(true);
    m_onceTime = Add(kOnceTime, new QTimeEdit(this));
    m_dailyTime = Add(kDailyTime, new QTimeEdit(this));
    for (QTimeEdit *edit : {m_onceTime, m_dailyTime})
        edit->setDisplayFormat(kTimeFormat);
    start->addWidget(Control(kOnce), 0, 0);
    start->addWidget(m_date, 0, 1);
    start->addWidget(m_onceTime, 0, 2);
    start->addWidget(Control(kDaily), 1, 0);
    // Column 1 stays empty in this row so that the daily time lines up under the once time.
    start->addWidget(m_dailyTime, 1, 2);
    start->setColumnStretch(3, 1);
    Body()->addLayout(start);

    Body()->addSpacing(8);
    Body()->addWidget(MakeCheck(kStop));
    auto *stop = new QGridLayout;
    stop->setContentsMargins(20, 0, 0, 0);
    stop->addWidget(MakeNumber(kHours, 0, 24), 0, 0);
    stop->addWidget(MakeLabel(kLabelHours), 0, 1);
    stop->addWidget(MakeNumber(kMinutes, 0, 60), 0, 2);
    stop->addWidget(MakeLabel(kLabelMinutes), 0, 3);
    stop->setColumnStretch(4, 1);
    m_stopFrom = new QButtonGroup(this);
    m_stopFrom->addButton(MakeRadio(kFromNow), 1);
    m_stopFrom->addButton(MakeRadio(kFromStart), 0);
    stop->addWidget(Control(kFromNow), 1, 0, 1, 5);
    stop->addWidget(Control(kFromStart), 2, 0, 1, 5);
    Body()->addLayout(stop);

    Body()->addSpacing(8);
    auto *clock = new QHBoxLayout;
    clock->addWidget(MakeLabel(kLabelNow));
    m_clock = Add(kClock, new QLabel(this));
    clock->addWidget(m_clock, 1);
    Body()->addLayout(clock);
    Body()->addStretch(1);

    const auto toggled = [this] {
        if (m_showing)
            return;
        MarkChanged();
        // The clicked state must be read before ShowValues, which would otherwise put the old
        // values back. Example: with "from start" selected, clearing the start box makes
        // SchedulerStart 0, the next step sets SchedulerStopFromNow to 1, and ShowValues moves the
        // radio button to "from now" and disables "from start".
        ReadValues();
        if (!m_values.SchedulerStart)
            m_values.SchedulerStopFromNow = 1; // without a start time only "from now" counts
        ShowValues();
    };
    for (unsigned int id : {kStart, kStop})
        connect(static_cast<QCheckBox *>(Control(id)), &QCheckBox::clicked, this, toggled);
    connect(m_startKind, &QButtonGroup::idClicked, this, toggled);
    connect(m_stopFrom, &QButtonGroup::idClicked, this, toggled);
    connect(m_date, &QDateEdit::dateChanged, this, &CSchedulerOptionsDialog::OnOnceTimeChanged);
    connect(m_onceTime, &QTimeEdit::timeChanged, this, &CSchedulerOptionsDialog::OnOnceTimeChanged);
    connect(m_dailyTime, &QTimeEdit::timeChanged, this, &CSchedulerOptionsDialog::OnDailyTimeChanged);
    for (unsigned int id : {kHours, kMinutes})
        connect(static_cast<QSpinBox *>(Control(id)), &QSpinBox::valueChanged, this,
                &CSchedulerOptionsDialog::OnDurationChanged);

    m_clockTimer = new QTimer(this);
    connect(m_clockTimer, &QTimer::timeout, this, [this] { m_clock->setText(ClockText()); });
    m_clockTimer->start(kClockIntervalMs);
    // The first timer tick comes only after a full interval, so the label gets its text here.
    m_clock->setText(ClockText());
}

// The label is refreshed at once instead of at the next tick. The function must be callable,
// because ClockText calls it without a check.
void CSchedulerOptionsDialog::SetClock(std::function<time_t()> now)
{
    m_now = std::move(now);
    m_clock->setText(ClockText());
}

QString CSchedulerOptionsDialog::ClockText() const
{
    return COptionsPageRules::ClockText(m_now(), CLanguageText::Load(text_ids::kTextYHMS));
}

void CSchedulerOptionsDialog::ShowValues()
{
    // Setting a date, time or number emits a change signal when the value differs. Without this
    // flag, loading would mark the page as changed, and setting the hours would store them
    // together with the old content of the minutes box before the stored minutes are read below.
    m_showing = true;
    static_cast<QCheckBox *>(Control(kStart))->setChecked(m_values.SchedulerStart != 0);
    m_startKind->button(m_values.SchedulerStartOnce ? 1 : 0)->setChecked(true);
    const SYSTEMTIME start =
        COptionsPageRules::ShownStartTime(m_values.SchedulerStartTime, QDate::currentDate());
    const QTime time(start.wHour, start.wMinute);
    m_date->setDate(QDate(start.wYear, start.wMonth, start.wDay));
    // Both time boxes show the same stored start time, to the minute; the radio choice only
    // decides which of them can be edited.
    m_onceTime->setTime(time);
    m_dailyTime->setTime(time);
    static_cast<QCheckBox *>(Control(kStop))->setChecked(m_values.SchedulerStop != 0);
    m_stopFrom->button(m_values.SchedulerStopFromNow ? 1 : 0)->setChecked(true);
    static_cast<QSpinBox *>(Control(kHours))->setValue(m_values.SchedulerStopDuration.wHour);
    static_cast<QSpinBox *>(Control(kMinutes))->setValue(m_values.SchedulerStopDuration.wMinute);
    UpdateEnabling();
    m_showing = false;
}

// Copies only the switches and radio choices. The start time and the stop duration are not read
// here, because their handlers have already stored them on each edit.
void CSchedulerOptionsDialog::ReadValues()
{
    m_values.SchedulerStart = static_cast<QCheckBox *>(Control(kStart))->isChecked() ? 1 : 0;
    m_values.SchedulerStartOnce = m_startKind->checkedId() == 1 ? 1 : 0;
    m_values.SchedulerStop = static_cast<QCheckBox *>(Control(kStop))->isChecked() ? 1 : 0;
    // checkedId is -1 when no button is checked, and that counts as "from now" here, while the
    // start kind above falls back to daily.
    m_values.SchedulerStopFromNow = m_stopFrom->checkedId() == 0 ? 0 : 1;
}

void CSchedulerOptionsDialog::UpdateEnabling()
{
    const bool start = m_values.SchedulerStart != 0;
    const bool once = m_values.SchedulerStartOnce != 0;
    const bool stop = m_values.SchedulerStop != 0;
    Control(kOnce)->setEnabled(start);
    Control(kDaily)->setEnabled(start);
    m_date->setEnabled(start && once);
    m_onceTime->setEnabled(start && once);
    m_dailyTime->setEnabled(start && !once);
    for (unsigned int id : {kFromNow, kHours, kMinutes})
        Control(id)->setEnabled(stop);
    // Counting from the start makes sense only with a scheduled start, so this choice needs both
    // switches, unlike the duration and "from now".
    Control(kFromStart)->setEnabled(stop && start);
}

void CSchedulerOptionsDialog::OnOnceTimeChanged()
{
    if (m_showing)
        return;
    MarkChanged();
    // Date and time sit in separate widgets, so each is wrapped in its own SYSTEMTIME, with
    // midnight and 1 January 2000 filling the half that the widget does not supply.
    m_values.SchedulerStartTime =
        COptionsPageRules::OnceTime(COptionsPageRules::SystemTimeOf(m_date->date(), QTime(0, 0)),
                                    COptionsPageRules::SystemTimeOf(QDate(2000, 1, 1), m_onceTime->time()));
}

// Writes the same SchedulerStartTime as the once handler. The once box is not updated here; it
// picks up the new time at the next ShowValues, for example when the radio choice changes.
void CSchedulerOptionsDialog::OnDailyTimeChanged()
{
    if (m_showing)
        return;
    MarkChanged();
    // The daily time keeps the date of the once setting.
    m_values.SchedulerStartTime =
        COptionsPageRules::OnceTime(m_values.SchedulerStartTime,
                                    COptionsPageRules::SystemTimeOf(QDate(2000, 1, 1), m_dailyTime->time()));
}

void CSchedulerOptionsDialog::OnDurationChanged()
{
    if (m_showing)
        return;
    MarkChanged();
    // Both boxes are read whichever of them changed, since the duration is stored as a whole.
    m_values.SchedulerStopDuration =
        COptionsPageRules::Duration(uint32_t(static_cast<QSpinBox *>(Control(kHours))->value()),
                                    uint32_t(static_cast<QSpinBox *>(Control(kMinutes))->value()));
}
