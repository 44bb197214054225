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

// Kept melody notes beyond this many are dropped (the audio thread's melody copy holds as many).
inline constexpr int maxKeptNotes = 1024;

// The longest chain in quarter notes: 32 slots of 8 bars of the longest metre (12/8, six dotted quarters).
inline constexpr double maxChainQuarters = theory::maxSlots * 8.0 * 9.0;

/** The document inside a state block, or null when the block is not the framework's XML wrapper, is
    nested deeper than `maxNesting` or does not parse. */
std::unique_ptr<juce::XmlElement> parse (const void* data, int sizeInBytes);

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
    0 are written; an empty text means the attribute is left out. */
std::map<juce::String, int> readGuitarShapes (const juce::String& text);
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
