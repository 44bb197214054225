// For random chains with key changes, every chain edit leaves the sound of the slots it does not
// mean to change as it was. Original slots carry a tag in `inversion` (which plays no part in the
// sound), so a slot is followed wherever an edit moves it.

#include "ui/chain/ModulationRoutes.h"
#include "ui/chain/ProgressionEdits.h"

#include "tests/ui/chain/ChainTestHelpers.h"

#include <gtest/gtest.h>

#include <map>
#include <random>

namespace editsoundpropertytest
{
using chaintest::Sound;
using chaintest::soundAt;

namespace
{
// A chain together with the home key it is read in; the chords of its scale slots are defined only
// by both.
struct RandomChain
{
    theory::Progression chain;
    int homeKey = 0, homeMode = 0;
};

// True if some quality row has the same number of intervals with the same values in the same
// order. The root plays no part, and intervals past `count` are not compared.
bool hasExactRow (const theory::Chord& chord)
{
    for (const auto& row : theory::chordQualityTable)
    {
        if (row.count != chord.count)
            continue;
        bool same = true;
        for (int k = 0; k < row.count; ++k)
            same = same && row.intervals[(size_t) k] == chord.intervals[(size_t) k];
        if (same)
            return true;
    }
    return false;
}

// Draws everything from the caller's generator, so adding, removing or reordering a draw changes
// this chain and all later ones of the same seed.
RandomChain randomChain (std::mt19937& rng)
{
    // Both bounds are inclusive: `pick (0, 4) == 0` holds one time in five.
    auto pick = [&rng] (int lo, int hi)
    { return std::uniform_int_distribution<int> (lo, hi) (rng); };
    RandomChain r;
    r.homeKey = pick (0, 11);
    r.homeMode = pick (0, 8);
    auto& p = r.chain;
    p.count = pick (1, theory::maxSlots);
    const double lengths[] { 0.25, 0.5, 1.0, 2.0 };

    for (int i = 0; i < p.count; ++i)
    {
        auto& s = p.slots[(size_t) i];
        // Tags start at 1, which leaves 0 to mark slots that an edit inserted.
        s.inversion = i + 1;
        s.bars = lengths[pick (0, 3)];
        s.chromatic = pick (0, 4) == 0;
        s.degree = pick (0, 6);
        s.type = pick (0, 4);
        s.rootSemi = pick (0, 11);
        s.quality = pick (0, 26);
        s.bassSemi = pick (0, 4) == 0 ? pick (0, 11) : -1;
        s.rest = pick (0, 9) == 0;
        // One slot in six changes key. This must be settled before the exact-row check below,
        // which asks for the slot's chord in the key then in effect.
        if (pick (0, 5) == 0)
        {
            s.keyTo = pick (0, 11);
            s.keyMode = pick (0, 8);
        }
        // A scale chord that no row of the quality table holds (such as the ninth on the third
        // degree of a major key) cannot keep its exact sound in a key without it; the fall-back to
        // the nearest row is pinned down by its own example test.
        if (!s.chromatic && !hasExactRow (theory::slotChord (p, i, r.homeKey, r.homeMode)))
            s.type = 0;
    }
    return r;
}

// Keys each sound by tag instead of position, so the maps from before and after an edit can be
// compared even when slots have moved. Slots with tag 0 are left out, and if a tag occurred twice
// the later slot would win.
std::map<int, Sound> soundsByTag (const theory::Progression& p, int homeKey, int homeMode)
{
    std::map<int, Sound> sounds;
    for (int i = 0; i < p.count; ++i)
        if (const int tag = p.slots[(size_t) i].inversion; tag > 0)
            sounds[tag] = soundAt (p, i, homeKey, homeMode);
    return sounds;
}

::testing::AssertionResult wellFormed (const theory::Progression& p)
{
    // Zero is allowed, since removing the only slot leaves an empty chain.
    if (p.count < 0 || p.count > theory::maxSlots)
        return ::testing::AssertionFailure() << "count " << p.count;
    for (int i = 0; i < p.count; ++i)
    {
        const auto& s = p.slots[(size_t) i];
        // A `keyTo` of -1 means no key change; `keyMode` must be in range even then.
        if (s.keyTo < -1 || s.keyTo > 11 || s.keyMode < 0 || s.keyMode > 8)
            return ::testing::AssertionFailure() << "key change of slot " << i;
        // Only chromatic slots are held to these ranges, as scale slots take their chord from
        // degree and type.
        if (s.chromatic && (s.quality < 0 || s.quality > 26 || s.rootSemi < 0 || s.rootSemi > 11))
            return ::testing::AssertionFailure() << "chord of slot " << i;
        // Written as a negation so that a NaN length fails too.
        if (!(s.bars > 0.0))
            return ::testing::AssertionFailure() << "length of slot " << i;
    }
    return ::testing::AssertionSuccess();
}

// Every tagged slot that is still there sounds as before, except the tags in `meantToChange`.
void expectSoundsKept (const std::map<int, Sound>& before, const theory::Progression& after, int homeKey, int homeMode,
                       const std::vector<int>& meantToChange, const std::string& what)
{
    // Walks the chain after the edit, so a slot that was removed is not reported here; callers
    // check the count where it matters.
    for (const auto& [tag, sound] : soundsByTag (after, homeKey, homeMode))
    {
        if (std::find (meantToChange.begin(), meantToChange.end(), tag) != meantToChange.end())
            continue;
        // An unknown tag must stop here, because `at` would throw on it. The assertion leaves only
        // this helper, so callers look at HasFailure afterwards.
        ASSERT_TRUE (before.count (tag)) << what;
        EXPECT_EQ (sound, before.at (tag)) << what << ": slot tagged " << tag;
    }
}

// The untagged (inserted) slots from `first` on sound the chords asked for.
void expectInsertedChords (const theory::Progression& p, int first, const std::vector<std::pair<int, int>>& asked,
                           int homeKey, int homeMode, const std::string& what)
{
    // Each asked pair is an absolute root and a row of the quality table. The pair is turned into
    // a chord and compared with what the slot yields in its key, so it does not matter how the
    // edit stored it.
    for (size_t j = 0; j < asked.size(); ++j)
    {
        const int index = first + (int) j;
        // Guards the index before the slot is read.
        ASSERT_LT (index, p.count) << what;
        EXPECT_EQ (p.slots[(size_t) index].inversion, 0) << what;
        const auto chord = theory::slotChord (p, index, homeKey, homeMode);
        theory::Chord wanted;
        const auto& row = theory::chordQualityTable[(size_t) asked[j].second];
        wanted.root = asked[j].first;
        wanted.count = row.count;
        wanted.intervals = row.intervals;
        EXPECT_EQ (chord.root, wanted.root) << what << " chord " << j;
        EXPECT_EQ (chaintest::maskOf (chord), chaintest::maskOf (wanted)) << what << " chord " << j;
    }
}
} // namespace

TEST (ChainEdits, EditsLeaveTheSoundOfOtherSlotsUnchanged)
{
    // The fixed seed makes a failing round repeatable within one build. Other standard libraries
    // or compilers may draw other chains, since neither the distribution's algorithm nor the order
    // of argument evaluation is fixed by C++.
    std::mt19937 rng (20261216);
    auto pick = [&rng] (int lo, int hi)
    { return std::uniform_int_distribution<int> (lo, hi) (rng); };

    // The edits take turns: of 400 rounds, cases 0 to 3 get 67 each and cases 4 and 5 get 66.
    for (int round = 0; round < 400; ++round)
    {
        const auto r = randomChain (rng);
        const auto before = soundsByTag (r.chain, r.homeKey, r.homeMode);
        const int count = r.chain.count;
        auto p = r.chain;
        const std::string seed = "round " + std::to_string (round);

        switch (round % 6)
        {
            case 0:
            {
                // Slot, key and mode are drawn past both ends of their ranges on purpose; the edit
                // must still leave a well-formed chain of the same length.
                const int i = pick (-2, count + 1);
                chords::setKeyChange (p, i, r.homeKey, r.homeMode, pick (-3, 14), pick (-1, 9));
                expectSoundsKept (before, p, r.homeKey, r.homeMode, {}, seed + " setKeyChange");
                EXPECT_EQ (p.count, count);
                break;
            }
            case 1:
            {
                const int from = pick (-1, count), to = pick (-2, count + 2);
                // The moved slot may land under another key, so its sound may change. With `from`
                // out of range the tag is -1, which no slot carries, so nothing is exempt.
                const int movedTag = from >= 0 && from < count ? r.chain.slots[(size_t) from].inversion : -1;
                chords::moveSlot (p, from, to);
                expectSoundsKept (before, p, r.homeKey, r.homeMode, { movedTag }, seed + " moveSlot");
                EXPECT_EQ (p.count, count);
                break;
            }
            case 2:
            {
                const int i = pick (-1, count);
                chords::removeSlot (p, i);
                expectSoundsKept (before, p, r.homeKey, r.homeMode, {}, seed + " removeSlot");
                // An index outside the chain must remove nothing.
                EXPECT_EQ (p.count, i >= 0 && i < count ? count - 1 : count);
                break;
            }
            case 3:
            {
                chords::LeadIn list;
                std::vector<std::pair<int, int>> asked;
                // Zero chords is a possible draw, so the empty list is covered as well.
                for (int n = pick (0, 3); n > 0; --n)
                {
                    list.push_back ({ pick (0, 11), pick (0, 26) });
                    asked.emplace_back (list.back().root, list.back().quality);
                }
                const int first = chords::insertLeadIn (p, pick (-1, count), r.homeKey, r.homeMode, list);
                expectSoundsKept (before, p, r.homeKey, r.homeMode, {}, seed + " insertLeadIn");
                // A negative result means nothing was inserted; the check above has still shown
                // that the other slots kept their sound.
                if (first >= 0)
                    expectInsertedChords (p, first, asked, r.homeKey, r.homeMode, seed + " insertLeadIn");
                break;
            }
            case 4:
            {
                // No tag is exempt, so even the slot being tonicised must sound as before.
                chords::tonicise (p, pick (-1, count), r.homeKey, r.homeMode, pick (0, 4));
                expectSoundsKept (before, p, r.homeKey, r.homeMode, {}, seed + " tonicise");
                break;
            }
            case 5:
            {
                const auto routes = chords::modulationRoutes (pick (0, 11), pick (0, 8), pick (0, 11), pick (0, 8));
                // Leaves the switch, not the loop: the untouched chain still goes through the
                // checks below.
                if (routes.empty())
                    break;
                chords::RouteInsertion in;
                in.chords = routes[(size_t) pick (0, (int) routes.size() - 1)].chords;
                in.afterSlot = pick (-2, count + 1);
                in.homeKey = r.homeKey;
                in.homeMode = r.homeMode;
                // Drawn independently of the keys the route was built for, so the route's chords
                // need not fit the target key and must still sound as asked.
                in.targetTonic = pick (0, 11);
                in.targetMode = pick (0, 8);
                in.chordBars = pick (0, 1) == 0 ? 0.5 : 1.0;
                const int first = chords::insertRoute (p, in);
                expectSoundsKept (before, p, r.homeKey, r.homeMode, {}, seed + " insertRoute");
                if (first >= 0)
                {
                    std::vector<std::pair<int, int>> asked;
                    for (const auto& c : in.chords)
                        asked.emplace_back (c.root, c.quality);
                    expectInsertedChords (p, first, asked, r.homeKey, r.homeMode, seed + " insertRoute");
                }
                break;
            }
        }
        EXPECT_TRUE (wellFormed (p)) << seed;
        // Stops at the first bad round, so the log shows one failing edit instead of hundreds.
        if (HasFailure())
            return;
    }
}

TEST (ChainEdits, CarriedRouteMovesOnlyTheChordsUpToTheNextKeyChange)
{
    std::mt19937 rng (7);
    auto pick = [&rng] (int lo, int hi)
    { return std::uniform_int_distribution<int> (lo, hi) (rng); };

    for (int round = 0; round < 200; ++round)
    {
        const auto r = randomChain (rng);
        // Keeps room for the two route chords, at most 29 + 2 = 31 slots, so the insertion cannot
        // be refused and `first` can be asserted exactly.
        if (r.chain.count > 29)
            continue;
        const auto before = soundsByTag (r.chain, r.homeKey, r.homeMode);
        auto p = r.chain;
        chords::RouteInsertion in;
        in.chords = { { pick (0, 11), 7 }, { pick (0, 11), 0 } };
        // Always a valid position; -1 puts the route at the very start, where `first` is 0.
        in.afterSlot = pick (-1, r.chain.count - 1);
        in.homeKey = r.homeKey;
        in.homeMode = r.homeMode;
        in.targetTonic = pick (0, 11);
        in.targetMode = pick (0, 8);
        in.carry = true;
        const int first = chords::insertRoute (p, in);
        ASSERT_EQ (first, in.afterSlot + 1);

        // The slots after the route, up to the next key change, may now sound in the new key.
        std::vector<int> carried;
        // Starts past the two route chords and stops before the next key change, whose slot must
        // keep its sound. With 5 slots and `afterSlot` 1 the route takes indexes 2 and 3, and the
        // slots tagged 3, 4, 5 follow at 4 to 6; if index 5 changes key, only tag 3 is exempt.
        for (int i = first + 2; i < p.count && p.slots[(size_t) i].keyTo < 0; ++i)
            carried.push_back (p.slots[(size_t) i].inversion);
        expectSoundsKept (before, p, r.homeKey, r.homeMode, carried, "round " + std::to_string (round));
        EXPECT_TRUE (wellFormed (p));
        if (HasFailure())
            return;
    }
}
} // namespace editsoundpropertytest
