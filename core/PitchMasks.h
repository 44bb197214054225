#pragma once

// 12-bit pitch-class masks (bit p = pitch class p, 0 = C) and the choice between flat and
// sharp spelling. Pure functions without allocation: the audio thread calls them for every
// pattern note with scale steps and every corrected played note.

#include "core/Theory.h"

#include <cstdint>

namespace theory
{

/** True when the pitch class is spelled with a flat in the key and mode, false for a sharp. */
bool prefersFlat (int pitchClass, int key, int mode) noexcept;

/** The mask of the key's scale in the mode. */
uint16_t scaleMask (int key, int mode) noexcept;

/** The mask of the chord's pitch classes, its slash bass included. */
uint16_t chordMask (const Chord& chord) noexcept;

/** The pitch classes a note may move to over a chord: the scale respelled to agree with a chord
    that leaves it, without the tones that clash with the chord's third and seventh and the
    minor second above its root. A chord of the key gives the plain scale. */
uint16_t scaleChordMask (const Chord& chord, int key, int mode) noexcept;

/** The first of note + 1 .. note + 12 whose pitch class is in the mask; the note itself when
    the mask is empty. */
int nearestAllowedAbove (int note, uint16_t mask) noexcept;

/** The first of note - 1 .. note - 12 whose pitch class is in the mask; the note itself when
    the mask is empty. */
int nearestAllowedBelow (int note, uint16_t mask) noexcept;

} // namespace theory
