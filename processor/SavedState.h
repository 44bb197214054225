#pragma once

// The pieces of the saved state that need no processor: reading and writing chain slots, kept melody
// notes, the chord explorer's settings and the guitar shapes, the corrections older states need, and
// the reduced form the undo history and the sections compare.
//
// Saved states come from host projects and preset files, so every reader here treats its input as
// outside input: numbers are limited to their ranges, nothing is trusted to be well formed.

#include "core/Theory.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace savedstate
{
// Element and attribute names of the state document.
inline constexpr const char* rootTag = "PARAMS";
inline constexpr const char* progressionTag = "PROGRESSION";
inline constexpr const char* slotTag = "SLOT";
inline constexpr const char* variantsTag = "VARIANTS";
inline constexpr const char* melodyKeepTag = "MELODYKEEP";
inline constexpr const char* hostedTag = "HOSTED";
inline constexpr const char* paramTag = "PARAM";

// The version of the sound lists this build writes; states without it use the first lists.
inline constexpr int currentSoundListVersion = 2;

// Deeper documents are refused before parsing: the parser recurses once per level, and a host's
// state thread may have a small stack. Real states are four levels deep.
inline constexpr int maxNesting = 64;

// Limits on what a state may hold, each checked before anything of that size is parsed or
// allocated. Real states are a few kilobytes; the largest this program writes (a full chain, a kept
// melody of 1024 notes and two stored sections as large) stays below half a megabyte.
//
// The whole block of the plug-in, and of the application without a hosted instrument's own state.
inline constexpr int maxOwnStateBytes = 4 << 20;
// A hosted instrument's own state (application); a larger one is not saved, the instrument then
// starts with its defaults.
inline constexpr int maxHostedStateBytes = 32 << 20;
// The whole block as a build may read it: its own limit, and the application also the hosted state
// in its base64 form.
constexpr int maxStateBytes (bool withHostedInstrument) noexcept
{
    return withHostedInstrument ? maxOwnStateBytes + maxHostedStateBytes / 3 * 4 + 4 : maxOwnStateBytes;
}
// Character references (&lt; &amp; &#10; ...) in the whole text. The framework's parser copies a
// value once for each reference it decodes, so the time grows with the square of their number;
// this program writes a few dozen.
inline constexpr int maxCharacterReferences = 16384;
// One stored section: a state without sections and without a hosted instrument.
inline constexpr int maxSectionBytes = 1 << 20;
// The JSON text of a user style or melody rhythm (a full one is about two kilobytes).
inline constexpr int maxUserTextChars = 64 << 10;
// Guitar shapes chosen per chord name.
inline constexpr int maxGuitarShapes = 4096;
// Kept melody notes beyond this many are dropped (the audio thread's melody copy holds as many).
inline constexpr int maxKeptNotes = 1024;

/** What a restore refused or cut, for "Quellory state.log" in the logs folder. Repeated lines are
    kept once, and only the first few are kept at all. */
class Problems
{
public:
    void add (const juce::String& line);
    bool isEmpty() const noexcept { return lines.isEmpty(); }
    juce::String text() const;
    /** Appends the lines, with the time, to the state log; nothing when there are none. */
    void writeToLog() const;

    static constexpr int maxLines = 16;

private:
    juce::StringArray lines;
    int dropped = 0;
};

/** The state log, where restores say what they refused or cut. */
juce::File logFile();

// The longest chain in quarter notes: 32 slots of 8 bars of the longest metre (12/8, six dotted quarters).
inline constexpr double maxChainQuarters = theory::maxSlots * 8.0 * 9.0;

/** The document inside a state block, or null when the block is not the framework's XML wrapper, is
    larger than `sizeLimit`, is nested deeper than `maxNesting`, holds more than
    `maxCharacterReferences` references or does not parse. The limits are checked before the parser
    runs; a block in the wrapper that breaks one is named in `problems`. */
std::unique_ptr<juce::XmlElement> parse (const void* data, int sizeInBytes, int sizeLimit = maxStateBytes (true),
                                         Problems* problems = nullptr);

/** Checks a block stored as the framework's base64 text ("<size>.<characters>"): the size must be
    plain decimal, at most `limit`, and the characters must carry that many bytes. Otherwise false,
    with the reason in `problem`. Nothing is allocated. */
bool isStoredBlock (const juce::String& text, size_t limit, juce::String& problem);

/** A block stored as base64 text, decoded once `isStoredBlock` accepts it; otherwise nothing. */
std::optional<juce::MemoryBlock> decodeStoredBlock (const juce::String& text, size_t limit, juce::String& problem);

/** The leading decimal integer of a text: leading blanks and a sign allowed, reading stops at the first
    other character, text that does not start with a number reads as 0; saturates at the int range. */
int leadingInt (const juce::String& text) noexcept;

/** An integer attribute read as `leadingInt`, or `fallback` when absent. */
int intAttribute (const juce::XmlElement& e, const char* name, int fallback);

/** A double in the framework's textual form (shortest text that reads back to the same value). */
juce::String doubleText (double value);

/** One chain slot, every field brought into its range. */
theory::Slot readSlot (const juce::XmlElement& e);
void writeSlot (juce::XmlElement& e, const theory::Slot& slot);

/** The whole chain: every child, whatever its name, is a slot, up to 32. */
theory::Progression readProgression (const juce::XmlElement& list);
void writeProgression (juce::XmlElement& list, const theory::Progression& chain);

/** One kept melody note: start and length limited to the longest chain, pitch and velocity to MIDI. */
theory::MelodyNote readKeptNote (const juce::XmlElement& e);

/** The chord explorer's settings as the `explore` attribute holds them. */
struct Explore
{
    int genre = 0, mood = 1, shift = 0;
    bool dynamic = true;
};
Explore readExplore (const juce::String& text);
juce::String writeExplore (const Explore& explore);

/** The guitar shape chosen per chord name as the `guitarShapes` attribute holds them. Only shapes above
    0 are written; an empty text means the attribute is left out. Reading stops at `maxGuitarShapes`
    items and then sets `cut`. */
std::map<juce::String, int> readGuitarShapes (const juce::String& text, bool* cut = nullptr);
juce::String writeGuitarShapes (const std::map<juce::String, int>& shapes);

/** States written before the sound lists grew name some instruments by their old numbers; renumbers
    the `chordSound`, `melodySound` and `bassSound` values in place. */
void renumberLegacySounds (juce::XmlElement& root, bool currentLists);

/** States written before the velocity spread had its own control take it from the timing spread. */
void addLegacyVelocitySpread (juce::XmlElement& root);

/** Drops every parameter value that is not a finite number, so the parameter keeps its current value. */
void dropUnreadableParameterValues (juce::XmlElement& root);

/** The first child named "PARAM" whose "id" equals `id` (a missing id counts as empty), or null. */
juce::XmlElement* findParamElement (juce::XmlElement& state, const juce::String& id);

/** The state without the interface-only attributes and the sections: what the undo history and the
    sections compare and restore. Empty when the block does not parse. */
juce::MemoryBlock historySnapshot (const void* data, int sizeInBytes);

/** Writes a document back in the state's stored form. */
juce::MemoryBlock toBlock (const juce::XmlElement& xml);
} // namespace savedstate
