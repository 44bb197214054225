#include "tests/processor/PlaybackHarness.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/ProcessorFixture.h"

#include "processor/PlaybackRules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <tuple>

// Undo and redo restore the chain, not the transport: a step back or forward while the own transport
// plays keeps its bar and beat. The chain that played goes on to the next bar line, and from there the
// restored chain plays as if it had been playing all along, so the chord heard changes only at bar
// lines. Driven block by block through processBlock, as the application's device does.
namespace undowhileplayingtests
{
using deliverable::Kind;
using playtest::Event;
using playtest::Harness;

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512; // a bar (96000 samples) ends in the middle of a block
constexpr double barSamples = 4.0 * 60.0 / 120.0 * rate; // 4/4 at 120 BPM
constexpr double stepBar = 4.3; // the step comes a third of the way into bar 5
constexpr double lineBar = 5.0; // the next bar line
constexpr double playedBars = 11.0; // past the end of the longest chain, into its second pass

void setChain (TonvexProcessor& p, const theory::Progression& chain)
{
    const juce::SpinLock::ScopedLockType sl (p.progressionLock);
    p.progression = chain;
}

// Eight chords, and the chains an undo or redo brings while bar 5 plays: seven with another chord in
// bar 5 (the fifth of eight was added last), four, which end before bar 5 and wrap to the same chord
// there, four others, which wrap to another chord, and eight with only the last chord changed.
const auto eight = testsupport::chainOfDegrees ({ 0, 3, 4, 5, 0, 4, 1, 3 });
const auto seven = testsupport::chainOfDegrees ({ 0, 3, 4, 5, 4, 1, 3 });
const auto four = testsupport::chainOfDegrees ({ 0, 3, 4, 5 });
const auto fourOthers = testsupport::chainOfDegrees ({ 2, 3, 4, 5 });
const auto eightNewEnd = testsupport::chainOfDegrees ({ 0, 3, 4, 5, 0, 4, 1, 6 });

struct Played
{
    std::vector<Event> events;
    std::vector<juce::int64> ends; // the sample after each block of the host
    std::vector<double> bars, loopBars; // the published play position after each block
    std::vector<int> slots; // the published playing slot after each block
    std::vector<bool> held; // whether a held chord sounded that the shown slot does not have
};

std::unique_ptr<Harness> playingHarness (bool melody = false)
{
    auto h = std::make_unique<Harness> (Kind::application, blockSize, rate);
    h->set ("sync", 0.0f);
    h->set ("tempo", 120.0f);
    h->set ("timeSig", 1.0f);
    h->set ("drumsOn", 0.0f);
    h->set ("autoMelody", melody ? 1.0f : 0.0f);
    // Each chord voiced on its own, so that a chain taking over sounds as if it had played all along.
    h->set ("voiceLead", 0.0f);
    return h;
}

// The history: the first chain, then the second, each held long enough to be an entry.
void historyOf (TonvexProcessor& p, const theory::Progression& first, const theory::Progression& second)
{
    setChain (p, first);
    p.undoTick();
    setChain (p, second);
    p.undoTick();
    p.undoTick();
}

void playUntil (Harness& h, Played& played, double bar)
{
    auto& p = h.processor();
    while ((double) h.clock < bar * barSamples)
    {
        h.block (blockSize);
        played.ends.push_back (h.clock);
        played.bars.push_back (p.barPosition.load());
        played.loopBars.push_back (p.loopBarPosition.load());
        played.slots.push_back (p.playingSlot.load());
        played.held.push_back (p.heldChordSounding.load());
    }
}

// The chain played from the start without a step, with the melody composed for it when one plays.
Played playedThroughout (const theory::Progression& chain, bool melody)
{
    auto h = playingHarness (melody);
    setChain (h->processor(), chain);
    h->processor().regenerateMelody();
    h->processor().ownPlaying = true;
    Played played;
    playUntil (*h, played, playedBars);
    played.events = h->events;
    return played;
}

using NoteOns = std::multiset<std::tuple<juce::int64, int, int, int>>; // sample, channel, note, velocity

NoteOns noteOnsBetween (const std::vector<Event>& events, double from, double to)
{
    NoteOns ons;
    for (const auto& e : events)
        if (e.isNoteOn() && (double) e.sample >= from && (double) e.sample < to)
            ons.emplace (e.sample, e.channel(), e.data1, e.data2);
    return ons;
}

// The same note-ons in both, or the first that only one of them has.
void expectSameNoteOns (const NoteOns& played, const NoteOns& throughout, const char* chain)
{
    NoteOns onlyPlayed, onlyThroughout;
    std::set_difference (played.begin(), played.end(), throughout.begin(), throughout.end(), std::inserter (onlyPlayed, onlyPlayed.end()));
    std::set_difference (throughout.begin(), throughout.end(), played.begin(), played.end(), std::inserter (onlyThroughout, onlyThroughout.end()));
    const auto describe = [] (const NoteOns& ons)
    {
        if (ons.empty())
            return std::string ("none");
        const auto& [sample, channel, note, velocity] = *ons.begin();
        return "note " + std::to_string (note) + " on channel " + std::to_string (channel) + " in bar " + std::to_string ((double) sample / barSamples + 1.0) + " (" + std::to_string (ons.size()) + " in all)";
    };
    EXPECT_TRUE (onlyPlayed.empty() && onlyThroughout.empty())
        << "against " << chain << " played throughout: only played " << describe (onlyPlayed) << "; only throughout " << describe (onlyThroughout);
}
} // namespace

