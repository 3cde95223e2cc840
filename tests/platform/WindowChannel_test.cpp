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
#include <fcntl.h>
#include <future>
#include <gtest/gtest.h>
#include <sys/resource.h>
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
    uint32_t message;
    uint64_t wParam;
    QByteArray payload;
};

// A server in the test's thread that records what it receives; its answer is
// the number of messages handled so far, so a sender sees that its handler ran.
struct RecordingServer
{
    bool appReady = (App(), true); // the server's notifiers need the application
    std::vector<Received> received;
    WindowChannelServer server {kTitle, [this](uint32_t m, uint64_t w, uint64_t, const QByteArray &p) {
                                    received.push_back({m, w, p});
                                    return uint64_t(received.size());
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

    struct stat info
    {
    };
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
    struct stat info
    {
    };
    ASSERT_EQ(lstat(path.toUtf8().constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    const QByteArray record(20488, 'r');
    auto sender = std::async(std::launch::async, [&] {
        WindowChannelClient client;
        std::vector<uint64_t> answers;
        if (client.Connect(path, kTitle) != WindowChannelClient::ConnectResult::Connected)
            return answers;
        uint64_t result = 0;
        if (client.SendMessage(platform::UM_BRING_TO_FRONT, 0, 0, {}, &result))
            answers.push_back(result);
        if (client.SendCopyData(0, 7, record, &result))
            answers.push_back(result);
        return answers;
    });
    ASSERT_TRUE(
        RunUntil([&] { return sender.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    EXPECT_EQ(sender.get(), (std::vector<uint64_t> {1, 2}));
    ASSERT_EQ(r.received.size(), 2u);
    EXPECT_EQ(r.received[0].message, platform::UM_BRING_TO_FRONT);
    EXPECT_EQ(r.received[1].message, platform::WM_COPYDATA);
    uint64_t tag = 0;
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
        uint64_t result = 0;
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
        uint64_t result = 0;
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
        uint32_t message;
        uint32_t declaredSize;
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

namespace {

// A hand-over from another thread while the test's loop serves the window.
bool HandOverSucceeds(const QString &path)
{
    auto sender = std::async(std::launch::async, [&] {
        WindowChannelClient client;
        uint64_t result = 0;
        return client.ConnectWithRetry(path, kTitle, 5000)
            && client.SendMessage(platform::UM_BRING_TO_FRONT, 0, 0, {}, &result) && result > 0;
    });
    RunUntil([&] { return sender.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 10000);
    return sender.wait_for(std::chrono::seconds(0)) == std::future_status::ready && sender.get();
}

// Reads what is there without waiting; true once the peer has closed.
bool Ended(int fd)
{
    char buffer[256];
    for (;;) {
        const ssize_t n = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n == 0)
            return true;
        if (n < 0)
            return false;
    }
}

} // namespace

TEST(WindowChannel, IdleAndHalfSentConnectionsCannotStarveTheWindow)
{
    quarn::test::TempHome home;
    const QString path = SocketPath(platform::Folders::RuntimeDir());
    RecordingServer r;
    ASSERT_TRUE(r.server.Listen(path));
    r.server.SetSilentTime(300);

    // Three times the bound of idle connections: the oldest beyond it are ended
    // once they have been silent for the silent time.
    const int many = int(3 * WindowChannelServer::kMaxConnections);
    std::vector<int> idle;
    for (int i = 0; i < many; ++i) {
        idle.push_back(RawConnect(path));
        ASSERT_GE(idle.back(), 0);
    }
    std::vector<bool> ended(idle.size(), false);
    auto endedCount = [&] {
        int count = 0;
        for (size_t i = 0; i < idle.size(); ++i) {
            ended[i] = ended[i] || Ended(idle[i]);
            count += ended[i] ? 1 : 0;
        }
        return count;
    };
    EXPECT_TRUE(
        RunUntil([&] { return endedCount() >= many - int(WindowChannelServer::kMaxConnections); }, 20000))
        << endedCount() << " of " << many << " idle connections ended";
    EXPECT_TRUE(HandOverSucceeds(path)) << "a hand-over gets through while they are open";

    // A message that stops half-way is ended after the time limit.
    r.server.SetMessageTimeLimit(300);
    const int half = RawConnect(path);
    ASSERT_GE(half, 0);
    const QByteArray header = WindowChannel::EncodeHeader(platform::WM_COPYDATA, 0, 0, 100);
    ASSERT_EQ(send(half, header.constData(), 10, MSG_NOSIGNAL), 10);
    EXPECT_TRUE(RunUntil([&] { return Ended(half); })) << "a half-sent message is not kept for ever";
    close(half);
    for (const int fd : idle)
        close(fd);
    EXPECT_EQ(r.received.size(), 1u);
}

// A burst of senders larger than the bound, each answered only later (as a
// hand-over is, once its download is stored): the waiting ones are never ended
// to make room, the others wait in the listen queue, and every one is answered.
TEST(WindowChannel, ABurstOfWaitingSendersIsServedInTurnAndNoneIsCut)
{
    quarn::test::TempHome home;
    const QString path = SocketPath(platform::Folders::RuntimeDir());
    App();
    int received = 0;
    WindowChannelServer *server = nullptr;
    WindowChannelServer window(kTitle, [&](uint32_t, uint64_t wParam, uint64_t, const QByteArray &) {
        ++received;
        const uint64_t token = server->DeferAnswer();
        // Answered well after the silent time: silence is no reason to end a waiting sender.
        QTimer::singleShot(400, [&, token, wParam] { server->Answer(token, wParam + 1000); });
        return uint64_t(0);
    });
    server = &window;
    window.SetSilentTime(100);
    ASSERT_TRUE(window.Listen(path));

    const int senders = int(4 * WindowChannelServer::kMaxConnections);
    std::vector<std::future<uint64_t>> results;
    for (int i = 0; i < senders; ++i) {
        results.push_back(std::async(std::launch::async, [&path, i] {
            WindowChannelClient client;
            uint64_t result = 0;
            if (!client.ConnectWithRetry(path, kTitle, 60000)
                || !client.SendCopyData(uint64_t(i), 0, QByteArray("record"), &result, 60000))
                return uint64_t(0);
            return result;
        }));
    }
    auto allReady = [&] {
        for (auto &result : results) {
            if (result.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
                return false;
        }
        return true;
    };
    ASSERT_TRUE(RunUntil(allReady, 90000));
    for (int i = 0; i < senders; ++i)
        EXPECT_EQ(results[size_t(i)].get(), uint64_t(i) + 1000) << "sender " << i;
    EXPECT_EQ(received, senders);
    EXPECT_EQ(window.RefusedCount(), 0) << "no connection was ended";
}

// A sender that gave up waiting is seen as gone, so its message can be dropped
// instead of carried out after its sender reported a failure.
TEST(WindowChannel, ADeferredAnswerKnowsWhetherItsSenderStillWaits)
{
    quarn::test::TempHome home;
    const QString path = SocketPath(platform::Folders::RuntimeDir());
    App();
    uint64_t token = 0;
    WindowChannelServer *server = nullptr;
    WindowChannelServer window(kTitle, [&](uint32_t, uint64_t, uint64_t, const QByteArray &) {
        token = server->DeferAnswer();
        return uint64_t(0);
    });
    server = &window;
    ASSERT_TRUE(window.Listen(path));
    EXPECT_EQ(window.DeferAnswer(), 0u) << "nothing to defer outside a handler";

    auto sender = std::async(std::launch::async, [&path] {
        WindowChannelClient client;
        uint64_t result = 0;
        return client.ConnectWithRetry(path, kTitle, 10000)
            && client.SendCopyData(0, 0, QByteArray("record"), &result, 1500);
    });
    ASSERT_TRUE(RunUntil([&] { return token != 0; }));
    EXPECT_TRUE(window.SenderWaits(token));
    ASSERT_TRUE(
        RunUntil([&] { return sender.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    EXPECT_FALSE(sender.get()) << "no answer came in its time";
    EXPECT_TRUE(RunUntil([&] { return !window.SenderWaits(token); })) << "the sender closed its end";
}

TEST(WindowChannel, WithoutDescriptorsTheListenerWaitsInsteadOfSpinning)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    // The sanitizers' own checks open descriptors (a type check reads memory
    // through a pipe), so with none left they report faults that are not there.
    GTEST_SKIP() << "needs every descriptor used up, which the sanitizers cannot run under";
#endif
    quarn::test::TempHome home;
    const QString path = SocketPath(platform::Folders::RuntimeDir());
    RecordingServer r;
    ASSERT_TRUE(r.server.Listen(path));
    // Connections wait in the listen queue until the loop runs.
    std::vector<int> waiting;
    for (int i = 0; i < 4; ++i) {
        waiting.push_back(RawConnect(path));
        ASSERT_GE(waiting.back(), 0);
    }

    // Use up every descriptor the process may have.
    rlimit saved {};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    int highest = 0;
    for (int fd = 0; fd < 65536 && fd < int(saved.rlim_cur); ++fd)
        if (fcntl(fd, F_GETFD) >= 0)
            highest = fd;
    rlimit low = saved;
    low.rlim_cur = rlim_t(highest + 8);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
    std::vector<int> fillers;
    for (int fd = dup(0); fd >= 0; fd = dup(0))
        fillers.push_back(fd);
    const int wakesBefore = r.server.ListenerWakeCount();
    const bool woken = RunUntil([&] { return r.server.ListenerWakeCount() > wakesBefore; }, 20000);
    // Then a while in which a retry at once, again and again, would show.
    {
        QEventLoop loop;
        QTimer::singleShot(500, &loop, &QEventLoop::quit);
        loop.exec();
    }
    const int wakes = r.server.ListenerWakeCount() - wakesBefore;
    for (const int fd : fillers)
        close(fd);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);

    EXPECT_TRUE(woken) << "the waiting connections woke the window";
    EXPECT_LE(wakes, 3) << "a failing accept is not retried at once, again and again";
    EXPECT_TRUE(HandOverSucceeds(path)) << "once descriptors are free again, hand-overs get through";
    for (const int fd : waiting) {
        char greeting[64];
        EXPECT_GT(recv(fd, greeting, sizeof greeting, MSG_DONTWAIT), 0) << "the waiting ones were served";
        close(fd);
    }
}
