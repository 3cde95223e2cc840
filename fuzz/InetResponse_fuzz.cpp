// A server's answer is outside input: any bytes after a request must end in a
// response or a clean failure of the HTTP layer, and any body framing must read
// to its end or fail, without a crash, an overread or a hang. The bytes come
// from a loopback server thread, as they would from a real server.
#include "platform/InetRequest.h"
#include "platform/InetSession.h"

#include <QByteArray>
#include <arpa/inet.h>
#include <cstdint>
#include <cstdlib>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

int Listener(uint16_t &port)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 || listen(fd, 4) != 0
        || getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) != 0)
        std::abort();
    port = ntohs(address.sin_port);
    return fd;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static uint16_t port = 0;
    static const int listener = Listener(port);
    static platform::InetSession session(QStringLiteral("fuzz"));
    unsetenv("http_proxy");

    const QByteArray answer(reinterpret_cast<const char *>(data), qsizetype(size));
    std::thread server([&] {
        const int fd = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            return;
        char request[4096];
        [[maybe_unused]] const ssize_t got = recv(fd, request, sizeof request, 0);
        [[maybe_unused]] const ssize_t sent =
            send(fd, answer.constData(), size_t(answer.size()), MSG_NOSIGNAL);
        close(fd);
    });

    platform::InetRequest request(session);
    platform::InetRequest::Options options;
    options.maxRedirects = 0; // a Location must not lead the fuzzer elsewhere
    options.readTimeoutSec = 2;
    options.connectTimeoutSec = 2;
    if (request.Open(QStringLiteral("http://127.0.0.1:%1/").arg(port), options)) {
        if (request.Status() < 100 || request.Status() > 999)
            std::abort();
        char buffer[1024];
        qint64 total = 0;
        for (;;) {
            const qint64 got = request.Read(buffer, sizeof buffer);
            if (got < 0 || got > qint64(sizeof buffer))
                std::abort();
            if (got == 0)
                break;
            total += got;
        }
        if (total > qint64(size))
            std::abort(); // more body than the server sent
    }
    server.join();
    return 0;
}
