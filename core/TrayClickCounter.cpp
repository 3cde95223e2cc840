/*
 * Answers true after exactly one counted click, then starts again from zero.
 */
#include "core/TrayClickCounter.h"

bool CTrayClickCounter::OnTick()
{
    const bool open = m_clicks == 1;
    m_clicks = 0;
    return open;
}
