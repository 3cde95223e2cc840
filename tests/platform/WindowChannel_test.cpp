#include "platform/Folders.h"
#include "platform/InstanceLock.h"
#include "platform/WindowChannel.h"
#include "platform/WindowChannelClient.h"
#include "platform/WindowChannelServer.h"
#include "support/TempHome.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <atomic>
#include <csignal>
#include <cstring>
#include <future>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using platform::InstanceLock;
using platform::WindowChannel;
using platform::WindowChannelClient;
using platform::WindowChannelServer;

namespace {

const QString kTitle = QStringLiteral("Quarn Download Manager");

QCoreApplication &App()
{
    static int argc = 1;
    static char name[] = "test_platform";
    static char *argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv); // lives as long as the test program
    return *QCoreApplication::instance();
}

// Runs the event loop until done() holds or the time is up.
bool RunUntil(const std::function<bool()> &done, int timeoutMs = 5000)
{
    App();
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

struct Received
{
    quint32 message;
    quint64 wParam;
    QByteArray payload;
};

// A server in the test's thread that records what it receives; its answer is
// the number of messages handled so far, so a sender sees that its handler ran.
struct RecordingServer
{
    bool appReady = (App(), true); // the server's notifiers need the application
    std::vector<Received> received;
    WindowChannelServer server {kTitle, [this](quint32 m, quint64 w, quint64, const QByteArray &p) {
                                    received.push_back({m, w, p});
                                    return quint64(received.size());
                                }};
};

QString SocketPath(const QString &runtime)
{
    return WindowChannel::SocketPath(runtime, QStringLiteral("Quarn Download Manager-Quarn123"));
}

// A raw connection for frames that the client would never send.
int RawConnect(const QString &path)
{
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    strncpy(address.sun_path, path.toUtf8().constData(), sizeof address.sun_path - 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

} // namespace

TEST(InstanceLock, SecondHolderSeesItHeldUntilReleased)
{
    quarn::test::TempHome home;
    const QString runtime = platform::Folders::RuntimeDir();
    InstanceLock first, second;
    ASSERT_EQ(first.Acquire(runtime), InstanceLock::Result::Acquired);
    EXPECT_EQ(second.Acquire(runtime), InstanceLock::Result::HeldByOther);
    first.Release();
    EXPECT_EQ(second.Acquire(runtime), InstanceLock::Result::Acquired);

    struct stat info {};
    ASSERT_EQ(stat((runtime + "/Quarn5Instance.lock").toUtf8().constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST(InstanceLock, FailsClosedWhenTheLockCannotBeMade)
{
    quarn::test::TempHome home;
    InstanceLock lock;
    EXPECT_EQ(lock.Acquire({}), InstanceLock::Result::Failed) << "a refused runtime folder";
    EXPECT_FALSE(lock.ErrorText().isEmpty());

    const QString runtime = platform::Folders::RuntimeDir();
    ASSERT_EQ(symlink("/etc/passwd", (runtime + "/Quarn5Instance.lock").toUtf8().constData()), 0);
    EXPECT_EQ(lock.Acquire(runtime), InstanceLock::Result::Failed) << "a symbolic link is not followed";
    EXPECT_FALSE(lock.IsHeld());
}

TEST(InstanceLock, KilledHolderLeavesNoStaleLock)
{
    quarn::test::TempHome home;
    const QString runtime = platform::Folders::RuntimeDir();
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        InstanceLock held;
        const char state = held.Acquire(runtime) == InstanceLock::Result::Acquired ? 'y' : 'n';
        (void)!write(ready[1], &state, 1);
        for (;;)
            pause();
    }
    close(ready[1]);
    char state = 0;
    ASSERT_EQ(read(ready[0], &state, 1), 1);
    close(ready[0]);
    ASSERT_EQ(state, 'y');

    InstanceLock lock;
    EXPECT_EQ(lock.Acquire(runtime), InstanceLock::Result::HeldByOther);
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    EXPECT_EQ(lock.Acquire(runtime), InstanceLock::Result::Acquired);
}

TEST(WindowChannel, SentMessagesAreAnsweredInOrderAfterTheirHandler)
{
    quarn::test::TempHome home;
    const QString path = SocketPath(platform::Folders::RuntimeDir());
    RecordingServer r;
    ASSERT_TRUE(r.server.Listen(path)) << r.server.ErrorText().toStdString();
    struct stat info {};
    ASSERT_EQ(lstat(path.toUtf8().constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    const QByteArray record(20488, 'r');
    auto sender = std::async(std::launch::async, [&] {
        WindowChannelClient client;
        std::vector<quint64> answers;
        if (client.Connect(path, kTitle) != WindowChannelClient::ConnectResult::Connected)
            return answers;
        quint64 result = 0;
        if (client.SendMessage(platform::UM_BRING_TO_FRONT, 0, 0, {}, &result))
            answers.push_back(result);
        if (client.SendCopyData(0, 7, record, &result))
            answers.push_back(result);
        return answers;
    });
    ASSERT_TRUE(
        RunUntil([&] { return sender.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    EXPECT_EQ(sender.get(), (std::vector<quint64> {1, 2}));
    ASSERT_EQ(r.received.size(), 2u);
    EXPECT_EQ(r.received[0].message, platform::UM_BRING_TO_FRONT);
    EXPECT_EQ(r.received[1].message, platform::WM_COPYDATA);
    quint64 tag = 0;
    QByteArray data;
    ASSERT_TRUE(WindowChannel::DecodeCopyData(r.received[1].payload, &tag, &data));
    EXPECT_EQ(tag, 7u);
    EXPECT_EQ(data, record);

    r.server.Close();
    EXPECT_NE(lstat(path.toUtf8().constData(), &info), 0) << "the socket file goes with the window";
}

TEST(WindowChannel, SenderWaitsForAWindowThatIsStillStarting)
{
    quarn::test::TempHome home;
    const QString path = SocketPath(platform::Folders::RuntimeDir());
    RecordingServer r;
    // A crashed instance's socket is there, but nobody listens on it yet.
    {
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        strncpy(address.sun_path, path.toUtf8().constData(), sizeof address.sun_path - 1);
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
        close(fd);
    }
    auto sender = std::async(std::launch::async, [&] {
        WindowChannelClient client;
        quint64 result = 0;
        return client.ConnectWithRetry(path, kTitle, 10000)
            && client.SendMessage(platform::UM_BRING_TO_FRONT, 0, 0, {}, &result) && result == 1;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    ASSERT_TRUE(r.server.Listen(path)) << "the stale socket is replaced";
    ASSERT_TRUE(
        RunUntil([&] { return sender.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    EXPECT_TRUE(sender.get());

    WindowChannelServer second(kTitle, {});
    EXPECT_FALSE(second.Listen(path)) << "a live listener is never replaced";
}

TEST(WindowChannel, MessagesSentBeforeTheEventLoopRunsAreHeldUntilItDoes)
{
    quarn::test::TempHome home;
    const QString path = SocketPath(platform::Folders::RuntimeDir());
    RecordingServer r;
    ASSERT_TRUE(r.server.Listen(path));
    auto sender = std::async(std::launch::async, [&] {
        WindowChannelClient client;
        quint64 result = 0;
        return client.ConnectWithRetry(path, kTitle, 10000)
            && client.SendCopyData(0, 0, QByteArray(20488, 'q'), &result) && result == 1;
    });
    // The window's program is busy starting: no event loop for a while.
    EXPECT_EQ(sender.wait_for(std::chrono::milliseconds(1500)), std::future_status::timeout);
    ASSERT_TRUE(
        RunUntil([&] { return sender.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    EXPECT_TRUE(sender.get());
    ASSERT_EQ(r.received.size(), 1u);
}

TEST(WindowChannel, NoWindowGivesUpAfterTheRetryTime)
{
    quarn::test::TempHome home;
    WindowChannelClient client;
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(client.ConnectWithRetry(SocketPath(platform::Folders::RuntimeDir()), kTitle, 300));
    EXPECT_LT(clock.elapsed(), 3000);
    EXPECT_FALSE(client.ErrorText().isEmpty());
}

TEST(WindowChannel, PeersOfAnotherUserOrTitleAreRefused)
{
    quarn::test::TempHome home;
    const QString path = SocketPath(platform::Folders::RuntimeDir());
    RecordingServer r;
    ASSERT_TRUE(r.server.Listen(path));

    auto connectAs = [&](uid_t expected, const QString &title) {
        auto attempt = std::async(std::launch::async, [&, expected, title] {
            WindowChannelClient client;
            client.SetExpectedPeerUid(expected);
            return client.Connect(path, title);
        });
        RunUntil([&] { return attempt.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
        return attempt.get();
    };
    // The sender checks the window's user before it sends anything.
    EXPECT_EQ(connectAs(getuid() + 1, kTitle), WindowChannelClient::ConnectResult::Refused);
    EXPECT_EQ(connectAs(getuid(), "Another Window"), WindowChannelClient::ConnectResult::Refused);
    EXPECT_EQ(connectAs(getuid(), kTitle), WindowChannelClient::ConnectResult::Connected);

    // The window checks the sender's user before it greets.
    r.server.SetExpectedPeerUid(getuid() + 1);
    EXPECT_EQ(connectAs(getuid(), kTitle), WindowChannelClient::ConnectResult::Refused);
    EXPECT_GE(r.server.RefusedCount(), 1);
    EXPECT_TRUE(r.received.empty());
}

TEST(WindowChannel, ForbiddenMessagesAndOversizedPayloadsEndTheConnection)
{
    quarn::test::TempHome home;
    const QString path = SocketPath(platform::Folders::RuntimeDir());
    RecordingServer r;
    ASSERT_TRUE(r.server.Listen(path));

    struct Case
    {
        const char *what;
        quint32 message;
        quint32 declaredSize;
    };
    const Case cases[] = {
        {"WM_CLOSE", 0x0010, 0},
        {"another user message", platform::WM_USER + 14, 0},
        {"copy data over 64 KiB", platform::WM_COPYDATA, WindowChannel::kMaxPayload + 1},
        {"a declared size of 4 GiB", platform::WM_COPYDATA, 0xFFFFFFFFu},
    };
    for (const Case &c : cases) {
        const int fd = RawConnect(path);
        ASSERT_GE(fd, 0);
        const QByteArray frame =
            WindowChannel::EncodeHeader(c.message, 0, 0, c.declaredSize) + QByteArray(64, 'x');
        ASSERT_EQ(send(fd, frame.constData(), size_t(frame.size()), MSG_NOSIGNAL), frame.size());
        // The connection ends: after the greeting the read meets the end, never an answer.
        bool ended = false;
        QByteArray got;
        RunUntil([&] {
            char buffer[256];
            const ssize_t n = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
            if (n > 0)
                got.append(buffer, int(n));
            ended = n == 0;
            return ended;
        });
        close(fd);
        EXPECT_TRUE(ended) << c.what;
        EXPECT_EQ(got, WindowChannel::EncodeGreeting(kTitle)) << c.what;
    }
    EXPECT_TRUE(r.received.empty());

    WindowChannelClient client;
    auto tooBig = std::async(std::launch::async, [&] {
        if (client.Connect(path, kTitle) != WindowChannelClient::ConnectResult::Connected)
            return true;
        return client.SendCopyData(0, 0, QByteArray(int(WindowChannel::kMaxPayload), 'x'), nullptr);
    });
    RunUntil([&] { return tooBig.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
    EXPECT_FALSE(tooBig.get()) << "the sender refuses a payload over the limit itself";
}

TEST(WindowChannel, ListenRefusesAPathThatIsNotASocket)
{
    quarn::test::TempHome home;
    const QString path = SocketPath(platform::Folders::RuntimeDir());
    App();
    FILE *file = fopen(path.toUtf8().constData(), "w");
    ASSERT_TRUE(file);
    fclose(file);
    WindowChannelServer server(kTitle, {});
    EXPECT_FALSE(server.Listen(path));
    EXPECT_FALSE(server.ErrorText().isEmpty());
}
