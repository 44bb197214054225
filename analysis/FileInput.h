#pragma once

// Audio and MIDI files as the chord analysis reads them: which files count, how audio is decoded and
// averaged down to about 11025 Hz, how a MIDI file becomes notes and a rendering of sines, the hints
// each kind of file gives, and the whole analysis of one file as a drop runs it on its worker.

#include "analysis/ChordAnalysis.h"
#include "analysis/ExtendedChords.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <memory>
#include <vector>

namespace audiochords
{
inline constexpr const char* audioExtensions = "wav;aif;aiff;mp3;m4a;aac;flac;ogg;caf";
inline constexpr const char* midiExtensions = "mid;midi;smf";

inline constexpr double analysisRate = 11025.0;
inline constexpr double longestSeconds = 240.0; // of a file, only this much is read
inline constexpr double shortestSeconds = 0.3;
inline constexpr int readBlockFrames = 65536;

// Readers whose rate lies outside this range are not believed.
inline constexpr double lowestFileRate = 1000.0, highestFileRate = 768000.0;
// A MIDI file's tempo is kept within the range the side chain takes from a host.
inline constexpr double lowestMidiTempo = 20.0, highestMidiTempo = 400.0;
// Larger MIDI files are refused before they are read: no song needs more.
inline constexpr juce::int64 largestMidiFileBytes = 16 * 1024 * 1024;
// A MIDI file with more notes, or more seconds of notes added together, is refused rather than
// rendered for minutes: a long song of dense chords stays well below both.
inline constexpr size_t mostMidiNotes = 100000;
inline constexpr double mostNoteSeconds = 50000.0;

/** The first path whose extension is an audio or a MIDI one (any case); an empty File when none is. */
juce::File findAnalysableFile (const juce::StringArray& paths);

bool isMidiFile (const juce::File& file);

/** The whole factor by which a file rate is averaged down: rate / 11025 rounded (halves to even), at least 1. */
int decimationFactor (double fileRate) noexcept;

/** A reader for an audio file: the framework's formats that claim its extension (WAV, AIFF, FLAC,
    Ogg Vorbis, MP3), then FFmpeg for M4A, AAC and CAF, then, for an MP3 file none of them opens, the
    same formats again from the first frame sync after its ID3v2 tag (when the tag's size fits in the file). */
std::unique_ptr<juce::AudioFormatReader> openAudioFile (const juce::File& file);

/** Where the MP3 data of a file with an unreadable start begins: past a fitting ID3v2 tag, the first
    0xFF followed by a byte of 0xE0 or more; -1 when there is none. Reads the stream in pieces. */
juce::int64 mp3FrameStart (juce::InputStream& stream);

/** What one file gives the analysis. */
struct FileInput
{
    std::vector<float> samples; // mono
    double rate = 0.0;
    Hints hints;
    juce::String error; // "format", "short" or "empty"; empty when the samples can be analysed
    bool midi = false;
    std::vector<NoteSpan> notes; // a MIDI file's notes outside channel 10
    double duration = 0.0; // a MIDI file's rendered seconds
    double fileTempo = 0.0; // a MIDI file's tempo from tick 0, 0 when none
};

/** Decodes a reader's first 240 s, the mean of its first two channels averaged down by
    decimationFactor; "format" for a rate outside 1 kHz..768 kHz or no channel, "short" below 0.3 s. */
FileInput decodeAudio (juce::AudioFormatReader& reader, const std::atomic<bool>* cancel = nullptr);

/** A MIDI file's notes and tempo; error "format" when it does not open or parse, "empty" without notes. */
FileInput readMidiNotes (juce::InputStream& stream);

/** The notes as sines at 11025 Hz over `duration` seconds. */
std::vector<float> renderNotes (const std::vector<NoteSpan>& notes, double duration);

/** The samples, rate and hints of one audio or MIDI file. */
FileInput readForAnalysis (const juce::File& file, const std::atomic<bool>* cancel = nullptr);

/** The analysis of what a file gave: the error it carries, or analyseSamples and, for a MIDI file,
    its own tempo and the extended chords of its notes. */
Result analyseInput (FileInput input, const std::atomic<bool>* cancel = nullptr);

/** The analysis of one file, as a drop runs it: read, analyse, and for a MIDI file its own tempo and
    the extended chords of its notes. Stops early, with error "cancelled", once `cancel` is set. */
Result analyseFile (const juce::File& file, const std::atomic<bool>* cancel = nullptr);
} // namespace audiochords
