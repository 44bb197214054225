#pragma once

// The key in effect along the chain and the short names of chords and keys that every palette,
// the chain editor, its menus and the modulation planner paint: Roman numerals, chord-category
// colours and key names ("D dor", "Bbm").
//
// Stateless and headless: plain functions of the music types, safe to call from any paint.
// Only the functions returning juce::String allocate.

#include "core/Theory.h"

#include <juce_core/juce_core.h>

#include <array>

namespace chords
{

// Marks written after a key's tonic, by mode 0..8. Shown as written in every language.
inline constexpr std::array<const char*, theory::numModes> modeSuffixes {
    "", "m", " dor", " phr", " lyd", " mix", " loc", " harm", " mel"
};

// Numerals by semitones above the tonic, and by scale degree.
inline constexpr std::array<const char*, 12> chromaticNumerals {
    "I", "bII", "II", "bIII", "III", "IV", "#IV", "V", "bVI", "VI", "bVII", "VII"
};
inline constexpr std::array<const char*, 7> degreeNumerals { "I", "II", "III", "IV", "V", "VI", "VII" };

// Rows of the chord-quality table that the edits and routes name.
enum QualityRow : int
{
    majorRow = 0,
    minorRow = 1,
    diminishedRow = 2,
    augmentedRow = 3,
    majorSeventhRow = 6,
    dominantSeventhRow = 7,
    minorSeventhRow = 8,
    halfDiminishedRow = 9,
    diminishedSeventhRow = 10,
    dominantFlatNinthRow = 13
};
inline constexpr int lastQualityRow = theory::numChordQualities - 1;

// The four chord categories, each with its colour among the skin's part colours.
enum ChordCategory : int
{
    majorCategory = 0, // also augmented
    minorCategory = 1,
    diminishedCategory = 2,
    suspendedCategory = 3
};

/** A mode index brought into 0..8, the rows of the mode table. */
constexpr int limitedMode (int mode) noexcept { return mode < 0 ? 0 : (mode >= theory::numModes ? theory::numModes - 1 : mode); }

/** The key at slot i: the latest key change at or before min(i, count - 1), else the home key
    (also for an empty chain and for i below 0). The tonic is 0..11 and the mode 0..8, whatever
    the stored values. */
theory::KeyInEffect keyInEffect (const theory::Progression& progression, int index, int homeTonic, int homeMode) noexcept;

/** The home key that the raw float values of the `key` and `mode` parameters name: both truncated
    (a host may send any float: one that is not finite counts as 0), then brought into 0..11 and
    0..8. The one rule by which every view reads the home key, so that what one view marks and
    another shows never part on a value between two keys. */
theory::KeyInEffect homeKeyOf (float keyParameter, float modeParameter) noexcept;

/** The key a palette shows: the key in effect at the selected slot, or at the last slot when the
    selection lies outside the chain. The parameters come as the raw float values of `key` and
    `mode` and are read by homeKeyOf. */
theory::KeyInEffect paletteKey (const theory::Progression& progression, int selectedSlot,
                                float keyParameter, float modeParameter) noexcept;

/** Which of the four category colours a chord takes, by its third and fifth. */
int chordCategory (const theory::Chord& chord) noexcept;

/** The Roman numeral of a chord by the distance of its root above the tonic: "bVI+", "ii7",
    "vii" with a half-diminished or diminished mark (translated). */
juce::String chromaticNumeral (const theory::Chord& chord, int semitonesFromTonic);

/** The Roman numeral of a chord on a scale degree (taken modulo 7); never a "7". */
juce::String chordDisplayName (const theory::Chord& chord, int degree);

/** True when the key spells its notes with flats: its parent major tonic is Db, Eb, F, Ab or Bb. */
bool keySpellsWithFlats (int tonic, int mode) noexcept;

/** The name of any pitch class spelled by the rule of a key (flat names in the flat keys). */
const char* pitchNameInKey (int pitchClass, int tonic, int mode) noexcept;

/** The name of a key's tonic without the mode mark ("Bb" for B flat minor): the items of a
    tonic combo box and the tonic buttons. */
const char* tonicName (int tonic, int mode) noexcept;

/** The short name of a key: its tonic and the mode's suffix ("D dor", "Bbm", "F#"). The one
    key-name rule of the program; not translated. */
juce::String keyDisplayName (int tonic, int mode);

} // namespace chords
