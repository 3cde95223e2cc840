/*
 * Runs a notice through its slide as a small state machine. Show starts it from Idle, and OnTimer
 * then drives it: slide-in ticks move the popup into view, the stay timer starts the slide-out
 * ticks, and the last of those calls Hide. Everything visible or timed goes through the host.
 * SetSize has to come before Show, which derives the start position and tick lengths from the
 * size. A queued update notice is presented only from Hide.
 */
#include "core/NotifierSlide.h"

#include <algorithm>

// Compares the work area with the screen, width first. On a 1920x1080 screen, a work area 1860
// wide from x 0 means Right, and one 1050 high from y 30 means Top.
CNotifierSlide::Side CNotifierSlide::TaskbarSide(const QRect &workArea, const QSize &screen)
{
    const bool narrower = workArea.width() < screen.width();
    if (narrower)
        return workArea.left() == 0 ? Right : Left;
    if (workArea.height() < screen.height() && workArea.top() != 0)
        return Top;
    return Bottom;
}

// For Bottom, a work area of 1920x1040 at 0,0 and a popup of 200x100 give (1720, 1040), directly
// below the visible area.
QPoint CNotifierSlide::StartPosition(Side side, const QRect &work, const QSize &popup)
{
    // Right and bottom are the exclusive edges of the work area.
    const int right = work.left() + work.width();
    const int bottom = work.top() + work.height();
    switch (side) {
    case Right:
        return {right, bottom - popup.height()};
    case Left:
        return {work.left() - popup.width(), bottom - popup.height()};
    case Top:
        return {right - popup.width(), work.top() - popup.height()};
    case Bottom:
        break;
    }
    return {right - popup.width(), bottom};
}

int CNotifierSlide::TickInterval(Side side, int nTimeMs, const QSize &popup)
{
    // A popup of 0 or 1 pixel (no skin yet) must not divide by zero.
    const int half = (side == Left || side == Right ? popup.width() : popup.height()) / 2;
    // A popup 100 high and 1000 ms give 50 steps of 20 ms. The outer max covers the other end,
    // where more steps than milliseconds would round down to 0.
    return std::max(1, nTimeMs / std::max(1, half));
}

// Only the coordinate along the slide is worked out; the other is kept from m_pos, so m_pos must
// already hold a position from this showing.
QPoint CNotifierSlide::ShownPosition() const
{
    const int right = m_work.left() + m_work.width();
    const int bottom = m_work.top() + m_work.height();
    switch (m_side) {
    case Right:
        return {right - m_size.width(), m_pos.y()};
    case Left:
        return {m_work.left(), m_pos.y()};
    case Top:
        return {m_pos.x(), m_work.top()};
    case Bottom:
        break;
    }
    return {m_pos.x(), bottom - m_size.height()};
}

void CNotifierSlide::Show(const NOTICE_TEXTS &texts, int nSlideInMs, int nSlideOutMs)
{
    m_texts = texts;
    m_work = m_host.WorkArea();
    const Side side = TaskbarSide(m_work, m_host.ScreenSize());
    switch (m_state) {
    case Idle:
        m_side = side;
        // Side, start and tick lengths are fixed here for the whole showing. Slide-out returns to
        // this m_start, so the later cases leave them alone.
        m_start = StartPosition(side, m_work, m_size);
        m_slideInTick = TickInterval(side, nSlideInMs, m_size);
        m_slideOutTick = TickInterval(side, nSlideOutMs, m_size);
        m_pos = m_start;
        // Placed at the start before it is shown, so the popup does not appear at an old position
        // first.
        Place();
        m_host.ShowWindow();
        m_host.StartTimer(TimerSlideIn, m_slideInTick);
        m_state = SlidingIn;
        break;
    case SlidingIn:
        // Another notice has arrived while one is on screen, so the texts just stored are dropped
        // in favour of the general notice.
        m_texts = NOTICE_TEXTS();
        m_host.Redraw();
        break;
    case Staying:
        m_texts = NOTICE_TEXTS();
        m_host.Redraw();
        StartStay();
        break;
    case SlidingOut:
        // Stopped first, or the next tick would go on moving the popup out. The new texts stay,
        // unlike in the two cases above.
        m_host.StopTimer(TimerSlideOut);
        StartStay();
        m_pos = ShownPosition();
        Place();
        m_host.Redraw();
        break;
    }
}

