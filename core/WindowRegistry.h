#pragma once

#include "core/PostedMessage.h"

#include <cstdint>
#include <memory>

class QObject;

// The one doorway from worker threads to the windows: windows are found by an
// id (never reused) in a registry of live windows, and a message posted to an
// id whose window is gone is dropped and freed. Windows register on the
// user-interface thread; Post may be called from any thread and never waits
// for the user-interface thread.
class CWindowRegistry
{
public:
    static uint32_t Register(QObject *window);
    // After it returns no new message reaches the window; messages already
    // queued are freed with the window (Qt drops a destroyed receiver's events).
    static void Unregister(uint32_t nWindowId);
    // True when queued; false (and the message freed) for an unknown id.
    static bool Post(uint32_t nWindowId, std::unique_ptr<CPostedMessage> message);
    static bool Post(uint32_t nWindowId, uint32_t nMessage, quint64 wParam = 0, qint64 lParam = 0);
    static bool IsRegistered(uint32_t nWindowId);
};

// A window's entry in the registry, held as a member of the window: it
// registers in its constructor and leaves before the window's QObject base
// goes.
class CWindowId
{
public:
    explicit CWindowId(QObject *window)
        : m_id(CWindowRegistry::Register(window))
    {
    }
    ~CWindowId() { CWindowRegistry::Unregister(m_id); }
    CWindowId(const CWindowId &) = delete;
    CWindowId &operator=(const CWindowId &) = delete;

    uint32_t Get() const { return m_id; }

private:
    uint32_t m_id;
};