struct StepCase
{
    const char* name;
    const theory::Progression* first; // the older entry of the history
    const theory::Progression* second; // the newer one
    bool redo; // false: the newer chain plays and undo brings the older; true: the other way round
    bool otherChord; // the restored chain has another chord at the step's bar and beat
    bool melody = false; // the auto melody plays too: each chain's own melody changes with it
};

void PrintTo (const StepCase& c, std::ostream* os) { *os << c.name; }

class UndoWhilePlaying : public ::testing::TestWithParam<StepCase>
{
};

TEST_P (UndoWhilePlaying, KeepsTheBarAndBeatAndChangesTheChainAtTheNextBarLine)
{
    const auto& c = GetParam();
    auto h = playingHarness (c.melody);
    auto& p = h->processor();

    historyOf (p, *c.first, *c.second);
    ASSERT_EQ (p.undoIndex, 1);
    p.regenerateMelody();
    if (c.redo)
        ASSERT_TRUE (p.stepHistory (false));

    p.ownPlaying = true;
    Played played;
    playUntil (*h, played, stepBar);
    const size_t stepped = played.ends.size(); // the first block after the step
    ASSERT_TRUE (p.stepHistory (c.redo));
    EXPECT_EQ (p.undoIndex, c.redo ? 1 : 0);
    playUntil (*h, played, playedBars);
    played.events = h->events;

    const auto& before = c.redo ? *c.first : *c.second;
    const auto& restored = c.redo ? *c.second : *c.first;
    const auto playing = playedThroughout (before, c.melody);
    const auto taking = playedThroughout (restored, c.melody);

    // The play position goes on as if nothing happened. The views show the restored chain from the
    // step on, so the published position wraps through it and the playing slot is its slot there,
    // where it takes over at the line; until then it is marked that another chord sounds, when one
    // does. (The block that holds the line is played in two parts, and publishes where its second
    // part starts: on the line.)
    const double line = lineBar * barSamples;
    constexpr double block = blockSize / barSamples;
    ASSERT_EQ (played.ends, taking.ends);
    for (size_t i = 0; i < played.ends.size(); ++i)
    {
        const bool beforeLine = (double) played.ends[i] <= line;
        const auto& shown = i >= stepped ? restored : before;
        ASSERT_NEAR (played.bars[i], (beforeLine ? playing : taking).bars[i], block) << "after sample " << played.ends[i];
        ASSERT_NEAR (played.loopBars[i], (i >= stepped ? taking : playing).loopBars[i], block) << "after sample " << played.ends[i];
        ASSERT_LT (played.loopBars[i], theory::progressionBars (shown)) << "after sample " << played.ends[i];
        ASSERT_EQ (played.slots[i], theory::slotAtBar (shown, played.loopBars[i] + 1e-7)) << "after sample " << played.ends[i];
        ASSERT_EQ (played.held[i], i >= stepped && beforeLine && c.otherChord) << "after sample " << played.ends[i];
    }

    // The chain that played sounds up to the bar line, the restored one from it: the same notes at
    // the same samples as each played throughout.
    const double end = playedBars * barSamples;
    expectSameNoteOns (noteOnsBetween (played.events, 0.0, line), noteOnsBetween (playing.events, 0.0, line), "the chain that played");
    expectSameNoteOns (noteOnsBetween (played.events, line, end), noteOnsBetween (taking.events, line, end), "the restored chain");
    playtest::expectWellFormed (played.events);
}

