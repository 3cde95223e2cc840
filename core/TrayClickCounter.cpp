#include "core/TrayClickCounter.h"

bool CTrayClickCounter::OnTick()
{
    const bool open = m_nClicks == 1;
    m_nClicks = 0;
    return open;
}
