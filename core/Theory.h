#pragma once

// The music vocabulary shared by the whole program: slots, chains, chords, melody notes,
// the constant tables of modes, chord qualities, chord types, metres and key names, and the
// functions that turn slots into chords.
//
// Everything here is a plain value type or constant data: no allocation, no locks, no state,
// so it is safe on the audio thread and on any number of other threads at once.
// The tables are constexpr, so they exist before any code runs.

#include <array>
#include <cstdint>

namespace theory
{

inline constexpr int maxSlots = 32;
inline constexpr int numModes = 9;
inline constexpr int numChordQualities = 27;
inline constexpr int numChordTypes = 5;
inline constexpr int numTimeSignatures = 6;
inline constexpr int maxChordTones = 7;

//==============================================================================
// Value types

/** One slot of a chain. The field names double as the attribute names of the saved state. */
struct Slot
{
    int32_t degree = 0; // 0..6, scale degree of the root above the tonic in effect (non-chromatic)
    int32_t type = 0; // 0..4, row of the chord types (non-chromatic)
    int32_t inversion = 0; // 0..4, handed to the voicing only
    double bars = 1.0; // 0.125..8, length in bars of the current metre
    bool chromatic = false; // chord given by rootSemi and quality instead of degree and type
    int32_t rootSemi = 0; // 0..11, root of a chromatic chord above the tonic in effect
    int32_t quality = 0; // 0..26, row of chordQualityTable for a chromatic chord
    int32_t bassSemi = -1; // -1 or 0..11, slash bass above the tonic in effect; negative = none
    bool rest = false; // lasts `bars` but sounds nothing; chord fields are kept
    int32_t keyTo = -1; // -1 or 0..11, key change to this many semitones above the main key
    int32_t keyMode = 0; // 0..8, mode from this slot on (only when keyTo >= 0)
};

/** The chain: fixed size so that it can be copied whole between threads. */
struct Progression
{
    int32_t count = 0; // 0..32, slots that belong to the chain
    std::array<Slot, maxSlots> slots {}; // only the first `count` are part of the chain
};

/** A built chord. */
struct Chord
{
    int32_t root = 0; // pitch class 0..11
    int32_t count = 0; // number of tones, 3..7 for built chords
    std::array<int32_t, maxChordTones> intervals {}; // ascending semitones above the root; unused entries 0
    int32_t quality = -1; // chordQualityTable row of a chromatic slot, -1 when from the scale
    int32_t bass = -1; // slash bass pitch class, -1 for none; never equal to root
};

/** One note of a melody. */
struct MelodyNote
{
    double start = 0.0; // quarter-note beats from the start of the chain
    double length = 0.0; // quarter-note beats
    int32_t pitch = 0; // MIDI note 0..127
    int32_t velocity = 0; // MIDI velocity
};

/** Twelve flags indexed by pitch class. */
using PitchClassFlags = std::array<bool, 12>;

//==============================================================================
// Constant tables (a row index is also the value of the choice parameter that selects it)

struct Mode
{
    const char* name; // interface text: a Russian source text in UTF-8 (wrap with
        // juce::String::fromUTF8), shown through translate
    std::array<int32_t, 7> intervals; // scale degrees in semitones above the tonic
    int32_t parentOffset; // semitones from the parent major scale's tonic up to this mode's tonic
    bool minor; // third degree 3 semitones above the tonic
};

inline constexpr std::array<Mode, numModes> modeTable { {
    // name                          intervals                   parentOffset minor
    { "Мажор (ионийский)", { 0, 2, 4, 5, 7, 9, 11 }, 0, false },
    { "Минор (эолийский)", { 0, 2, 3, 5, 7, 8, 10 }, 9, true },
    { "Дорийский", { 0, 2, 3, 5, 7, 9, 10 }, 2, true },
    { "Фригийский", { 0, 1, 3, 5, 7, 8, 10 }, 4, true },
    { "Лидийский", { 0, 2, 4, 6, 7, 9, 11 }, 5, false },
    { "Миксолидийский", { 0, 2, 4, 5, 7, 9, 10 }, 7, false },
    { "Локрийский", { 0, 1, 3, 5, 6, 8, 10 }, 11, true },
    { "Гармонический минор", { 0, 2, 3, 5, 7, 8, 11 }, 9, true },
    { "Мелодический минор", { 0, 2, 3, 5, 7, 9, 11 }, 9, true },
} };

struct ChordQuality
{
    const char* suffix; // written after the root in a chord symbol
    int32_t count; // number of tones
    std::array<int32_t, maxChordTones> intervals; // semitones above the root; unused entries 0
};

inline constexpr std::array<ChordQuality, numChordQualities> chordQualityTable { {
    // suffix     count  intervals
    { "", 3, { 0, 4, 7 } },
    { "m", 3, { 0, 3, 7 } },
    { "dim", 3, { 0, 3, 6 } },
    { "aug", 3, { 0, 4, 8 } },
    { "sus2", 3, { 0, 2, 7 } },
    { "sus4", 3, { 0, 5, 7 } },
    { "maj7", 4, { 0, 4, 7, 11 } },
    { "7", 4, { 0, 4, 7, 10 } },
    { "m7", 4, { 0, 3, 7, 10 } },
    { "m7b5", 4, { 0, 3, 6, 10 } },
    { "dim7", 4, { 0, 3, 6, 9 } },
    { "7sus4", 4, { 0, 5, 7, 10 } },
    { "6/9", 5, { 0, 4, 7, 9, 14 } },
    { "7b9", 5, { 0, 4, 7, 10, 13 } },
    { "maj9", 5, { 0, 4, 7, 11, 14 } },
    { "9", 5, { 0, 4, 7, 10, 14 } },
    { "m9", 5, { 0, 3, 7, 10, 14 } },
    { "mMaj7", 4, { 0, 3, 7, 11 } },
    { "mMaj9", 5, { 0, 3, 7, 11, 14 } },
    { "6", 4, { 0, 4, 7, 9 } },
    { "11", 6, { 0, 4, 7, 10, 14, 17 } },
    { "m11", 6, { 0, 3, 7, 10, 14, 17 } },
    { "13", 6, { 0, 4, 7, 10, 14, 21 } },
    { "maj13", 6, { 0, 4, 7, 11, 14, 21 } },
    { "m13", 7, { 0, 3, 7, 10, 14, 17, 21 } },
    { "7#11", 6, { 0, 4, 7, 10, 14, 18 } },
    { "maj7#11", 6, { 0, 4, 7, 11, 14, 18 } },
} };

// Chord types, indexed by Slot::type: 0 triad, 1 sus2, 2 sus4, 3 seventh, 4 ninth.
inline constexpr std::array<int32_t, numChordTypes> chordTypeCounts { 3, 3, 3, 4, 5 };

inline constexpr std::array<std::array<int32_t, 5>, numChordTypes> chordTypeSteps { {
    { 0, 2, 4 }, // triad
    { 0, 1, 4 }, // sus2
    { 0, 3, 4 }, // sus4
    { 0, 2, 4, 6 }, // seventh
    { 0, 2, 4, 6, 8 }, // ninth
} };

struct TimeSignature
{
    const char* name;
    double barLength; // quarter-note beats per bar
    double beatLength; // quarter-note beats per metre beat (1.5 when compound)
};

inline constexpr std::array<TimeSignature, numTimeSignatures> timeSignatureTable { {
    { "4/4", 4.0, 1.0 },
    { "3/4", 3.0, 1.0 },
    { "2/4", 2.0, 1.0 },
    { "5/4", 5.0, 1.0 },
    { "6/8", 3.0, 1.5 },
    { "12/8", 6.0, 1.5 },
} };

inline constexpr std::array<const char*, 12> keyNames {
    "C", "C#", "D", "Eb", "E", "F", "F#", "G", "Ab", "A", "Bb", "B"
};

//==============================================================================
// Small helpers

/** Floor modulo 12: a pitch class 0..11 for any integer. */
constexpr int pitchClass (int value) noexcept
{
    const int r = value % 12;
    return r < 0 ? r + 12 : r;
}

/** The tonic and mode that hold at a slot (after key changes). */
struct KeyInEffect
{
    int32_t key = 0;
    int32_t mode = 0;
};

/** Step 1 of slotChord: the key and mode in effect at slot `index` of the chain.
    Searches from min(index, count - 1) down to slot 0 for the latest key change;
    an empty chain or a negative index keeps the main key and mode. */
KeyInEffect keyAtSlot (const Progression& progression, int index, int key, int mode) noexcept;

/** Length of the chain in bars: the sum of `bars` over its first `count` slots. */
double progressionBars (const Progression& progression) noexcept;

/** The slot under a position in bars: the first slot whose running end minus 1e-9 is greater
    than `bar`, or the last slot when there is none. Returns -1 for an empty chain. */
int slotAtBar (const Progression& progression, double bar) noexcept;

/** A copy of the slot with every field brought into the ranges of the slot table
    (the ranges the saved-state reader enforces): degree 0..6, type 0..4, inversion 0..4,
    bars 0.125..8, rootSemi and a non-negative bassSemi/keyTo modulo 12, a negative
    bassSemi/keyTo as -1, quality 0..26, keyMode 0..8. */
Slot limitedToRanges (const Slot& slot) noexcept;

//==============================================================================
// Chords

/** The chord on a scale degree. degree wraps modulo 7, type clamps to 0..4; a sus chord that
    does not fit the scale falls back to the triad on the same degree. */
Chord diatonicChord (int key, int mode, int degree, int type) noexcept;

/** The chord of one slot of a chain, with key changes, chromatic chords and slash basses.
    index is clamped to 0..31 for the slot read. */
Chord slotChord (const Progression& progression, int index, int key, int mode) noexcept;

/** What a melody note meets at a beat: the chord that sounds there (a rest sounds the chord
    before it), the scale of the key in force there, the pitch classes a melody may use (the scale
    less its tones a semitone from a chord tone, plus the chord tones) and a pitch of the chord's
    root, the one of mid - 7 .. mid + 4 for mid the middle of melLo..melHi. An empty chain gives no
    chord, no scale and no allowed tones, with the reference at mid. */
struct HarmonyAtBeat
{
    Chord chord;
    PitchClassFlags scale {};
    PitchClassFlags allowed {};
    int referencePitch = 0;
};

HarmonyAtBeat harmonyAtBeat (const Progression& progression, int key, int mode, double barLength,
                             int melLo, int melHi, double beat) noexcept;

/** The pitch classes a melody may use at `beat` (quarter notes from the start of the chain),
    and in referencePitch a pitch of the chord's root near the middle of melLo..melHi. */
PitchClassFlags allowedPitchesAtBeat (const Progression& progression,
                                      int key, int mode, double barLength, int melLo, int melHi,
                                      double beat, int& referencePitch) noexcept;

/** The same, reading key, mode, barLength, melLo and melHi from a settings record
    (the melody composer's MelodySettings). */
template <typename Settings>
PitchClassFlags allowedPitchesAtBeat (const Progression& progression, const Settings& settings,
                                      double beat, int& referencePitch) noexcept
{
    return allowedPitchesAtBeat (progression, settings.key, settings.mode, settings.barLength,
                                 settings.melLo, settings.melHi, beat, referencePitch);
}

} // namespace theory

// Chord symbols, slot text, note spellings and pitch-class masks belong to the same vocabulary;
// including this header gives them all.
#include "core/ChordSymbols.h"
#include "core/PitchMasks.h"
