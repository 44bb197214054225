#pragma once

// The beat times. Material with a known tempo on a grid from time 0 (a rendered MIDI file) gets that
// grid; everything else gets beats tracked on the onset envelope by dynamic programming, which
// rewards beats on onsets and penalises intervals that stray from the beat period. Too few beats
// fall back to a regular grid at the tempo. The list always ends with the duration of the samples, so
// that every beat interval has an end.

#include <cstddef>
#include <vector>

namespace audiochords
{

struct BeatInputs
{
    double sampleRate = 0.0;
    double duration = 0.0; // seconds of the padded samples
    double tempo = 120.0; // the tempo the tempo stage chose
    double nameTempo = 0.0; // the file name's tempo, 0 for none
    double hintedTempo = 0.0; // the caller's tempo, 0 or less for none
    bool gridFromZero = false; // with a hinted tempo: beats lie on a grid from time 0
    double bestPeriod = 0.0; // the tempo estimate's period in envelope frames
};

/** The beat period in envelope frames that the tracker uses; 0 when it cannot track. */
double trackerPeriod (const BeatInputs& in, size_t envelopeFrames) noexcept;

/** Frame positions of the tracked beats, ascending, extended backwards to the start of the envelope
    (the first may be fractional and negative). Empty when the period is below 2 or the envelope has
    fewer than 4 frames. */
std::vector<double> trackBeats (const std::vector<float>& envelope, double period);

/** Times t = 0, step, 2 step, ... (by repeated addition) while t < limit. */
std::vector<double> regularGrid (double step, double limit);

/** The whole stage: at least two ascending times, the last one the duration. */
std::vector<double> beatTimes (const std::vector<float>& envelope, const BeatInputs& in);

} // namespace audiochords