INSTANTIATE_TEST_SUITE_P (
    Steps, UndoWhilePlaying,
    ::testing::Values (StepCase { "UndoToAChainWithAnotherChordInTheBar", &seven, &eight, false, true },
                       StepCase { "RedoToAChainWithAnotherChordInTheBar", &seven, &eight, true, true },
                       // Bar 5 lies beyond four bars: the position wraps into the restored chain as its
                       // playback always does, into bar 2 at the line.
                       StepCase { "UndoToAChainThatEndsBeforeTheBar", &four, &eight, false, false },
                       StepCase { "UndoToAChainThatEndsBeforeTheBarWithAnotherChordThere", &fourOthers, &eight, false, true },
                       StepCase { "UndoOfAChangeElsewhereInTheChain", &eight, &eightNewEnd, false, false },
                       // The melody of each chain follows it: the restored chain's melody, composed at
                       // the step, waits with it for the line (a shorter chain's melody has ended by bar 5).
                       StepCase { "UndoToAChainWithAnotherChordInTheBarWithTheMelody", &seven, &eight, false, true, true },
                       StepCase { "RedoToAChainWithAnotherChordInTheBarWithTheMelody", &seven, &eight, true, true, true },
                       StepCase { "UndoToAChainThatEndsBeforeTheBarWithTheMelody", &four, &eight, false, false, true }),
    [] (const auto& info)
    { return std::string (info.param.name); });

// A step while stopped changes the chain at once; playback that stops before the bar line lets go of
// the chain it held, so the next start plays the restored chain from its first bar.
TEST (UndoWhilePlaying, AHeldChainIsLetGoWhenPlaybackStops)
{
    auto h = playingHarness();
    auto& p = h->processor();
    historyOf (p, four, eight);

    p.ownPlaying = true;
    Played played;
    playUntil (*h, played, stepBar);
    ASSERT_TRUE (p.stepHistory (false));
    h->block (blockSize);
    EXPECT_EQ (p.blockProgression.count, eight.count) << "the chain that plays goes on to the bar line";
    p.ownPlaying = false;
    h->block (blockSize);
    EXPECT_EQ (p.blockProgression.count, four.count);
    EXPECT_TRUE (playtest::sounding (h->events).empty());

    ASSERT_TRUE (p.stepHistory (true));
    h->block (blockSize);
    EXPECT_EQ (p.blockProgression.count, eight.count) << "stopped, a step takes effect at once";
}

// The audio thread plays a held chain and publishes where the restored one stands without
// allocating, from the step through the bar line.
TEST (UndoWhilePlaying, PlayingAHeldChainAllocatesNothing)
{
    auto h = playingHarness();
    auto& p = h->processor();
    h->record = false;
    historyOf (p, fourOthers, eight);

    p.ownPlaying = true;
    Played played;
    playUntil (*h, played, stepBar);
    ASSERT_TRUE (p.stepHistory (false));
    testsupport::AllocationCounter counter;
    for (int i = 0; i < 200; ++i) // past the bar line
        h->block (blockSize);
    EXPECT_EQ (counter.count(), 0);
    EXPECT_FALSE (p.heldChordSounding.load());
    EXPECT_EQ (p.blockProgression.count, fourOthers.count);
}

// Whether the chord that sounds is the one of the slot on show.
struct AlikeCase
{
    const char* name;
    theory::Slot one, other;
    bool voiceLead;
    bool alike;
};

class SoundsAlike : public ::testing::TestWithParam<AlikeCase>
{
};

