#pragma once

#include "platform/WindowChannelServer.h"

#include <QByteArray>
#include <QString>
#include <memory>
#include <vector>

namespace quarn::test {

// One message the fake main window received.
struct RECEIVED_MESSAGE
{
    quint32 message = 0;
    QByteArray block; // the data block of WM_COPYDATA (the command record), else empty
};

// Plays the running main program's findable window on the window channel of
// the current runtime folder: it answers every message and keeps it. Messages
// are served while the test's thread runs Qt's event loop (RunProgram does).
class FakeMainWindow
{
public:
    FakeMainWindow();
    ~FakeMainWindow();

    bool Listen();
    const std::vector<RECEIVED_MESSAGE> &Received() const { return m_received; }
    // Command, kind and first text of each record, "<command>/<kind>/<text>",
    // and "front" for a bring-to-front message, in the order they came.
    std::vector<QString> Summary() const;

private:
    std::unique_ptr<platform::WindowChannelServer> m_server;
    std::vector<RECEIVED_MESSAGE> m_received;
};

} // namespace quarn::test
