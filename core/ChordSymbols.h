#pragma once

// Chord symbols ("F#m7", "Bb7/D"), the two spellings of the pitch classes, and the compact
// text of a slot that drag descriptions, the chord analysis and the melody signature use.
//
// The spellings are constant data for any thread. The functions that return juce::String
// allocate the returned text and are meant for the interface, the analysis and the export,
// never for the audio thread.

#include "core/Theory.h"

#include <juce_core/juce_core.h>

namespace theory
{

inline constexpr std::array<const char*, 12> sharpNoteNames {
    "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"
};

inline constexpr std::array<const char*, 12> flatNoteNames {
    "C", "Db", "D", "Eb", "E", "F", "Gb", "G", "Ab", "A", "Bb", "B"
};

/** The name of a pitch class (floor modulo 12) in the spelling that the key and mode prefer. */
const char* noteName (int pitchClass, int key, int mode) noexcept;

/** The chord symbol of a chord spelled in a key and mode (the key and mode in effect at its slot).
    ASCII only. */
juce::String chordSymbol (const Chord& chord, int key, int mode);

/** The slot's text: chromatic,degree,type,rootSemi,quality,bassSemi,rest[,keyTo,keyMode].
    Inversion and length are not part of it. ASCII only. */
juce::String describeSlot (const Slot& slot);

/** Reads a text written by describeSlot back into `slot`. On success every field the text
    carries is set, brought into the ranges of the slot table (values read from a text are
    never used raw), keyTo becomes -1 and keyMode 0 when the text has no key change, and
    `inversion` and `bars` are left as they were in `slot`. Returns false, leaving `slot`
    unchanged, when the text is not seven or nine comma-separated integers. */
bool readSlotDescription (const juce::String& text, Slot& slot) noexcept;

} // namespace theory
