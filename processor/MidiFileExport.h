#pragma once

// The chain as a Standard MIDI File (format 1, 960 ticks per quarter note): one pass as the player
// plays it, for saving the chain, saving the score and the MIDI drag. Also the safe writing of any
// MIDI file that the program hands to the user.

#include "core/SafeFile.h"

#include <juce_audio_basics/juce_audio_basics.h>

class TonvexProcessor;

namespace theory
{
struct Progression;
}

namespace offline
{

struct Metre;

inline constexpr int ticksPerQuarter = 960;

/** Parts as the file names them, in track order: Chords 0, Bass 1, Melody 2, Drums 3. */
inline constexpr const char* partNames[4] { "Chords", "Bass", "Melody", "Drums" };

/** The tempo and time-signature meta events at tick 0. */
juce::MidiMessage tempoEvent (double bpm);
juce::MidiMessage timeSignatureEvent (const Metre& metre);

/** A sequence holding those two events. */
juce::MidiMessageSequence metaEvents (double bpm, const Metre& metre);

/** One pass of the chain as note events in ticks, before pairing: chords (channel 1), bass (2),
    drums (10, only where the deliverable plays drums) and melody (3). onlyPart -1 renders all
    parts, 0..3 one of them (the other parts' random draws are made all the same). */
juce::MidiMessageSequence renderChainEvents (const TonvexProcessor& processor, int onlyPart);

/** The file name of an export: the chord symbols of the non-rest slots, "#" as "s" and "/" as "_",
    a part prefix when onlyPart is 0..3, at most 80 characters, then ".mid". */
juce::String exportFileName (const theory::Progression& progression, int key, int mode, int onlyPart);

/** Opens the stream a file is written through; tests give one that fails. */
using StreamOpener = safefile::StreamOpener;

/** Writes the file beside `target` and then puts it in its place (safefile::replaceFile), so an
    existing file survives a failed write. True only when every byte reached the file and the
    replacement succeeded; otherwise `error` says why and `target` is as it was. */
bool writeMidiFileSafely (const juce::MidiFile& file, const juce::File& target, juce::String& error,
                          const StreamOpener& openStream = {});

/** Writes one pass of the chain into the user's private temporary folder and returns the file.
    multiTrack: a meta track and one track per part, else one track. onlyPart: -1 all parts, 0..3 one.
    Returns a file that does not exist (juce::File()) when the file could not be written; `error`
    then says why. */
juce::File exportProgressionMidi (const TonvexProcessor& processor, bool multiTrack, int onlyPart,
                                  juce::String* error = nullptr, const StreamOpener& openStream = {});

} // namespace offline
