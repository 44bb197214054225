/*
 * Checks how a song's bars are searched for repeating chord loops. Chord names become bar
 * segments, halfBarChords spreads those over half bars, and LoopSearch or songLoops works on the
 * result; barsOfLoop turns a found loop back into names, so expected and actual loops read alike.
 * A LoopSearch keeps state: what findLoop has found is left out of its next search, so the order
 * of calls on one object matters. The later tests compare loops with each other and cover the
 * limits of songLoops and the printed text.
 */
#include "analysis/Loops.h"

#include "analysis/BeatChords.h"

#include "tests/analysis/CaseNames.h"
#include "tests/analysis/ChordNames.h"

#include <gtest/gtest.h>

#include <ostream>

namespace loopstest
{
using namespace audiochords;
using analysistest::nameOf;
using analysistest::stateOf;

namespace
{
// Bars written as chord names: "C" a whole bar, "C/G" two half bars.
std::vector<BarSegment> barsOf (const std::vector<std::string>& bars)
{
    std::vector<BarSegment> segments;
    for (const auto& bar : bars)
    {
        const auto slash = bar.find ('/');
        // The kind comes from the chord's own template, so a test that wants another kind has to
        // overwrite it in the returned segments.
        const auto kindOf = [] (int state)
        { return chordTemplates()[(size_t) chordState (state).templateIndex].kind; };
        if (slash == std::string::npos)
        {
            const int s = stateOf (bar);
            segments.push_back ({ s, 1.0, 0, 0, kindOf (s) });
        }
        else
        {
            const int a = stateOf (bar.substr (0, slash)), b = stateOf (bar.substr (slash + 1));
            segments.push_back ({ a, 0.5, 0, 0, kindOf (a) });
            segments.push_back ({ b, 0.5, 0, 0, kindOf (b) });
        }
    }
    return segments;
}

std::vector<std::string> times (int n, const std::vector<std::string>& bars)
{
    std::vector<std::string> out;
    for (int i = 0; i < n; ++i)
        out.insert (out.end(), bars.begin(), bars.end());
    return out;
}

std::vector<std::string> join (std::initializer_list<std::vector<std::string>> parts)
{
    std::vector<std::string> out;
    for (const auto& p : parts)
        out.insert (out.end(), p.begin(), p.end());
    return out;
}

// The loop's chords as bars: "C" for a whole bar, "C/G" for two halves.
std::vector<std::string> barsOfLoop (const SongLoop& loop)
{
    std::vector<std::string> bars;
    for (size_t i = 0; i < loop.chords.size(); ++i)
    {
        // Lengths are 1.0 or 0.5, and 0.75 separates them without an exact comparison. Half-bar
        // chords have to come in pairs, as barsOf writes them, because the first half also takes
        // the chord after it.
        if (loop.chords[i].length > 0.75)
            bars.push_back (nameOf (loop.chords[i].state));
        else
        {
            bars.push_back (nameOf (loop.chords[i].state) + "/" + nameOf (loop.chords[i + 1].state));
            ++i;
        }
    }
    return bars;
}

SongLoop loopOf (const std::vector<std::string>& bars)
{
    SongLoop loop;
    loop.chords = barsOf (bars);
    // Counts bars, not chords: "C", "Am/G" has three chords but a length of 2.
    loop.loopLength = (int) bars.size();
    return loop;
}
} // namespace

TEST (HalfBarChords, AWholeBarFillsBothHalves)
{
    auto segments = barsOf ({ "C", "G/Am" });
    // Set on the one whole-bar segment, so finding 7 in halves[1] shows that the second half gets
    // the kind as well as the state.
    segments[0].kind = 7;
    const auto halves = halfBarChords (segments);
    ASSERT_EQ (halves.size(), 4u);
    EXPECT_EQ (halves[0].state, stateOf ("C"));
    EXPECT_EQ (halves[1].kind, 7);
    EXPECT_EQ (halves[2].state, stateOf ("G"));
    EXPECT_EQ (halves[3].state, stateOf ("Am"));
}

TEST (PeriodicRuns, AreAtLeastTwoPeriodsLongAndHoldMoreThanOneChord)
{
    // C G Am F C G Am F C G | E: one run of 10 bars with period 4.
    const LoopSearch search (halfBarChords (barsOf ({ "C", "G", "Am", "F", "C", "G", "Am", "F", "C", "G", "E" })));
    // Periods and run bounds are in bars although the search is given half bars, and end is
    // exclusive: bars 0 to 9 repeat, and bar 10, the E, breaks the pattern.
    const auto runs = search.periodicRuns (4);
    ASSERT_EQ (runs.size(), 1u);
    EXPECT_EQ (runs[0].first, 0);
    EXPECT_EQ (runs[0].end, 10);
    // No bar equals its neighbour, and none equals the bar three further on (C meets F, G meets
    // C), so neither period has a match to start from.
    EXPECT_TRUE (search.periodicRuns (1).empty());
    EXPECT_TRUE (search.periodicRuns (3).empty());

    // A repeat of less than one period more is no run; one chord is no run either.
    EXPECT_TRUE (LoopSearch (halfBarChords (barsOf ({ "C", "G", "Am", "F", "C", "G", "Am" }))).periodicRuns (4).empty());
    EXPECT_TRUE (LoopSearch (halfBarChords (barsOf ({ "C", "C", "C", "C", "C", "C" }))).periodicRuns (1).empty());
    // The half bars decide a match, the kinds do not.
    auto segments = barsOf ({ "C/G", "F", "C/G", "F" });
    // Each "C/G" takes two segments, so index 3 is the C of the third bar, not the fourth bar.
    segments[3].kind = 6;
    EXPECT_EQ (LoopSearch (halfBarChords (segments)).periodicRuns (2).size(), 1u);
}

namespace
{
struct LoopCase
{
    const char* name;
    std::vector<std::string> bars;
    bool found;
    std::vector<std::string> loop;
    int startBar;
    double coverage;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// LoopCase. A failing case is then shown by its name instead of a dump of its bytes.
void PrintTo (const LoopCase& c, std::ostream* os) { *os << c.name; }

class FindLoop : public ::testing::TestWithParam<LoopCase>
{
};
} // namespace

TEST_P (FindLoop, MergesTheRepetitionsOfTheBestPeriod)
{
    const auto& c = GetParam();
    LoopSearch search (halfBarChords (barsOf (c.bars)));
    SongLoop loop;
    // The float literal is widened to double, which gives about 0.30000001 and not the double 0.3.
    ASSERT_EQ (search.findLoop ((double) 0.3f, loop), c.found);
    // Where no loop is expected the remaining fields of the case are only placeholders and are not
    // compared.
    if (!c.found)
        return;
    EXPECT_EQ (barsOfLoop (loop), c.loop);
    EXPECT_EQ (loop.loopLength, (int) c.loop.size());
    EXPECT_EQ (loop.startBar, c.startBar);
    EXPECT_NEAR (loop.coverage, c.coverage, 1e-12);
    EXPECT_EQ (loop.offset, 0.0);
}

// Coverage is the repeating bars over all bars: two intro bars before sixteen loop bars give 16 /
// 18 and a start at bar 2. In the case with repetitions apart, G Am F C is F C G Am turned by two
// bars, so both stretches count for one loop, 16 of 20 bars. In the last case only 4 of 20 bars
// repeat. Where a multiple of the period would fit too, as with Am G, the shorter loop is
// expected.
INSTANTIATE_TEST_SUITE_P (
    Analysis, FindLoop,
    ::testing::Values (
        LoopCase { "C G Am F twice", times (2, { "C", "G", "Am", "F" }), true, { "C", "G", "Am", "F" }, 0, 1.0 },
        LoopCase { "one chord throughout", times (16, { "C" }), false, {}, 0, 0.0 },
        LoopCase { "one bar", { "C" }, false, {}, 0, 0.0 },
        LoopCase { "a two-bar pattern over 16 bars is found with two bars", times (8, { "Am", "G" }), true, { "Am", "G" }, 0, 1.0 },
        LoopCase { "half bars repeat as they are", times (4, { "C/G", "Am/F" }), true, { "C/G", "Am/F" }, 0, 1.0 },
        LoopCase { "an eight-bar loop with a changed last bar", times (3, { "C", "G", "Am", "F", "C", "G", "Am", "Em" }), true, { "C", "G", "Am", "F", "C", "G", "Am", "Em" }, 0, 1.0 },
        LoopCase { "an intro before the loop", join ({ { "E", "B" }, times (4, { "D", "A", "Bm", "G" }) }), true, { "D", "A", "Bm", "G" }, 2, 16.0 / 18.0 },
        LoopCase { "repetitions apart start the loop at the earliest", join ({ times (2, { "F", "C", "G", "Am" }), { "E", "E", "E", "B" }, times (2, { "G", "Am", "F", "C" }) }), true, { "F", "C", "G", "Am" }, 0, 16.0 / 20.0 },
        LoopCase { "too little of the song repeats", join ({ times (2, { "C", "G" }), { "E", "B", "F#", "C#", "G#", "D#", "A#", "F", "Cm", "Gm", "Dm", "Am", "Em", "Bm", "F#m", "C#m" } }), false, {}, 0, 0.0 }),
    analysistest::ByName {});

TEST (FindLoop, AThreeBarLoopMustExplainClearlyMore)
{
    // Three-bar lengths pay 0.05 for not being a power of two: a song that is all three-bar loop
    // still takes it (nothing else explains anything).
    LoopSearch search (halfBarChords (barsOf (times (4, { "C", "F", "G" }))));
    SongLoop loop;
    ASSERT_TRUE (search.findLoop ((double) 0.3f, loop));
    // Six bars would also repeat twice in these twelve, so this fixes the choice of the shorter
    // length too.
    EXPECT_EQ (loop.loopLength, 3);
    EXPECT_EQ (barsOfLoop (loop), (std::vector<std::string> { "C", "F", "G" }));
}

TEST (FindLoop, TheRepetitionsAreLeftOutOfTheNextSearch)
{
    LoopSearch search (halfBarChords (barsOf (join ({ times (4, { "C", "G", "Am", "F" }), times (4, { "Dm", "Bdim" }) }))));
    SongLoop first, second, third;
    ASSERT_TRUE (search.findLoop ((double) 0.3f, first));
    EXPECT_EQ (barsOfLoop (first), (std::vector<std::string> { "C", "G", "Am", "F" }));
    // Has to run on the same object after the first search: the sixteen bars of C G Am F are now
    // out of the way, which leaves the eight bars of Dm Bdim.
    ASSERT_TRUE (search.findLoop ((double) 0.12f, second));
    EXPECT_EQ (barsOfLoop (second), (std::vector<std::string> { "Dm", "Bdim" }));
    EXPECT_EQ (second.startBar, 16);
    // Still measured against all 24 bars of the song, not against the 8 that were left to search.
    EXPECT_NEAR (second.coverage, 8.0 / 24.0, 1e-12);
    EXPECT_FALSE (search.findLoop ((double) 0.12f, third));
}

TEST (FindLoop, TheMergedChordsTakeTheMostCountedKind)
{
    auto segments = barsOf (times (3, { "C", "G", "Am", "F" }));
    segments[1].kind = 7; // G7 in the first and second repetition, G in the third
    // Every bar is one segment here, so 1, 5 and 9 are the three G bars. Index 9 keeps its
    // template's kind and 7 wins by two to one.
    segments[5].kind = 7;
    LoopSearch search (halfBarChords (segments));
    SongLoop loop;
    ASSERT_TRUE (search.findLoop ((double) 0.3f, loop));
    ASSERT_EQ (loop.chords.size(), 4u);
    EXPECT_EQ (loop.chords[1].kind, 7);
    EXPECT_EQ (loop.chords[0].kind, 0);
}

TEST (LoopCodes, AreOnePerHalfBarWithTheMinorFlag)
{
    auto loop = loopOf ({ "C", "Am/G" });
    loop.chords[0].kind = 6; // Cmaj7 codes as C
    // The whole bar of C gives its code twice. The values fit twice the root's pitch class plus
    // one for minor: A is 9, so Am is 19, and G is 7, so 14.
    EXPECT_EQ (loopCodes (loop), (std::vector<int> { 0, 0, 19, 14 }));
}

namespace
{
struct SimilarCase
{
    const char* name;
    std::vector<std::string> older, newer;
    bool similar;
};

void PrintTo (const SimilarCase& c, std::ostream* os) { *os << c.name; }

class SimilarLoops : public ::testing::TestWithParam<SimilarCase>
{
};
} // namespace

TEST_P (SimilarLoops, DifferInAtMostThirtyPercentUnderTheBestRotation)
{
    const auto& c = GetParam();
    // Asked in both orders, since the answer must not depend on which loop is the older one, even
    // when their lengths differ or one is empty.
    EXPECT_EQ (similarLoops (loopOf (c.older), loopOf (c.newer)), c.similar);
    EXPECT_EQ (similarLoops (loopOf (c.newer), loopOf (c.older)), c.similar);
}

// Counted in half bars, one changed bar of four is 2 of 8, or 25 %, and stays within the limit;
// two changed bars are 50 % and do not. Major against minor on the same root counts as a
// difference, so no rotation helps that case.
INSTANTIATE_TEST_SUITE_P (
    Analysis, SimilarLoops,
    ::testing::Values (
        SimilarCase { "the same loop", { "C", "G", "Am", "F" }, { "C", "G", "Am", "F" }, true },
        SimilarCase { "the same loop turned", { "C", "G", "Am", "F" }, { "Am", "F", "C", "G" }, true },
        SimilarCase { "one bar of four differs", { "C", "G", "Am", "F" }, { "C", "G", "Am", "Dm" }, true },
        SimilarCase { "one half bar of eight differs", { "C", "G", "Am", "F" }, { "C", "G", "Am", "F/G" }, true },
        SimilarCase { "two bars of four differ", { "C", "G", "Am", "F" }, { "C", "G", "Em", "Dm" }, false },
        SimilarCase { "major and minor differ", { "C", "G", "A", "F" }, { "Cm", "Gm", "Am", "Fm" }, false },
        SimilarCase { "a two-bar loop inside a four-bar one", { "C", "G", "C", "G" }, { "C", "G" }, true },
        SimilarCase { "an empty loop is like any", {}, { "C", "G" }, true }),
    analysistest::ByName {});

TEST (SongLoops, AMidiFileOrTheSideChainGetsOneLoop)
{
    // 48 bars, enough for a second loop, so only the flags can bring the count down to one.
    const auto halves = halfBarChords (barsOf (join ({ times (6, { "C", "G", "Am", "F" }), times (6, { "Dm", "Bdim", "E", "E" }) })));
    EXPECT_EQ (songLoops (halves, false, false).size(), 2u);
    EXPECT_EQ (songLoops (halves, true, false).size(), 1u);
    EXPECT_EQ (songLoops (halves, false, true).size(), 1u);
}

TEST (SongLoops, FurtherLoopsNeedMoreThan32Bars)
{
    // Exactly 32 bars, which is not yet more than 32: the second section repeats just as clearly
    // but is not reported.
    const auto halves = halfBarChords (barsOf (join ({ times (4, { "C", "G", "Am", "F" }), times (4, { "Dm", "Bdim", "E", "E" }) })));
    EXPECT_EQ (songLoops (halves, false, false).size(), 1u);
}

TEST (SongLoops, ALoopLikeAnotherIsDroppedAndTheSearchGoesOn)
{
    // Three sections: A, then A with one chord changed, then B. After A the search finds the second
    // section (it is longer than B), which is like A and is dropped; B is found on the next attempt.
    const auto halves = halfBarChords (barsOf (join ({ times (5, { "C", "G", "Am", "F" }), times (4, { "C", "G", "Am", "Dm" }), times (3, { "E", "Bdim", "E", "Bm" }) })));
    // The sections are 20, 16 and 12 bars long, 48 in all, so further loops are allowed. The
    // second differs from the first in one bar of four, 25 %, which makes it similar.
    const auto loops = songLoops (halves, false, false);
    ASSERT_EQ (loops.size(), 2u);
    EXPECT_EQ (barsOfLoop (loops[0]), (std::vector<std::string> { "C", "G", "Am", "F" }));
    EXPECT_EQ (barsOfLoop (loops[1]), (std::vector<std::string> { "E", "Bdim", "E", "Bm" }));
}

TEST (LoopPrintout, ListsTheHalfBarsAndTheLoops)
{
    const auto halves = halfBarChords (barsOf (times (2, { "C", "G", "Am", "F#/A#" })));
    SongLoop loop;
    // The loop's chords stay empty: its printed line needs only the length, the start bar and the
    // coverage.
    loop.loopLength = 4;
    loop.startBar = 0;
    loop.coverage = 1.0;
    EXPECT_EQ (loopPrintout (halves, { loop }), "\nC C G G Am Am F# A# |C C G G Am Am F# A#\nloop 4 bars from bar 0, covers 1.00\n");

    // 66 half bars are 33 bars, two full lines of sixteen and one bar over, so the text has to
    // wrap.
    std::vector<HalfBar> many (66, HalfBar { stateOf ("Em"), 1 });
    const auto text = loopPrintout (many, {});
    EXPECT_EQ (text.substr (0, 4), "\nEm ");
    EXPECT_NE (text.find ("Em\nEm Em"), std::string::npos) << "a new line every sixteen bars";
    // The leading line break is written even when there is nothing to list.
    EXPECT_EQ (loopPrintout ({}, {}), "\n");
}
} // namespace loopstest
