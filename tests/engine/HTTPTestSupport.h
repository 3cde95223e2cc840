#pragma once

#include "engine/net/HTTP.h"

#include <QString>

namespace quarn::test {

// The arguments of one CHTTP::Open beyond the URL, with the engine's usual values.
struct OpenArguments
{
    PROXY_SETTINGS proxy;
    uint64_t start = 0;
    uint64_t end = 0;
    QString user;
    QString password;
    uint32_t timeout = 5;
    QString extraHeader;
    QString cookie;
};

// What one Open returned. The out values start stale, so a test sees which the
// client wrote.
struct OpenOutcome
{
    int result = 1;
    uint32_t lengthKnown = 7;
    uint32_t resumable = 0;
    QString location = QStringLiteral("stale");
    QString serverFileName;
    uint64_t length = 0;
};

inline OpenOutcome OpenURL(CHTTP &http, const QString &url, const OpenArguments &arguments = {})
{
    OpenOutcome out;
    out.result = http.Open(out.lengthKnown, out.resumable, arguments.proxy, url, arguments.start,
                           arguments.end, arguments.user, arguments.password, arguments.timeout,
                           out.location, out.serverFileName, out.length, arguments.extraHeader,
                           arguments.cookie);
    return out;
}

} // namespace quarn::test
