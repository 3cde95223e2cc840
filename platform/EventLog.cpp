#include "platform/EventLog.h"

#include <mutex>
#include <syslog.h>

namespace platform {

namespace {
std::mutex g_sinkMutex;
EventLog::Sink g_sink;

int SyslogPriority(uint16_t type)
{
    switch (type) {
    case EventLog::Error:
        return LOG_ERR;
    case EventLog::Warning:
        return LOG_WARNING;
    default:
        return LOG_INFO;
    }
}
} // namespace

void EventLog::Report(const Event &event)
{
    std::lock_guard guard(g_sinkMutex);
    if (g_sink) {
        g_sink(event);
        return;
    }
    // openlog keeps the pointer, so the identity must outlive the call: log with
    // LOG_USER and put the source in front of the message instead.
    const QByteArray source = event.source.toUtf8();
    const QByteArray text = event.strings.join(QLatin1Char(' ')).toUtf8();
    syslog(LOG_USER | SyslogPriority(event.type), "%s: %s", source.constData(), text.constData());
}

void EventLog::SetSink(Sink sink)
{
    std::lock_guard guard(g_sinkMutex);
    g_sink = std::move(sink);
}

} // namespace platform
