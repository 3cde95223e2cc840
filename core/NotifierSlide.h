#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

// The notifier's window as its slide logic sees it: placing, showing and
// redrawing, three timers, and the desktop's geometry. The widget implements
// it; tests put a fake clock behind it.
class INotifierHost
{
public:
    virtual ~INotifierHost() = default;
    virtual void StartTimer(int nTimer, int nIntervalMs) = 0; // restarts a running one
    virtual void StopTimer(int nTimer) = 0;
    virtual void PlaceWindow(const QPoint &topLeft, const QSize &size) = 0;
    virtual void ShowWindow() = 0;
    virtual void HideWindow() = 0;
    virtual void Redraw() = 0;
    virtual QRect WorkArea() const = 0; // the screen less its panels
    virtual QSize ScreenSize() const = 0;
    virtual int StayMs() const = 0; // NotificationShowDelay x 1000; 0: until clicked
};

// The texts of a notice; all empty make the general notice (caption and
// program icon).
struct NOTICE_TEXTS
{
    QString strName, strSize, strDuration, strSpeed, strFolder;
    bool IsEmpty() const { return strName.isEmpty(); }
};

// The notifier's slide: in from behind the panel, a stay, back out, on three
// timers (1 slide in, 2 stay, 3 slide out) moving 2 pixels a tick. It also
// keeps the texts on screen and the queued update notice. Plain code: no
// widgets, no clock of its own.
class CNotifierSlide
{
public:
    enum State { Idle = 0, SlidingIn = 1, Staying = 2, SlidingOut = 3 };
    enum Side { Top = 1, Left = 2, Right = 3, Bottom = 4 };
    enum Timer { TimerSlideIn = 1, TimerStay = 2, TimerSlideOut = 3 };
    static constexpr int kStep = 2;

    explicit CNotifierSlide(INotifierHost &host)
        : m_host(host)
    {
    }

    // The popup's size (the skin's).
    void SetSize(const QSize &size) { m_size = size; }
    QSize Size() const { return m_size; }

    // The side of the panel: right, left, top, then bottom (also when the work
    // area fills the screen).
    static Side TaskbarSide(const QRect &workArea, const QSize &screen);
    // Where the popup starts, just outside the work area on that side.
    static QPoint StartPosition(Side side, const QRect &workArea, const QSize &popup);
    // Milliseconds per 2-pixel step so a slide takes about `time`; never 0.
    static int TickInterval(Side side, int nTimeMs, const QSize &popup);

    // Presents a notice (times in ms). Idle: slides in. Sliding in or staying:
    // the notice becomes the general one (and the stay starts again). Sliding
    // out: back in view at once with these texts and a fresh stay.
    void Show(const NOTICE_TEXTS &texts, int nSlideInMs, int nSlideOutMs);
    // Off the screen at once, every timer stopped; then a pending update
    // notice is shown.
    void Hide();
    // An update notice: shown now when idle, else after the next Hide.
    void ShowUpdateNotice(const QString &strFirst, const QString &strTitle);
    void OnTimer(int nTimer);

    State GetState() const { return m_state; }
    Side GetSide() const { return m_side; }
    QPoint Start() const { return m_start; }
    int SlideInTick() const { return m_slideInTick; }
    const NOTICE_TEXTS &Texts() const { return m_texts; }
    bool IsUpdateShowing() const { return m_updateShowing; }
    bool IsUpdatePending() const { return m_updatePending; }
    QString UpdateTitle() const { return m_updateTitle; }

private:
    void Place() { m_host.PlaceWindow(m_pos, m_size); }
    void StartStay();
    QPoint ShownPosition() const;

    INotifierHost &m_host;
    QSize m_size;
    State m_state = Idle;
    Side m_side = Bottom;
    QRect m_work;
    QPoint m_start;
    QPoint m_pos;
    int m_slideInTick = 1;
    int m_slideOutTick = 1;
    NOTICE_TEXTS m_texts;
    bool m_updatePending = false;
    bool m_updateShowing = false;
    QString m_updateFirst;
    QString m_updateTitle;
};