TEST_P (SoundsAlike, ComparesTheTonesBassAndInversion)
{
    const auto& c = GetParam();
    theory::Progression a, b;
    a.slots[0] = c.one;
    a.count = 1;
    b.slots[0] = c.other;
    b.count = 1;
    EXPECT_EQ (playback::soundsAlike (a, 0, b, 0, 0, 0, c.voiceLead), c.alike);
    EXPECT_EQ (playback::soundsAlike (b, 0, a, 0, 0, 0, c.voiceLead), c.alike);
    EXPECT_FALSE (playback::soundsAlike (a, 0, b, 1, 0, 0, c.voiceLead)) << "a slot outside the chain";
}

namespace
{
theory::Slot slot (int degree, int inversion = 0)
{
    theory::Slot s;
    s.degree = degree;
    s.inversion = inversion;
    return s;
}

theory::Slot chromatic (int rootSemi, int quality)
{
    theory::Slot s;
    s.chromatic = true;
    s.rootSemi = rootSemi;
    s.quality = quality;
    return s;
}

theory::Slot rest()
{
    theory::Slot s;
    s.rest = true;
    return s;
}

theory::Slot withKey (theory::Slot s, int keyTo)
{
    s.keyTo = keyTo;
    return s;
}

theory::Slot withBass (theory::Slot s, int bassSemi)
{
    s.bassSemi = bassSemi;
    return s;
}
} // namespace

INSTANTIATE_TEST_SUITE_P (
    Cases, SoundsAlike,
    ::testing::Values (AlikeCase { "TheSameDegree", slot (4), slot (4), false, true },
                       AlikeCase { "AnotherDegree", slot (4), slot (1), false, false },
                       AlikeCase { "TwoRests", rest(), rest(), false, true },
                       AlikeCase { "ARestAndAChord", rest(), slot (0), false, false },
                       AlikeCase { "AChromaticChordOfTheSameTones", chromatic (7, 0), slot (4), false, true },
                       AlikeCase { "AnotherInversion", slot (4, 1), slot (4), false, false },
                       AlikeCase { "AnotherInversionUnderVoiceLeading", slot (4, 1), slot (4), true, true },
                       AlikeCase { "TheSameDegreeInAnotherKey", withKey (slot (0), 2), slot (0), false, false },
                       AlikeCase { "TheTonicOfAKeyAFifthUpAndTheDominant", withKey (slot (0), 7), slot (4), false, true },
                       AlikeCase { "AnotherBass", withBass (slot (0), 4), slot (0), false, false }),
    [] (const auto& row)
    { return std::string (row.param.name); });

// The message thread steps back and forth through the history while the audio thread plays: every
// block plays one whole chain of the history, and once playback stops the last one restored.
TEST (UndoWhilePlaying, StepsWhileTheAudioThreadPlaysKeepEveryChainWhole)
{
    auto h = playingHarness();
    auto& p = h->processor();
    h->record = false;
    for (const auto* chain : { &four, &seven, &eight })
    {
        setChain (p, *chain);
        p.undoTick();
        p.undoTick();
    }
    ASSERT_EQ (p.undoIndex, 2);

    const auto isWhole = [] (const theory::Progression& played)
    {
        for (const auto* chain : { &four, &seven, &eight })
        {
            bool same = played.count == chain->count;
            for (int i = 0; same && i < played.count; ++i)
                same = played.slots[(size_t) i].degree == chain->slots[(size_t) i].degree;
            if (same)
                return true;
        }
        return false;
    };

    p.ownPlaying = true;
    std::atomic<bool> done { false };
    std::atomic<int> torn { 0 }, blocks { 0 };
    std::thread audio ([&]
                       {
                           while (!done.load())
                           {
                               h->block (blockSize);
                               if (!isWhole (p.blockProgression))
                                   torn.fetch_add (1);
                               blocks.fetch_add (1);
                           } });
    for (int step = 0; step < 400; ++step)
        p.stepHistory (step % 4 >= 2); // back twice, forward twice
    done = true;
    audio.join();
    EXPECT_EQ (torn.load(), 0);
    EXPECT_GT (blocks.load(), 0);

    p.ownPlaying = false;
    h->block (blockSize);
    EXPECT_EQ (p.blockProgression.count, eight.count) << "stopped, the chain restored last plays";
}
} // namespace undowhileplayingtests
