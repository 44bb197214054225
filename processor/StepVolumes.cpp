/*
 * Turns a pattern's step volumes into one gain per sample. For each chunk the ramp works out the
 * quarter-note position, envelopeStepIndex() picks the step sounding there, and the gain moves
 * towards that step's volume. The caller keeps the gain between blocks, so the envelope carries on
 * where the last block ended.
 */
#include "processor/StepVolumes.h"

#include "core/Pattern.h"

#include <juce_core/juce_core.h>

#include <cmath>

namespace mixing
{
namespace
{
// Bar numbers and step counts stay far inside the integer range whatever the host reports.
constexpr double largestCount = 1.0e9;

double limitedFloor (double x) noexcept
{
    return std::isfinite (x) ? juce::jlimit (-largestCount, largestCount, std::floor (x)) : 0.0;
}
} // namespace

int envelopeStepIndex (double q, const BarGrid& grid, double stepLength, int stepCount) noexcept
{
    if (stepCount <= 0 || !(stepLength > 0.0) || !(grid.barLength > 0.0))
        return 0;

    const double bar = limitedFloor ((q - grid.originPpq) / grid.barLength + grid.originIndex + 1.0e-9);
    const double offset = q - ((bar - grid.originIndex) * grid.barLength + grid.originPpq);
    const double step = limitedFloor (offset / stepLength + 1.0e-9);

    double index = step;
    const double spanBars = stepCount * stepLength / grid.barLength;
    const double wholeBars = std::round (spanBars);

    if (spanBars >= 0.999999 && std::abs (spanBars - wholeBars) <= 1.0e-6)
    {
        // The double fmod keeps bars before the origin in range: bar -1 of a 2-bar cycle becomes
        // 1. With 8 steps of 1 quarter note in bars of 4, position 5 is bar 1, step 1, so the
        // index is 1 * 4 + 1 = 5.
        const double barInCycle = std::fmod (std::fmod (bar, wholeBars) + wholeBars, wholeBars);
        index = std::round ((barInCycle * grid.barLength + step * stepLength) / stepLength); // halves away from zero
    }

    const auto count = (juce::int64) stepCount;
    const auto wrapped = ((juce::int64) limitedFloor (index) % count + count) % count;
    return (int) wrapped;
}

void fillStepVolumeRamp (float* gains, int numSamples, float& gain, const theory::Pattern* pattern,
                         const BarGrid& grid, float scale) noexcept
{
    const bool hasVolumes = pattern != nullptr && !pattern->volumes.empty();

    for (int chunkStart = 0; chunkStart < numSamples; chunkStart += envelopeChunk)
    {
        const int length = std::min (envelopeChunk, numSamples - chunkStart);
        float target = 1.0f;

        if (hasVolumes)
        {
            const double q = grid.position + chunkStart * grid.quartersPerSample;
            const int count = (int) pattern->volumes.size();
            target = pattern->volumes[(size_t) envelopeStepIndex (q, grid, pattern->stepLength, count)];
        }

        const float old = gain;
        // Each chunk covers half the remaining distance, so from 0 towards 1 the gain reaches 0.5,
        // then 0.75. `scale` is applied only to the output and never enters the kept gain.
        const float next = old + (target - old) * 0.5f;
        gain = next;

        const float slope = (next - old) / (float) length;
        for (int k = 0; k < length; ++k)
            gains[chunkStart + k] = (old + (float) k * slope) * scale;
    }
}

} // namespace mixing
