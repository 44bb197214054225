#pragma once

// What the chain editor takes from drags: the three drag descriptions ("chord:", "slot:",
// "slots:"), where a drop lands, and the four drop edits on a copy of the chain. Headless.
//
// A description is text from any drag source: every field is read leniently and limited, and no
// index reaches outside the chain's 32 slots.

#include "core/Theory.h"

#include <juce_core/juce_core.h>

namespace chords
{
inline constexpr const char* chordDragPrefix = "chord:";
inline constexpr const char* slotDragPrefix = "slot:";
inline constexpr const char* groupDragPrefix = "slots:";

/** Whether a drag description is one of the three the chain takes. */
bool isChainDragDescription (const juce::String& description);

/** A decimal integer as the descriptions hold it: leading blanks skipped, reading stops at the
    first character that is no part of the number, no digits read as 0; huge values saturate. */
juce::int64 readDecimal (const juce::String& text) noexcept;

/** The slot a "chord:" description drops: a 1-bar triad on degree 0, then with 6 fields or more
    the chord, with 7 the rest flag and with 9 the key change, each limited to its range. */
theory::Slot readDroppedChord (const juce::String& description);

/** The slot index of a "slot:" description (any value; the edits ignore one outside the chain). */
int readDraggedSlot (const juce::String& description) noexcept;

/** The low 32 bits of a "slots:" description. */
juce::uint32 readDraggedMask (const juce::String& description) noexcept;

/** "slots:" with bit (i mod 32) set for each index. */
juce::String groupDragDescription (const juce::Array<int>& indices);

struct DropPlace
{
    int index = 0;
    bool onSlot = false; // lands on slot `index`, otherwise before it
};

/** Where a drop at x lands, given the left edge and width of every slot of the chain in order. */
DropPlace dropPlaceAt (float x, const juce::Array<juce::Range<float>>& slotSpans) noexcept;

/** Replaces the slot under an on-slot drop (it keeps its length and its key change), else inserts
    the dropped chord as a 1-bar slot at the place; a full chain stays as it was. */
void dropChord (theory::Progression& chain, DropPlace place, const theory::Slot& dropped) noexcept;

/** Two slots exchange places whole; nothing when either index lies outside the chain. */
void swapSlots (theory::Progression& chain, int a, int b) noexcept;

struct GroupMove
{
    int first = 0;
    int moved = 0;
};

/** Moves the slots whose bits are set in the mask so that they follow one another, in order,
    before the slot that was at `dropIndex`. Key changes stay at their places, moved slots keep
    their own. */
GroupMove moveGroup (theory::Progression& chain, juce::uint32 mask, int dropIndex) noexcept;
} // namespace chords
