// Extended chords from a MIDI file's notes: what a window of notes forms, and how song parts and
// timed chords take those chords.

#include "analysis/ExtendedChords.h"

#include "tests/analysis/CaseNames.h"

#include <gtest/gtest.h>

namespace extendedchordstest
{
using namespace audiochords;

namespace
{
// Notes sounding through the whole window [0, 1), at equal velocity; the first is the bass.
std::vector<NoteSpan> sounding (const std::vector<int>& pitches, double start = 0.0, double end = 1.0)
{
    std::vector<NoteSpan> notes;
    for (int p : pitches)
        notes.push_back ({ start, end, p, 0.8f });
    return notes;
}
} // namespace

struct WindowCase
{
    const char* name;
    std::vector<int> pitches;
    std::pair<int, int> answer;
};
void PrintTo (const WindowCase& c, std::ostream* os) { *os << c.name; }
class ExtendedChordWindow : public ::testing::TestWithParam<WindowCase>
{
};

TEST_P (ExtendedChordWindow, Answers)
{
    EXPECT_EQ (extendedChordAt (sounding (GetParam().pitches), 0.0, 1.0), GetParam().answer);
}

INSTANTIATE_TEST_SUITE_P (Analysis, ExtendedChordWindow,
                          ::testing::Values (WindowCase { "C E G Bb D A is 13", { 48, 64, 67, 70, 74, 69 }, { 0, 22 } },
                                             WindowCase { "13 with F sharp is none", { 48, 64, 67, 70, 74, 69, 66 }, noExtendedChord },
                                             WindowCase { "C Eb G Bb D F is m11", { 48, 63, 67, 70, 74, 65 }, { 0, 21 } },
                                             WindowCase { "without a third it is 11", { 48, 67, 70, 74, 65 }, { 0, 20 } },
                                             WindowCase { "both thirds is none", { 48, 63, 64, 67, 70, 74, 65 }, noExtendedChord },
                                             WindowCase { "C E G B F sharp is maj7 sharp 11", { 48, 64, 67, 71, 66 }, { 0, 26 } },
                                             WindowCase { "with Bb it is 7 sharp 11", { 48, 64, 67, 70, 66 }, { 0, 25 } },
                                             WindowCase { "both sevenths is none", { 48, 64, 67, 70, 71, 74, 69 }, noExtendedChord },
                                             WindowCase { "no seventh is none", { 48, 64, 67, 74, 69 }, noExtendedChord },
                                             WindowCase { "C Eb G Bb D A is m13", { 48, 63, 67, 70, 74, 69 }, { 0, 24 } },
                                             WindowCase { "C E G B D A is maj13", { 48, 64, 67, 71, 74, 69 }, { 0, 23 } },
                                             WindowCase { "maj13 with F is none", { 48, 64, 67, 71, 74, 69, 65 }, noExtendedChord },
                                             WindowCase { "a plain seventh chord is none", { 48, 64, 67, 70 }, noExtendedChord },
                                             WindowCase { "the bass is the root D", { 50, 66, 69, 72, 76, 71 }, { 2, 22 } }),
                          [] (const auto& info)
                          { return analysistest::camelName (info.param.name); });

TEST (ExtendedChordWindow, WeightsBassAndSilence)
{
    // A faint A (below a fifth of the strongest weight) is not present: no thirteenth.
    auto notes = sounding ({ 48, 64, 67, 70, 74 });
    notes.push_back ({ 0.0, 0.1, 69, 0.8f });
    EXPECT_EQ (extendedChordAt (notes, 0.0, 1.0), noExtendedChord);
    notes.back().end = 0.3;
    EXPECT_EQ (extendedChordAt (notes, 0.0, 1.0), std::make_pair (0, 22));

    // The bass is the lowest note that covers a quarter of the window: a short low note is not.
    // (Taken as the root, a low G would make the same notes no chord at all.)
    auto withGrace = sounding ({ 48, 64, 67, 70, 74, 69 });
    withGrace.push_back ({ 0.0, 0.24, 43, 0.8f });
    EXPECT_EQ (extendedChordAt (withGrace, 0.0, 1.0), std::make_pair (0, 22));
    withGrace.back().end = 0.3;
    EXPECT_EQ (extendedChordAt (withGrace, 0.0, 1.0), noExtendedChord);

    EXPECT_EQ (extendedChordAt (sounding ({ 48, 64 }, 0.0, 0.2), 0.0, 1.0), nothingSounding);
    EXPECT_EQ (extendedChordAt ({}, 0.0, 1.0), nothingSounding);
    EXPECT_EQ (extendedChordAt (sounding ({ 48, 64 }, 2.0, 3.0), 0.0, 1.0), nothingSounding);
}

//==============================================================================
namespace
{
theory::Slot diatonic (int degree, double bars)
{
    theory::Slot s;
    s.degree = degree;
    s.bars = bars;
    return s;
}

// A result in C major at 120 BPM whose bar grid has 2-second bars from 0, with one part.
Result resultWith (std::vector<theory::Slot> slots, int bars)
{
    Result r;
    r.ok = true;
    r.tempo = 120.0;
    for (int b = 0; b < bars; ++b)
        r.barTimes.push_back (2.0 * b);
    theory::Progression part;
    for (const auto& s : slots)
        part.slots[(size_t) part.count++] = s;
    r.parts = { part };
    r.partStarts = { 0.0 };
    r.progression = part;
    double length = 0.0;
    for (const auto& s : slots)
        length += s.bars;
    r.chainBars = (int) std::round (length);
    r.loopBars = r.chainBars;
    return r;
}

void addChord (std::vector<NoteSpan>& notes, const std::vector<int>& pitches, double start, double end)
{
    for (int p : pitches)
        notes.push_back ({ start, end, p, 0.8f });
}

const std::vector<int> c13 { 48, 64, 67, 70, 74, 69 };
const std::vector<int> cTriad { 48, 64, 67 };
} // namespace

TEST (ExtendedChordParts, ASlotWhoseHalvesDifferIsSplit)
{
    // A 1-bar C slot: its first half sounds C13, its second a plain C.
    auto r = resultWith ({ diatonic (0, 1.0) }, 8);
    std::vector<NoteSpan> notes;
    for (int bar = 0; bar < 8; ++bar)
    {
        addChord (notes, c13, 2.0 * bar, 2.0 * bar + 1.0);
        addChord (notes, cTriad, 2.0 * bar + 1.0, 2.0 * bar + 2.0);
    }
    refineWithNotes (r, notes, 16.0);
    const auto& part = r.parts[0];
    ASSERT_EQ (part.count, 2);
    EXPECT_TRUE (part.slots[0].chromatic);
    EXPECT_EQ (part.slots[0].quality, 22);
    EXPECT_EQ (part.slots[0].rootSemi, 0);
    EXPECT_DOUBLE_EQ (part.slots[0].bars, 0.5);
    EXPECT_FALSE (part.slots[1].chromatic);
    EXPECT_EQ (part.slots[1].degree, 0);
    EXPECT_DOUBLE_EQ (part.slots[1].bars, 0.5);
    EXPECT_EQ (r.progression.count, 2) << "the chain is the first part";
    EXPECT_EQ (r.chainBars, 1);
}

TEST (ExtendedChordParts, PiecesMergeUpToFourBarsAndRepeatsFold)
{
    // Eight 1-bar slots of alternating degrees, all sounding C13: merged into 4-bar slots, then folded.
    std::vector<theory::Slot> slots;
    for (int i = 0; i < 8; ++i)
        slots.push_back (diatonic (i % 2 == 0 ? 0 : 3, 1.0));
    auto r = resultWith (slots, 8);
    std::vector<NoteSpan> notes;
    addChord (notes, c13, 0.0, 16.0);
    refineWithNotes (r, notes, 16.0);
    ASSERT_EQ (r.parts[0].count, 1) << "two 4-bar C13 slots fold to one";
    EXPECT_DOUBLE_EQ (r.parts[0].slots[0].bars, 4.0);
    EXPECT_EQ (r.chainBars, 4);
    EXPECT_EQ (r.loopBars, 4);

    // Five bars of C13 in a 5-bar part: a 4-bar slot and a 1-bar slot, which do not fold.
    std::vector<theory::Slot> five (5, diatonic (0, 1.0));
    auto r5 = resultWith (five, 5);
    std::vector<NoteSpan> fiveNotes;
    addChord (fiveNotes, c13, 0.0, 10.0);
    refineWithNotes (r5, fiveNotes, 10.0);
    ASSERT_EQ (r5.parts[0].count, 2);
    EXPECT_DOUBLE_EQ (r5.parts[0].slots[0].bars, 4.0);
    EXPECT_DOUBLE_EQ (r5.parts[0].slots[1].bars, 1.0);
}

TEST (ExtendedChordParts, PieceCountsFollowTheSlotLength)
{
    // A slot of 1.25 bars is judged in two pieces of 0.625 bar: the first of C13, the second plain.
    auto r = resultWith ({ diatonic (0, 1.25), diatonic (4, 0.75) }, 8);
    std::vector<NoteSpan> notes;
    for (int rep = 0; rep < 8; ++rep)
    {
        const double at = rep * 4.0; // the part is two bars, 4 seconds
        addChord (notes, c13, at, at + 1.25);
        addChord (notes, cTriad, at + 1.25, at + 2.5);
        addChord (notes, { 43, 59, 62 }, at + 2.5, at + 4.0);
    }
    refineWithNotes (r, notes, 32.0);
    const auto& part = r.parts[0];
    ASSERT_EQ (part.count, 3);
    EXPECT_DOUBLE_EQ (part.slots[0].bars, 0.625);
    EXPECT_EQ (part.slots[0].quality, 22);
    EXPECT_DOUBLE_EQ (part.slots[1].bars, 0.625);
    EXPECT_FALSE (part.slots[1].chromatic);
    EXPECT_DOUBLE_EQ (part.slots[2].bars, 0.75);
    EXPECT_EQ (part.slots[2].degree, 4);
}

TEST (ExtendedChordParts, NotesWithoutExtendedChordsChangeNothing)
{
    auto r = resultWith ({ diatonic (0, 1.0), diatonic (5, 1.0), diatonic (3, 1.0), diatonic (4, 1.0) }, 8);
    r.timedChords = { { 0.0, 2.0, 0, 0 }, { 2.0, 4.0, 9, 1 } };
    const auto before = r;
    std::vector<NoteSpan> notes;
    for (int rep = 0; rep < 2; ++rep)
    {
        addChord (notes, cTriad, rep * 8.0, rep * 8.0 + 2.0);
        addChord (notes, { 45, 60, 64 }, rep * 8.0 + 2.0, rep * 8.0 + 4.0);
        addChord (notes, { 41, 60, 65 }, rep * 8.0 + 4.0, rep * 8.0 + 6.0);
        addChord (notes, { 43, 59, 62 }, rep * 8.0 + 6.0, rep * 8.0 + 8.0);
    }
    refineWithNotes (r, notes, 16.0);
    ASSERT_EQ (r.parts[0].count, before.parts[0].count);
    for (int i = 0; i < r.parts[0].count; ++i)
        EXPECT_EQ (theory::describeSlot (r.parts[0].slots[(size_t) i]), theory::describeSlot (before.parts[0].slots[(size_t) i]));
    EXPECT_EQ (r.chainBars, before.chainBars);
    EXPECT_EQ (r.timedChords[1].root, 9);
    EXPECT_EQ (r.timedChords[1].kind, 1);
}

TEST (ExtendedChordParts, TimedChordsTakeAChordThatHoldsThroughout)
{
    auto r = resultWith ({ diatonic (0, 1.0) }, 4);
    r.timedChords = { { 0.0, 2.0, 0, 7 }, { 2.0, 4.0, 0, 7 } };
    std::vector<NoteSpan> notes;
    addChord (notes, c13, 0.0, 3.0); // the second chord is C13 only in its first half
    addChord (notes, { 48, 64, 67, 70 }, 3.0, 4.0);
    refineWithNotes (r, notes, 4.0);
    EXPECT_EQ (r.timedChords[0].kind, 22);
    EXPECT_EQ (r.timedChords[1].kind, 7) << "every half-bar window must agree";
}

TEST (ExtendedChordParts, AFailedAnalysisIsLeftAlone)
{
    auto r = resultWith ({ diatonic (0, 1.0) }, 4);
    r.ok = false;
    std::vector<NoteSpan> notes;
    addChord (notes, c13, 0.0, 8.0);
    refineWithNotes (r, notes, 8.0);
    EXPECT_FALSE (r.parts[0].slots[0].chromatic);
}
} // namespace extendedchordstest
