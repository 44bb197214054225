#include "processor/QuietReverb.h"

#include <algorithm>
#include <cmath>

namespace mixing
{
namespace
{
// JUCE's reverb at 44.1 kHz: its comb and all-pass delays, the spread of the right channel, how
// the room size becomes the combs' feedback and how long its levels glide (juce_Reverb.h).
constexpr int longestComb = 1617;
constexpr int allPassTotal = 556 + 441 + 341 + 225;
constexpr int stereoSpread = 23;
constexpr int allPassCount = 4;
constexpr double allPassFeedback = 0.5;
constexpr float roomScale = 0.28f, roomOffset = 0.7f;
constexpr double glideSeconds = 0.01;

constexpr double decay = 1.0e-6; // 120 dB

// The most the rounding floor reaches per unit of wet gain, with a margin: measured at 0.4 to 0.5
// of it (about 2e-6 at a wet gain of 0.83) at 22.05 to 96 kHz.
constexpr float roundingFloorPerWetGain = 1.0e-5f;
constexpr float wetScale = 3.0f; // juce_Reverb.h scales the wet level by this

bool sameParameters (const juce::Reverb::Parameters& a, const juce::Reverb::Parameters& b) noexcept
{
    return a.roomSize == b.roomSize && a.damping == b.damping && a.wetLevel == b.wetLevel && a.dryLevel == b.dryLevel && a.width == b.width && a.freezeMode == b.freezeMode;
}

float peakOf (const juce::AudioBuffer<float>& buffer, int channels, int numSamples) noexcept
{
    float peak = 0.0f;
    for (int c = 0; c < channels; ++c)
        peak = std::max (peak, buffer.getMagnitude (c, 0, numSamples));
    return peak;
}
} // namespace

QuietReverb::QuietReverb()
{
    measure (sampleRate);
}

void QuietReverb::setParameters (const juce::Reverb::Parameters& newParameters) noexcept
{
    if (sameParameters (newParameters, parameters))
        return;
    parameters = newParameters;
    if (reverb)
        reverb->setParameters (newParameters);
    // Resting or not, the full reverb would now glide to the new levels; a resting one keeps
    // gliding over silence so that it sounds the same when sound returns.
    glideLeft = smoothingSamples;
    updateTail();
}

void QuietReverb::setSampleRate (double newSampleRate)
{
    if (!(newSampleRate > 0.0 && std::isfinite (newSampleRate)))
        newSampleRate = 44100.0;
    if (!reverb)
    {
        reverb.emplace();
        reverb->setParameters (parameters);
    }
    reverb->setSampleRate (newSampleRate);
    measure (newSampleRate);
    reset();
}

void QuietReverb::measure (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    const auto scale = [&] (int samplesAt44k)
    { return (int) (((juce::int64) (int) newSampleRate * samplesAt44k) / 44100); };
    longestDelay = scale (longestComb + stereoSpread);
    smoothingSamples = (int) std::ceil (glideSeconds * newSampleRate) + 1;
    updateTail();
}

void QuietReverb::reset() noexcept
{
    if (reverb)
        reverb->reset();
    resting = true;
    silentFor = quietFor = 0;
    glideLeft = 0;
}

void QuietReverb::updateTail() noexcept
{
    const auto& p = parameters;
    restingLevel = std::max (floor, roundingFloorPerWetGain * wetScale * std::abs (p.wetLevel));
    const double feedback = p.roomSize * roomScale + roomOffset;
    if (p.freezeMode >= 0.5f || !(feedback < 1.0))
    {
        tail = -1;
        return;
    }
    // The slowest comb loses (1 - feedback) of its level per round; the all-passes in series then
    // smear what leaves the combs over their own rounds.
    const auto rounds = [] (double gain)
    { return (juce::int64) std::ceil (std::log (decay) / std::log (std::max (gain, 1.0e-3))); };
    const juce::int64 allPassSamples = (((juce::int64) (int) sampleRate * (allPassTotal + allPassCount * stereoSpread)) / 44100);
    tail = rounds (feedback) * longestDelay + rounds (allPassFeedback) * allPassSamples;
}

void QuietReverb::run (juce::AudioBuffer<float>& buffer, int numSamples) noexcept
{
    if (buffer.getNumChannels() == 1)
        reverb->processMono (buffer.getWritePointer (0), numSamples);
    else
        reverb->processStereo (buffer.getWritePointer (0), buffer.getWritePointer (1), numSamples);
}

void QuietReverb::process (juce::AudioBuffer<float>& buffer, int numSamples) noexcept
{
    const int channels = std::min (buffer.getNumChannels(), 2);
    if (numSamples <= 0 || channels <= 0 || !reverb)
        return;

    const bool silentInput = peakOf (buffer, channels, numSamples) == 0.0f;
    if (!silentInput)
    {
        resting = false;
        silentFor = quietFor = 0;
        run (buffer, numSamples);
        return;
    }

    if (resting)
    {
        // Its delay lines hold zeros, so over silence it gives zeros; it only needs to run while
        // its levels glide.
        if (glideLeft > 0)
        {
            const bool wasClear = buffer.hasBeenCleared();
            run (buffer, numSamples);
            if (wasClear)
                buffer.clear();
            glideLeft = std::max (0, glideLeft - numSamples);
        }
        return;
    }

    run (buffer, numSamples);
    silentFor += numSamples;
    quietFor = peakOf (buffer, channels, numSamples) < restingLevel ? quietFor + numSamples : 0;

    if (tail >= 0 && silentFor >= tail && quietFor >= longestDelay)
    {
        // What is left lies below the floor or is the rounding's own: from here the output is
        // digital silence.
        reverb->reset();
        resting = true;
        glideLeft = smoothingSamples;
        if (channels == buffer.getNumChannels() && numSamples == buffer.getNumSamples())
            buffer.clear();
        else
            for (int c = 0; c < channels; ++c)
                buffer.clear (c, 0, numSamples);
    }
}

} // namespace mixing
