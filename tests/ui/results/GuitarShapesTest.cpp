/*
 * Checks the guitar and ukulele fingerings found for chords, in two ways. Tables of known chords
 * fix the exact frets, base fret and barre, while sweeps over every quality and root test general
 * rules: only chord tones sound, the stretch stays within four frets and a guitar shape has the
 * right bass at the bottom. Smaller tests cover how a shape is completed from its frets, how the
 * cache key is written and that repeated questions return the same cached object.
 */
#include "tests/ui/results/FrettedTestSupport.h"
#include "ui/results/GuitarShapes.h"

#include <gtest/gtest.h>

#include <set>

namespace guitarshapestest
{
namespace
{
using frettedtest::chordOf;
using guitar::GuitarShape;

// One expected fingering, with frets written from string 0 up and x for a muted string. In these
// rows a shape that stays within fret 4 has base fret 1, and a higher one has its lowest pressed
// fret, such as 4 for x46654.
struct ShapeCase
{
    const char* name;
    theory::Chord chord;
    const char* frets;
    int baseFret;
    int barreFret; // 0: no barre
    int barreFrom, barreTo;
};

void PrintTo (const ShapeCase& c, std::ostream* os) { *os << c.name; }

// Shared by both instruments, which differ in the number of strings. A failed assertion leaves
// only this function, so nothing after the validity check reads an invalid shape.
void expectShape (const GuitarShape& shape, const ShapeCase& c, int stringCount)
{
    ASSERT_TRUE (shape.valid);
    EXPECT_EQ (guitar::fretText (shape), c.frets);
    EXPECT_EQ (shape.baseFret, c.baseFret);
    EXPECT_EQ (shape.barreFret, c.barreFret);
    // Without a barre the end strings have no meaning, and the zeros in such rows are only
    // fillers.
    if (c.barreFret > 0)
    {
        EXPECT_EQ (shape.barreFrom, c.barreFrom);
        EXPECT_EQ (shape.barreTo, c.barreTo);
    }
    EXPECT_EQ (shape.stringCount, stringCount);
}

// A barre runs from the first to the last string at the lowest fret. In 686668 those are strings
// 0, 2, 3 and 4, so it covers 0 to 4, and in x7676x it covers 2 to 4 across the higher fret on
// string 3.
class GuitarStandardShape : public ::testing::TestWithParam<ShapeCase>
{
};

TEST_P (GuitarStandardShape, IsTheExpectedFingering) { expectShape (guitar::find (GetParam().chord), GetParam(), 6); }

INSTANTIATE_TEST_SUITE_P (
    Chords, GuitarStandardShape,
    ::testing::Values (ShapeCase { "CMajorFromTheOpenTable", chordOf (0, ""), "x32010", 1, 0, 0, 0 },
                       ShapeCase { "FMajorFirstMovableRowAtFretOne", chordOf (5, ""), "133211", 1, 1, 0, 5 },
                       ShapeCase { "BFlatMajorAStringRowBeatsTheLowERow", chordOf (10, ""), "x13331", 1, 1, 1, 5 },
                       ShapeCase { "CSharpMinorAtFretFour", chordOf (1, "m"), "x46654", 4, 4, 1, 5 },
                       ShapeCase { "EHalfDiminishedMovesToTheAString", chordOf (4, "m7b5"), "x7878x", 7, 7, 1, 3 },
                       ShapeCase { "BFlatMinorNinthFromTheSearch", chordOf (10, "m9"), "686668", 6, 6, 0, 4 },
                       ShapeCase { "ESevenFlatNineBarreOverAHigherFret", chordOf (4, "7b9"), "x7676x", 6, 6, 2, 4 },
                       ShapeCase { "CElevenLeavesOutTheThird", chordOf (0, "11"), "x30331", 1, 0, 0, 0 },
                       ShapeCase { "COverE", chordOf (0, "", 4), "032010", 1, 0, 0, 0 },
                       ShapeCase { "DOverFSharp", chordOf (2, "", 6), "200232", 1, 0, 0, 0 },
                       ShapeCase { "GOverB", chordOf (7, "", 11), "x20003", 1, 0, 0, 0 },
                       ShapeCase { "AMinorOverG", chordOf (9, "m", 7), "302010", 1, 0, 0, 0 }),
    [] (const ::testing::TestParamInfo<ShapeCase>& row)
    { return std::string (row.param.name); });

class UkuleleShape : public ::testing::TestWithParam<ShapeCase>
{
};

TEST_P (UkuleleShape, IsTheExpectedFingering)
{
    const auto& shape = guitar::findUkulele (GetParam().chord);
    expectShape (shape, GetParam(), 4);
    // A ukulele shape uses the same array of six frets, so the two places past its four strings
    // must read as muted.
    EXPECT_EQ (shape.frets[4], -1);
    EXPECT_EQ (shape.frets[5], -1);
}

// The lowest fret on two neighbours makes no barre, as in 4322, but three in a row do, as in 4222.
// In 3121 the two lowest strings are apart, so one finger covers them and the string between. The
// open string in 1104 rules a barre out.
INSTANTIATE_TEST_SUITE_P (Chords, UkuleleShape,
                          ::testing::Values (ShapeCase { "CMajorFromTheTable", chordOf (0, ""), "0003", 1, 0, 0, 0 },
                                             ShapeCase { "BMinorBarreOverThreeStrings", chordOf (11, "m"), "4222", 1, 2, 1, 3 },
                                             ShapeCase { "BMajorNeighboursMakeNoBarre", chordOf (11, ""), "4322", 1, 0, 0, 0 },
                                             ShapeCase { "CMinorSeventhBarreOverAll", chordOf (0, "m7"), "3333", 1, 3, 0, 3 },
                                             ShapeCase { "CSharpMinorFromTheSearch", chordOf (1, "m"), "1104", 1, 0, 0, 0 },
                                             ShapeCase { "FSharpMajorFromTheSearch", chordOf (6, ""), "3121", 1, 1, 1, 3 },
                                             ShapeCase { "EFlatSeventhFromTheSearch", chordOf (3, "7"), "3334", 1, 3, 0, 2 },
                                             ShapeCase { "CSixNineAllOpen", chordOf (0, "6/9"), "0000", 1, 0, 0, 0 }),
                          [] (const ::testing::TestParamInfo<ShapeCase>& row)
                          { return std::string (row.param.name); });

TEST (UkuleleShapes, ASlashChordSharesTheShapeOfItsChord)
{
    // The addresses are compared, not the contents: the bass is ignored for the ukulele, and both
    // questions end at one stored shape.
    EXPECT_EQ (&guitar::findUkulele (chordOf (0, "", 4)), &guitar::findUkulele (chordOf (0, "")));
}

TEST (UkuleleShapes, AChordWithoutNotesGivesTheEmptyFourStringShape)
{
    // Even the empty answer keeps its count of four, so the text has four crosses and not six.
    const auto& shape = guitar::findUkulele (theory::Chord {});
    EXPECT_FALSE (shape.valid);
    EXPECT_EQ (shape.stringCount, 4);
    EXPECT_EQ (guitar::fretText (shape), "xxxx");
}

// The root comes first, then the bass with -1 for none, then the intervals. They are not folded
// into one octave, so the ninth stays 14. Chosen fingerings are stored under this key, so a
// different format would no longer match them.
TEST (GuitarShapes, CacheKeyNamesRootBassAndIntervals)
{
    EXPECT_EQ (guitar::shapeCacheKey (chordOf (0, "")), "0:-1,0,4,7");
    EXPECT_EQ (guitar::shapeCacheKey (chordOf (9, "m", 7)), "9:7,0,3,7");
    EXPECT_EQ (guitar::shapeCacheKey (chordOf (10, "m9")), "10:-1,0,3,7,10,14");
}

TEST (GuitarShapes, CompletingAShapeFindsBaseFretAndBarre)
{
    // An open string anywhere rules out a barre; a higher fret or a muted string under it does not.
    const auto f = guitar::finishShape ({ 1, 3, 3, 2, 1, 1 });
    EXPECT_EQ (f.barreFret, 1);
    EXPECT_EQ (f.barreFrom, 0);
    EXPECT_EQ (f.barreTo, 5);
    EXPECT_EQ (f.baseFret, 1);
    EXPECT_EQ (guitar::finishShape ({ -1, 3, 2, 0, 1, 0 }).barreFret, 0);
    // Fret 7 is on strings 1, 3 and 5. The muted string 2 and the 8 on string 4 lie between and do
    // not break the barre. The highest fret is 8, so the base fret moves up to 7.
    const auto high = guitar::finishShape ({ -1, 7, -1, 7, 8, 7 });
    EXPECT_EQ (high.baseFret, 7);
    EXPECT_EQ (high.barreFret, 7);
    EXPECT_EQ (high.barreFrom, 1);
    EXPECT_EQ (high.barreTo, 5);
    // Two neighbouring strings at the lowest fret are pressed by one finger each.
    EXPECT_EQ (guitar::finishShape ({ -1, -1, 2, 2, 3, -1 }).barreFret, 0);
    // Valid means completed, not playable: six muted strings still give a valid shape. Code that
    // needs sounding notes has to count them itself.
    EXPECT_TRUE (guitar::finishShape ({ -1, -1, -1, -1, -1, -1 }).valid);
}

TEST (GuitarShapes, AChordWithoutNotesGivesTheEmptyShapeAndList)
{
    const auto& shape = guitar::find (theory::Chord {});
    EXPECT_FALSE (shape.valid);
    EXPECT_EQ (shape, guitar::emptyShape());
    EXPECT_TRUE (guitar::variants (theory::Chord {}).empty());
}

// The quality is not part of the cache key, so a chord with the same root, bass and intervals
// finds the same entry. Equal addresses also show that an answer stays in place after later calls.
TEST (GuitarShapes, CachedAnswersAreTheSameObjectWhateverTheStoredQuality)
{
    auto chord = chordOf (7, "m");
    const auto* first = &guitar::find (chord);
    const auto* list = &guitar::variants (chord);
    chord.quality = -1;
    EXPECT_EQ (&guitar::find (chord), first);
    EXPECT_EQ (&guitar::variants (chord), list);
}

TEST (GuitarShapes, CMajorListBeginsWithTheOpenChordAndClimbs)
{
    const auto& list = guitar::variants (chordOf (0, ""));
    // Asserted, because the lines below index the list. Ten is also the upper limit that the sweep
    // checks for every chord.
    ASSERT_EQ (list.size(), 10u);
    EXPECT_EQ (guitar::fretText (list[0]), "x32010");
    // The second shape is the lower part of the open chord, with just three sounding strings, the
    // fewest that the sweep accepts.
    EXPECT_EQ (guitar::fretText (list[1]), "x320xx");
    EXPECT_EQ (guitar::fretText (list[2]), "x35553");
    EXPECT_EQ (list[2].barreFret, 3);
    EXPECT_EQ (list[2].barreFrom, 1);
    EXPECT_EQ (list[2].barreTo, 5);
    EXPECT_EQ (guitar::fretText (list[3]), "x3555x");
}

//==============================================================================
// Every chord the program can build.

struct Sweep
{
    int root, quality, bass;
};

// Builds a readable chord name for failure messages, since a sweep runs through thousands of
// shapes and a bare number would not tell which one failed.
std::string describe (const Sweep& s)
{
    return std::string (theory::keyNames[(size_t) s.root]) + theory::chordQualityTable[(size_t) s.quality].suffix + (s.bass >= 0 ? std::string ("/") + theory::keyNames[(size_t) s.bass] : std::string());
}

// A shape is playable when it sounds only the chord's tones (and its bass), has the wanted bass on the
// lowest sounding string and keeps its fretted notes within four frets.
void expectPlayable (const GuitarShape& shape, const theory::Chord& chord, const std::string& what, bool bassOnLowestString)
{
    ASSERT_TRUE (shape.valid) << what;
    std::set<int> allowed;
    for (int k = 0; k < chord.count; ++k)
        allowed.insert (theory::pitchClass (chord.root + chord.intervals[(size_t) k]));
    if (chord.bass >= 0)
        allowed.insert (chord.bass);
    // The start values lie outside the real frets, so the first pressed fret replaces both. A
    // lowest string of -1 means none has sounded yet.
    int lowest = 99, highest = 0, sounding = 0, lowestString = -1;
    for (int s = 0; s < 6; ++s)
    {
        const int fret = shape.frets[(size_t) s];
        ASSERT_GE (fret, -1) << what;
        if (fret < 0)
            continue;
        ++sounding;
        // The loop climbs from string 0, so the first string that sounds is the lowest one.
        if (lowestString < 0)
            lowestString = s;
        EXPECT_TRUE (allowed.count (theory::pitchClass (guitar::guitarTuning[(size_t) s] + fret)) == 1)
            << what << " string " << s << " fret " << fret << " in " << guitar::fretText (shape);
        // Open strings need no finger and do not count towards the stretch. In 302010 only 3, 2
        // and 1 are compared.
        if (fret > 0)
        {
            lowest = std::min (lowest, fret);
            highest = std::max (highest, fret);
        }
    }
    EXPECT_GE (sounding, 3) << what << " " << guitar::fretText (shape);
    if (highest > 0)
    {
        // Four frets means a difference of three, such as frets 1 to 4.
        EXPECT_LE (highest - lowest, 3) << what << " " << guitar::fretText (shape);
    }
    if (bassOnLowestString)
    {
        const int wanted = chord.bass >= 0 ? chord.bass : chord.root;
        EXPECT_EQ (theory::pitchClass (guitar::guitarTuning[(size_t) lowestString] + shape.frets[(size_t) lowestString]), wanted)
            << what << " " << guitar::fretText (shape);
    }
}

// The list and the single answer must agree, since the first entry of the list is what a player
// gets without choosing.
TEST (GuitarShapeSweep, EveryChordOfEveryRootIsPlayable)
{
    for (int quality = 0; quality < theory::numChordQualities; ++quality)
        for (int root = 0; root < 12; ++root)
        {
            const auto chord = chordOf (root, quality);
            const auto what = describe ({ root, quality, -1 });
            expectPlayable (guitar::find (chord), chord, what, true);
            const auto& list = guitar::variants (chord);
            ASSERT_FALSE (list.empty()) << what;
            EXPECT_LE (list.size(), 10u) << what;
            EXPECT_EQ (list.front(), guitar::find (chord)) << what;
            std::set<std::array<int32_t, 6>> seen;
            for (const auto& shape : list)
            {
                expectPlayable (shape, chord, what + " variant", true);
                // Inserting into the set fails for frets already seen, so each fingering may
                // appear once. Two shapes with the same notes on other strings are still
                // different.
                EXPECT_TRUE (seen.insert (shape.frets).second) << what << " repeats " << guitar::fretText (shape);
            }
        }
}

TEST (GuitarShapeSweep, EverySlashChordHasItsBassOnTheLowestString)
{
    for (int quality = 0; quality < theory::numChordQualities; ++quality)
        for (int root = 0; root < 12; ++root)
            for (int bass = 0; bass < 12; ++bass)
            {
                // A bass equal to the root is the plain chord, which the sweep above covers. That
                // leaves 11 basses for each root.
                if (bass == root)
                    continue;
                const auto chord = chordOf (root, quality, bass);
                const auto what = describe ({ root, quality, bass });
                expectPlayable (guitar::find (chord), chord, what, true);
                for (const auto& shape : guitar::variants (chord))
                    expectPlayable (shape, chord, what + " variant", true);
            }
}

// The bass is not checked here, because slash chords share the plain chord's shape on the ukulele.
TEST (UkuleleShapeSweep, EveryChordOfEveryRootSoundsOnlyChordTones)
{
    for (int quality = 0; quality < theory::numChordQualities; ++quality)
        for (int root = 0; root < 12; ++root)
        {
            const auto chord = chordOf (root, quality);
            const auto what = describe ({ root, quality, -1 });
            const auto& shape = guitar::findUkulele (chord);
            ASSERT_TRUE (shape.valid) << what;
            std::set<int> allowed;
            for (int k = 0; k < chord.count; ++k)
                allowed.insert (theory::pitchClass (chord.root + chord.intervals[(size_t) k]));
            int lowest = 99, highest = 0;
            for (size_t s = 0; s < 4; ++s)
            {
                const int fret = shape.frets[s];
                // Unlike the guitar, no string may be muted, so -1 fails at once and the tuning
                // sum below is never made with it.
                ASSERT_GE (fret, 0) << what << ": a ukulele shape sounds every string";
                EXPECT_EQ (allowed.count (theory::pitchClass (guitar::ukuleleTuning[s] + fret)), 1u) << what << " string " << s;
                if (fret > 0)
                {
                    lowest = std::min (lowest, fret);
                    highest = std::max (highest, fret);
                }
            }
            if (highest > 0)
            {
                // The limit is the same as for the guitar. The shape 1104 just meets it, as its
                // open string is left out and 4 - 1 = 3.
                EXPECT_LE (highest - lowest, 3) << what;
            }
        }
}

} // namespace
} // namespace guitarshapestest
