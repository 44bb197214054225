/*
 * These tests check the chain that turns a recognised chord state per beat into bars and timed
 * chords, with small hand-made paths whose results can be worked out by hand. A path of chord
 * names becomes state indices; downbeatPhase finds which beat starts a bar, barSegments cuts the
 * path into bars or half bars from there, addSevenths refines each segment's kind from the chroma,
 * and timedChords turns beat numbers into seconds. Each stage is called directly with its own
 * input, so a failure points at one stage. Beat numbers in paths and segments count from the
 * path's first beat, while times and chroma are indexed from the start of the recording, hence the
 * first-beat argument.
 */
#include "analysis/Bars.h"

#include "analysis/BeatChords.h"
#include "analysis/SongParts.h"

#include "tests/analysis/CaseNames.h"
#include "tests/analysis/ChordNames.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>

namespace barstest
{
using namespace audiochords;
using analysistest::nameOf;
using analysistest::stateOf;
using analysistest::statesOf;

namespace
{
// Each time is a product, not a running sum, so no rounding error builds up. With 0.5 s steps the
// values are exact in binary, which is why the tests can compare seconds with EXPECT_EQ.
std::vector<double> beatsEvery (double seconds, int count)
{
    std::vector<double> times;
    for (int i = 0; i < count; ++i)
        times.push_back (i * seconds);
    return times;
}

// "C 1.0 0-4" and the like: chord, length, beats.
std::string describe (const BarSegment& s)
{
    // The kind is not part of the text, so the bar tests do not check it. The length is in bars
    // (0.5 is two beats) and the end beat is exclusive.
    char text[64];
    std::snprintf (text, sizeof (text), "%s %.1f %d-%d", nameOf (s.state).c_str(), s.length, s.startBeat, s.endBeat);
    return text;
}

std::vector<std::string> describe (const std::vector<BarSegment>& segments)
{
    std::vector<std::string> out;
    for (const auto& s : segments)
        out.push_back (describe (s));
    return out;
}
} // namespace

namespace
{
struct PhaseCase
{
    const char* name;
    std::vector<std::string> path;
    // Beats from the start of the path to the first bar line, 0 to 3.
    int phase;
};

// googletest finds this by argument-dependent lookup, so it must stay in the namespace of its
// type. Without it a failure would print the case as raw bytes.
void PrintTo (const PhaseCase& c, std::ostream* os) { *os << c.name; }

class DownbeatPhase : public ::testing::TestWithParam<PhaseCase>
{
};
} // namespace

TEST_P (DownbeatPhase, IsWhereTheChordsChange)
{
    const auto& c = GetParam();
    const auto path = statesOf (c.path);
    // One time more than there are beats, so that the last beat has an end too. Without an exact
    // tempo only the chord changes score: 2 on a bar line, 1 two beats after it. In the
    // middle-of-bar case the changes fall on beats 3, 5 and 9: phase 1 gets 1 + 2 + 2 = 5, phase 3
    // gets 2 + 1 + 1 = 4.
    EXPECT_EQ (downbeatPhase (path, 0, beatsEvery (0.5, (int) path.size() + 1), 0.0, false), c.phase);
}

INSTANTIATE_TEST_SUITE_P (
    Analysis, DownbeatPhase,
    ::testing::Values (
        PhaseCase { "no change gives phase 0", { "C", "C", "C", "C", "C", "C", "C", "C" }, 0 },
        PhaseCase { "changes on beats 2 and 6", { "C", "C", "G", "G", "G", "G", "Am", "Am", "Am", "Am" }, 2 },
        PhaseCase { "changes on beats 3 and 7", { "C", "C", "C", "F", "F", "F", "F", "G", "G" }, 3 },
        // A change every two beats scores the same on phases 1 and 3 (2 + 1 each): the first wins.
        PhaseCase { "changes every two beats from beat 1", { "C", "G", "G", "Am", "Am", "F", "F", "C", "C" }, 1 },
        PhaseCase { "a middle-of-bar change counts half", { "C", "C", "C", "G", "G", "Am", "Am", "Am", "Am", "F" }, 1 }),
    analysistest::ByName {});

// A plain TEST may share the suite's name because the parameterised cases are registered as
// Analysis/DownbeatPhase. A filter on DownbeatPhase.* therefore runs this one alone.
TEST (DownbeatPhase, AnExactTempoFavoursTheBeatOnTheGridsBarLine)
{
    // No chord changes: every phase scores 0 but the one whose beat falls on a bar line of a 4/4
    // grid from time 0. Beats every 0.5 s at 120 BPM from the first beat at 3 s (grid beat 6):
    // beat 2 lies at 4 s, grid beat 8.
    const auto path = statesOf ({ "C", "C", "C", "C", "C", "C", "C", "C" });
    const auto times = beatsEvery (0.5, 20);
    EXPECT_EQ (downbeatPhase (path, 6, times, 120.0, true), 2);
    EXPECT_EQ (downbeatPhase (path, 6, times, 120.0, false), 0) << "only an exact tempo is a grid";
    EXPECT_EQ (downbeatPhase (path, 6, times, 0.0, true), 0);
    // One change-on-the-bar point (2) beats the grid's one.
    const auto changing = statesOf ({ "C", "C", "C", "C", "C", "G", "G", "G" });
    // The change to G is on beat 5, and 5 % 4 is phase 1.
    EXPECT_EQ (downbeatPhase (changing, 6, times, 120.0, true), 1);
}

TEST (BarGrid, TakesEveryFourthBeatFromTheFirstBarLineToTheEnd)
{
    const auto times = beatsEvery (0.5, 15); // the last entry stands for the end of the samples
    // The first bar line is entry 1 + 2 = 3, at 1.5 s, then entries 7 and 11; entry 15 would be
    // past the last index, 14.
    EXPECT_EQ (barGrid (times, 1, 2), (std::vector<double> { 1.5, 3.5, 5.5 }));
    EXPECT_EQ (barGrid (times, 0, 0), (std::vector<double> { 0.0, 2.0, 4.0, 6.0 }));
    EXPECT_TRUE (barGrid (times, 12, 3).empty());
}

namespace
{
struct BarCase
{
    const char* name;
    std::vector<std::string> path;
    int phase;
    std::vector<std::string> segments;
};

void PrintTo (const BarCase& c, std::ostream* os) { *os << c.name; }

class BarChords : public ::testing::TestWithParam<BarCase>
{
};
} // namespace

TEST_P (BarChords, AreOnePerBarOrOnePerHalfBar)
{
    const auto& c = GetParam();
    int bars = 0;
    const auto segments = barSegments (statesOf (c.path), c.phase, bars);
    EXPECT_EQ (describe (segments), c.segments);
    int expectedBars = 0;
    // The second half of a split bar starts two beats after the bar line and is not counted, so C
    // 0-2 and G 2-4 make one bar.
    for (const auto& s : segments)
        expectedBars += s.startBeat % 4 == c.phase % 4 ? 1 : 0;
    EXPECT_EQ (bars, expectedBars);
}

// Each half bar takes its most frequent chord, and a tie goes to the lower state index; equal
// halves merge into one segment. In the last case beats 4 to 6 are C, G, G: the first half ties
// and gives C, the second has only G. A half with no beats on the path follows the other one, and
// the end beat may lie beyond the path, as 8 does here with seven beats.
INSTANTIATE_TEST_SUITE_P (
    Analysis, BarChords,
    ::testing::Values (
        BarCase { "A A A B gives one A", { "C", "C", "C", "G" }, 0, { "C 1.0 0-4" } },
        BarCase { "A A B B gives two halves", { "C", "C", "G", "G" }, 0, { "C 0.5 0-2", "G 0.5 2-4" } },
        BarCase { "A B A B gives one A", { "C", "G", "C", "G" }, 0, { "C 1.0 0-4" } },
        BarCase { "B A B A gives the lower index too", { "G", "C", "G", "C" }, 0, { "C 1.0 0-4" } },
        BarCase { "one beat gives one bar", { "Am" }, 0, { "Am 1.0 0-4" } },
        BarCase { "four beats with phase 3 give no bar", { "C", "C", "C", "G" }, 3, {} },
        BarCase { "a last bar of two beats counts", { "C", "C", "C", "C", "G", "G" }, 0, { "C 1.0 0-4", "G 1.0 4-8" } },
        BarCase { "a last bar of one beat is left out", { "C", "C", "C", "C", "G" }, 0, { "C 1.0 0-4" } },
        BarCase { "beats before the first bar line are left out", { "F", "C", "C", "C", "C", "G", "G", "G", "G" }, 1, { "C 1.0 1-5", "G 1.0 5-9" } },
        BarCase { "the last bar's modes count only its beats on the path", { "C", "C", "C", "C", "C", "G", "G" }, 0, { "C 1.0 0-4", "C 0.5 4-6", "G 0.5 6-8" } }),
    analysistest::ByName {});

// 400 bars of two halves would make 800 segments. The limit of 512 is reached after 256 bars, and
// the bar count covers only the bars kept.
TEST (BarChords, StopAt512Segments)
{
    std::vector<int> path;
    for (int bar = 0; bar < 400; ++bar)
        for (const char* name : { "C", "C", "G", "G" })
            path.push_back (stateOf (name));
    int bars = 0;
    const auto segments = barSegments (path, 0, bars);
    EXPECT_EQ (segments.size(), 512u);
    EXPECT_EQ (bars, 256);
}

namespace
{
struct SeventhCase
{
    const char* name;
    const char* chord;
    std::vector<std::pair<int, float>> extra; // pitch class above the root and its level (tones at 1.0)
    int kind;
};

void PrintTo (const SeventhCase& c, std::ostream* os) { *os << c.name; }

class Sevenths : public ::testing::TestWithParam<SeventhCase>
{
};
} // namespace

TEST_P (Sevenths, AreAddedWhereTheChromaShowsThem)
{
    const auto& c = GetParam();
    const int state = stateOf (c.chord);
    auto profile = analysistest::tonesOf (state);
    // The interval wraps round the octave: 10 above G (7) is 17 % 12 = 5, an F.
    for (auto [above, level] : c.extra)
        profile[(size_t) ((chordState (state).root + above) % 12)] += level;
    // Two beats, the chroma split over them, from the third beat interval on.
    std::vector<PitchProfile> treble (6, PitchProfile {});
    for (size_t pc = 0; pc < 12; ++pc)
    {
        // Halving a float is exact, so the two beats add up to the level itself and the 0.6 case
        // sits right on the limit.
        treble[2][pc] = 0.5f * profile[pc];
        treble[3][pc] = 0.5f * profile[pc];
        treble[4][pc] = 100.0f; // beyond the path: never counted
    }
    std::vector<BarSegment> segments { { state, 1.0, 0, 4, 0 } };
    // The path starts at interval 2 and has two beats, although the segment spans four. Reading
    // from interval 0 would find silence, and reading a third beat would drown the profile in the
    // flat 100.
    addSevenths (segments, treble, 2, 2);
    EXPECT_EQ (segments[0].kind, c.kind);
}

// The expected kinds are 0 major, 1 minor, 4 and 5 suspended second and fourth, 6 major seventh, 7
// dominant seventh, 8 minor seventh, 9 diminished with a minor seventh.
INSTANTIATE_TEST_SUITE_P (
    Analysis, Sevenths,
    ::testing::Values (
        SeventhCase { "a plain major triad", "C", {}, 0 },
        SeventhCase { "a minor seventh above 0.6 makes a dominant seventh", "C", { { 10, 0.61f } }, 7 },
        SeventhCase { "a minor seventh of 0.6 is not enough", "C", { { 10, 0.6f } }, 0 },
        SeventhCase { "a major seventh above 0.9 makes a major seventh", "F", { { 11, 0.91f } }, 6 },
        SeventhCase { "a major seventh of 0.8 is not enough", "F", { { 11, 0.8f } }, 0 },
        SeventhCase { "the louder seventh wins on a major triad", "G", { { 10, 0.95f }, { 11, 0.97f } }, 6 },
        SeventhCase { "a minor seventh as loud as the major seventh is no dominant", "G", { { 10, 0.7f }, { 11, 0.7f } }, 0 },
        SeventhCase { "a minor triad with its seventh", "Am", { { 10, 0.7f } }, 8 },
        SeventhCase { "a minor triad ignores a major seventh", "Am", { { 11, 2.0f } }, 1 },
        SeventhCase { "a diminished triad with a minor seventh", "Bdim", { { 10, 0.7f } }, 9 },
        SeventhCase { "a suspended fourth stays", "Gsus4", { { 10, 2.0f } }, 5 },
        SeventhCase { "a suspended second stays", "Dsus2", { { 10, 2.0f } }, 4 }),
    analysistest::ByName {});

TEST (Sevenths, SilentBeatsKeepTheTemplatesKind)
{
    std::vector<PitchProfile> treble (4, PitchProfile {});
    // The kind starts as 7 on purpose: it has to be replaced by the minor triad's 1, not kept.
    std::vector<BarSegment> segments { { stateOf ("Am"), 1.0, 0, 4, 7 } };
    addSevenths (segments, treble, 0, 4);
    EXPECT_EQ (segments[0].kind, 1);
}

TEST (TimedChords, JoinEqualNeighboursAndClampTheLastBar)
{
    const auto times = beatsEvery (0.5, 11); // ten beat intervals, the last entry 5.0 s
    std::vector<BarSegment> segments {
        { stateOf ("C"), 0.5, 0, 2, 0 }, { stateOf ("C"), 0.5, 2, 4, 0 }, // two halves of C: one chord
        { stateOf ("C"), 1.0, 4, 8, 7 }, // C7 differs from C
        { stateOf ("G"), 1.0, 8, 12, 0 }, // ends past the last beat: clamped to 5.0 s
        { stateOf ("Am"), 1.0, 12, 16, 1 }, // starts and ends at the end: dropped
    };
    // The path starts at beat 1, so segment beat b lies at times[b + 1]: the joined C runs from
    // times[1] = 0.5 s to times[5] = 2.5 s. G would end at times[13], past the last entry,
    // times[10].
    const auto chords = timedChords (segments, times, 1);
    // An assertion, since the lines below index three chords and must not run with fewer.
    ASSERT_EQ (chords.size(), 3u);
    EXPECT_EQ (chords[0].start, 0.5);
    EXPECT_EQ (chords[0].end, 2.5);
    EXPECT_EQ (chords[0].root, 0);
    EXPECT_EQ (chords[0].kind, 0);
    EXPECT_EQ (chords[1].start, 2.5);
    EXPECT_EQ (chords[1].end, 4.5);
    EXPECT_EQ (chords[1].kind, 7);
    EXPECT_EQ (chords[2].start, 4.5);
    EXPECT_EQ (chords[2].end, 5.0);
    EXPECT_EQ (chords[2].root, 7);
}

TEST (BarChords, FourBeatsWithPhaseThreeGiveNoChain)
{
    // Nothing to make a bar of: the part of the first sixteen bars is empty, and so is its chain,
    // which the finished result reports as "chords".
    int bars = 0;
    // The only bar line is beat 3, which leaves a last bar of one beat, and such a bar is left
    // out.
    const auto segments = barSegments (statesOf ({ "C", "C", "G", "G" }), 3, bars);
    EXPECT_EQ (bars, 0);
    const auto part = firstSixteenBars (segments);
    EXPECT_EQ (partChain (part.chords, 0, 0).count, 0);
}
} // namespace barstest
