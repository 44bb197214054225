/*
 * Checks how notes are placed on the six guitar strings. The table cases build unplaced notes, run
 * guitartab::layout on them in place and compare the result, turned to text by placed, with the
 * expected strings and frets. Two further tests look at which notes survive when pitches coincide
 * or outnumber the strings. The last two test the fingering list from candidates and the octave
 * shifts of foldPitch directly.
 */
#include "ui/results/GuitarShapes.h"
#include "ui/results/TabSolver.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>

namespace tabsolvertest
{
namespace
{
using guitartab::TabNote;

TabNote note (int32_t start, int32_t end, int32_t pitch, int32_t voice = 0)
{
    TabNote n;
    n.start = start;
    n.end = end;
    n.pitch = pitch;
    n.voice = voice;
    return n;
}

// The placed notes as "pitch@string:fret" in output order.
std::string placed (const std::vector<TabNote>& notes)
{
    std::ostringstream out;
    for (const auto& n : notes)
        out << n.pitch << "@" << n.string << ":" << n.fret << " ";
    auto text = out.str();
    // The guard is for the EmptyPassage case: pop_back on an empty string is undefined behaviour.
    if (!text.empty())
        text.pop_back();
    return text;
}

struct SolverCase
{
    const char* name;
    std::vector<TabNote> input;
    // String 0 is the lowest, so "47@1:2" is pitch 47 on the string tuned to 45, at fret 2.
    const char* expected;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of the
// struct's raw bytes.
void PrintTo (const SolverCase& c, std::ostream* os) { *os << c.name; }

class TabLayout : public ::testing::TestWithParam<SolverCase>
{
};

TEST_P (TabLayout, PlacesEveryNote)
{
    // A copy, because GetParam gives a const reference and layout rewrites pitches and drops
    // notes.
    auto notes = GetParam().input;
    guitartab::layout (notes);
    EXPECT_EQ (placed (notes), GetParam().expected);
    for (const auto& n : notes)
        EXPECT_EQ (n.pitch, guitar::guitarTuning[(size_t) n.string] + n.fret);
}

// Pitch 27 rises two octaves because one gives 39, still below the lowest string's 40. In the
// ringing case the D holds string 4 until 48, so the C at 24 takes fret 5 of string 3 (55 + 5)
// instead of fret 1 of string 4.
INSTANTIATE_TEST_SUITE_P (
    Examples, TabLayout,
    ::testing::Values (SolverCase { "LowEOnTheOpenSixthString", { note (0, 24, 40) }, "40@0:0" },
                       SolverCase { "AOnTheOpenFifthStringRatherThanFretFive", { note (0, 24, 45) }, "45@1:0" },
                       SolverCase { "LowBFoldedUpAnOctave", { note (0, 24, 35) }, "47@1:2" },
                       SolverCase { "HighAFlatFoldedDown", { note (0, 24, 80) }, "68@5:4" },
                       SolverCase { "LowEFoldedUpTwoOctaves", { note (0, 24, 28) }, "40@0:0" },
                       SolverCase { "EFlatFoldedUpToTheFourthString", { note (0, 24, 27) }, "51@2:1" },
                       SolverCase { "OpenCChord",
                                    { note (0, 96, 48), note (0, 96, 52), note (0, 96, 55), note (0, 96, 60), note (0, 96, 64) },
                                    "48@1:3 52@2:2 55@3:0 60@4:1 64@5:0" },
                       // The melody's D rings on the second string: the chord below it avoids striking it again.
                       SolverCase { "RingingMelodyIsNotStruckAgain",
                                    { note (0, 48, 62, 2), note (24, 48, 60), note (24, 48, 64) },
                                    "62@4:3 60@3:5 64@5:0" },
                       // The same melody note, ended when the chord starts, leaves its string free.
                       SolverCase { "ANoteEndingAtTheNextStartNoLongerRings",
                                    { note (0, 24, 62, 2), note (24, 48, 60), note (24, 48, 64) },
                                    "62@4:3 60@4:1 64@5:0" },
                       SolverCase { "OfTwoEqualPitchesTheMelodyNoteStays",
                                    { note (0, 24, 60, 2), note (0, 48, 60, 0) },
                                    "60@4:1" },
                       SolverCase { "EmptyPassage", {}, "" }),
    [] (const ::testing::TestParamInfo<SolverCase>& row)
    { return std::string (row.param.name); });

TEST (TabLayout, KeepsTheVoiceOfTheSurvivingNote)
{
    std::vector<TabNote> notes { note (0, 24, 48, 2), note (0, 48, 36, 0) }; // 36 folds onto 48
    notes[0].flag = true;
    // The melody note stays although the other one lasts longer, and its end remains 24 instead of
    // being stretched to 48.
    guitartab::layout (notes);
    ASSERT_EQ (notes.size(), 1u);
    EXPECT_EQ (notes[0].voice, 2);
    EXPECT_TRUE (notes[0].flag);
    EXPECT_EQ (notes[0].end, 24);
}

TEST (TabLayout, ASevenNoteChordGivesUpItsWeakestNotes)
{
    // C E G Bb D F A in close position: seven notes cannot sound on six strings.
    std::vector<TabNote> notes;
    for (int pitch : { 48, 52, 55, 58, 62, 65, 69 })
        notes.push_back (note (0, 96, pitch));
    notes[3].voice = 1; // the seventh is a bass note here and must stay
    guitartab::layout (notes);
    ASSERT_FALSE (notes.empty());
    EXPECT_LE (notes.size(), 6u);
    std::set<int> strings, pitches;
    for (const auto& n : notes)
    {
        EXPECT_TRUE (strings.insert (n.string).second) << "one note per string";
        EXPECT_GE (n.fret, 0);
        EXPECT_LE (n.fret, guitartab::highestFret);
        pitches.insert (n.pitch);
    }
    EXPECT_EQ (pitches.count (58), 1u) << "the note of the higher voice outlasts the chord notes";
}

TEST (TabOptions, StringsAscendAndEveryOptionIsPlayable)
{
    const std::vector<int32_t> pitches { 48, 52, 55, 60 };
    const auto options = guitartab::detail::candidates (pitches);
    ASSERT_FALSE (options.empty());
    EXPECT_LE (options.size(), 15u); // four of six strings
    for (size_t i = 0; i < options.size(); ++i)
    {
        const auto& o = options[i];
        // One string per pitch: with strictly rising strings none is used twice, which leaves 6
        // choose 4 = 15 possible sets.
        ASSERT_EQ (o.strings.size(), pitches.size());
        for (size_t k = 0; k + 1 < o.strings.size(); ++k)
            EXPECT_LT (o.strings[k], o.strings[k + 1]);
        if (i > 0)
        {
            EXPECT_LE (options[i - 1].cost, o.cost) << "cheapest first";
        }
        EXPECT_LE (o.highest - o.lowest, 3);
    }
    // Seven pitches need seven different strings, so the answer is an empty list, not a partial
    // fingering.
    EXPECT_TRUE (guitartab::detail::candidates ({ 40, 45, 50, 55, 59, 64, 69 }).empty());
}

TEST (TabOptions, FoldingKeepsEveryPitchOnTheNeck)
{
    // 40 is the lowest open string and 76 is fret 12 on the highest (64 + 12). The range is wider
    // than an octave, so whole octaves bring each pitch into it: 0 needs at least four up, to 48,
    // and 127 at least five down, to 67.
    for (int pitch = 0; pitch < 128; ++pitch)
    {
        const int folded = guitartab::foldPitch (pitch);
        EXPECT_GE (folded, 40);
        EXPECT_LE (folded, 76);
        EXPECT_EQ (theory::pitchClass (folded), theory::pitchClass (pitch));
        EXPECT_FALSE (guitartab::detail::candidates ({ folded }).empty()) << pitch;
    }
}

} // namespace
} // namespace tabsolvertest
