#pragma once

// The onset envelope: how much new sound starts in each hop of 128 samples, from the rise of the
// log-magnitude spectrum of 512-sample frames, with its slow trend taken away. The tempo stage
// correlates it with itself and the beat tracker aligns beats to its peaks.

#include <cstddef>
#include <vector>

namespace audiochords
{

inline constexpr int onsetFrameSize = 512;
inline constexpr int onsetHop = 128;

/** Envelope values per second: sampleRate / 128. */
constexpr double envelopeRateFor (double sampleRate) noexcept { return sampleRate / onsetHop; }

/** Frames whose 512 samples lie inside `count` samples, starting every 128: none up to 512 samples. */
size_t onsetFrameCount (size_t count) noexcept;

/** Half the width of the trend window in frames: half a second of frames, truncated. */
int trendHalfWidth (double envelopeRate) noexcept;

/** The time in seconds of the centre of envelope frame position `frame` (may be fractional). */
constexpr double envelopeFrameTime (double frame, double sampleRate) noexcept
{
    return (onsetHop * frame + onsetFrameSize / 2) / sampleRate;
}

/** One value per frame of `samples[0 .. count-1]`, never negative. */
std::vector<float> onsetEnvelope (const float* samples, size_t count, double sampleRate);

} // namespace audiochords
