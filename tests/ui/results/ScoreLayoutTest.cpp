/*
 * Checks how a rendered arrangement becomes a laid-out score, one stage at a time and then as a
 * whole. Bars turn into ticks, 96 to a bar of four quarters, and literal cases for metre, key
 * signature, spacing, line breaks and chord spans go straight to the layout functions. The last
 * fixture runs the full path through ScoreView::paint and reads the resulting systems, so a paint
 * must come before each look at them. One view lives through a whole test there, which lets a test
 * count how often it lays out again.
 */
#include "ui/results/ScoreLayout.h"

#include "processor/Timeline.h"
#include "tests/support/ProcessorFixture.h"
#include "ui/results/ScoreView.h"

#include <gtest/gtest.h>

namespace scorelayouttest
{
namespace
{
using namespace testsupport;

TEST (ScoreTimeline, EveryEntryOfARealTimelineReachesTheStaffUnchanged)
{
    ProcessorFixture f;
    f.chain ({ degreeSlot (0), degreeSlot (4, 0, 0.5), degreeSlot (5, 3) }).key (0, 0).metre (1);
    const auto timeline = offline::renderArrangement (f.processor(), true, -1.0);
    ASSERT_FALSE (timeline.empty());
    const auto notes = score::timelineNotes (timeline);
    // Fatal on a mismatch, because the loop uses one index for both lists.
    ASSERT_EQ (notes.size(), timeline.size());
    bool bass = false;
    for (size_t i = 0; i < notes.size(); ++i)
    {
        EXPECT_EQ (notes[i].startBar, timeline[i].start) << i;
        EXPECT_EQ (notes[i].endBar, timeline[i].end) << i;
        EXPECT_EQ (notes[i].pitch, timeline[i].pitch) << i;
        EXPECT_EQ (notes[i].part, timeline[i].part) << i;
        EXPECT_EQ (notes[i].melody != 0, timeline[i].melody) << i;
        bass = bass || notes[i].part == 1;
    }
    EXPECT_TRUE (bass) << "the style plays a bass line";

    // The staff sees the chords where the chain has them: the second chord starts after one bar.
    const auto timing = score::scoreTiming (score::scoreMetre (1.0f, 4, 4), 2.5);
    const auto chords = score::collectStaffNotes (notes, timing, 0);
    ASSERT_FALSE (chords.empty());
    EXPECT_EQ (chords.front().start, 0);
    EXPECT_TRUE (std::any_of (chords.begin(), chords.end(), [] (const auto& c)
                              { return c.start == 96; }));
    for (const auto& c : chords)
        EXPECT_LE (c.end, 240);
}

TEST (ScoreTimeline, AMelodyNoteIsMarkedAndLeftOffTheStaves)
{
    offline::ArrangementNote melody;
    melody.start = 0.25;
    melody.end = 0.5;
    melody.pitch = 76;
    melody.melody = true;
    const auto note = score::timelineNote (melody);
    EXPECT_EQ (note.melody, 1);
    EXPECT_EQ (note.startBar, 0.25);
    const std::vector<score::TimelineNote> notes { note };
    // The note would lie at ticks 24 to 48, well inside the one bar, so its melody mark is what
    // keeps it off the staff.
    EXPECT_TRUE (score::collectStaffNotes (notes, score::scoreTiming ({}, 1.0), 0).empty());
}

struct MetreCase
{
    const char* name;
    // 0 takes the metre from the host; 1, 2, 5 and 6 stand for 4/4, 3/4, 6/8 and 12/8.
    float timeSig;
    int hostNumerator, hostDenominator;
    double bars;
    // A quarter is 24 ticks, so 3/4 has 72 per bar and 7/8 has 84. The beat is 24, or 36 in the
    // compound metres. A started bar counts as a bar: 2.5 bars give 3.
    int ticksPerBar, beatTicks, totalTicks, barCount;
    const char *numerator, *denominator;
};

class ScoreMetres : public ::testing::TestWithParam<MetreCase>
{
};

TEST_P (ScoreMetres, GiveTheTimingAndTheShownSignature)
{
    const auto& c = GetParam();
    const auto metre = score::scoreMetre (c.timeSig, c.hostNumerator, c.hostDenominator);
    const auto timing = score::scoreTiming (metre, c.bars);
    EXPECT_EQ (timing.ticksPerBar, c.ticksPerBar);
    EXPECT_EQ (timing.beatTicks, c.beatTicks);
    EXPECT_EQ (timing.totalTicks, c.totalTicks);
    EXPECT_EQ (score::barCount (timing), c.barCount);
    // Wrapped in juce::String so that the text is compared; two char pointers would be compared by
    // address.
    EXPECT_EQ (juce::String (metre.numerator), c.numerator);
    EXPECT_EQ (juce::String (metre.denominator), c.denominator);
}

INSTANTIATE_TEST_SUITE_P (Layout, ScoreMetres,
                          ::testing::Values (MetreCase { "FourFourTwoAndAHalfBars", 1.0f, 4, 4, 2.5, 96, 24, 240, 3, "4", "4" },
                                             MetreCase { "ThreeFour", 2.0f, 4, 4, 2.0, 72, 24, 144, 2, "3", "4" },
                                             MetreCase { "SixEight", 5.0f, 4, 4, 2.0, 72, 36, 144, 2, "6", "8" },
                                             MetreCase { "TwelveEight", 6.0f, 4, 4, 1.0, 144, 36, 144, 1, "12", "8" },
                                             MetreCase { "HostSevenEightShowsFourFour", 0.0f, 7, 8, 1.0, 84, 24, 84, 1, "4", "4" },
                                             MetreCase { "HostThreeTwoShowsSixFour", 0.0f, 3, 2, 1.0, 144, 24, 144, 1, "6", "4" },
                                             MetreCase { "HostSixEightIsCompound", 0.0f, 6, 8, 1.0, 72, 36, 72, 1, "6", "8" },
                                             MetreCase { "NoHostMetreIsFourFour", 0.0f, 0, 0, 1.0, 96, 24, 96, 1, "4", "4" }),
                          [] (const auto& row)
                          { return std::string (row.param.name); });

struct KeyCase
{
    const char* name;
    // The key counts semitones from C; in the cases below mode 0 is major, 1 minor and 2 dorian.
    int key, mode;
    // Positive for sharps, negative for flats.
    int count;
    bool preferFlats;
    score::KeySignature signature; // C D E F G A B
};

class ScoreKeys : public ::testing::TestWithParam<KeyCase>
{
};

TEST_P (ScoreKeys, FollowTheParentMajorKey)
{
    const auto& c = GetParam();
    // The signature is that of the major key with the same notes: A minor is 9 + 3 = 12, which
    // wraps to C and is empty, D dorian is 2 - 2 = 0, and E flat minor is 3 + 3 = 6, F sharp with
    // six sharps.
    const auto key = score::scoreKey (c.key, c.mode);
    EXPECT_EQ (key.count, c.count);
    EXPECT_EQ (key.preferFlats, c.preferFlats);
    EXPECT_EQ (key.signature, c.signature);
}

INSTANTIATE_TEST_SUITE_P (Layout, ScoreKeys,
                          ::testing::Values (KeyCase { "CMajor", 0, 0, 0, false, {} },
                                             KeyCase { "AMinorIsEmpty", 9, 1, 0, false, {} },
                                             KeyCase { "DDorianIsEmpty", 2, 2, 0, false, {} },
                                             KeyCase { "FMajorHasOneFlat", 5, 0, -1, true, { 0, 0, 0, 0, 0, 0, -1 } },
                                             KeyCase { "DMinorHasOneFlat", 2, 1, -1, true, { 0, 0, 0, 0, 0, 0, -1 } },
                                             KeyCase { "EMajorHasFourSharps", 4, 0, 4, false, { 1, 1, 0, 1, 1, 0, 0 } },
                                             KeyCase { "BFlatMajorHasTwoFlats", 10, 0, -2, true, { 0, 0, -1, 0, 0, 0, -1 } },
                                             KeyCase { "FSharpMajorHasSixSharps", 6, 0, 6, false, { 1, 1, 1, 1, 1, 1, 0 } },
                                             KeyCase { "EFlatMinorTakesTheSixSharpsOfItsParentFSharp", 3, 1, 6, false, { 1, 1, 1, 1, 1, 1, 0 } }),
                          [] (const auto& row)
                          { return std::string (row.param.name); });

TEST (ScoreSpacing, OnsetWidthsGrowWithTheSquareRootOfTheirLength)
{
    constexpr float sp = 10.0f;
    struct Case
    {
        int gap;
        bool tied;
        float widthInSpaces;
    };
    // The widths follow 4.6 * sqrt (gap / 24) spaces with a floor of 1.9: a gap of 6 gives 2.3,
    // while 3 would give 1.63 and is raised. A tie adds 1.6, so 24 ticks grow from 4.6 to 6.2.
    for (const auto& c : { Case { 6, false, 2.3f }, Case { 12, false, 3.2527f }, Case { 24, false, 4.6f }, Case { 48, false, 6.5054f },
                           Case { 96, false, 9.2f }, Case { 3, false, 1.9f }, Case { 0, false, 1.9f }, Case { 24, true, 6.2f } })
        EXPECT_NEAR (score::onsetWidth (c.gap, sp, c.tied), c.widthInSpaces * sp, 0.01f) << c.gap << (c.tied ? " tied" : "");
}

struct BreakCase
{
    const char* name;
    std::vector<float> widths;
    // Where the first line's bars begin and where the lines end; later lines begin at 0 in these
    // cases.
    float firstStart, right;
    // Half-open ranges that join without gaps: the end of one is the start of the next.
    std::vector<score::BarRange> systems;
};

class ScoreLineBreaks : public ::testing::TestWithParam<BreakCase>
{
};

TEST_P (ScoreLineBreaks, ShareBarsEvenlyWhenTheyFit)
{
    const auto& c = GetParam();
    EXPECT_EQ (score::breakIntoSystems (c.widths, c.firstStart, 0.0f, c.right, 10.0f), c.systems);
}

// Filling lines greedily would cut eight bars of 100 into 6 and 2; the even cut is 4 and 4. With a
// start at 100 and the right edge at 550, an even 5 and 4 would reach 600 on the first line, so 4
// and 5 stays. Two bars of 270 need 540 of 550 but still break, since the last line also holds the
// repeat sign.
INSTANTIATE_TEST_SUITE_P (
    Layout, ScoreLineBreaks,
    ::testing::Values (
        BreakCase { "OneBarIsOneLine", { 100 }, 0, 550, { { 0, 1 } } },
        BreakCase { "EightEqualBarsBreakFourAndFour", std::vector<float> (8, 100.0f), 0, 650, { { 0, 4 }, { 4, 8 } } },
        BreakCase { "NineEqualBarsBreakFiveAndFour", std::vector<float> (9, 100.0f), 0, 650, { { 0, 5 }, { 5, 9 } } },
        BreakCase { "TheGreedyCutStaysWhenTheEvenOneDoesNotFit", std::vector<float> (9, 100.0f), 100, 550, { { 0, 4 }, { 4, 9 } } },
        BreakCase { "ATooWideBarStandsAlone", { 100, 1000, 100 }, 0, 550, { { 0, 1 }, { 1, 2 }, { 2, 3 } } },
        BreakCase { "TheLastBarLeavesRoomForTheRepeatSign", { 270, 270 }, 0, 550, { { 0, 1 }, { 1, 2 } } }),
    [] (const auto& row)
    { return std::string (row.param.name); });

TEST (ScoreSpans, ARootOutsideTheKeyIsSpelledAsItsLabelSaysAndAScaleRootByTheKey)
{
    // The slots start at ticks 0, 96, 144 and 240. Letters count from C as 0, so D is 1, F 3, G 4
    // and B 6.
    const auto chain = chainOf ({ degreeSlot (1), restSlot (0.5), chromaticSlot (10, 0), chromaticSlot (6, 0) });
    const auto timing = score::scoreTiming ({}, 3.5);
    const auto spans = score::chordSpans (chain, 0, 0, timing);
    ASSERT_EQ (spans.size(), 3u) << "the rest has no span";
    EXPECT_EQ (spans[0].start, 0);
    EXPECT_EQ (spans[0].end, 96);
    EXPECT_EQ (spans[0].rootLetter, 1) << "D minor's root is D";
    EXPECT_EQ (spans[0].rootAlteration, 0);
    EXPECT_EQ (spans[1].start, 144) << "after the half-bar rest";
    EXPECT_EQ (spans[1].rootLetter, 6) << "B flat in C major is written on B";
    EXPECT_EQ (spans[1].rootAlteration, -1);
    EXPECT_EQ (spans[2].end, 336);
    // Either spelling is accepted, but the accidental must fit the letter: F takes +1, G takes -1.
    const int letter = spans[2].rootLetter;
    EXPECT_TRUE (letter == 3 || letter == 4) << "F sharp or G flat, as its symbol names it: " << letter;
    EXPECT_EQ (spans[2].rootAlteration, letter == 3 ? 1 : -1);
}

// The whole layout on a real processor, through the score view's paint.
class ScorePaged : public ::testing::Test
{
protected:
    ProcessorFixture f;
    score::ScoreView view { f.processor(), false };

