/*
 * Turns samples into onset strengths in two passes. The first takes the spectrum of each frame,
 * compresses it with a logarithm and sums only the bins that grew since the previous frame, so
 * fading sound adds nothing. The second subtracts a local mean from the finished flux and clips at
 * zero, which is why it needs the whole flux first.
 */
#include "analysis/Onsets.h"

#include "analysis/Fourier.h"

#include <algorithm>
#include <cmath>

namespace audiochords
{

size_t onsetFrameCount (size_t count) noexcept
{
    if (count <= (size_t) onsetFrameSize)
        return 0;
    // The early return keeps the unsigned subtraction from wrapping. Rounding up gives 1 frame for
    // 513 to 640 samples and 2 from 641.
    return (count - (size_t) onsetFrameSize + (size_t) onsetHop - 1) / (size_t) onsetHop;
}

int trendHalfWidth (double envelopeRate) noexcept
{
    return (int) (0.5 * envelopeRate);
}

std::vector<float> onsetEnvelope (const float* samples, size_t count, double sampleRate)
{
    const size_t frames = onsetFrameCount (count);
    std::vector<float> envelope;
    if (frames == 0)
        return envelope;

    constexpr int bins = onsetFrameSize / 2; // bins 1..255 are used
    constexpr float gain = 100.0f;
    Fourier fourier (onsetFrameSize);
    std::vector<float> magnitude ((size_t) bins);
    std::vector<float> previous ((size_t) bins, 0.0f);
    std::vector<double> flux;
    flux.reserve (frames);

    for (size_t f = 0; f < frames; ++f)
    {
        // `previous` starts at zero, so the first frame's whole log spectrum counts as a rise.
        fourier.magnitudes (samples + f * (size_t) onsetHop, magnitude.data(), bins);
        double rise = 0.0;
        for (int k = 1; k < bins; ++k)
        {
            const float v = std::log (1.0f + gain * magnitude[(size_t) k]);
            rise += std::max (0.0f, v - previous[(size_t) k]);
            previous[(size_t) k] = v;
        }
        flux.push_back (rise);
    }

    // Detrend: subtract the plain mean over the frames within h of each frame that exist.
    const long h = trendHalfWidth (envelopeRateFor (sampleRate));
    const long last = (long) frames - 1;
    envelope.resize (frames);
    for (long i = 0; i <= last; ++i)
    {
        const long from = std::max (0L, i - h), to = std::min (last, i + h);
        double sum = 0.0;
        for (long j = from; j <= to; ++j)
            sum += flux[(size_t) j];
        const double mean = sum / (double) (to - from + 1);
        envelope[(size_t) i] = (float) std::max (0.0, flux[(size_t) i] - mean);
    }
    return envelope;
}

} // namespace audiochords
