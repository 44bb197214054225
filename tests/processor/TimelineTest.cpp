/*
 * Checks how offline::renderArrangement turns a processor's chain into a list of notes, and which
 * bar and beat lengths offline::metreFor gives. The arrangement tests take a settled processor
 * from the test support, may change its chain, parameters or transport fields, then render and
 * inspect the notes, whose times are in bars counted from the start of the pass. The last argument
 * of the render is the play position in bars; -1 renders with nothing playing.
 */
#include "processor/OfflineChain.h"
#include "processor/Timeline.h"
#include "tests/processor/OfflineTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace timelinetest
{
using offline::ArrangementNote;
using offlinetest::set;

namespace
{
// With part at -1 the notes of every part count, so the melody flag alone decides.
int count (const std::vector<ArrangementNote>& notes, bool melody, int part = -1)
{
    return (int) std::count_if (notes.begin(), notes.end(), [&] (const ArrangementNote& n)
                                { return n.melody == melody && (part < 0 || n.part == part); });
}
} // namespace

TEST (Timeline, EmptyChainOrNoBarsGivesNoNotesNotEvenMelody)
{
    auto p = offlinetest::makeSettledProcessor();
    p->progression.count = 0;
    EXPECT_TRUE (offline::renderArrangement (*p, false, -1.0).empty());

    // A chain that has slots but no length must end like one without slots: a pass of zero bars
    // has no room for a note.
    p->progression.count = 2;
    p->progression.slots[0].bars = 0.0;
    p->progression.slots[1].bars = 0.0;
    EXPECT_TRUE (offline::renderArrangement (*p, false, -1.0).empty());
}

TEST (Timeline, NotesLieInsideThePassAndRepeatIdentically)
{
    auto p = offlinetest::makeSettledProcessor();
    const auto first = offline::renderArrangement (*p, false, -1.0);
    const auto second = offline::renderArrangement (*p, false, -1.0);
    EXPECT_EQ (first, second);

    ASSERT_GT (count (first, false, 0), 0);
    ASSERT_GT (count (first, false, 1), 0);
    for (const auto& n : first)
    {
        EXPECT_GE (n.start, 0.0);
        EXPECT_LE (n.end, 4.0) << "the default chain is four bars";
        EXPECT_LE (n.start, n.end);
        EXPECT_TRUE (n.pitch >= 0 && n.pitch <= 127);
    }
}

TEST (Timeline, ChordsComeBeforeTheMelodyAndTheMelodyEndsWithThePass)
{
    auto p = offlinetest::makeSettledProcessor();
    const auto notes = offline::renderArrangement (*p, true, -1.0);
    // Fatal, because the checks below index up to firstMelody[2], which lies inside the list only
    // if there are three melody notes.
    ASSERT_EQ (count (notes, true), 3);
    const auto firstMelody = std::find_if (notes.begin(), notes.end(), [] (const auto& n)
                                           { return n.melody; });
    EXPECT_TRUE (std::all_of (firstMelody, notes.end(), [] (const auto& n)
                              { return n.melody; }));

    // 4/4: the note at quarter 1.5 lies at bar 0.375; the one from 14 to 18 is cut at the pass end (16).
    EXPECT_DOUBLE_EQ (firstMelody[1].start, 0.375);
    EXPECT_DOUBLE_EQ (firstMelody[1].end, 0.5);
    EXPECT_EQ (firstMelody[1].pitch, 74);
    EXPECT_DOUBLE_EQ (firstMelody[2].end, 4.0);
    EXPECT_EQ (firstMelody[2].part, 0);
}

TEST (Timeline, MelodyFollowsAutoMelodyOnlyNotUnderMelody)
{
    auto p = offlinetest::makeSettledProcessor();
    set (p->param.underMelody, 0.0f);
    EXPECT_EQ (count (offline::renderArrangement (*p, false, -1.0), true), 3);
    set (p->param.autoMelody, 0.0f);
    EXPECT_EQ (count (offline::renderArrangement (*p, false, -1.0), true), 0);
}

TEST (Timeline, PartWithVelocityZeroContributesNothing)
{
    auto p = offlinetest::makeSettledProcessor();
    // This parameter silences part 0 alone; part 1 must go on sounding.
    set (p->param.velocity, 0.0f);
    const auto notes = offline::renderArrangement (*p, false, -1.0);
    EXPECT_EQ (count (notes, false, 0), 0);
    EXPECT_GT (count (notes, false, 1), 0);
}

TEST (Timeline, WhilePlayingShowsThePassUnderThePlayPosition)
{
    auto p = offlinetest::makeSettledProcessor();
    const auto fromStart = offline::renderArrangement (*p, false, -1.0);

    // Second pass of a chain started at 0: the same notes in the same places, after a warm-up.
    p->restartPosition = 0.0;
    // Bar 5.5 lies 1.5 bars into the second pass (bars 4 to 8), yet the note times must still fall
    // between 0 and 4.
    const auto secondPass = offline::renderArrangement (*p, false, 5.5);
    ASSERT_FALSE (secondPass.empty());
    for (const auto& n : secondPass)
    {
        EXPECT_GE (n.start, 0.0);
        EXPECT_LE (n.end, 4.0);
    }
    EXPECT_EQ (count (secondPass, false, 1), count (fromStart, false, 1));
    EXPECT_EQ (count (secondPass, true), 3);

    // A bar origin moves the pass: bar 2 of the bar count lies at quarter 0, so pass 1 (bars 4..8)
    // begins at quarter 8 and its notes still count from 0.
    p->barOriginIndex = 2.0;
    p->barOriginPpq = 0.0;
    p->restartPosition = 100.0; // after the pass start: nothing to warm up
    // With bar 2 at quarter 0, position 4.5 lies at quarter (4.5 - 2) * 4 = 10, inside the pass
    // that begins at quarter 8.
    const auto shifted = offline::renderArrangement (*p, false, 4.5);
    ASSERT_FALSE (shifted.empty());
    for (const auto& n : shifted)
        EXPECT_TRUE (n.start >= 0.0 && n.end <= 4.0);
}

TEST (Timeline, MetreFollowsTheChoiceOrTheHost)
{
    struct Case
    {
        float choice;
        int hostNum, hostDen;
        // Lengths in quarter notes. A bar is num * 4 / den, so 7/8 gives 3.5; a beat is 4 / den,
        // except in 6/8 and 12/8, where it is a dotted quarter, 1.5.
        double bar, beat;
        int num, den;
    };
    // Choice 0 takes the host's metre, with 0/0 falling back to 4/4. The other choices here
    // override the host, and 40 gives the same 12/8 as 6. A host's 5/6 keeps its exact lengths,
    // 20/6 and 4/6 quarters, while the signature reported for it is 3/4.
    const Case cases[] {
        { 0.0f, 4, 4, 4.0, 1.0, 4, 4 },
        { 0.0f, 7, 8, 3.5, 0.5, 7, 8 },
        { 0.0f, 6, 8, 3.0, 1.5, 6, 8 },
        { 0.0f, 12, 8, 6.0, 1.5, 12, 8 },
        { 0.0f, 0, 0, 4.0, 1.0, 4, 4 },
        { 0.0f, 3, 2, 6.0, 2.0, 3, 2 },
        { 0.0f, 5, 6, 5.0 * 4 / 6, 4.0 / 6, 3, 4 },
        { 2.0f, 7, 8, 3.0, 1.0, 3, 4 },
        { 5.0f, 4, 4, 3.0, 1.5, 6, 8 },
        { 6.0f, 4, 4, 6.0, 1.5, 12, 8 },
        { 40.0f, 4, 4, 6.0, 1.5, 12, 8 },
    };
    for (const auto& c : cases)
    {
        const auto m = offline::metreFor (c.choice, c.hostNum, c.hostDen);
        const auto what = testing::Message() << "choice " << c.choice << " host " << c.hostNum << "/" << c.hostDen;
        EXPECT_DOUBLE_EQ (m.barLen, c.bar) << what;
        EXPECT_DOUBLE_EQ (m.beatLen, c.beat) << what;
        EXPECT_EQ (m.numerator, c.num) << what;
        EXPECT_EQ (m.denominator, c.den) << what;
    }
}
} // namespace timelinetest