    // Resizes the same view rather than making a new one, so its kept layout and layoutCount carry
    // over between calls.
    void paint (int width = 1120, int height = 284)
    {
        view.setBounds (0, 0, width, height);
        juce::Image image (juce::Image::ARGB, width, height, true);
        juce::Graphics g (image);
        view.paint (g);
    }
};

TEST_F (ScorePaged, TwoAndAHalfBarsLieInThreeBarsOfOneLine)
{
    f.chain ({ degreeSlot (0), degreeSlot (3), degreeSlot (4, 0, 0.5) }).key (0, 0).metre (1);
    paint();
    const auto& systems = view.shownSystems();
    ASSERT_EQ (systems.size(), 1u);
    EXPECT_EQ (systems[0].firstBar, 0);
    EXPECT_EQ (systems[0].endBar, 3);
    // Three bars have four bar lines, counting both ends.
    ASSERT_EQ (systems[0].barXs.size(), 4u);
    EXPECT_EQ (systems[0].onsetXs.back().first, 240) << "the end entry is the chain's end, not the full bar";
    for (size_t i = 1; i < systems[0].onsetXs.size(); ++i)
        EXPECT_GT (systems[0].onsetXs[i].second, systems[0].onsetXs[i - 1].second) << i;
    // 1120 - 14 - 21.6 = 1084.4; a line that is not the last reaches 1102.4 in the next test.
    EXPECT_NEAR (systems[0].endX, 1120.0f - 14.0f - 2.4f * 9.0f, 0.01f) << "the last line leaves room for the repeat sign";
    EXPECT_GT (view.shownContentHeight(), systems[0].height);
}

TEST_F (ScorePaged, ALongChainFillsSeveralLinesThatEachFillTheWidth)
{
    theory::Progression chain;
    chain.count = 16;
    for (int i = 0; i < 16; ++i)
        chain.slots[(size_t) i] = degreeSlot (i % 7, 3, 1.0);
    f.chain (chain).key (7, 0).metre (1);
    paint();
    const auto& systems = view.shownSystems();
    ASSERT_GT (systems.size(), 1u);
    EXPECT_EQ (systems.front().firstBar, 0);
    EXPECT_EQ (systems.back().endBar, 16);
    for (size_t i = 1; i < systems.size(); ++i)
    {
        EXPECT_EQ (systems[i].firstBar, systems[i - 1].endBar);
        EXPECT_GT (systems[i].top, systems[i - 1].top + systems[i - 1].height) << "lines do not overlap";
        // Looks at the previous line, so the last one, which ends earlier for the repeat sign, is
        // left out.
        EXPECT_NEAR (systems[i - 1].endX, 1120.0f - 14.0f - 0.4f * 9.0f, 0.01f) << i;
        EXPECT_LT (systems[i].startX, systems[0].startX) << "only the first line carries the time signature";
    }
    for (const auto& s : systems)
        EXPECT_GE (s.pianoGap, 5.0f * 9.0f);
}

TEST_F (ScorePaged, IdenticalInputsReuseTheLinesAndAChangedKeyLaysThemOutAgain)
{
    f.chain ({ degreeSlot (0), degreeSlot (4) }).key (0, 0);
    paint();
    paint();
    // The second paint finds nothing changed. A new key or width is noticed by paint itself; no
    // call announces it.
    EXPECT_EQ (view.layoutCount(), 1);
    f.key (5, 0);
    paint();
    EXPECT_EQ (view.layoutCount(), 2);
    paint (900);
    EXPECT_EQ (view.layoutCount(), 3) << "a new width lays the lines out again";
}
} // namespace
} // namespace scorelayouttest
