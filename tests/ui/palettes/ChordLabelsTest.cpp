/*
 * Checks how the palettes work out the key they stand in and how chords and keys are written in
 * it. The first half builds small progressions and follows one rule through keyInEffect, homeKeyOf
 * and paletteKey: the home key comes from the parameters, and the latest key change up to the
 * chosen slot replaces it. The second half feeds bare interval lists to the category and numeral
 * functions, then spells tonics and other pitches. Several tables include values out of range,
 * because a damaged chain or a raw parameter must still give a usable key or name.
 */
#include "ui/palettes/ChordLabels.h"
#include "ui/palettes/ProcessorKey.h"

#include "core/ChordSymbols.h"
#include "i18n/Translate.h"
#include "tests/support/ProcessorFixture.h"

#include <gtest/gtest.h>

namespace chordlabelstest
{
using namespace testsupport;

namespace
{
theory::Chord chordOf (std::initializer_list<int> intervals)
{
    theory::Chord chord;
    // The count serves as the write index, so it ends as the number of intervals; this relies on a
    // fresh chord starting at count 0.
    for (int i : intervals)
        chord.intervals[(size_t) chord.count++] = i;
    return chord;
}

// Used on both sides of a comparison, so that a failing case prints as readable text.
std::string text (const juce::String& s) { return s.toStdString(); }

// Both marks are fetched through translate at the moment of use, so the expected numerals hold in
// whichever language is active.
juce::String halfDiminished() { return i18n::translate ("ø"); }
juce::String diminished() { return i18n::translate ("°"); }
} // namespace

//==============================================================================
struct KeyCase
{
    const char* name;
    theory::Progression chain;
    // index is the slot asked about and the home pair is the fallback; tonic and mode below are
    // the expected result.
    int index, homeTonic, homeMode;
    int tonic, mode;
};

inline void PrintTo (const KeyCase& c, std::ostream* os) { *os << c.name; }

class KeyInEffectTest : public ::testing::TestWithParam<KeyCase>
{
};

TEST_P (KeyInEffectTest, FindsTheLatestKeyChangeAtOrBeforeTheSlot)
{
    const auto& c = GetParam();
    const auto key = chords::keyInEffect (c.chain, c.index, c.homeTonic, c.homeMode);
    EXPECT_EQ (key.key, c.tonic);
    EXPECT_EQ (key.mode, c.mode);
}

namespace
{
// Five slots with one key change, at slot 2, of 7 semitones and to mode 2: from home tonic 5 it
// leads to (5 + 7) mod 12 = 0.
theory::Progression changeAtTwo()
{
    return chainOf ({ degreeSlot (0), degreeSlot (1), withKeyChange (degreeSlot (2), 7, 2), degreeSlot (3), degreeSlot (4) });
}

// A chain whose count disagrees with its slots. The second key change sits in slot 31, the last of
// 32, so a count of 99 shows that reading gets as far as that slot, and a count of -4 shows that
// neither change is seen.
theory::Progression damagedCount (int count)
{
    auto p = changeAtTwo();
    p.slots[31] = withKeyChange (degreeSlot (0), 3, 1);
    p.count = count;
    return p;
}

// Both values are out of range. With home tonic 2 the key is (2 + 40) mod 12 = 6, while mode 12 is
// held at 8, the highest.
theory::Progression wildKeyChange()
{
    return chainOf ({ withKeyChange (degreeSlot (0), 40, 12) });
}
} // namespace

// A change is measured from the home key, not from the change before it: with count 99, slots 2
// and 31 carry 7 and 3, and home 0 gives 3, not 10. An index past the end looks back from the last
// slot, and one below zero finds no change at all.
INSTANTIATE_TEST_SUITE_P (ChordLabels, KeyInEffectTest, ::testing::Values (KeyCase { "EmptyChainGivesTheHomeKey", theory::Progression {}, 3, 5, 1, 5, 1 }, KeyCase { "IndexBelowZeroGivesTheHomeKey", changeAtTwo(), -1, 5, 0, 5, 0 }, KeyCase { "AfterTheChangeTheChangedKey", changeAtTwo(), 4, 5, 0, 0, 2 }, KeyCase { "TheChangingSlotItselfIsInTheNewKey", changeAtTwo(), 2, 5, 0, 0, 2 }, KeyCase { "BeforeTheChangeTheParameters", changeAtTwo(), 1, 5, 0, 5, 0 }, KeyCase { "BeyondTheChainLooksFromTheLastSlot", changeAtTwo(), 30, 5, 0, 0, 2 }, KeyCase { "HomeTonicWrapsIntoAPitchClass", theory::Progression {}, 0, -1, 0, 11, 0 }, KeyCase { "StoredKeyAboveElevenWraps", wildKeyChange(), 0, 2, 0, 6, 8 }, KeyCase { "CountAbove32ReadsOnly32Slots", damagedCount (99), 40, 0, 0, 3, 1 }, KeyCase { "NegativeCountIsAnEmptyChain", damagedCount (-4), 3, 4, 2, 4, 2 }),
                          [] (const auto& testInfo)
                          { return std::string (testInfo.param.name); });

TEST (ChordLabels, PaletteKeyFollowsTheSelectionOrTheLastSlot)
{
    // The selection decides the slot: 1 lies before the change and keeps tonic 5, 3 lies after it
    // and gives 0. A selection outside the chain falls back to slot 4, which is also past the
    // change.
    const auto chain = changeAtTwo();
    EXPECT_EQ (chords::paletteKey (chain, 1, 5.9f, 0.2f).key, 5) << "parameters are truncated";
    EXPECT_EQ (chords::paletteKey (chain, 3, 5.0f, 0.0f).key, 0);
    EXPECT_EQ (chords::paletteKey (chain, -1, 5.0f, 0.0f).mode, 2) << "no selection: the last slot";
    EXPECT_EQ (chords::paletteKey (chain, 12, 5.0f, 0.0f).mode, 2) << "beyond the chain: the last slot";
    EXPECT_EQ (chords::paletteKey (theory::Progression {}, -1, 4.0f, 1.0f).key, 4);
    // Slot 0 precedes the change, so the home mode shows. 1e30 is finite and clamps to 8, unlike
    // the infinity in the next test, which becomes 0.
    EXPECT_EQ (chords::paletteKey (chain, 0, std::numeric_limits<float>::quiet_NaN(), 1e30f).mode, 8);
}

// The key wraps, so 12 becomes 0 and -1 becomes 11, but the mode clamps, so 9 becomes 8 and -3
// becomes 0. Truncation goes towards zero and comes first: -0.5 gives 0, where rounding down would
// give -1 and wrap to 11.
TEST (ChordLabels, HomeKeyTruncatesTheParametersAndBringsThemIntoRange)
{
    struct Case
    {
        const char* name;
        float key, mode;
        int tonic, modeRow;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    for (const auto& c : { Case { "betweenTwoKeys", 5.9f, 0.7f, 5, 0 }, Case { "justBelowTheTop", 11.99f, 8.5f, 11, 8 },
                           Case { "smallNegativeTruncatesToZero", -0.5f, -0.9f, 0, 0 }, Case { "aboveTheRange", 12.0f, 9.0f, 0, 8 },
                           Case { "belowTheRange", -1.0f, -3.0f, 11, 0 }, Case { "notFinite", nan, inf, 0, 0 } })
    {
        const auto home = chords::homeKeyOf (c.key, c.mode);
        EXPECT_EQ (home.key, c.tonic) << c.name;
        EXPECT_EQ (home.mode, c.modeRow) << c.name;
    }
}

TEST (ChordLabels, PaletteKeyReadsTheProcessorsChainSelectionAndParameters)
{
    ProcessorFixture f;
    // Slot 1 is before the key change, so the parameters 5 and 1 come through unchanged.
    f.chain (changeAtTwo()).key (5, 1).selection (1);
    auto key = chords::paletteKey (f.processor());
    EXPECT_EQ (key.key, 5);
    EXPECT_EQ (key.mode, 1);

    f.selection (-1);
    key = chords::paletteKey (f.processor());
    EXPECT_EQ (key.key, 0) << "(5 + 7) mod 12 at the last slot";
    EXPECT_EQ (key.mode, 2);
}

//==============================================================================
TEST (ChordLabels, ChordCategoryByThirdAndFifth)
{
    // The second interval decides first: 2 or 5 is suspended and 4 is major, even with the raised
    // fifth of { 0, 4, 8 }. After a 3 the fifth matters, 6 giving diminished and 7 minor. A
    // seventh changes nothing.
    struct Case
    {
        std::initializer_list<int> intervals;
        int category;
    };
    const Case cases[] {
        { { 0, 2, 7 }, chords::suspendedCategory },
        { { 0, 5, 7, 10 }, chords::suspendedCategory },
        { { 0, 3, 6 }, chords::diminishedCategory },
        { { 0, 3, 6, 10 }, chords::diminishedCategory },
        { { 0, 3, 7 }, chords::minorCategory },
        { { 0, 3, 7, 11 }, chords::minorCategory },
        { { 0, 4, 8 }, chords::majorCategory },
        { { 0, 4, 7, 10 }, chords::majorCategory },
    };
    for (const auto& c : cases)
        EXPECT_EQ (chords::chordCategory (chordOf (c.intervals)), c.category) << c.intervals.begin()[1];
}

TEST (ChordLabels, ChromaticNumeralsByDistanceFromTheTonic)
{
    // The distance wraps within the octave, -1 to 11 and 25 to 1, and a minor third makes the
    // numeral lower case. Over a fifth of 7, a seventh of 10 adds a 7, while 11 and the sixth, 9,
    // add nothing. Over a fifth of 6, a seventh of 10 gives the half-diminished mark, and 9 or no
    // seventh the diminished one.
    struct Case
    {
        std::initializer_list<int> intervals;
        int semitones;
        juce::String expected;
    };
    const Case cases[] {
        { { 0, 4, 7, 11 }, 5, "IV" },
        { { 0, 4, 7, 10 }, 7, "V7" },
        { { 0, 3, 7, 10 }, 2, "ii7" },
        { { 0, 3, 6, 10 }, 11, "vii" + halfDiminished() },
        { { 0, 3, 6, 9 }, 11, "vii" + diminished() },
        { { 0, 4, 8 }, 8, "bVI+" },
        { { 0, 3, 7 }, 3, "biii" },
        { { 0, 4, 7 }, -1, "VII" },
        { { 0, 4, 7, 9 }, 0, "I" },
        { { 0, 3, 6 }, 6, "#iv" + diminished() },
        { { 0, 4, 7 }, 25, "bII" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (text (chords::chromaticNumeral (chordOf (c.intervals), c.semitones)), text (c.expected)) << c.semitones;
}

TEST (ChordLabels, DegreeNumeralsNeverAddASeventh)
{
    // Degrees count from 0 and wrap at seven, so -1 is VII and 15 is II. The 10 in { 0, 4, 7, 10 }
    // leaves a bare V, yet over a fifth of 6 it still chooses between the two diminished marks.
    struct Case
    {
        std::initializer_list<int> intervals;
        int degree;
        juce::String expected;
    };
    const Case cases[] {
        { { 0, 3, 7 }, 1, "ii" },
        { { 0, 3, 6, 10 }, 6, "vii" + halfDiminished() },
        { { 0, 3, 6 }, 6, "vii" + diminished() },
        { { 0, 4, 8 }, 2, "III+" },
        { { 0, 4, 7, 10 }, 4, "V" },
        { { 0, 4, 7, 10 }, -1, "VII" },
        { { 0, 4, 7 }, 15, "II" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (text (chords::chordDisplayName (chordOf (c.intervals), c.degree)), text (c.expected)) << c.degree;
}

TEST (ChordLabels, MarksFollowTheInterfaceLanguage)
{
    // The override lives to the end of the test, so the numeral and the expected mark are
    // translated under the same language.
    const i18n::ScopedLanguageOverride english (i18n::english);
    EXPECT_EQ (chords::chromaticNumeral (chordOf ({ 0, 3, 6, 9 }), 11), "vii" + i18n::translate ("°"));
}

//==============================================================================
struct KeyNameCase
{
    int tonic, mode;
    const char* expected;
};

inline void PrintTo (const KeyNameCase& c, std::ostream* os) { *os << c.expected; }

class KeyNameTest : public ::testing::TestWithParam<KeyNameCase>
{
};

TEST_P (KeyNameTest, SpellsTheTonicAfterTheParentMajorAndAddsTheModeMark)
{
    const auto& c = GetParam();
    EXPECT_EQ (text (chords::keyDisplayName (c.tonic, c.mode)), c.expected);
}

// The parent major chooses sharps or flats, so one pitch can have two names: 6 is F# as a major
// tonic but Gb in lyd, whose parent is Db. Mode -3 clamps to plain major and 30 to mel. The test
// names add 12 and 3 because they may not hold a minus sign: tonic -1 in mode 0 becomes
// Tonic11Mode3.
INSTANTIATE_TEST_SUITE_P (ChordLabels, KeyNameTest, ::testing::Values (KeyNameCase { 2, 2, "D dor" }, KeyNameCase { 10, 1, "Bbm" }, KeyNameCase { 1, 1, "C#m" }, KeyNameCase { 6, 0, "F#" }, KeyNameCase { 8, 1, "G#m" }, KeyNameCase { -1, 0, "B" }, KeyNameCase { 5, 0, "F" }, KeyNameCase { 3, 0, "Eb" }, KeyNameCase { 1, 0, "Db" }, KeyNameCase { 3, 5, "Eb mix" }, KeyNameCase { 10, 5, "Bb mix" }, KeyNameCase { 7, 2, "G dor" }, KeyNameCase { 11, 6, "B loc" }, KeyNameCase { 6, 4, "Gb lyd" }, KeyNameCase { 0, 3, "C phr" }, KeyNameCase { 0, 7, "C harm" }, KeyNameCase { 3, 8, "D# mel" }, KeyNameCase { 5, 1, "Fm" }, KeyNameCase { 2, -3, "D" }, KeyNameCase { 5, 30, "F mel" }),
                          [] (const auto& testInfo)
                          { return "Tonic" + std::to_string (testInfo.param.tonic + 12) + "Mode" + std::to_string (testInfo.param.mode + 3); });

TEST (ChordLabels, TonicNamesAgreeWithTheChordSymbolSpelling)
{
    // The tonic lies in its own scale, where the chord symbols spell by the same parent-major rule.
    for (int mode = 0; mode < theory::numModes; ++mode)
        for (int tonic = 0; tonic < 12; ++tonic)
        {
            // STREQ compares the characters, so the two functions need not return the same
            // pointer.
            EXPECT_STREQ (chords::tonicName (tonic, mode), theory::noteName (tonic, tonic, mode)) << tonic << " " << mode;
            EXPECT_EQ (chords::keyDisplayName (tonic, mode), juce::String (chords::tonicName (tonic, mode)) + chords::modeSuffixes[(size_t) mode]);
        }
}

TEST (ChordLabels, AnyPitchInAKeyIsSpelledByTheKeysRule)
{
    // A minor key's parent lies three semitones up: 10 + 3 wraps to 1, Db, a flat key, and 11 + 3
    // wraps to 2, D, a sharp one. The pitch wraps too, -2 being read as 10.
    EXPECT_STREQ (chords::pitchNameInKey (6, 10, 1), "Gb") << "Bb minor is a flat key";
    EXPECT_STREQ (chords::pitchNameInKey (6, 11, 1), "F#") << "B minor is a sharp key";
    EXPECT_STREQ (chords::pitchNameInKey (-2, 0, 0), "A#") << "C major counts as sharp";
    EXPECT_TRUE (chords::keySpellsWithFlats (0, 1)) << "C minor's parent is Eb";
    EXPECT_FALSE (chords::keySpellsWithFlats (9, 1)) << "A minor's parent is C";
}
} // namespace chordlabelstest
