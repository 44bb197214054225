// What the interface relies on from the processor's queues and members.

#include "tests/support/ProcessorFixture.h"

#include <gtest/gtest.h>

namespace seamcontracttests
{
using namespace testsupport;

TEST (SeamContract, AFullAuditionQueueDropsTheRequest)
{
    ProcessorFixture f;
    auto& p = f.processor();
    const int room = p.auditionFifo.capacity - 1;
    for (int i = 0; i < room + 5; ++i)
        p.pushAudition (chromaticSlot (i % 12, i % 27));
    EXPECT_EQ (p.auditionFifo.size(), room);

    // The requests that found room come out in order; the later ones were dropped.
    theory::Slot slot;
    for (int i = 0; i < room; ++i)
    {
        ASSERT_TRUE (p.auditionFifo.pop (slot));
        EXPECT_EQ (slot.rootSemi, i % 12);
        EXPECT_EQ (slot.quality, i % 27);
    }
    EXPECT_FALSE (p.auditionFifo.pop (slot));

    p.pushAudition (chromaticSlot (5, 1));
    ASSERT_TRUE (p.auditionFifo.pop (slot)) << "room again once the audio thread has taken its requests";
    EXPECT_EQ (slot.rootSemi, 5);
}
} // namespace seamcontracttests
