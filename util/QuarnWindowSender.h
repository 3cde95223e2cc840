#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <vector>

// One message for the running main program: UM_BRING_TO_FRONT (no record) or
// WM_COPYDATA with a 20,488-byte command record.
struct WINDOW_MESSAGE
{
    uint32_t message = 0;
    QByteArray record;

    bool operator==(const WINDOW_MESSAGE &other) const = default;
};

// Sends messages to the running main program's window over the window channel,
// in order, each waiting for its answer (SendMessage). Used by a second start of
// the main program, the native-messaging host and the launcher; plain QtCore.
class CQuarnWindowSender
{
public:
    // Long enough for a first instance that is still starting to open its window.
    static constexpr int kFindRetryMs = 10000;

    // Finds the window (retrying for up to retryMs while it is not listening yet)
    // and sends every message. False with the reason in *why when the window was
    // not found, was refused, or a message got no answer.
    static bool Send(const std::vector<WINDOW_MESSAGE> &messages, int retryMs, QString *why);
};
