/*
 * Checks how a subject delivers events to its observers: order, exceptions, changes to the list
 * from inside a handler, and calls from several threads. Recorder writes each call to a log shared
 * by the observers of a test, so one comparison covers both who was called and in what order. The
 * threaded tests rely on two rules: a handler may call back into its own subject, while a Detach
 * from another thread waits until the running round is over.
 */
#include "util/QNObservable.h"
#include "util/QNObserver.h"

#include "platform/TraceSink.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <latch>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using namespace std::chrono_literals;

namespace {
// Limit for waits that are expected to end much sooner; reaching it fails the test.
constexpr auto kBound = 10s;

// Records every call in a shared log; the action runs inside the handler.
struct Recorder : CQNObserver
{
    Recorder(std::string name, std::vector<std::string> &log)
        : name(std::move(name))
        , log(log)
    {
    }
    int HandleNotification(CQNObservable *subject, void *event) override
    {
        EXPECT_NE(subject, nullptr);
        // The event arrives as an untyped pointer, so the tests that use Recorder must pass a
        // std::string or null. Null is logged as "-".
        log.push_back(name + ":" + (event ? *static_cast<std::string *>(event) : "-"));
        // The action runs after the log entry. A handler that throws has therefore still left its
        // line, and the lines of a nested round come after that of the outer call.
        if (action)
            action(subject);
        return 1;
    }
    std::string name;
    // Held by reference, so the log has to outlive the recorder; the tests declare it first.
    std::vector<std::string> &log;
    std::function<void(CQNObservable *)> action;
};
} // namespace

TEST(QNObservable, NotifiesInAttachOrderAndTwiceWhenAttachedTwice)
{
    std::vector<std::string> log;
    CQNObservable subject;
    EXPECT_EQ(subject.NotifyAll(nullptr), 1); // nobody attached
    Recorder a("A", log), b("B", log), c("C", log);
    EXPECT_EQ(subject.Attach(&a), 1);
    EXPECT_EQ(subject.Attach(&b), 1);
    EXPECT_EQ(subject.Attach(&c), 1);
    EXPECT_EQ(subject.Attach(&a), 1);
    EXPECT_EQ(subject.Attach(nullptr), 0);
    std::string event = "e";
    EXPECT_EQ(subject.NotifyAll(&event), 1);
    EXPECT_EQ(log, (std::vector<std::string> {"A:e", "B:e", "C:e", "A:e"}));

    log.clear();
    EXPECT_EQ(subject.Detach(&a), 1); // the first entry only
    EXPECT_EQ(subject.Detach(&b), 1);
    EXPECT_EQ(subject.Detach(&b), 0);
    subject.NotifyAll(nullptr);
    EXPECT_EQ(log, (std::vector<std::string> {"C:-", "A:-"}));

    EXPECT_EQ(subject.SetChanged(), 0u);
    EXPECT_EQ(subject.SetChanged(), 1u);
}

TEST(QNObservable, ThrowingObserverEndsTheRoundQuietly)
{
    std::vector<std::string> log, trace;
    // NotifyAll swallows the exception and still returns 1, so the trace line is where the error
    // text can be seen.
    platform::TraceSink::SetSink([&](const QString &line) { trace.push_back(line.toStdString()); });
    CQNObservable subject;
    Recorder a("A", log), b("B", log), c("C", log);
    b.action = [](CQNObservable *) { throw std::runtime_error("bad record"); };
    subject.Attach(&a);
    subject.Attach(&b);
    subject.Attach(&c);
    EXPECT_EQ(subject.NotifyAll(nullptr), 1);
    EXPECT_EQ(log, (std::vector<std::string> {"A:-", "B:-"}));
    ASSERT_EQ(trace.size(), 1u);
    EXPECT_NE(trace[0].find("bad record"), std::string::npos);
    platform::TraceSink::SetSink({});

    // The subject is still usable: the next round starts again from A.
    b.action = nullptr;
    log.clear();
    subject.NotifyAll(nullptr);
    EXPECT_EQ(log, (std::vector<std::string> {"A:-", "B:-", "C:-"}));
}

