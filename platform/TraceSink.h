#pragma once

#include <QString>
#include <functional>

namespace platform {

// Debugger-output stand-in. Trace lines go to standard error when QUARN_TRACE is
// set, and are dropped otherwise; a test can install its own sink to capture them.
class TraceSink
{
public:
    using Sink = std::function<void(const QString &line)>;

    // Writes the line as given (callers end it with "\r\n" as the program does).
    static void Write(const QString &line);
    static void WriteF(const char *format, ...) __attribute__((format(printf, 1, 2)));

    // Installs a capturing sink; an empty one restores the default.
    static void SetSink(Sink sink);
    static bool Enabled();
};

} // namespace platform
