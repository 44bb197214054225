/*
 * Checks which chord routes lead from one key to another and what happens when a route is written
 * into a chain. The first tests call modulationRoutes with two tonic and mode pairs and compare
 * names, order, chords and shared-chord degrees. Later ones build a RouteInsertion with towardsG,
 * let insertRoute or insertRouteEdit change a Progression in place, then look at slot fields or at
 * the sound reported by soundAt. Route chords hold absolute pitch classes, while a chromatic
 * slot's rootSemi counts from the tonic in effect, so one chord can have different numbers in the
 * two forms.
 */
#include "ui/chain/ModulationRoutes.h"

#include "tests/support/ProcessorFixture.h"
#include "tests/ui/chain/ChainTestHelpers.h"

#include <gtest/gtest.h>

namespace modulationroutestest
{
using namespace testsupport;
using chaintest::sameChain;
using chaintest::soundAt;

namespace
{
using ChordList = std::vector<std::pair<int, int>>;

// Reduces a route to root and quality pairs, a form gtest can both compare and print; name and
// pivots are checked separately.
ChordList chordsOf (const chords::Route& route)
{
    ChordList out;
    for (const auto& c : route.chords)
        out.emplace_back (c.root, c.quality);
    return out;
}

struct ExpectedRoute
{
    std::string name;
    ChordList chords;
    // Zero-based degrees of the shared chord in the old and the new key; -1 marks a route without
    // one. A minor between C and G major gives 5 and 1, that is vi and ii.
    int pivotFrom = -1, pivotTo = -1;
};

void expectRoutes (const chords::RouteList& routes, const std::vector<ExpectedRoute>& expected)
{
    // Fatal because the loop indexes both lists with the same k. A gtest ASSERT returns from this
    // helper alone, so the calling test carries on.
    ASSERT_EQ (routes.size(), expected.size());
    for (size_t k = 0; k < routes.size(); ++k)
    {
        EXPECT_EQ (std::string (routes[k].name), expected[k].name) << k;
        EXPECT_EQ (chordsOf (routes[k]), expected[k].chords) << expected[k].name;
        EXPECT_EQ (routes[k].pivotFrom, expected[k].pivotFrom) << expected[k].name;
        EXPECT_EQ (routes[k].pivotTo, expected[k].pivotTo) << expected[k].name;
    }
}

// Compared as whole strings with the names modulationRoutes gives, so a caption reworded there has
// to be changed here too.
const std::string common = "Через общий аккорд", twoFive = "Через ii – V", subdominant = "Через субдоминанту и доминанту",
                  dominant = "Через доминанту", diminished = "Через уменьшённый септаккорд",
                  tritone = "Через тритоновую замену", direct = "Сразу, без подготовки";
} // namespace

// The order of the list is checked too. Roots count from C = 0: for G (7) the dominant seventh
// sits at (7 + 7) % 12 = 2, the diminished seventh a semitone below the tonic at 6, the tritone
// substitute a semitone above it at 8. The subdominant route opens with C major, the IV of G.
TEST (ModulationRoutes, CMajorToGMajorHasSevenRoutes)
{
    expectRoutes (chords::modulationRoutes (0, 0, 7, 0), {
                                                             { common, { { 9, 1 }, { 2, 7 }, { 7, 0 } }, 5, 1 },
                                                             { twoFive, { { 9, 8 }, { 2, 7 }, { 7, 0 } } },
                                                             { subdominant, { { 0, 0 }, { 2, 7 }, { 7, 0 } } },
                                                             { dominant, { { 2, 7 }, { 7, 0 } } },
                                                             { diminished, { { 6, 10 }, { 7, 0 } } },
                                                             { tritone, { { 8, 7 }, { 7, 0 } } },
                                                             { direct, { { 7, 0 } } },
                                                         });
}

// A minor target changes the approach chords: ii becomes half-diminished (row 9 instead of 8) and
// the subdominant minor (row 1). Without a shared triad the common-chord route drops out, which
// leaves six.
TEST (ModulationRoutes, CMajorToCMinorHasNoCommonChord)
{
    expectRoutes (chords::modulationRoutes (0, 0, 0, 1), {
                                                             { twoFive, { { 2, 9 }, { 7, 7 }, { 0, 1 } } },
                                                             { subdominant, { { 5, 1 }, { 7, 7 }, { 0, 1 } } },
                                                             { dominant, { { 7, 7 }, { 0, 1 } } },
                                                             { diminished, { { 11, 10 }, { 0, 1 } } },
                                                             { tritone, { { 1, 7 }, { 0, 1 } } },
                                                             { direct, { { 0, 1 } } },
                                                         });
}

TEST (ModulationRoutes, TheSameKeyHasNoRoutes)
{
    EXPECT_TRUE (chords::modulationRoutes (0, 0, 0, 0).empty());
    // Tonics wrap but modes are clamped: -3 becomes 9, so both sides are A minor, and in the next
    // check 40 becomes 8, the highest mode index.
    EXPECT_TRUE (chords::modulationRoutes (9, 1, -3, 1).empty()) << "tonics are pitch classes";
    EXPECT_TRUE (chords::modulationRoutes (2, 8, 2, 40).empty()) << "modes are limited to the table";
    EXPECT_EQ (chords::modulationRoutes (0, 0, 0, 5).size(), 7u) << "a different mode is another key";
}

TEST (ModulationRoutes, LocrianTargetHasADiminishedTonic)
{
    const auto routes = chords::modulationRoutes (0, 0, 11, 6);
    ASSERT_FALSE (routes.empty());
    EXPECT_EQ (routes.front().name, common) << "B Locrian shares C major's notes";
    EXPECT_EQ (chordsOf (routes.front()), (ChordList { { 0, 0 }, { 6, 7 }, { 11, 2 } }));
    EXPECT_EQ (routes.front().pivotFrom, 0);
    EXPECT_EQ (routes.front().pivotTo, 1);
    EXPECT_EQ (chordsOf (routes[1]), (ChordList { { 1, 9 }, { 6, 7 }, { 11, 2 } })) << "half-diminished ii";
}

TEST (ModulationRoutes, ARouteThatRepeatsAnEarlierOneIsDropped)
{
    // From B flat harmonic minor the common chord is C major's IV (F major), so the route through the
    // subdominant would repeat the common-chord route.
    const auto routes = chords::modulationRoutes (10, 7, 0, 0);
    // Seven kinds less the dropped one. F major is V of B flat (pivotFrom 4) and IV of C (pivotTo
    // 3).
    ASSERT_EQ (routes.size(), 6u);
    EXPECT_EQ (chordsOf (routes[0]), (ChordList { { 5, 0 }, { 7, 7 }, { 0, 0 } }));
    EXPECT_EQ (routes[0].pivotFrom, 4);
    EXPECT_EQ (routes[0].pivotTo, 3);
    for (const auto& r : routes)
        EXPECT_NE (r.name, subdominant);
}

TEST (ModulationRoutes, EveryRouteEndsOnTheTargetTonicWithoutRepeats)
{
    // A key is packed as mode * 12 + tonic, so 14 means tonic 2 in mode 1. Source keys are covered
    // completely; targets go in steps of 5, which shares no factor with 12, so the sampled tonics
    // differ from mode to mode.
    for (int from = 0; from < 12 * theory::numModes; ++from)
        for (int to = 0; to < 12 * theory::numModes; to += 5)
        {
            const auto routes = chords::modulationRoutes (from % 12, from / 12, to % 12, to / 12);
            EXPECT_EQ (routes.empty(), from == to);
            EXPECT_LE (routes.size(), 7u);
            for (size_t k = 0; k < routes.size(); ++k)
            {
                ASSERT_FALSE (routes[k].chords.empty());
                EXPECT_LE (routes[k].chords.size(), 3u);
                EXPECT_EQ (routes[k].chords.back().root, to % 12);
                for (size_t j = 0; j < k; ++j)
                    EXPECT_NE (chordsOf (routes[j]), chordsOf (routes[k]));
            }
        }
}

TEST (ModulationRoutes, TriadsAndTheirQualities)
{
    // The arguments are the third and the fifth in semitones above the root; the result is the
    // quality row.
    EXPECT_EQ (chords::triadQuality (4, 7), 0);
    EXPECT_EQ (chords::triadQuality (3, 7), 1);
    EXPECT_EQ (chords::triadQuality (3, 6), 2);
    EXPECT_EQ (chords::triadQuality (4, 8), 3);
    EXPECT_EQ (chords::triadQuality (5, 7), 5);
    EXPECT_EQ (chords::triadQuality (2, 6), 0) << "no row: major";

    // Degrees are zero-based and rootOffset counts from the tonic, but third and fifth count from
    // the chord's own root. The seventh degree of major starts at 11, and its upper notes 2 and 5
    // lie 3 and 6 above it.
    const auto lydianFourth = chords::scaleTriad (4, 3);
    EXPECT_EQ (lydianFourth.rootOffset, 6);
    EXPECT_EQ (lydianFourth.third, 3);
    EXPECT_EQ (lydianFourth.fifth, 6);
    const auto majorSeventh = chords::scaleTriad (0, 6);
    EXPECT_EQ (majorSeventh.rootOffset, 11);
    EXPECT_EQ (majorSeventh.third, 3);
    EXPECT_EQ (majorSeventh.fifth, 6);
    EXPECT_EQ (chords::scaleTriad (0, -1).rootOffset, 11) << "degrees wrap";
    EXPECT_EQ (chords::scaleTriad (99, 0).third, 3) << "modes are limited: melodic minor";
}

//==============================================================================
TEST (ModulationRoutes, ChordLabelsInTheKeyInEffect)
{
    // The key change to F on slot 4 governs the slots after it: offset 10 gives (5 + 10) % 12 = 3,
    // E flat, and offset 1 gives G flat. A bass equal to the root adds no slash, and row 40 is
    // limited to 26.
    auto chain = chainOf ({ degreeSlot (0), withBass (degreeSlot (0), 0), withBass (degreeSlot (0), 4), degreeSlot (4, 3),
                            withKeyChange (degreeSlot (0), 5, 0), chromaticSlot (10, 7), chromaticSlot (1, 40) });
    struct Case
    {
        int index;
        const char* expected;
    };
    const Case cases[] { { 0, "C" }, { 1, "C" }, { 2, "C/E" }, { 3, "G7" }, { 4, "F" }, { 5, "Eb7" }, { 6, "Gbmaj7#11" } };
    for (const auto& c : cases)
        EXPECT_EQ (chords::chordLabelInKey (chain, c.index, 0, 0).toStdString(), c.expected) << c.index;

    EXPECT_EQ (chords::chordLabelInKey (chainOf ({ degreeSlot (0) }), 0, 10, 1).toStdString(), "Bbm");
    EXPECT_FALSE (chords::chordLabelInKey (chain, 40, 0, 0).isEmpty()) << "indices stay inside the 32 slots";
    EXPECT_FALSE (chords::chordLabelInKey (chain, -3, 0, 0).isEmpty());
}

//==============================================================================
namespace
{
// Describes a route from C major to G major with half a bar per chord. afterSlot is the slot the
// route follows; -1 puts it at the start.
chords::RouteInsertion towardsG (std::vector<chords::RouteChord> route, int afterSlot, bool carry = false)
{
    chords::RouteInsertion in;
    in.chords = std::move (route);
    in.afterSlot = afterSlot;
    in.homeKey = 0;
    in.homeMode = 0;
    in.targetTonic = 7;
    in.targetMode = 0;
    in.chordBars = 0.5;
    in.carry = carry;
    return in;
}
} // namespace

TEST (ModulationRoutes, InsertionIntoAnEmptyChainPutsTheKeyChangeOnTheTonic)
{
    theory::Progression p;
    // The return value is the index of the first inserted slot. The key change sits on the last
    // chord, so D7 is still written in C.
    EXPECT_EQ (chords::insertRoute (p, towardsG ({ { 2, 7 }, { 7, 0 } }, -1)), 0);
    ASSERT_EQ (p.count, 2);
    EXPECT_TRUE (p.slots[0].chromatic) << "D7 is no chord of C major";
    EXPECT_EQ (p.slots[0].rootSemi, 2);
    EXPECT_EQ (p.slots[0].quality, 7);
    EXPECT_EQ (p.slots[0].keyTo, -1);
    EXPECT_DOUBLE_EQ (p.slots[0].bars, 0.5);
    EXPECT_EQ (p.slots[1].keyTo, 7);
    EXPECT_EQ (p.slots[1].keyMode, 0);
    EXPECT_FALSE (p.slots[1].chromatic);
    EXPECT_EQ (p.slots[1].degree, 0);
}

TEST (ModulationRoutes, CarryFlagDecidesWhetherLaterChordsMoveToTheNewKey)
{
    const auto start = chainOf ({ degreeSlot (0), degreeSlot (3), degreeSlot (4) });

    // Carrying leaves the stored degrees alone, so 3 and 4, which were F and G in C, now sound as
    // C and D.
    auto carried = start;
    EXPECT_EQ (chords::insertRoute (carried, towardsG ({ { 2, 7 }, { 7, 0 } }, 0, true)), 1);
    ASSERT_EQ (carried.count, 5);
    EXPECT_EQ (carried.slots[2].keyTo, 7);
    EXPECT_EQ (carried.slots[3].degree, 3);
    EXPECT_EQ (carried.slots[4].degree, 4);
    EXPECT_EQ (soundAt (carried, 3, 0, 0).root, 0) << "IV of G: C major";
    EXPECT_EQ (soundAt (carried, 4, 0, 0).root, 2) << "V of G: D major";

    // Without carrying, the sound is held and the writing changes: the later slots are respelled
    // against G.
    auto kept = start;
    EXPECT_EQ (chords::insertRoute (kept, towardsG ({ { 2, 7 }, { 7, 0 } }, 0, false)), 1);
    ASSERT_EQ (kept.count, 5);
    EXPECT_EQ (soundAt (kept, 3, 0, 0), soundAt (start, 1, 0, 0)) << "still F major";
    EXPECT_EQ (soundAt (kept, 4, 0, 0), soundAt (start, 2, 0, 0)) << "still G major";
    EXPECT_EQ (kept.slots[4].degree, 0) << "G major is now written as I";
}

TEST (ModulationRoutes, InsertionLimitsItsInputs)
{
    const auto start = chainOf ({ degreeSlot (0), degreeSlot (3) });
    auto p = start;
    EXPECT_EQ (chords::insertRoute (p, towardsG ({ { 7, 0 } }, -5)), 0) << "before the start means at the start";
    p = start;
    EXPECT_EQ (chords::insertRoute (p, towardsG ({ { 7, 0 } }, 100)), 2) << "beyond the end means at the end";

    p = start;
    // Root 14 wraps to 2, row 40 is limited to 26, an infinite length becomes one bar and mode 20
    // becomes 8. The single chord is also the route's last, so it takes the key change although
    // its root is D.
    auto odd = towardsG ({ { 14, 40 } }, 1);
    odd.chordBars = std::numeric_limits<double>::infinity();
    odd.targetMode = 20;
    EXPECT_EQ (chords::insertRoute (p, odd), 2);
    EXPECT_TRUE (p.slots[2].chromatic);
    EXPECT_EQ (p.slots[2].quality, 26);
    EXPECT_EQ (soundAt (p, 2, 0, 0).root, 2);
    EXPECT_DOUBLE_EQ (p.slots[2].bars, 1.0);
    EXPECT_EQ (p.slots[2].keyMode, 8);
}

TEST (ModulationRoutes, InsertionIntoTheKeyAlreadyInEffectAddsNoKeyChange)
{
    auto p = chainOf ({ degreeSlot (0) });
    auto in = towardsG ({ { 2, 7 }, { 7, 0 } }, 0);
    // With G as home key, slot 0 is already in the target key, so the route needs no keyTo.
    in.homeKey = 7;
    EXPECT_EQ (chords::insertRoute (p, in), 1);
    EXPECT_EQ (p.slots[2].keyTo, -1);
    EXPECT_EQ (p.slots[1].degree, 4) << "D7 is V7 of G";
    EXPECT_EQ (p.slots[1].type, 3);
}

TEST (ModulationRoutes, RefusedInsertionLeavesTheChainAndTheResult)
{
    theory::Progression full;
    // Fills 31 of the 32 slots: a route of two chords no longer fits, a route of one does.
    for (int i = 0; i < 31; ++i)
        full.slots[(size_t) full.count++] = degreeSlot (i % 7);

    auto p = full;
    int result = -1;
    // insertRouteEdit returns a callable that edits the chain it is given and reports the index
    // through the result reference, so that int has to outlive the callable.
    chords::insertRouteEdit (towardsG ({ { 2, 7 }, { 7, 0 } }, 3), result) (p);
    EXPECT_EQ (result, -1);
    EXPECT_TRUE (sameChain (p, full));

    chords::insertRouteEdit (towardsG ({}, 3), result) (p);
    EXPECT_EQ (result, -1) << "an empty route inserts nothing";

    chords::insertRouteEdit (towardsG ({ { 7, 0 } }, 3), result) (p);
    // The route follows slot 3 and so starts at 4; 31 + 1 reaches the limit exactly.
    EXPECT_EQ (result, 4);
    EXPECT_EQ (p.count, 32);
}
} // namespace modulationroutestest
