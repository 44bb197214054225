#pragma once

// The chroma frames brought onto the beat grid, the range of beats that carries music, and the key:
// a linear model over the average treble and bass profiles scores the 24 major and minor keys.

#include "analysis/Chroma.h"

#include <array>
#include <vector>

namespace audiochords
{

struct BeatChroma
{
    std::vector<PitchProfile> treble, bass; // per beat interval, the sums of its chroma frames
    std::vector<float> energy; // per beat interval, the sum of its treble values
    int firstBeat = 0, lastBeat = -1; // the loud-enough range, inclusive
    bool silent = true; // no beat interval has treble energy
};

/** Sums the frames whose times lie in each interval [beatTimes[i], beatTimes[i + 1]) and finds the
    range of intervals with at least 0.15 of the loudest interval's energy. */
BeatChroma chromaPerBeat (const std::vector<PitchProfile>& trebleChroma, const std::vector<PitchProfile>& bassChroma,
                          const std::vector<double>& chromaTimes, const std::vector<double>& beatTimes);

struct KeyChoice
{
    std::array<double, 24> scores {}; // major keys on tonics 0..11, then minor keys
    int key = 0; // tonic pitch class
    int mode = 0; // 0 major, 1 minor
};

/** Scores the keys from average profiles: treble profiles normalised to sum 1, bass likewise. */
KeyChoice keyFromProfiles (const std::array<double, 12>& treble, const std::array<double, 12>& bass);

/** Averages the frames whose treble energy is above 0.15 of the loudest frame's (and above 0) and
    scores the keys from them; without a frame with energy, C major with all scores 0 (the analysis
    stops as silent before it gets there). */
KeyChoice keyModel (const std::vector<PitchProfile>& trebleChroma, const std::vector<PitchProfile>& bassChroma);

} // namespace audiochords
