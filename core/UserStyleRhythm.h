#pragma once

// User melody rhythms: note starts, lengths, accents and fixed pitches that the user draws for the
// composed melody, on a grid of sixteenth-note steps. Their JSON form is the content of ".qlrhythm"
// files and of the processor's `userMelRhythm` state.

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

namespace userstyle
{

inline constexpr int maxRhythmBars = 4;
inline constexpr int minRhythmBarSteps = 4;
inline constexpr int maxRhythmBarSteps = 32;
inline constexpr int rhythmFormatVersion = 1;

/** The degree of a note whose pitch the composer chooses. */
inline constexpr int32_t freeDegree = 99;
inline constexpr int32_t lowestDegree = -4;
inline constexpr int32_t highestDegree = 11;

/** The editor's label of the free-degree row (Russian source text, shown through the translation lookup). */
inline constexpr const char* freeDegreeLabel = "авто";

/** A drawn melody rhythm. A fresh record is not sized yet: apply resizeMelodyRhythm() before anything
    else reads it. Sized, the three sequences hold bars x barSteps entries, no note runs past the end
    and every degree is freeDegree or within lowestDegree..highestDegree. Entry b x barSteps + s is
    step s of bar b. */
struct MelodyRhythm
{
    juce::String name; // may be empty
    int32_t bars = 1; // 1..4
    int32_t barSteps = 16; // sixteenths per bar, 4..32
    std::vector<int32_t> steps; // per step: length in steps of the note starting there, 0 none
    std::vector<bool> accents; // per step: that note is accented
    std::vector<int32_t> degrees; // per step: allowed tones above (+) or below (-) the chord's reference note, or 99
};

/** Fills the record from JSON text. False, with the record untouched, when the text is not a JSON
    object with an array "steps"; every other fault is mended. */
bool readMelodyRhythm (const juce::String& text, MelodyRhythm& rhythm);

/** The JSON text of a sized record, on one line. */
juce::String writeMelodyRhythm (const MelodyRhythm& rhythm);

/** Sets both sizes (bars held to 1..4, barSteps to 4..32) and re-lays the sequences: added bars repeat
    the old ones in turn, added steps per bar are empty, removed ones are dropped, and a note that
    would run past the new end is cut there. */
void resizeMelodyRhythm (MelodyRhythm& rhythm, int bars, int barSteps);

} // namespace userstyle
