/*
 * Checks the ring queue between one pushing and one popping side: values leave in the order they
 * came, a full ring refuses a push, and neither call allocates.
 */
#include "processor/Ring.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <thread>

namespace ringtests
{
TEST (Ring, KeepsOrderAcrossTheWrapAndDropsWhenFull)
{
    Ring<int, 4> ring;
    int value = 0;
    // Fifteen pushes go round the four slots more than three times, so the wrap falls at a
    // different place in each round.
    for (int round = 0; round < 5; ++round)
    {
        EXPECT_TRUE (ring.push (round * 10 + 1));
        EXPECT_TRUE (ring.push (round * 10 + 2));
        EXPECT_TRUE (ring.push (round * 10 + 3));
        EXPECT_FALSE (ring.push (99)) << "capacity 4 holds three";
        for (int k = 1; k <= 3; ++k)
        {
            ASSERT_TRUE (ring.pop (value));
            EXPECT_EQ (value, round * 10 + k);
        }
        EXPECT_FALSE (ring.pop (value));
    }
}

TEST (Ring, OneProducerOneConsumerLoseNothingThatFits)
{
    Ring<int, 64> ring;
    constexpr int count = 100000;
    std::thread producer ([&]
                          {
        for (int i = 0; i < count; ++i)
            while (! ring.push (i))
                std::this_thread::yield(); });
    int expected = 0, value = 0;
    while (expected < count)
    {
        if (ring.pop (value))
        {
            ASSERT_EQ (value, expected++);
        }
    }
    producer.join();
}

TEST (Ring, PushAndPopNeverAllocate)
{
    Ring<double, 16384> ring;
    // Created after the ring, so the ring's own storage isn't counted.
    testsupport::AllocationCounter counter;
    double value = 0.0;
    for (int i = 0; i < 1000; ++i)
    {
        ring.push (i);
        ring.pop (value);
    }
    EXPECT_EQ (counter.count(), 0);
}
} // namespace ringtests
