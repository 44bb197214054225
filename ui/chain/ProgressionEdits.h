#pragma once

// Edits of the chain that keep its key changes and the spelling of its chords consistent: the
// musical core of the slot menu, the chain editor's drops and the modulation planner.
//
// Each works in place on the private copy of the chain that an edit receives, never locks,
// publishes or repaints, and keeps 0 <= count <= 32. Indices come from menus, drags and saved
// states: out-of-range ones are refused, leaving the chain as it was.

#include "core/Theory.h"

#include <utility>
#include <vector>

namespace chords
{

/** One chord to insert: a root pitch class and a row of the chord-quality table. */
struct LeadInChord
{
    int root = 0;
    int quality = 0;
};

using LeadIn = std::vector<LeadInChord>;

// Kinds of tonicisation.
enum TonicisationKind : int
{
    dominantLeadIn = 0, // V7
    twoFiveLeadIn = 1, // ii-V (half-diminished and 7b9 before a minor target)
    diminishedLeadIn = 2, // leading-note diminished seventh
    dominantChainLeadIn = 3 // V7 of V, then V7
};

/** The slot read in one key and rewritten for another so that it sounds the same: a scale chord
    of the new key when one matches it exactly, else a chromatic chord. Rests come back as they
    were; inversion, length and key change are kept. With both keys equal it normalises a
    chromatic chord that the scale holds into its degree and type. */
theory::Slot respellSlot (const theory::Slot& slot, int fromTonic, int fromMode, int toTonic, int toMode) noexcept;

/** Puts a key change to (newTonic, newMode) on slot i and rewrites slot i and the slots it
    now governs, up to the next key change, so that they keep their sound. */
void setKeyChange (theory::Progression& progression, int i, int homeKey, int homeMode, int newTonic, int newMode) noexcept;

/** Moves a slot; its key change stays at its place in the chain (the next slot takes it over
    when it has none). The moved chord is not rewritten, so it sounds in the key of its new place.
    A move onto the slot's own place changes nothing. */
void moveSlot (theory::Progression& progression, int from, int to) noexcept;

/** Removes a slot; its key change passes to the next slot when that has none. */
void removeSlot (theory::Progression& progression, int i) noexcept;

/** Inserts chords that lead into slot i, taking the second half of the slot before it (the
    chain's last slot before slot 0). Returns the index of the first inserted chord, or -1,
    with the chain unchanged, when the list is empty, i is outside the chain or the chain would
    grow beyond 32 slots. */
int insertLeadIn (theory::Progression& progression, int i, int homeKey, int homeMode, const LeadIn& chords);

/** Lead-in chords that make slot i sound like a temporary tonic (kinds above). Returns the index
    of the first inserted chord, or -1 when i is outside the chain, slot i is a rest, or there is
    no room. */
int tonicise (theory::Progression& progression, int i, int homeKey, int homeMode, int kind);

/** The lead-in list of a tonicisation of a chord (any other kind counts as the dominant). */
LeadIn tonicisationChords (const theory::Chord& target, int kind);

} // namespace chords
