/*
 * Checks the in-place edits of a chord chain: respelling a slot for another key, setting a key
 * change, moving and removing slots, and putting lead-in chords before a target. Slots are written
 * relative to the key in effect, which is the home key until a slot's keyTo replaces it, so
 * several tests compare soundAt before and after an edit as well as raw fields. numberedChain tags
 * the slots and tags reads the tags back, which shows where slots went. A refused edit has to
 * leave the chain equal to a copy taken before it.
 */
#include "ui/chain/ProgressionEdits.h"

#include "tests/support/ProcessorFixture.h"
#include "tests/ui/chain/ChainTestHelpers.h"

#include <gtest/gtest.h>

namespace progressioneditstest
{
using namespace testsupport;
using chaintest::sameChain;
using chaintest::soundAt;

namespace
{
// cMajor is a tonic pitch class, major and minor are mode indices; the calls below take them in
// the order tonic, mode.
constexpr int cMajor = 0, major = 0, minor = 1;

// Degrees repeat after seven slots, so a degree alone can't identify a slot; the tags run from 1
// to count. The count has to stay within the chain's 32 slots.
theory::Progression numberedChain (int count)
{
    theory::Progression p;
    for (int i = 0; i < count; ++i)
    {
        auto s = degreeSlot (i % 7);
        s.inversion = i + 1; // a tag that follows the slot wherever it moves
        p.slots[(size_t) p.count++] = s;
    }
    return p;
}

// Reads just the p.count slots in use, so the result also shows a wrong length.
std::vector<int> tags (const theory::Progression& p)
{
    std::vector<int> out;
    for (int i = 0; i < p.count; ++i)
        out.push_back (p.slots[(size_t) i].inversion);
    return out;
}
} // namespace

//==============================================================================
struct RespellCase
{
    // Also serves as the gtest name suffix, so it may hold letters and digits only and has to
    // differ between cases.
    const char* name;
    theory::Slot slot;
    int fromTonic, fromMode, toTonic, toMode;
    theory::Slot expected;
};

// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of
// RespellCase; otherwise a failing case is printed as raw bytes.
inline void PrintTo (const RespellCase& c, std::ostream* os) { *os << c.name; }

class RespellTest : public ::testing::TestWithParam<RespellCase>
{
};

TEST_P (RespellTest, RewritesTheSlotForTheNewKey)
{
    const auto& c = GetParam();
    const auto result = chords::respellSlot (c.slot, c.fromTonic, c.fromMode, c.toTonic, c.toMode);
    // sameSlot gives just a bool, so the fields that respelling may change are printed by hand.
    EXPECT_TRUE (chaintest::sameSlot (result, c.expected))
        << "chromatic " << result.chromatic << " degree " << result.degree << " type " << result.type << " rootSemi "
        << result.rootSemi << " quality " << result.quality << " bassSemi " << result.bassSemi;
}

namespace
{
// Starts from a base slot because respelling leaves the fields of the other form behind: chromatic
// root 2 with row 7 becomes degree 4, type 3, and still holds 2 and 7.
theory::Slot diatonic (int degree, int type, theory::Slot base = {})
{
    base.chromatic = false;
    base.degree = degree;
    base.type = type;
    return base;
}

// The counterpart of diatonic: the old degree and type stay in the slot although the chromatic
// flag is now set.
theory::Slot chromaticFrom (theory::Slot base, int rootSemi, int quality)
{
    base.chromatic = true;
    base.rootSemi = rootSemi;
    base.quality = quality;
    return base;
}

// Gives length, inversion and key change distinct values, so that losing one of them while
// respelling shows up.
theory::Slot dressed()
{
    auto s = withKeyChange (degreeSlot (4, 0, 2.5), 3, 4);
    s.inversion = 2;
    return s;
}

// A rest with a degree and a bass set, so that treating it like a chord would alter it.
theory::Slot oddRest()
{
    auto s = restSlot (0.5);
    s.degree = 6;
    s.bassSemi = 3;
    return s;
}
} // namespace

// Offsets are recomputed as (old tonic + offset - new tonic) mod 12. D7 goes from 2 over C to 7
// over G, which is degree 4 with type 3; the bass E goes from 4 to 9. D sus4 needs A natural,
// which C minor lacks, so it becomes chromatic with row 5. In the last case the modes are limited
// to 0 and 8; the tonic triad of mode 8 is minor, so C major has to be written chromatically
// there.
INSTANTIATE_TEST_SUITE_P (ProgressionEdits, RespellTest, ::testing::Values (RespellCase { "DominantOfCBecomesTonicOfG", degreeSlot (4), 0, major, 7, major, degreeSlot (0) }, RespellCase { "ChromaticD7BecomesTheFifthDegreeSeventhOfG", chromaticSlot (2, 7), 0, major, 7, major, diatonic (4, 3, chromaticSlot (2, 7)) }, RespellCase { "SixNineWithoutAScaleChordStaysChromatic", chromaticSlot (0, 12), 0, major, 7, major, chromaticSlot (5, 12) }, RespellCase { "SusFourWithoutAScaleChordTakesItsRow", degreeSlot (1, 2), 0, major, 0, minor, chromaticFrom (degreeSlot (1, 2), 2, 5) }, RespellCase { "SlashBassIsTheSamePitchWrittenAgainstTheNewTonic", withBass (degreeSlot (0), 4), 0, major, 7, major, withBass (degreeSlot (3), 9) }, RespellCase { "SameKeyNormalisesAChromaticScaleChord", chromaticSlot (9, 1), 0, major, 0, major, diatonic (5, 0, chromaticSlot (9, 1)) }, RespellCase { "RestComesBackAsItWas", oddRest(), 0, major, 5, 3, oddRest() }, RespellCase { "LengthInversionAndKeyChangeStay", dressed(), 0, major, 7, major, diatonic (0, 0, dressed()) }, RespellCase { "QualityRowAbove26IsLimited", chromaticSlot (0, 40), 0, major, 0, major, chromaticSlot (0, 26) }, RespellCase { "ScaleChordWithoutARowFallsBackToTheNearestRow", degreeSlot (2, 4), 0, major, 7, major, chromaticFrom (degreeSlot (2, 4), 9, 8) }, RespellCase { "ModesOutsideTheTableAreLimited", degreeSlot (0), 0, -5, 0, 30, chromaticFrom (degreeSlot (0), 0, 0) }),
                          [] (const auto& testInfo)
                          { return std::string (testInfo.param.name); });

//==============================================================================
TEST (ProgressionEdits, KeyChangeRewritesTheSlotsItGovernsWithoutChangingTheirSound)
{
    // The chain is C, F, G, C. From slot 2 on it is rewritten for G major, so G becomes degree 0
    // and C degree 3.
    auto p = chainOf ({ degreeSlot (0), degreeSlot (3), degreeSlot (4), degreeSlot (0) });
    const auto before = p;
    chords::setKeyChange (p, 2, cMajor, major, 7, major);

    EXPECT_EQ (p.slots[2].keyTo, 7);
    EXPECT_EQ (p.slots[2].keyMode, 0);
    EXPECT_FALSE (p.slots[2].chromatic);
    EXPECT_EQ (p.slots[2].degree, 0);
    EXPECT_EQ (p.slots[3].degree, 3);
    EXPECT_TRUE (chaintest::sameSlot (p.slots[0], before.slots[0]));
    EXPECT_TRUE (chaintest::sameSlot (p.slots[1], before.slots[1]));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (soundAt (p, i, cMajor, major), soundAt (before, i, cMajor, major)) << i;
}

TEST (ProgressionEdits, KeyChangeStopsAtTheNextKeyChange)
{
    // Slot 3 starts D major itself. Its degree 1 counts from D, so rewriting it for G would change
    // its sound.
    auto p = chainOf ({ degreeSlot (0), degreeSlot (3), degreeSlot (4), withKeyChange (degreeSlot (1), 2, 0) });
    const auto before = p;
    chords::setKeyChange (p, 2, cMajor, major, 7, major);
    EXPECT_EQ (p.slots[2].degree, 0);
    EXPECT_TRUE (chaintest::sameSlot (p.slots[3], before.slots[3]));
}

TEST (ProgressionEdits, KeyChangeOnAChangingSlotRespellsFromItsOwnKey)
{
    // Slot 2 already changes to D major: its degree 4 is A major, not G major.
    auto p = chainOf ({ degreeSlot (0), degreeSlot (3), withKeyChange (degreeSlot (4), 2, 0), degreeSlot (0) });
    const auto before = p;
    chords::setKeyChange (p, 2, cMajor, major, 7, major);
    EXPECT_TRUE (p.slots[2].chromatic) << "A major is no scale chord of G major";
    EXPECT_EQ (p.slots[2].rootSemi, 2);
    EXPECT_EQ (p.slots[2].quality, 0);
    EXPECT_EQ (p.slots[3].degree, 4) << "D major is V of G";
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (soundAt (p, i, cMajor, major), soundAt (before, i, cMajor, major)) << i;
}

TEST (ProgressionEdits, KeyChangeLimitsItsInputsAndRefusesSlotsOutsideTheChain)
{
    const auto start = chainOf ({ degreeSlot (0), degreeSlot (4) });
    // Index 2 equals the count: it lies inside the 32-slot storage but past the last chord, and it
    // is refused like the indices outside the storage.
    for (int i : { -1, 2, 31, 32, 1000 })
    {
        auto p = start;
        chords::setKeyChange (p, i, cMajor, major, 7, major);
        EXPECT_TRUE (sameChain (p, start)) << i;
    }

    auto p = start;
    // The tonic wraps, -5 to 7, while the mode is limited, 12 to 8.
    chords::setKeyChange (p, 1, cMajor, major, -5, 12);
    EXPECT_EQ (p.slots[1].keyTo, 7);
    EXPECT_EQ (p.slots[1].keyMode, 8);
    EXPECT_EQ (soundAt (p, 1, cMajor, major), soundAt (start, 1, cMajor, major));
}

//==============================================================================
TEST (ProgressionEdits, MovedKeyChangeStaysAtItsPlace)
{
    auto p = numberedChain (4);
    p.slots[1] = withKeyChange (p.slots[1], 7, 0);
    // The target is a gap counted before the slot is taken out: 3 means in front of the slot then
    // at index 3, so tag 2 ends up at index 2.
    chords::moveSlot (p, 1, 3);
    EXPECT_EQ (tags (p), (std::vector<int> { 1, 3, 2, 4 }));
    EXPECT_EQ (p.slots[1].keyTo, 7) << "the successor starts the key now";
    // The moved slot gives its key change away completely, the mode included; otherwise the key
    // would start twice.
    EXPECT_EQ (p.slots[2].keyTo, -1);
    EXPECT_EQ (p.slots[2].keyMode, 0);
}

TEST (ProgressionEdits, MovedKeyChangeDisappearsWhenTheSuccessorHasItsOwn)
{
    auto p = numberedChain (4);
    p.slots[1] = withKeyChange (p.slots[1], 7, 0);
    p.slots[2] = withKeyChange (p.slots[2], 2, 1);
    // Slot 2 already starts its own key, so handing it the 7 would overwrite that change. The
    // moved slot's key would govern nothing any more and is dropped.
    chords::moveSlot (p, 1, 4);
    EXPECT_EQ (tags (p), (std::vector<int> { 1, 3, 4, 2 }));
    for (int i = 0; i < p.count; ++i)
        EXPECT_NE (p.slots[(size_t) i].keyTo, 7) << i;
    EXPECT_EQ (p.slots[1].keyTo, 2);
}

TEST (ProgressionEdits, MovesLeftRightAndToTheEnds)
{
    struct Case
    {
        int from, to;
        std::vector<int> expected;
    };
    // Targets are limited to the chain, 99 to the end and -5 to the start, but a source index
    // outside it is refused.
    const Case cases[] {
        { 2, 1, { 1, 3, 2, 4 } }, // left, as the slot menu does it
        { 1, 3, { 1, 3, 2, 4 } }, // right
        { 0, 99, { 2, 3, 4, 1 } }, // beyond the end
        { 3, -5, { 4, 1, 2, 3 } }, // before the start
        { -1, 0, { 1, 2, 3, 4 } }, // refused
        { 4, 0, { 1, 2, 3, 4 } }, // refused
    };
    for (const auto& c : cases)
    {
        auto p = numberedChain (4);
        chords::moveSlot (p, c.from, c.to);
        EXPECT_EQ (tags (p), c.expected) << c.from << " -> " << c.to;
        EXPECT_EQ (p.count, 4);
    }
}

TEST (ProgressionEdits, MoveOntoItsOwnPlaceKeepsTheKeyChangeWhereItIs)
{
    auto start = numberedChain (3);
    start.slots[1] = withKeyChange (start.slots[1], 5, 2);
    // Gaps 1 and 2 are the two sides of slot 1, so both leave it in place. Passing the key change
    // on here would shift it to slot 2 by mistake.
    for (int to : { 1, 2 })
    {
        auto p = start;
        chords::moveSlot (p, 1, to);
        EXPECT_TRUE (sameChain (p, start)) << to;
    }
}

TEST (ProgressionEdits, RemovedKeyChangePassesToTheNextSlot)
{
    auto p = numberedChain (3);
    p.slots[1] = withKeyChange (p.slots[1], 7, 0);
    // The next slot moves into index 1 and takes over the key change, so the chords after the
    // removed one keep their key.
    chords::removeSlot (p, 1);
    EXPECT_EQ (tags (p), (std::vector<int> { 1, 3 }));
    EXPECT_EQ (p.slots[1].keyTo, 7);
    EXPECT_TRUE (chaintest::sameSlot (p.slots[2], theory::Slot {})) << "the freed place holds the default slot";

    // The last slot has no successor, so its key change goes with it and must not slide back to
    // the slot before.
    auto q = numberedChain (3);
    q.slots[2] = withKeyChange (q.slots[2], 7, 0);
    chords::removeSlot (q, 2);
    EXPECT_EQ (tags (q), (std::vector<int> { 1, 2 }));
    EXPECT_EQ (q.slots[1].keyTo, -1);

    for (int i : { -1, 3, 40 })
    {
        auto r = numberedChain (3);
        chords::removeSlot (r, i);
        EXPECT_TRUE (sameChain (r, numberedChain (3))) << i;
    }
}

//==============================================================================
TEST (ProgressionEdits, LeadInBeforeTheFirstSlotTakesHalfOfTheLastOne)
{
    auto p = chainOf ({ degreeSlot (0), degreeSlot (3), degreeSlot (4, 0, 2.0) });
    // Nothing precedes slot 0, so the lead-in goes to the end of the chain. The last slot gives up
    // half of its 2.0 bars, and the two chords share that 1.0 as 0.5 each.
    const int first = chords::insertLeadIn (p, 0, cMajor, major, { { 2, 8 }, { 7, 7 } });
    EXPECT_EQ (first, 3);
    ASSERT_EQ (p.count, 5);
    EXPECT_DOUBLE_EQ (p.slots[2].bars, 1.0);
    EXPECT_DOUBLE_EQ (p.slots[3].bars, 0.5);
    EXPECT_DOUBLE_EQ (p.slots[4].bars, 0.5);
    EXPECT_FALSE (p.slots[3].chromatic) << "D minor seventh is ii7 of C";
    EXPECT_EQ (p.slots[3].degree, 1);
    EXPECT_EQ (p.slots[3].type, 3);
    EXPECT_EQ (p.slots[4].degree, 4);
    EXPECT_EQ (p.slots[4].type, 3);
}

TEST (ProgressionEdits, LeadInReplacesAShortPreviousSlot)
{
    auto p = chainOf ({ degreeSlot (0), degreeSlot (1), degreeSlot (2, 0, 0.25), degreeSlot (3), degreeSlot (4) });
    // The slot before the target lasts just 0.25 bars, so it is replaced instead of halved, and
    // its length is split into 0.125 each. The count goes 5 - 1 + 2 = 6, and the lead-in starts at
    // the removed slot's index.
    const int first = chords::insertLeadIn (p, 3, cMajor, major, { { 7, 7 }, { 2, 1 } });
    EXPECT_EQ (first, 2);
    ASSERT_EQ (p.count, 6);
    EXPECT_DOUBLE_EQ (p.slots[2].bars, 0.125);
    EXPECT_DOUBLE_EQ (p.slots[3].bars, 0.125);
    EXPECT_EQ (p.slots[4].degree, 3) << "the target follows its lead-in";
}

TEST (ProgressionEdits, LeadInIntoASingleSlotGoesBeforeIt)
{
    // With one slot there is no other to borrow time from: the target keeps its 4.0 bars, and the
    // lead-in chord adds a bar of its own in front.
    auto p = chainOf ({ degreeSlot (0, 0, 4.0) });
    EXPECT_EQ (chords::insertLeadIn (p, 0, cMajor, major, { { 7, 7 } }), 0);
    ASSERT_EQ (p.count, 2);
    EXPECT_DOUBLE_EQ (p.slots[0].bars, 1.0);
    EXPECT_EQ (p.slots[0].degree, 4);
    EXPECT_DOUBLE_EQ (p.slots[1].bars, 4.0);
}

TEST (ProgressionEdits, LeadInIsWrittenInTheKeyBeforeIt)
{
    // The slot before the target is in G, so the lead-in is spelled from G and not from the home
    // key C; D7 would be chromatic in C.
    auto p = chainOf ({ degreeSlot (0), withKeyChange (degreeSlot (0), 7, 0), degreeSlot (4) });
    EXPECT_EQ (chords::insertLeadIn (p, 2, cMajor, major, { { 2, 7 } }), 2);
    EXPECT_DOUBLE_EQ (p.slots[1].bars, 0.5);
    EXPECT_FALSE (p.slots[2].chromatic) << "D7 is V7 of G";
    EXPECT_EQ (p.slots[2].degree, 4);
    EXPECT_EQ (p.slots[2].type, 3);
}

TEST (ProgressionEdits, LeadInRefusalsLeaveTheChainAsItWas)
{
    struct Case
    {
        const char* why;
        theory::Progression chain;
        int i;
        chords::LeadIn chords;
    };
    auto shortBeforeLast = numberedChain (31);
    shortBeforeLast.slots[29].bars = 0.25;
    const Case cases[] {
        { "empty list", numberedChain (3), 1, {} },
        { "index below the chain", numberedChain (3), -1, { { 7, 7 } } },
        { "index beyond the chain", numberedChain (3), 3, { { 7, 7 } } },
        { "empty chain", theory::Progression {}, 0, { { 7, 7 } } },
        { "full chain", numberedChain (32), 4, { { 7, 7 } } },
        { "no room even after removing the short slot", shortBeforeLast, 30, { { 7, 7 }, { 0, 0 } } },
    };
    // Works on a copy of the table's chain, because a refusal has to come before the previous slot
    // is shortened or removed.
    for (const auto& c : cases)
    {
        auto p = c.chain;
        EXPECT_EQ (chords::insertLeadIn (p, c.i, cMajor, major, c.chords), -1) << c.why;
        EXPECT_TRUE (sameChain (p, c.chain)) << c.why;
    }
}

TEST (ProgressionEdits, TwoFiveTonicisationOfAMinorChord)
{
    // The home key is A minor, so degree 0 at index 1 is the A minor target. E lies (4 - 9) mod 12
    // = 7 above A, which gives rootSemi 7.
    auto p = chainOf ({ degreeSlot (3), degreeSlot (0) });
    const int first = chords::tonicise (p, 1, 9, minor, chords::twoFiveLeadIn);
    EXPECT_EQ (first, 1);
    ASSERT_EQ (p.count, 4);
    EXPECT_FALSE (p.slots[1].chromatic) << "B D F A is the seventh on degree 1 of A minor";
    EXPECT_EQ (p.slots[1].degree, 1);
    EXPECT_EQ (p.slots[1].type, 3);
    EXPECT_TRUE (p.slots[2].chromatic) << "E7b9 needs G sharp";
    EXPECT_EQ (p.slots[2].rootSemi, 7);
    EXPECT_EQ (p.slots[2].quality, 13);
}

TEST (ProgressionEdits, TonicisationChordsByKind)
{
    theory::Chord aMinor = theory::diatonicChord (9, minor, 0, 0);
    theory::Chord cMaj = theory::diatonicChord (0, major, 0, 0);
    struct Case
    {
        theory::Chord target;
        int kind;
        std::vector<std::pair<int, int>> expected;
    };
    // Roots are absolute pitch classes. For A (9) the ii is 9 + 2 = 11, the V is (9 + 7) % 12 = 4,
    // and the diminished seventh sits a semitone below at 8. A minor target takes half-diminished
    // and flat-nine rows where a major one takes 8 and 7. Kinds outside the table give the same
    // chord as kind 0.
    const Case cases[] {
        { cMaj, 0, { { 7, 7 } } },
        { cMaj, 1, { { 2, 8 }, { 7, 7 } } },
        { aMinor, 1, { { 11, 9 }, { 4, 13 } } },
        { aMinor, 2, { { 8, 10 } } },
        { cMaj, 3, { { 2, 7 }, { 7, 7 } } },
        { cMaj, 9, { { 7, 7 } } },
        { cMaj, -1, { { 7, 7 } } },
    };
    for (const auto& c : cases)
    {
        std::vector<std::pair<int, int>> got;
        for (const auto& chord : chords::tonicisationChords (c.target, c.kind))
            got.emplace_back (chord.root, chord.quality);
        EXPECT_EQ (got, c.expected) << c.kind;
    }
}

TEST (ProgressionEdits, TonicisationRefusals)
{
    auto withRest = chainOf ({ degreeSlot (0), restSlot() });
    auto p = withRest;
    // A rest has no chord to lead to, so it is refused even though its index is valid.
    EXPECT_EQ (chords::tonicise (p, 1, cMajor, major, 0), -1);
    EXPECT_TRUE (sameChain (p, withRest));
    EXPECT_EQ (chords::tonicise (p, 2, cMajor, major, 0), -1);
    EXPECT_EQ (chords::tonicise (p, -1, cMajor, major, 0), -1);

    // These kinds bring two chords, and 31 + 2 exceeds the 32 slots.
    for (int kind : { 1, 3 })
    {
        auto nearlyFull = numberedChain (31);
        EXPECT_EQ (chords::tonicise (nearlyFull, 5, cMajor, major, kind), -1) << kind;
        EXPECT_TRUE (sameChain (nearlyFull, numberedChain (31)));
    }
    auto nearlyFull = numberedChain (31);
    // A single dominant still fits, and it takes index 5, pushing the target to 6.
    EXPECT_EQ (chords::tonicise (nearlyFull, 5, cMajor, major, 0), 5);
    EXPECT_EQ (nearlyFull.count, 32);
}
} // namespace progressioneditstest
