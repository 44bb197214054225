#pragma once

#include <vector>

namespace theory
{
struct Pattern;
}

// Step-volume envelopes: a pattern may give each of its steps a volume, which the renderer applies
// to a part bus as a smoothed gain. The gain moves once per 32-sample chunk and is ramped linearly
// inside the chunk, so the step is looked up only once per chunk and no zipper noise is heard.
namespace mixing
{

inline constexpr int envelopeChunk = 32;

// Where a block lies on the bar grid.
struct BarGrid
{
    double position = 0.0; // the block's position, quarter notes
    double quartersPerSample = 0.0;
    double barLength = 4.0; // quarter notes per bar
    double originPpq = 0.0; // a bar line's position ...
    double originIndex = 0.0; // ... and its bar number
};

// The step of a pattern of `stepCount` steps of `stepLength` quarter notes that sounds at
// quarter-note position q. A pattern spanning a whole number of bars runs across those bars;
// any other pattern starts again at every bar line. 0 for a pattern without steps.
int envelopeStepIndex (double q, const BarGrid& grid, double stepLength, int stepCount) noexcept;

// Fills gains[0 .. numSamples) with the envelope of one block and moves `gain` on. `volumes` are
// the pattern's step volumes; null (or an empty list) means a target of 1 throughout. Every gain
// is multiplied by `scale`.
void fillStepVolumeRamp (float* gains, int numSamples, float& gain, const theory::Pattern* pattern,
                         const BarGrid& grid, float scale) noexcept;

} // namespace mixing
