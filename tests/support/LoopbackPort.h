#pragma once

#include <cstdint>

namespace quarn::test {

// A TCP port on 127.0.0.1 that nobody listened on a moment ago. Another process
// may still take it before the caller binds, so servers that start on it retry
// with a fresh port when their start fails.
uint16_t FreeLoopbackPort();

// Waits up to timeoutMs for something to accept connections on 127.0.0.1:port.
bool WaitForLoopbackPort(uint16_t port, int timeoutMs);

} // namespace quarn::test