void CNotifierSlide::StartStay()
{
    // A stay of 0 keeps the notice on screen until it is clicked.
    const int stay = m_host.StayMs();
    if (stay > 0)
        m_host.StartTimer(TimerStay, stay);
    else
        m_host.StopTimer(TimerStay);
}

void CNotifierSlide::Hide()
{
    m_updateShowing = false;
    // All three: after a Show while sliding out the stay timer runs although
    // the state still reads SlidingOut.
    for (int timer : {TimerSlideIn, TimerStay, TimerSlideOut})
        m_host.StopTimer(timer);
    m_host.PlaceWindow(QPoint(0, 0), QSize(0, 0));
    m_host.HideWindow();
    // Must come before the Show below, which only starts a slide from Idle.
    m_state = Idle;
    if (m_updatePending) {
        // Cleared before Show, so the same update notice is not presented again at the next Hide.
        m_updatePending = false;
        m_updateShowing = true;
        Show(NOTICE_TEXTS(), 1000, 1000);
    }
}

void CNotifierSlide::ShowUpdateNotice(const QString &strFirst, const QString &strTitle)
{
    // There is room for one waiting notice: a second one before the next Hide replaces its texts.
    m_updatePending = true;
    m_updateFirst = strFirst;
    m_updateTitle = strTitle;
    // Nothing is on screen, but Hide is the path that presents a pending notice, so it is called
    // for that.
    if (m_state == Idle)
        Hide();
}

void CNotifierSlide::OnTimer(int nTimer)
{
    switch (nTimer) {
    case TimerSlideIn: {
        m_state = SlidingIn;
        bool moving = true;
        switch (m_side) {
        case Top:
            // Each side tests the distance before it steps, so arrival is noticed one tick after
            // the last move. A popup 100 high makes 50 moves, and the 51st tick starts the stay.
            moving = m_pos.y() - m_start.y() < m_size.height();
            if (moving)
                m_pos.ry() += kStep;
            break;
        case Left:
            moving = m_pos.x() - m_start.x() < m_size.width();
            if (moving)
                m_pos.rx() += kStep;
            break;
        case Right:
            moving = m_pos.x() > m_start.x() - m_size.width();
            if (moving)
                m_pos.rx() -= kStep;
            break;
        case Bottom:
            moving = m_pos.y() > m_start.y() - m_size.height();
            if (moving)
                m_pos.ry() -= kStep;
            break;
        }
        if (moving) {
            Place();
        } else {
            m_host.StopTimer(TimerSlideIn);
            StartStay();
            m_state = Staying;
        }
        break;
    }
    case TimerStay:
        // Stopped by hand so that the stay ends once. The state is left alone here; the first
        // slide-out tick sets SlidingOut.
        m_host.StopTimer(TimerStay);
        m_host.StartTimer(TimerSlideOut, m_slideOutTick);
        break;
    case TimerSlideOut: {
        m_state = SlidingOut;
        bool moving = true;
        switch (m_side) {
        case Top:
            // The way back is measured against m_start, not the popup's size, so it also works
            // after Show has put the popup back in view halfway.
            moving = m_pos.y() > m_start.y();
            if (moving)
                m_pos.ry() -= kStep;
            break;
        case Left:
            moving = m_pos.x() > m_start.x();
            if (moving)
                m_pos.rx() -= kStep;
            break;
        case Right:
            moving = m_pos.x() < m_start.x();
            if (moving)
                m_pos.rx() += kStep;
            break;
        case Bottom:
            moving = m_pos.y() < m_start.y();
            if (moving)
                m_pos.ry() += kStep;
            break;
        }
        if (moving) {
            Place();
        } else {
            m_host.StopTimer(TimerSlideOut);
            // Ends the showing and, if an update notice is waiting, starts the next slide at once.
            Hide();
        }
        break;
    }
    default:
        break;
    }
}
