#pragma once

// The tuning of the recording and its pitch-class profiles. The tuning is read from the spectral
// peaks between 100 Hz and 2000 Hz; every bin of a 4096-point spectrum is then mapped to the nearest
// note under that tuning, and every hop of 512 samples becomes a treble profile (notes G2 to C6) and
// a bass profile (E1 to D3) of note saliences that credit a note with its harmonics 2 to 6.

#include <array>
#include <cstddef>
#include <vector>

namespace audiochords
{

/** Twelve values per pitch class, 0 = C. */
using PitchProfile = std::array<float, 12>;

inline constexpr int chromaFrameSize = 4096;
inline constexpr int chromaHop = 512;
inline constexpr int chromaBins = chromaFrameSize / 2;

/** The analysis pads shorter sample lists with zeros to this many samples before these stages. */
inline constexpr size_t minimumPaddedCount = chromaFrameSize + 1;

/** The bins searched for tuning peaks: those of 100 Hz and 2000 Hz, kept inside 2..2046. */
int tuningPeakLow (double sampleRate) noexcept;
int tuningPeakHigh (double sampleRate) noexcept;

/** Semitones by which the recording sits above A = 440 Hz, in (-0.5, 0.5]; 0 without peaks.
    `count` is the padded sample count (at least minimumPaddedCount). */
double estimateTuning (const float* samples, size_t count, double sampleRate);

/** For each bin 0..2047 of a 4096-point spectrum its nearest note (MIDI numbering) under the tuning,
    or -1 for bin 0 and for notes outside 24..119. */
std::vector<int> binNotes (double sampleRate, double tuning);

struct ChromaFrames
{
    std::vector<PitchProfile> treble, bass;
    std::vector<double> times; // the centre of each frame's window, seconds
};

/** One pair of profiles per hop of 512 samples. `count` is the padded sample count. */
ChromaFrames chromaFrames (const float* samples, size_t count, double sampleRate, const std::vector<int>& binNote);

/** The saliences of notes 0..127 from the note peaks (the largest bin magnitude of each note): a note
    without a peak of its own gets 0, whatever lies above it. Only notes 28..84 are computed. */
void noteSaliences (const float* notePeaks, float* salience) noexcept;

} // namespace audiochords
