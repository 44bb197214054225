/*
 * Checks how loops of bar chords become the parts of a song, first step by step and then through
 * songParts as a whole. A loop is split into runs, the runs are scored against a key, the best run
 * gives the chord the loop is turned to, and its chords become slots that are merged into a chain.
 * Small builders supply loops and bar-stage data with known beat times, so expected starts can be
 * worked out by hand. songParts writes to both the stage data and the result, so the tests read
 * both.
 */
#include "analysis/SongParts.h"

#include "analysis/BeatChords.h"

#include "tests/analysis/CaseNames.h"
#include "tests/analysis/ChordNames.h"

#include <gtest/gtest.h>

#include <ostream>

namespace songpartstest
{
using namespace audiochords;
using analysistest::nameOf;
using analysistest::stateOf;

namespace
{
// The kind is looked up from the state's own template, so a chord made by loopOf never has a kind
// that contradicts its name. Tests that want a seventh on a plain triad's state overwrite the kind
// afterwards.
int templateKind (int state) { return chordTemplates()[(size_t) chordState (state).templateIndex].kind; }

// Each name fills one whole bar, so chord indices and bar offsets agree in these tests. Coverage
// is a fixed 0.5, and a test that looks at coverage sets its own value.
SongLoop loopOf (std::initializer_list<const char*> bars, int startBar = 0)
{
    SongLoop loop;
    for (const char* bar : bars)
        loop.chords.push_back ({ stateOf (bar), 1.0, 0, 0, templateKind (stateOf (bar)) });
    loop.loopLength = (int) loop.chords.size();
    loop.startBar = startBar;
    loop.coverage = 0.5;
    return loop;
}

std::vector<std::string> namesOfLoop (const SongLoop& loop)
{
    std::vector<std::string> names;
    for (const auto& c : loop.chords)
        names.push_back (nameOf (c.state));
    return names;
}

// A song's stage data as the bar stage leaves it: beats every half second from 1 s, the first bar
// line on the second beat, `bars` bars of C.
StageData songOfBars (int bars)
{
    StageData data;
    // The last bar ends on beat 4 * bars + 1, so this makes one beat more than the bar lines need.
    // For 40 bars that is 163 beats, with the final bar line at index 161.
    for (int i = 0; i < 4 * bars + 3; ++i)
        data.beatTimes.push_back (1.0 + 0.5 * i);
    data.firstBeat = 0;
    data.downbeatPhase = 1;
    data.halfBarChords.assign ((size_t) (2 * bars), HalfBar { stateOf ("C"), 0 });
    // Alternating C and G keeps neighbouring bars from merging. With equal chords, sixteen bars
    // would shrink to four slots of four bars and the slot count would no longer show the length.
    for (int b = 0; b < bars; ++b)
        data.barSegments.push_back ({ stateOf (b % 2 == 0 ? "C" : "G"), 1.0, 1 + 4 * b, 5 + 4 * b, 0 });
    return data;
}
} // namespace

// The five bars give C for two bars, Am, F and C again. Since a loop repeats, the last C runs on
// into the first, which makes one run of three bars starting at chord 4. Am and F follow it in
// loop order.
TEST (LoopRuns, JoinChordsOfOneRootAndOneMinorFlagAndWrapAround)
{
    auto loop = loopOf ({ "C", "C", "Am", "F", "C" });
    loop.chords[1].kind = 6; // Cmaj7 is still C
    const auto runs = loopRuns (loop);
    ASSERT_EQ (runs.size(), 3u);
    EXPECT_EQ (runs[0].root, 0);
    EXPECT_EQ (runs[0].length, 3.0) << "the last run joins the first";
    EXPECT_EQ (runs[0].firstChord, 4) << "and the joined run starts where the last one did";
    EXPECT_TRUE (runs[1].minor);
    EXPECT_EQ (runs[2].firstChord, 3);
    // Here the first run is also the last, so the joining must leave it alone and not add it to
    // itself.
    EXPECT_EQ (loopRuns (loopOf ({ "C", "C" })).size(), 1u);
}

// The third chord, C, scores highest with 1.579, which is why the same loop is turned by two bars
// in the rotation cases below.
TEST (RunScores, OfFGCAmInCMajor)
{
    const auto scores = runScores (loopRuns (loopOf ({ "F", "G", "C", "Am" })), 0, 0);
    ASSERT_EQ (scores.size(), 4u);
    const double expected[] { 0.257, -0.898, 1.579, -0.316 };
    for (size_t i = 0; i < 4; ++i)
        EXPECT_NEAR (scores[i], expected[i], 1e-6) << i;
}

namespace
{
struct RotationCase
{
    const char* name;
    SongLoop loop;
    int key, mode;
    std::vector<std::string> turned;
    double offset;
};

// GoogleTest finds this overload through the type's namespace and prints the name in place of the
// raw bytes of the struct.
void PrintTo (const RotationCase& c, std::ostream* os) { *os << c.name; }

class LoopRotation : public ::testing::TestWithParam<RotationCase>
{
};
} // namespace

TEST_P (LoopRotation, StartsOnTheLikeliestOpeningChord)
{
    const auto& c = GetParam();
    // rotateLoop changes the loop in place and the parameter is const, so the test turns a copy.
    auto loop = c.loop;
    rotateLoop (loop, c.key, c.mode);
    EXPECT_EQ (namesOfLoop (loop), c.turned);
    EXPECT_EQ (loop.offset, c.offset);
}

// The loop C F G C shows the effect of the wrapped run: it begins at the last chord, so the loop
// opens there, reads C C F G and gets offset 3. Starting at index 0 would have split the two C
// bars. A loop with a single run has nothing to choose between and keeps offset 0.
INSTANTIATE_TEST_SUITE_P (
    Analysis, LoopRotation,
    ::testing::Values (
        RotationCase { "F G C Am in C turns to C", loopOf ({ "F", "G", "C", "Am" }), 0, 0, { "C", "Am", "F", "G" }, 2.0 },
        RotationCase { "Am F C G in A minor stays", loopOf ({ "Am", "F", "C", "G" }), 9, 1, { "Am", "F", "C", "G" }, 0.0 },
        RotationCase { "G D Em C in E minor turns to Em", loopOf ({ "G", "D", "Em", "C" }), 4, 1, { "Em", "C", "G", "D" }, 2.0 },
        RotationCase { "C at both ends turns to the last C", loopOf ({ "C", "F", "G", "C" }), 0, 0, { "C", "C", "F", "G" }, 3.0 },
        RotationCase { "one chord is not turned", loopOf ({ "D", "D" }), 2, 0, { "D", "D" }, 0.0 }),
    analysistest::ByName {});

namespace
{
// root is an absolute pitch class while rootSemi counts semitones up from the key: E (4) in A
// minor (9) gives (4 - 9 + 12) mod 12 = 7. Chromatic slots expect degree and type 0, so their
// chord is told by rootSemi and quality alone.
struct SlotCase
{
    const char* name;
    int root, kind, key, mode;
    bool chromatic;
    int degree, type, rootSemi;
};

void PrintTo (const SlotCase& c, std::ostream* os) { *os << c.name; }

class ChordSlot : public ::testing::TestWithParam<SlotCase>
{
};
} // namespace

TEST_P (ChordSlot, IsDiatonicWhereATypeOfTheDegreeHasTheChordsNotes)
{
    const auto& c = GetParam();
    const auto slot = slotForChord (c.root, c.kind, 1.5, c.key, c.mode);
    EXPECT_EQ (slot.chromatic, c.chromatic);
    EXPECT_EQ (slot.degree, c.degree);
    EXPECT_EQ (slot.type, c.type);
    EXPECT_EQ (slot.rootSemi, c.rootSemi);
    EXPECT_EQ (slot.quality, c.kind);
    EXPECT_EQ (slot.bars, 1.5);
    EXPECT_EQ (slot.inversion, 0);
    EXPECT_EQ (slot.bassSemi, -1);
    EXPECT_FALSE (slot.rest);
    EXPECT_EQ (slot.keyTo, -1);
    EXPECT_EQ (slot.keyMode, 0);
}

// The scale decides, not the root: G7 holds G B D F, all in C major, but C7 brings a B flat and so
// is chromatic, as is Fsus4.
INSTANTIATE_TEST_SUITE_P (
    Analysis, ChordSlot,
    ::testing::Values (
        SlotCase { "E major in C is chromatic", 4, 0, 0, 0, true, 0, 0, 4 },
        SlotCase { "G7 in C is degree 4 type 3", 7, 7, 0, 0, false, 4, 3, 7 },
        SlotCase { "C7 in C is chromatic", 0, 7, 0, 0, true, 0, 0, 0 },
        SlotCase { "Cmaj7 in C is degree 0 type 3", 0, 6, 0, 0, false, 0, 3, 0 },
        SlotCase { "Am in C is degree 5", 9, 1, 0, 0, false, 5, 0, 9 },
        SlotCase { "Dm7 in C is degree 1 type 3", 2, 8, 0, 0, false, 1, 3, 2 },
        SlotCase { "Bdim in C is degree 6", 11, 2, 0, 0, false, 6, 0, 11 },
        SlotCase { "Bm7b5 in C is degree 6 type 3", 11, 9, 0, 0, false, 6, 3, 11 },
        SlotCase { "Csus2 in C is type 1", 0, 4, 0, 0, false, 0, 1, 0 },
        SlotCase { "Gsus4 in C is type 2", 7, 5, 0, 0, false, 4, 2, 7 },
        SlotCase { "Fsus4 in C is chromatic", 5, 5, 0, 0, true, 0, 0, 5 },
        SlotCase { "E major in A minor is chromatic", 4, 0, 9, 1, true, 0, 0, 7 },
        SlotCase { "G in A minor is degree 6", 7, 0, 9, 1, false, 6, 0, 10 },
        SlotCase { "Db in C is chromatic", 1, 0, 0, 0, true, 0, 0, 1 },
        SlotCase { "F#m in D is degree 2", 6, 1, 2, 0, false, 2, 0, 4 }),
    analysistest::ByName {});

// Five bars of C fill one slot to the limit of four bars and leave one bar for the next. The C7
// entry has the same state as C and differs only in kind, so equality must look at the kind too.
// The two half bars of G add up to one bar.
TEST (PartChain, MergesEqualNeighboursUpToFourBars)
{
    std::vector<BarSegment> chords;
    for (int i = 0; i < 5; ++i)
        chords.push_back ({ stateOf ("C"), 1.0, 0, 0, 0 });
    chords.push_back ({ stateOf ("C"), 0.5, 0, 0, 7 }); // C7 is another chord
    chords.push_back ({ stateOf ("G"), 0.5, 0, 0, 0 });
    chords.push_back ({ stateOf ("G"), 0.5, 0, 0, 0 });
    const auto chain = partChain (chords, 0, 0);
    ASSERT_EQ (chain.count, 4);
    EXPECT_EQ (chain.slots[0].bars, 4.0);
    EXPECT_EQ (chain.slots[1].bars, 1.0);
    EXPECT_EQ (chain.slots[1].degree, 0);
    EXPECT_EQ (chain.slots[2].bars, 0.5);
    EXPECT_TRUE (chain.slots[2].chromatic);
    EXPECT_EQ (chain.slots[2].quality, 7);
    EXPECT_EQ (chain.slots[3].bars, 1.0);
    EXPECT_EQ (chain.slots[3].degree, 4);
    // Beyond the count the slots stay as made.
    EXPECT_EQ (chain.slots[4].bars, 1.0);
    EXPECT_EQ (chain.slots[4].bassSemi, -1);
    EXPECT_EQ (chain.slots[4].keyTo, -1);
}

// No two neighbours are equal here, so nothing merges and 40 slots would be needed; the chain
// stops at 32.
TEST (PartChain, HoldsAtMost32Slots)
{
    std::vector<BarSegment> chords;
    for (int i = 0; i < 40; ++i)
        chords.push_back ({ stateOf (i % 2 == 0 ? "C" : "G"), 0.5, 0, 0, 0 });
    EXPECT_EQ (partChain (chords, 0, 0).count, 32);
}

TEST (SongParts, WithoutALoopFortyBarsGiveOneSixteenBarPart)
{
    auto data = songOfBars (40);
    Result result;
    result.key = 7;
    songParts ({}, data, {}, result);
    ASSERT_EQ (result.parts.size(), 1u);
    EXPECT_EQ (result.loopBars, 0);
    EXPECT_EQ (result.loopCoverage, 0.0);
    EXPECT_EQ (result.key, 7) << "the key stays as it was";
    EXPECT_EQ (result.parts[0].count, 16);
    EXPECT_EQ (theory::progressionBars (result.parts[0]), 16.0);
    EXPECT_EQ (result.partStarts, std::vector<double> { 1.5 }) << "the first downbeat";
}

TEST (SongParts, AreOrderedByTheirFirstBarAndTheFirstFoundGivesTheLoopFigures)
{
    auto data = songOfBars (40);
    auto first = loopOf ({ "C", "G", "Am", "F" }, 24);
    first.coverage = 0.4;
    auto second = loopOf ({ "Dm", "Em", "F", "G" }, 8);
    Result result;
    // With these MIDI hints a song of 40 bars is not turned, so both loops keep their first chord
    // and the starts carry no offset.
    Hints midi;
    midi.tempo = 120.0;
    midi.tempoExact = true;
    midi.gridFromZero = true;
    songParts ({ first, second }, data, midi, result);
    ASSERT_EQ (result.parts.size(), 2u);
    EXPECT_EQ (result.parts[0].slots[0].degree, 1) << "Dm, from bar 8, comes first";
    EXPECT_EQ (result.parts[1].slots[0].degree, 0);
    // These figures come from the loop passed first, although it starts at bar 24 and ends up as
    // the second part.
    EXPECT_EQ (result.loopBars, 4);
    EXPECT_EQ (result.loopCoverage, 0.4);
    // Bar b starts at beat 1 + 4 b, half a second a beat from 1 s.
    EXPECT_EQ (result.partStarts, (std::vector<double> { 1.0 + 0.5 * 33, 1.0 + 0.5 * 97 }));
    // The loops in the stage data are sorted along with the parts, so equal indices refer to the
    // same loop.
    ASSERT_EQ (data.songLoops.size(), 2u);
    EXPECT_EQ (data.songLoops[0].startBar, 8);
}

TEST (SongParts, OnlyRecordingsOf33BarsOrMoreAreTurned)
{
    const auto fgcam = loopOf ({ "F", "G", "C", "Am" }, 0);
    Hints audio;
    Hints midi;
    midi.tempo = 100.0;
    midi.tempoExact = true;
    midi.gridFromZero = true;
    Hints sideChain = sideChainHints (100.0);

    struct Case
    {
        const char* name;
        int bars;
        Hints hints;
        bool turned;
    };
    // The first two cases sit on either side of the length limit. The other two are long enough
    // and stay unturned because of their hints.
    for (const auto& c : { Case { "audio of 33 bars", 33, audio, true }, Case { "audio of 32 bars", 32, audio, false },
                           Case { "a MIDI file", 40, midi, false }, Case { "the side chain", 40, sideChain, false } })
    {
        auto data = songOfBars (c.bars);
        // A large lead fixes the key, so the first slot's degree tells the outcome: 0 for a loop
        // opening on C, 3 for one still opening on F.
        data.keyScores[0] = 5.0; // C major
        Result result;
        songParts ({ fgcam }, data, c.hints, result);
        ASSERT_EQ (result.parts.size(), 1u) << c.name;
        EXPECT_EQ (result.parts[0].slots[0].degree, c.turned ? 0 : 3) << c.name;
        EXPECT_EQ (data.songLoops[0].offset, c.turned ? 2.0 : 0.0) << c.name;
        // The part starts where its first chord is heard: two bars later when turned.
        EXPECT_EQ (result.partStarts[0], c.turned ? 1.0 + 0.5 * 9 : 1.5) << c.name;
    }
}

TEST (SongParts, TheLoopChoosesTheKeyUnlessTheNameDid)
{
    // Am fills half of the loop, and the tonic's bonus is twice its share, hence 1.0 for A minor.
    const auto loop = loopOf ({ "Am", "Em", "Am", "Dm" }, 0);
    auto data = songOfBars (16);
    data.keyScores[0] = 0.4; // the model's C major loses against the loop's A minor (1.0 for Am)
    Result result;
    songParts ({ loop }, data, {}, result);
    EXPECT_EQ (result.key, 9);
    EXPECT_EQ (result.mode, 1);
    EXPECT_EQ (result.parts[0].slots[0].degree, 0) << "Am is the tonic of A minor";

    // Fresh stage data drops the loops and the key score left from the first call.
    data = songOfBars (16);
    data.keyFromName = true;
    Result named;
    named.key = 7; // as the name set it
    songParts ({ loop }, data, {}, named);
    EXPECT_EQ (named.key, 7);
    EXPECT_EQ (named.mode, 0);
    EXPECT_EQ (named.parts[0].slots[0].degree, 1) << "Am is degree 1 of G major";
}
} // namespace songpartstest