TEST(QNObservable, HandlersMayChangeTheListAndNotifyWithoutDeadlock)
{
    std::vector<std::string> log;
    CQNObservable subject;
    Recorder a("A", log), b("B", log), c("C", log), d("D", log);
    std::string inner = "inner";
    bool first = true;
    a.action = [&](CQNObservable *s) {
        // The nested round calls A again. The flag is true for the first call only, which keeps
        // the recursion one level deep.
        if (!std::exchange(first, false))
            return;
        s->Detach(&c); // later in this round: not called any more
        s->Attach(&d); // joins from the next event on
        // The list is now A, B, D, and the nested round runs through all three. Back in the outer
        // round B is still due, C has been detached, and D joined too late to be called.
        s->NotifyAll(&inner);
    };
    subject.Attach(&a);
    subject.Attach(&b);
    subject.Attach(&c);
    std::string outer = "outer";
    auto round = std::async(std::launch::async, [&] { return subject.NotifyAll(&outer); });
    ASSERT_EQ(round.wait_for(kBound), std::future_status::ready) << "a handler deadlocked the subject";
    EXPECT_EQ(log, (std::vector<std::string> {"A:outer", "A:inner", "B:inner", "D:inner", "B:outer"}));
}

TEST(QNObservable, DetachFromAnotherThreadWaitsForTheRound)
{
    std::vector<std::string> log;
    CQNObservable subject;
    Recorder a("A", log);
    std::latch inHandler(1), mayLeave(1);
    a.action = [&](CQNObservable *) {
        inHandler.count_down();
        mayLeave.wait();
    };
    subject.Attach(&a);
    auto round = std::async(std::launch::async, [&] { return subject.NotifyAll(nullptr); });
    // Without this wait Detach could run before the round had begun and would have nothing to wait
    // for.
    inHandler.wait();

    std::atomic<bool> detached {false};
    auto detach = std::async(std::launch::async, [&] {
        const int result = subject.Detach(&a);
        detached = true;
        return result;
    });
    // The handler is still held by mayLeave, so Detach must not have returned. That wait is what
    // allows a caller to destroy an observer after detaching it from another thread.
    EXPECT_EQ(detach.wait_for(50ms), std::future_status::timeout);
    EXPECT_FALSE(detached);
    mayLeave.count_down();
    ASSERT_EQ(round.wait_for(kBound), std::future_status::ready);
    ASSERT_EQ(detach.wait_for(kBound), std::future_status::ready);
    EXPECT_EQ(detach.get(), 1);
}

TEST(QNObservable, ConcurrentRoundsAttachAndDetach)
{
    // Rounds from several threads, with observers coming and going meanwhile.
    struct Counter : CQNObserver
    {
        std::atomic<int> calls {0};
        std::atomic<int> inside {0};
        std::atomic<bool> overlapped {false};
        int HandleNotification(CQNObservable *, void *) override
        {
            // The increment yields the new count, so a value above 1 means that two threads are in
            // this handler at once. The flag stays set, so one overlap anywhere in the run is
            // enough to fail.
            if (++inside > 1)
                overlapped = true;
            ++calls;
            --inside;
            return 1;
        }
    };
    CQNObservable subject;
    Counter steady, coming;
    subject.Attach(&steady);
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 300; ++i)
                subject.NotifyAll(nullptr);
        });
    }
    threads.emplace_back([&] {
        for (int i = 0; i < 300; ++i) {
            subject.Attach(&coming);
            subject.Detach(&coming);
        }
    });
    for (auto &t : threads)
        t.join();
    // Three threads with 300 rounds each make 900. This observer stays attached throughout, so the
    // coming and going of the other must not cost it a call. The count for the other depends on
    // timing and is not checked.
    EXPECT_EQ(steady.calls, 900);
    EXPECT_FALSE(steady.overlapped); // rounds do not overlap
}
