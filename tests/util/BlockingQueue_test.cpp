#include "util/BlockingQueue.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <set>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {
constexpr auto kBound = 10s;

CByteBuffer *Item(quint32 value)
{
    return new CByteBuffer(&value, sizeof value);
}

quint32 ValueOf(CByteBuffer *item)
{
    quint32 value = 0;
    memcpy(&value, item->GetData(), sizeof value);
    delete item;
    return value;
}
} // namespace

TEST(BlockingQueue, StartsClosedAndOpensOnce)
{
    CBlockingQueue queue;
    CByteBuffer item("x", 1);
    EXPECT_EQ(queue.Push(&item), 0); // closed: the item stays with the caller
    EXPECT_EQ(queue.TryPop(), nullptr);
    EXPECT_EQ(queue.Pop(), nullptr); // closed: no wait
    EXPECT_EQ(queue.Close(), 0);
    EXPECT_EQ(queue.Open(), 1);
    EXPECT_EQ(queue.Open(), 0);
    EXPECT_EQ(queue.Push(nullptr), 0);
    EXPECT_EQ(queue.TryPop(), nullptr);
    EXPECT_EQ(queue.Close(), 1);
}

TEST(BlockingQueue, FifoAndCloseFreesWhatIsQueued)
{
    CBlockingQueue queue;
    queue.Open();
    for (quint32 i = 1; i <= 3; ++i)
        EXPECT_EQ(queue.Push(Item(i)), 1);
    EXPECT_EQ(ValueOf(queue.Pop()), 1u);
    EXPECT_EQ(ValueOf(queue.TryPop()), 2u);
    // Item 3 and these two are freed by Close; the leak checker of the
    // sanitizer build would report them otherwise.
    queue.Push(Item(4));
    queue.Push(Item(5));
    EXPECT_EQ(queue.Close(), 1);
    EXPECT_EQ(queue.TryPop(), nullptr);
    EXPECT_EQ(queue.Open(), 1);
    EXPECT_EQ(queue.TryPop(), nullptr); // nothing survived the close
    queue.Close();
}

TEST(BlockingQueue, CloseWakesABlockedConsumer)
{
    CBlockingQueue queue;
    queue.Open();
    auto consumer = std::async(std::launch::async, [&] { return queue.Pop(); });
    EXPECT_EQ(consumer.wait_for(50ms), std::future_status::timeout);
    EXPECT_EQ(queue.Close(), 1);
    ASSERT_EQ(consumer.wait_for(kBound), std::future_status::ready);
    EXPECT_EQ(consumer.get(), nullptr);
}

TEST(BlockingQueue, ReopenAfterCloseStillWakesTheConsumer)
{
    // Close and Open in a row while the consumer is still waking: its waiter
    // count must not wrap, or the next Push would not wake it.
    CBlockingQueue queue;
    for (int round = 0; round < 200; ++round) {
        queue.Open();
        auto consumer = std::async(std::launch::async, [&] { return queue.Pop(); });
        std::this_thread::yield();
        queue.Close();
        queue.Open();
        CByteBuffer *item = Item(round);
        if (consumer.wait_for(0ms) == std::future_status::ready || !queue.Push(item)) {
            // The consumer had already seen the close.
            delete item;
        }
        ASSERT_EQ(consumer.wait_for(kBound), std::future_status::ready) << "round " << round;
        if (CByteBuffer *got = consumer.get()) {
            EXPECT_EQ(ValueOf(got), quint32(round));
        }
        queue.Close();
    }
}

TEST(BlockingQueue, ProducersAgainstOneConsumerLoseNothing)
{
    CBlockingQueue queue;
    queue.Open();
    constexpr quint32 kProducers = 4, kEach = 500;
    std::vector<std::thread> producers;
    for (quint32 p = 0; p < kProducers; ++p) {
        producers.emplace_back([&, p] {
            for (quint32 i = 0; i < kEach; ++i)
                ASSERT_EQ(queue.Push(Item(p << 16 | i)), 1);
        });
    }
    std::vector<quint32> last(kProducers, 0);
    std::set<quint32> seen;
    auto consumer = std::async(std::launch::async, [&] {
        for (quint32 n = 0; n < kProducers * kEach; ++n) {
            const quint32 value = ValueOf(queue.Pop());
            const quint32 producer = value >> 16, index = value & 0xFFFF;
            // Each producer's items arrive in the order it pushed them.
            if (index > 0) {
                EXPECT_EQ(last[producer] + 1, index);
            }
            last[producer] = index;
            seen.insert(value);
        }
    });
    for (auto &t : producers)
        t.join();
    ASSERT_EQ(consumer.wait_for(kBound), std::future_status::ready);
    EXPECT_EQ(seen.size(), size_t(kProducers * kEach));
    EXPECT_EQ(queue.TryPop(), nullptr);
    queue.Close();
}
