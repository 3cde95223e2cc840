#include "nativehost/NativeHost.h"

#include <csignal>

int main()
{
    // A browser that closed our output must not turn the reply into a crash.
    std::signal(SIGPIPE, SIG_IGN);
    CNativeHost host;
    return host.NativeHostMain();
}
