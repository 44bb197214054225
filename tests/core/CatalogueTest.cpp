/*
 * Checks the built-in chord progressions and the way their Roman numeral text becomes slots in a
 * key. The first tests hold the table to its counts and order and parse each entry once. The next
 * ones pin down the text format: numerals, suffixes, bass notes, lengths and the limit of 32
 * chords. The last ones cover catalogueTonicAndMode, which must run before the parser, since the
 * tonic and mode it returns tell the parser where the numerals are counted from and which scale
 * decides what is diatonic.
 */
#include "core/Catalogue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace cataloguetest
{
using namespace catalogue;

namespace
{
// The numerals are counted from tonic, while the slots are stored relative to key and mode. The
// progression is made dirty on purpose before the call: a parser that only wrote the slots it
// needs would leave the wrong count or the stray degree in slot 5 behind.
theory::Progression parse (const char* text, int tonic, int key, int mode)
{
    theory::Progression p;
    p.count = 99; // must be reset
    p.slots[5].degree = 6;
    parseRomanProgression (p, text, tonic, key, mode);
    return p;
}

// Slots are compared field by field with a fresh one. A field added to Slot goes unchecked until
// it is listed here too.
bool isDefault (const theory::Slot& s)
{
    const theory::Slot d;
    return s.degree == d.degree && s.type == d.type && s.inversion == d.inversion && s.bars == d.bars && s.chromatic == d.chromatic && s.rootSemi == d.rootSemi && s.quality == d.quality && s.bassSemi == d.bassSemi && s.rest == d.rest && s.keyTo == d.keyTo && s.keyMode == d.keyMode;
}
} // namespace

TEST (CatalogueTable, HoldsEveryCategoryAndEntryInStoredOrder)
{
    const auto& categories = progressionCategories();
    ASSERT_EQ (categories.size(), 41u);

    size_t total = 0, named = 0, moods = 0;
    for (const auto& category : categories)
    {
        EXPECT_LE (category.entries.size(), 20u) << category.name;
        total += category.entries.size();
        // A mood is a category of group 0 that is not pinned. The pinned hits are in group 0 as
        // well, so without the second condition the count would be 22.
        moods += (category.group == 0 && !category.pinned) ? 1 : 0;
        for (const auto& entry : category.entries)
            named += entry.name != nullptr ? 1 : 0;
    }

    EXPECT_EQ (total, 415u);
    EXPECT_EQ (named, 23u);
    EXPECT_EQ (moods, 21u);

    // The runs are consecutive records of the flat table.
    EXPECT_STREQ (categories[1].entries[0].text, builtinProgressions[20].text);
    EXPECT_STREQ (categories[40].entries.back().text, builtinProgressions[414].text);
    EXPECT_STREQ (builtinProgressions[414].name, "Лидийский подъём");
}

TEST (CatalogueTable, PinnedHitsAreCategoryThirtyEight)
{
    const auto& hits = progressionCategories()[38];
    EXPECT_STREQ (hits.name, "Топ-5 хитов");
    EXPECT_TRUE (hits.pinned);
    EXPECT_EQ (hits.group, 0);
    ASSERT_EQ (hits.entries.size(), 5u);
    EXPECT_TRUE (hits.entries[3].minor);
    EXPECT_STREQ (hits.entries[3].text, "i bVII bVI V");
    EXPECT_STREQ (hits.entries[3].name, "Андалузская каденция");

    // The pinned flag must belong to this category alone, so the whole list is counted and not
    // just entry 38.
    int pinned = 0;
    for (const auto& category : progressionCategories())
        pinned += category.pinned ? 1 : 0;
    EXPECT_EQ (pinned, 1);
}

TEST (CatalogueTable, EveryEntryParsesIntoAsManySlotsAsItHasTokens)
{
    for (const auto& category : progressionCategories())
        for (const auto& entry : category.entries)
        {
            // Splitting here keeps the empty tokens between doubled spaces, whereas the parser
            // skips them. The counts therefore agree only if the table separates its numerals by
            // single spaces.
            const auto tokens = juce::StringArray::fromTokens (juce::String::fromUTF8 (entry.text), " ", "");
            // With the flag set, the tonic stays at C and the entry's own minor flag picks major
            // or natural minor, so the entries are read in C major or C minor.
            const auto [tonic, mode] = catalogueTonicAndMode (entry, 0, 0, true);
            const auto p = parse (entry.text, tonic, 0, mode);
            EXPECT_EQ (p.count, juce::jmin (32, tokens.size())) << entry.text;
        }
}

//==============================================================================
namespace
{
// rootSemi counts from the key and not from the tonic: "I" with tonic G (7) in the key of D (2)
// gives 7 - 2 = 5, the fourth degree of D major, stored as 3. A bassSemi of -1 means that the
// chord has no separate bass note.
struct RomanSlotCase
{
    const char* name;
    const char* text;
    int tonic, key, mode;
    int slotIndex;
    bool chromatic;
    int degree, type; // when diatonic
    int rootSemi, quality, bassSemi;
    double bars;
};

class RomanSlot : public ::testing::TestWithParam<RomanSlotCase>
{
};
} // namespace

// The cases also fix what odd text gives. A length that is zero, empty or not a number becomes
// 0.125 bars, so no slot is without duration. A bass equal to the root, or one that is no numeral,
// is dropped. A missing numeral means the tonic, and an unknown suffix gives quality 0 even after
// a small numeral.
TEST_P (RomanSlot, ReadsAsExpected)
{
    const auto& c = GetParam();
    const auto p = parse (c.text, c.tonic, c.key, c.mode);
    // The text must have produced the slot asked for; otherwise the checks would read an unused
    // slot with default values, which could pass by chance.
    ASSERT_GT (p.count, c.slotIndex);
    const auto& s = p.slots[(size_t) c.slotIndex];

    EXPECT_EQ (s.chromatic, c.chromatic);
    // A chromatic chord has no place in the scale, so degree and type are compared for diatonic
    // slots only.
    if (!c.chromatic)
    {
        EXPECT_EQ (s.degree, c.degree);
        EXPECT_EQ (s.type, c.type);
    }
    EXPECT_EQ (s.rootSemi, c.rootSemi);
    EXPECT_EQ (s.quality, c.quality);
    EXPECT_EQ (s.bassSemi, c.bassSemi);
    EXPECT_DOUBLE_EQ (s.bars, c.bars);
    EXPECT_EQ (s.inversion, 0);
    EXPECT_FALSE (s.rest);
    EXPECT_EQ (s.keyTo, -1);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P (Catalogue, RomanSlot, ::testing::Values (
    //         name                  text                tonic key mode slot chrom  deg type root qual bass bars
    RomanSlotCase { "CMajorOne",          "I V vi IV",        0, 0, 0, 0, false, 0, 0, 0, 0, -1, 1.0 },
    RomanSlotCase { "CMajorFive",         "I V vi IV",        0, 0, 0, 1, false, 4, 0, 7, 0, -1, 1.0 },
    RomanSlotCase { "CMajorSixMinor",     "I V vi IV",        0, 0, 0, 2, false, 5, 0, 9, 1, -1, 1.0 },
    RomanSlotCase { "CMajorFour",         "I V vi IV",        0, 0, 0, 3, false, 3, 0, 5, 0, -1, 1.0 },
    RomanSlotCase { "DominantSeventh",    "V7",               0, 0, 0, 0, false, 4, 3, 7, 7, -1, 1.0 },
    RomanSlotCase { "MajorSeventhOnOne",  "Imaj7",            0, 0, 0, 0, false, 0, 3, 0, 6, -1, 1.0 },
    RomanSlotCase { "FlatSeven",          "bVII",             0, 0, 0, 0, true,  0, 0, 10, 0, -1, 1.0 },
    RomanSlotCase { "SeventhOnOne",       "I7",               0, 0, 0, 0, true,  0, 0, 0, 7, -1, 1.0 },
    RomanSlotCase { "AMinorOne",          "i bVI bIII bVII",  9, 9, 1, 0, false, 0, 0, 0, 1, -1, 1.0 },
    RomanSlotCase { "AMinorFlatSix",      "i bVI bIII bVII",  9, 9, 1, 1, false, 5, 0, 8, 0, -1, 1.0 },
    RomanSlotCase { "AMinorFlatThree",    "i bVI bIII bVII",  9, 9, 1, 2, false, 2, 0, 3, 0, -1, 1.0 },
    RomanSlotCase { "AMinorFlatSeven",    "i bVI bIII bVII",  9, 9, 1, 3, false, 6, 0, 10, 0, -1, 1.0 },
    RomanSlotCase { "AMinorMajorFive",    "V",                9, 9, 1, 0, true,  0, 0, 7, 0, -1, 1.0 },
    RomanSlotCase { "BassOnRootIgnored",  "I/I",              0, 0, 0, 0, false, 0, 0, 0, 0, -1, 1.0 },
    RomanSlotCase { "SmallBassOnRoot",    "I/i",              0, 0, 0, 0, false, 0, 0, 0, 0, -1, 1.0 },
    RomanSlotCase { "OneOverFive",        "I/V",              0, 0, 0, 0, false, 0, 0, 0, 0, 7, 1.0 },
    RomanSlotCase { "BassWithoutNumeral", "I/x",              0, 0, 0, 0, false, 0, 0, 0, 0, -1, 1.0 },
    RomanSlotCase { "HalfBar",            "Imaj7:0.5",        0, 0, 0, 0, false, 0, 3, 0, 6, -1, 0.5 },
    RomanSlotCase { "ZeroLength",         "I:0",              0, 0, 0, 0, false, 0, 0, 0, 0, -1, 0.125 },
    RomanSlotCase { "EmptyLength",        "I:",               0, 0, 0, 0, false, 0, 0, 0, 0, -1, 0.125 },
    RomanSlotCase { "TextLength",         "I:long",           0, 0, 0, 0, false, 0, 0, 0, 0, -1, 0.125 },
    RomanSlotCase { "SlashWithLength",    "I/V:2",            0, 0, 0, 0, false, 0, 0, 0, 0, 7, 2.0 },
    RomanSlotCase { "FlatOne",            "bI",               0, 0, 0, 0, true,  0, 0, 11, 0, -1, 1.0 },
    RomanSlotCase { "DoubleSharpOne",     "##I",              0, 0, 0, 0, true,  0, 0, 2, 0, -1, 1.0 },
    RomanSlotCase { "DiminishedSeventh",  "#ivo7",            0, 0, 0, 0, true,  0, 0, 6, 10, -1, 1.0 },
    RomanSlotCase { "NoNumeral",          "maj7",             0, 0, 0, 0, false, 0, 3, 0, 6, -1, 1.0 },
    RomanSlotCase { "UnknownSuffix",      "iqq",              0, 0, 0, 0, false, 0, 0, 0, 0, -1, 1.0 },
    RomanSlotCase { "SixNinthAlwaysChromatic", "I69",         0, 0, 0, 0, true,  0, 0, 0, 12, -1, 1.0 },
    RomanSlotCase { "SusTwoOnOne",        "Isus2",            0, 0, 0, 0, false, 0, 1, 0, 4, -1, 1.0 },
    RomanSlotCase { "SusFourOnFive",      "V7sus4",           0, 0, 0, 0, true,  0, 0, 7, 11, -1, 1.0 },
    RomanSlotCase { "NinthOnTwo",         "ii9",              0, 0, 0, 0, false, 1, 4, 2, 16, -1, 1.0 },
    RomanSlotCase { "HalfDiminishedInMinor", "iih7",          9, 9, 1, 0, false, 1, 3, 2, 9, -1, 1.0 },
    RomanSlotCase { "RelativeTonicInKeyD", "I",               7, 2, 0, 0, false, 3, 0, 5, 0, -1, 1.0 }
), [] (const auto& info) { return std::string (info.param.name); });
// clang-format on

TEST (RomanText, DoubledSpacesChangeNothing)
{
    const auto single = parse ("I V vi IV", 0, 0, 0);
    // Spaces before, after and between the numerals must not make empty chords. Each one would
    // otherwise take a slot and push the count above four.
    const auto doubled = parse ("  I  V   vi IV ", 0, 0, 0);
    ASSERT_EQ (doubled.count, 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (doubled.slots[(size_t) i].degree, single.slots[(size_t) i].degree);
}

TEST (RomanText, OnlyThirtyTwoTokensAreUsed)
{
    juce::String text;
    // The 33rd token is the only V. If it were used in place of an earlier chord, some slot would
    // have degree 4 and not 0.
    for (int i = 0; i < 33; ++i)
        text << (i == 32 ? "V " : "I ");

    const auto p = parse (text.toRawUTF8(), 0, 0, 0);
    EXPECT_EQ (p.count, 32);
    for (const auto& s : p.slots)
        EXPECT_EQ (s.degree, 0);
}

TEST (RomanText, EmptyTextGivesEmptyChainWithDefaultSlots)
{
    const auto p = parse ("", 0, 0, 0);
    EXPECT_EQ (p.count, 0);
    // Slot 5 is the telling one: parse gave it degree 6 beforehand, so the reset must reach slots
    // that the text never fills.
    for (const auto& s : p.slots)
        EXPECT_TRUE (isDefault (s));
}

// position goes in as the place to read from and comes out behind what was read. VII7 must stop
// after three letters, not match V or VI, and leave the 7 for the suffix. Accidentals add up, so
// bbII is 2 - 2 = 0 semitones. On failure semitones and upper keep their values, but position has
// still moved past the accidentals: it is 2 after "bbx".
TEST (RomanNumeral, LongestNumeralWinsAndFailureKeepsOutputs)
{
    struct Case
    {
        const char* token;
        bool ok;
        int semitones;
        bool upper;
        int position;
    };
    const std::vector<Case> cases {
        { "VII7", true, 11, true, 3 },
        { "vii", true, 11, false, 3 },
        { "IV", true, 5, true, 2 },
        { "iv7", true, 5, false, 2 },
        { "bbII", true, 0, true, 4 },
        { "#i", true, 1, false, 2 },
        { "b", false, -5, false, 1 },
        { "bbx", false, -5, false, 2 },
    };

    for (const auto& c : cases)
    {
        // -5 differs from the result of each successful case, so it shows both a missing write on
        // success and a stray write on failure. The variables are set anew for each case so that
        // no result carries over.
        int position = 0, semitones = -5;
        bool upper = false;
        EXPECT_EQ (parseRomanNumeral (juce::String (c.token), position, semitones, upper), c.ok) << c.token;
        EXPECT_EQ (semitones, c.semitones) << c.token;
        EXPECT_EQ (upper, c.upper) << c.token;
        EXPECT_EQ (position, c.position) << c.token;
    }
}

//==============================================================================
namespace
{
// Without moodSetsMode the mode stays as it is and the tonic moves to a chord of the scale that
// suits the entry: A for a minor entry in C major, D flat for a major one in C Locrian. It stays
// on the key where that chord already fits, as in G Mixolydian. With the flag the tonic is the key
// itself, and the entry decides between mode 0 and mode 1.
struct CatalogueTonicCase
{
    const char* name;
    bool minorEntry;
    int key, mode;
    bool moodSetsMode;
    int tonic, resultMode;
};

class TonicRule : public ::testing::TestWithParam<CatalogueTonicCase>
{
};
} // namespace

TEST_P (TonicRule, PicksTonicAndMode)
{
    const auto& c = GetParam();
    // The text is the same for all cases, so the entry's minor flag is the only part of it that
    // varies.
    const BuiltinProgression entry { c.minorEntry, "I", nullptr };
    const auto [tonic, mode] = catalogueTonicAndMode (entry, c.key, c.mode, c.moodSetsMode);
    EXPECT_EQ (tonic, c.tonic);
    EXPECT_EQ (mode, c.resultMode);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P (Catalogue, TonicRule, ::testing::Values (
    //          name                       minor key mode flag  tonic mode
    CatalogueTonicCase { "MinorEntryInCLydian",     true,  0, 4, false, 9, 4 },
    CatalogueTonicCase { "MinorEntryInCMajor",      true,  0, 0, false, 9, 0 },
    CatalogueTonicCase { "MajorEntryInDDorian",     false, 2, 2, false, 0, 2 },
    CatalogueTonicCase { "MajorEntryInAMinor",      false, 9, 1, false, 0, 1 },
    CatalogueTonicCase { "MajorEntryInCLocrian",    false, 0, 6, false, 1, 6 },
    CatalogueTonicCase { "MinorEntryInAMinor",      true,  9, 1, false, 9, 1 },
    CatalogueTonicCase { "MajorEntryInGMixolydian", false, 7, 5, false, 7, 5 },
    CatalogueTonicCase { "FlagMinorEntryInC",       true,  0, 4, true,  0, 1 },
    CatalogueTonicCase { "FlagMajorEntryInAMinor",  false, 9, 1, true,  9, 0 }
), [] (const auto& info) { return std::string (info.param.name); });
// clang-format on

TEST (TonicRule, MinorEntryInCMajorSoundsFromA)
{
    // The rule gives tonic A (9) and leaves the mode major. bVI is then 8 semitones above A, which
    // is F, or degree 3 of C major. The slots thus hold degrees of C although the progression is
    // heard in A minor.
    const BuiltinProgression entry { true, "i bVI bIII bVII", nullptr };
    const auto [tonic, mode] = catalogueTonicAndMode (entry, 0, 0, false);
    const auto p = parse (entry.text, tonic, 0, mode);

    ASSERT_EQ (p.count, 4);
    // Am F C G: all from the C major scale.
    const std::vector<int> degrees { 5, 3, 0, 4 };
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_FALSE (p.slots[(size_t) i].chromatic);
        EXPECT_EQ (p.slots[(size_t) i].degree, degrees[(size_t) i]);
    }
}

TEST (TonicRule, WithTheFlagAMinorEntryInCBecomesCMinor)
{
    const BuiltinProgression entry { true, "i bVI bIII bVII", nullptr };
    const auto [tonic, mode] = catalogueTonicAndMode (entry, 0, 0, true);
    // The parse below makes sense only in minor: with mode 0, A flat, E flat and B flat lie
    // outside the scale and the slots would be chromatic.
    ASSERT_EQ (mode, 1);
    const auto p = parse (entry.text, tonic, 0, mode);

    // Cm Ab Eb Bb in C natural minor.
    const std::vector<int> roots { 0, 8, 3, 10 };
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_FALSE (p.slots[(size_t) i].chromatic);
        EXPECT_EQ (p.slots[(size_t) i].rootSemi, roots[(size_t) i]);
    }
}
} // namespace cataloguetest
