/*
 * Reduces a slot to what is heard and compares slots and chains, so tests can tell a respelled
 * chord from a changed one. soundAt resolves a slot in the key in effect there and folds its tones
 * through maskOf into a Sound, while sameSlot and sameChain compare the stored fields instead.
 */
#pragma once

#include "core/Theory.h"

#include <gtest/gtest.h>

#include <ostream>

// What a slot of a chain sounds, and whole-chain comparison, for the edit and route tests.
namespace chaintest
{
struct Sound
{
    bool rest = false;
    int root = 0;
    unsigned mask = 0; // pitch classes of the chord's tones
    int bass = -1;

    // Two rests are equal whatever their other fields hold, since soundAt fills in root, mask and
    // bass for rests too.
    bool operator== (const Sound& o) const
    {
        return rest == o.rest && (rest || (root == o.root && mask == o.mask && bass == o.bass));
    }
    bool operator!= (const Sound& o) const { return !(*this == o); }
};

inline std::ostream& operator<< (std::ostream& os, const Sound& s)
{
    if (s.rest)
        return os << "rest";
    return os << "root " << s.root << " mask " << s.mask << " bass " << s.bass;
}

// Octaves and order are lost: C E G gives bits 0, 4 and 7, mask 145, in any inversion.
inline unsigned maskOf (const theory::Chord& chord)
{
    unsigned mask = 0;
    for (int k = 0; k < chord.count; ++k)
        mask |= 1u << theory::pitchClass (chord.root + chord.intervals[(size_t) k]);
    return mask;
}

inline Sound soundAt (const theory::Progression& p, int i, int homeKey, int homeMode)
{
    Sound s;
    s.rest = p.slots[(size_t) i].rest;
    const auto chord = theory::slotChord (p, i, homeKey, homeMode);
    s.root = chord.root;
    s.mask = maskOf (chord);
    s.bass = chord.bass;
    return s;
}

// A field added to Slot must be added here, or edits to it go unnoticed.
inline bool sameSlot (const theory::Slot& a, const theory::Slot& b)
{
    return a.degree == b.degree && a.type == b.type && a.inversion == b.inversion && a.bars == b.bars && a.chromatic == b.chromatic && a.rootSemi == b.rootSemi && a.quality == b.quality && a.bassSemi == b.bassSemi && a.rest == b.rest && a.keyTo == b.keyTo && a.keyMode == b.keyMode;
}

inline ::testing::AssertionResult sameChain (const theory::Progression& a, const theory::Progression& b)
{
    if (a.count != b.count)
        return ::testing::AssertionFailure() << "count " << a.count << " vs " << b.count;
    // Goes over the whole array, so slots beyond count must match as well.
    for (size_t i = 0; i < a.slots.size(); ++i)
        if (!sameSlot (a.slots[i], b.slots[i]))
            return ::testing::AssertionFailure() << "slot " << i << " differs";
    return ::testing::AssertionSuccess();
}
} // namespace chaintest
