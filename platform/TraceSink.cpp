/*
 * Passes trace text to the installed sink, or to stderr if QUARN_TRACE is set, and otherwise drops
 * it. WriteF formats and hands over to Write.
 */
#include "platform/TraceSink.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace platform {

namespace {
std::mutex g_sinkMutex;
TraceSink::Sink g_sink;
} // namespace

bool TraceSink::Enabled()
{
    std::lock_guard guard(g_sinkMutex);
    return g_sink || std::getenv("QUARN_TRACE") != nullptr;
}

void TraceSink::Write(const QString &line)
{
    std::lock_guard guard(g_sinkMutex);
    if (g_sink) {
        // The sink runs with the non-recursive mutex held, so it must not call TraceSink itself.
        g_sink(line);
        return;
    }
    if (std::getenv("QUARN_TRACE") == nullptr)
        return;
    const QByteArray bytes = line.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
}

void TraceSink::WriteF(const char *format, ...)
{
    if (!Enabled())
        return;
    char buffer[1024];
    va_list args;
    va_start(args, format);
    // Text beyond 1023 bytes is cut off.
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    Write(QString::fromUtf8(buffer));
}

void TraceSink::SetSink(Sink sink)
{
    std::lock_guard guard(g_sinkMutex);
    g_sink = std::move(sink);
}

} // namespace platform
