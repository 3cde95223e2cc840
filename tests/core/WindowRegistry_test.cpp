/*
 * Checks that messages posted by window id from another thread arrive on the receiver's own
 * thread, and that their payloads are freed whether delivered, left queued or refused. Payload
 * counts its live instances in g_alive, which both posting tests expect back at zero. Receiver
 * holds an id for itself and records what its event handler was given.
 */
#include "core/PostedMessage.h"
#include "core/WindowRegistry.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QObject>
#include <QThread>
#include <atomic>
#include <thread>

namespace {

std::atomic<int> g_alive {0};

struct Payload
{
    Payload() { ++g_alive; }
    ~Payload() { --g_alive; }
    int value = 7;
};

class Receiver : public QObject
{
public:
    bool event(QEvent *event) override
    {
        if (event->type() != CPostedMessage::EventType())
            return QObject::event(event);
        auto *message = static_cast<CPostedMessage *>(event);
        lastMessage = message->Message();
        // -1 stands for no payload, so a value of 7 proves that the typed payload came through.
        lastValue = message->Payload<Payload>() ? message->Payload<Payload>()->value : -1;
        onThread = QThread::currentThread() == thread();
        ++received;
        return true;
    }
    CWindowId id {this};
    uint32_t lastMessage = 0;
    int lastValue = 0;
    int received = 0;
    bool onThread = false;
};

std::unique_ptr<CPostedMessage> WithPayload(uint32_t number)
{
    auto message = std::make_unique<CPostedMessage>(number, 1, 2);
    message->SetPayload(std::make_unique<Payload>());
    return message;
}

TEST(WindowRegistry, APostFromAWorkerReachesTheWindowOnItsThread)
{
    Receiver receiver;
    std::thread worker([&] { EXPECT_TRUE(CWindowRegistry::Post(receiver.id.Get(), WithPayload(0x40D))); });
    worker.join();
    // The post only queued the message; this hands it over here, on the receiver's thread, without
    // an event loop.
    QCoreApplication::sendPostedEvents(&receiver);
    EXPECT_EQ(1, receiver.received);
    EXPECT_EQ(0x40Du, receiver.lastMessage);
    EXPECT_EQ(7, receiver.lastValue);
    EXPECT_TRUE(receiver.onThread);
    EXPECT_EQ(0, g_alive.load());
}

TEST(WindowRegistry, PostsToAWindowThatIsGoneAreDroppedAndFreed)
{
    uint32_t id = 0;
    {
        Receiver receiver;
        id = receiver.id.Get();
        ASSERT_TRUE(CWindowRegistry::Post(id, WithPayload(1)));
        EXPECT_EQ(1, g_alive.load());
        // The window goes with the message still queued.
    }
    EXPECT_EQ(0, g_alive.load());
    EXPECT_FALSE(CWindowRegistry::IsRegistered(id));
    // A refused post destroys the message it was handed, so the count is back at zero on the next
    // line.
    EXPECT_FALSE(CWindowRegistry::Post(id, WithPayload(1)));
    EXPECT_EQ(0, g_alive.load());
    // Ids are never reused.
    Receiver next;
    EXPECT_NE(id, next.id.Get());
}

TEST(WindowRegistry, APayloadOfAnotherTypeReadsAsNull)
{
    CPostedMessage message(5);
    message.SetPayload(std::make_unique<int>(3));
    EXPECT_EQ(nullptr, message.Payload<Payload>());
    ASSERT_NE(nullptr, message.Payload<int>());
    EXPECT_EQ(3, *message.Payload<int>());
}

} // namespace
