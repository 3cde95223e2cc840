#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

namespace platform {

// Event-log stand-in over syslog(3). The source becomes the syslog identity
// (for example "ThreadLib"); a test can install a sink to capture events.
class EventLog
{
public:
    enum Type : uint16_t { Error = 0x0001, Warning = 0x0002, Information = 0x0004 };

    struct Event
    {
        QString source;
        uint16_t type = Error;
        uint16_t category = 0;
        uint32_t id = 0;
        QStringList strings;
    };
    using Sink = std::function<void(const Event &event)>;

    static void Report(const Event &event);
    // Installs a capturing sink; an empty one restores syslog.
    static void SetSink(Sink sink);
};

} // namespace platform
