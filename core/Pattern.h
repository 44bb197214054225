#pragma once

// The pattern language in which every accompaniment part and bass figure is written, and its
// parsed form.
//
// A pattern text is a row of space-separated tokens, one token a step; each token names the notes
// of its step relative to the chord that is playing. parsePattern() turns a text (or one of the
// fixed kinds, which stand for a text and a grid) into a Pattern whose lookups the players can do
// on the audio thread by step number alone: everything that needs a search is worked out here.

#include <cstdint>
#include <vector>

namespace theory
{

/** A part as written: a kind word or free text, plus an optional grid. Plain static data. */
struct PatternSpec
{
    const char* kind = ""; // a fixed kind or named figure; any other word means `text` is the pattern
    int32_t bars = 0; // with stepCount: `stepCount` steps span `bars` bars of the metre
    int32_t stepCount = 0; // the grid applies only when both are above 0
    const char* text = ""; // read only when `kind` is not a fixed kind or named figure
    int32_t voices = 0; // copied to the pattern; 0 lets the parser compute it
    bool fromTop = false; // copied to the pattern
};

/** When a step's note sounds, relative to the chord under the step. */
enum class NoteCondition : int32_t
{
    always = 0,
    chordStart = 1, // only on the chord's first step
    notChordStart = 2, // on every step but the chord's first
    lastBeat = 3 // only within the chord's last beat
};

/** How a note bends the chord's third. */
enum class Suspension : int32_t
{
    none = 0,
    sus2 = 1,
    sus4 = 2,
    thirdOnly = 3 // only the tones on the third sound
};

/** How long the notes of a step sound. */
enum class SustainMode : int32_t
{
    asStyle = -1, // a pattern's own setting: follow the style
    gate = 0, // gate x length x hold steps
    toChordEnd = 1,
    toTwoBeatLine = 2 // to the next two-beat line, within the chord
};

/** One note of a step, relative to the current chord. */
struct PatternNote
{
    int32_t tone = 0; // chord-tone index, 0 = first; past the voiced tones: next octave
    bool chordUp = false; // every voiced tone from `tone` upwards instead of one tone
    int32_t octave = 0; // octave shift
    int32_t semitones = 0; // chromatic shift
    int32_t scaleSteps = 0; // shift along the scale of the key
    bool fifth = false; // raised by the chord's fifth
    bool third = false; // raised by the chord's third
    bool below = false; // with fifth or third: the raised tone an octave lower
    float velocityScale = 1.0f; // factor on the part's velocity
    float lengthScale = 1.0f; // factor on the note's length; 0 never sounds but still counts
    bool hold = false; // held to the end of the chord
    NoteCondition condition = NoteCondition::always;
    float offset = 0.0f; // start delay in steps
    Suspension suspension = Suspension::none;
};

/** One step of a pattern; no notes is a rest. */
struct PatternStep
{
    std::vector<PatternNote> notes;
    bool anticipate = false; // the step may take the next slot's chord early
    float volume = -1.0f; // -1: no volume option on this step
};

/** One parsed part: a cycle of steps. Never changed after parsing. */
struct Pattern
{
    double stepLength = 0.5; // quarter-note beats per step
    std::vector<PatternStep> steps; // one per token, in text order
    std::vector<int32_t> holdSteps; // per step: steps to the next step with notes (cyclic)
    std::vector<float> volumes; // empty, or one per step when any step has a volume
    bool once = false; // hold one chord per slot instead of stepping
    bool fromTop = false; // number chord tones from the highest voiced tone down
    int32_t voices = 3; // chord voices prepared before numbering tones
    int32_t swung = -1; // -1 as the style; 0 straight; 1 swung
    SustainMode sustainMode = SustainMode::asStyle;
};

/** Parses a part for a metre text ("3/4", "6/8"; anything else is four quarter notes).
    Never fails: what the language does not use is skipped. Safe on any thread, but allocates. */
Pattern parsePattern (const PatternSpec& spec, const char* meter);

} // namespace theory
