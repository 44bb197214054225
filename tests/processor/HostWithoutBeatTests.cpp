// A host that reports playing and its tempo but no position in quarter notes (jalv on JACK does
// this) still gets the chain, from its start, at its tempo.
#include "tests/processor/PlaybackHarness.h"

#include <gtest/gtest.h>

namespace hostwithoutbeattests
{
using deliverable::Kind;

TEST (HostWithoutBeat, ThePlayingHostIsFollowedOnTheOwnClockFromItsStart)
{
    constexpr double rate = 48000.0;
    playtest::Harness h (Kind::plugin, 512, rate);
    auto& p = h.processor();
    {
        const juce::SpinLock::ScopedLockType lock (p.progressionLock);
        p.progression = playtest::chainOf (2, 1.0); // degrees 0 and 4, one bar each
    }
    h.run (4096); // stopped: nothing plays
    ASSERT_TRUE (playtest::notesOnly (h.events).empty());

    const juce::int64 start = h.clock;
    h.head.info.setIsPlaying (true);
    h.head.info.setBpm (90.0);
    h.run ((juce::int64) (rate * 6.0));
    EXPECT_EQ (p.currentBpm.load(), 90.0);

    // A bar of 4/4 at 90 beats per minute lasts 128000 samples: slot 0 from the start, slot 1 after it.
    const juce::int64 bar = 128000;
    juce::int64 firstChord = -1, secondChord = -1;
    for (const auto& e : playtest::notesOnly (h.events))
        if (e.isNoteOn() && e.channel() == 1)
        {
            if (firstChord < 0)
                firstChord = e.sample;
            if (secondChord < 0 && e.sample >= start + bar)
                secondChord = e.sample;
        }
    ASSERT_GE (firstChord, 0) << "nothing played while the host played";
    EXPECT_LT (firstChord - start, 512) << "the chain starts with the host";
    EXPECT_EQ (secondChord - firstChord, bar);

    // The host stops: every note ends; a new start begins at the first slot again.
    h.head.info.setIsPlaying (false);
    h.run (4096);
    EXPECT_TRUE (playtest::sounding (h.events).empty());
    EXPECT_EQ (p.playingSlot.load(), -1);
}
} // namespace hostwithoutbeattests
