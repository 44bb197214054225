/*
 * Turns samples into pitch-class profiles in three dependent steps: the tuning estimate shifts the
 * bin-to-note table, and that table tells the frame loop which note each spectrum bin belongs to.
 * Both passes over the samples move a 4096-sample window and reduce its magnitudes at once, the
 * first without overlap, the second every 512 samples. Nothing is kept between calls, so the
 * caller carries each result to the next step.
 */
#include "analysis/Chroma.h"

#include "analysis/Fourier.h"

#include <algorithm>
#include <cmath>

namespace audiochords
{

namespace
{
constexpr int lowestSalienceNote = 28, highestSalienceNote = 84;
constexpr int lowestTrebleNote = 43, lowestBassNote = 28, highestBassNote = 50;

// Rounds up, yet each window ends before the last sample: at hop 512, 4097 and 4608 samples both
// give 1 frame and 4609 give 2. The loops below rely on this to read 4096 samples from a frame
// start without a bounds check.
size_t framesFrom (size_t count, int hop) noexcept
{
    if (count <= (size_t) chromaFrameSize)
        return 0;
    return (count - (size_t) chromaFrameSize + (size_t) hop - 1) / (size_t) hop;
}
} // namespace

int tuningPeakLow (double sampleRate) noexcept
{
    // The limits 2 here and 2046 below let the peak test read both neighbours: k - 1 stays off bin
    // 0 and k + 1 stays within the 2048 magnitudes. At 11025 Hz the search runs from bin 37 to bin
    // 743.
    return std::max (2, (int) std::floor (409600.0 / sampleRate));
}

int tuningPeakHigh (double sampleRate) noexcept
{
    return (int) std::min (2046.0, std::floor (8192000.0 / sampleRate));
}

double estimateTuning (const float* samples, size_t count, double sampleRate)
{
    constexpr float peakShare = 0.1f;
    constexpr float floorLevel = 1e-9f;
    const double twoPi = 6.283185307179586476925;
    const size_t frames = framesFrom (count, chromaFrameSize);
    const int lo = tuningPeakLow (sampleRate), hi = tuningPeakHigh (sampleRate);

    Fourier fourier (chromaFrameSize);
    std::vector<float> mag ((size_t) chromaBins);
    double sinSum = 0.0, cosSum = 0.0;

    for (size_t f = 0; f < frames; ++f)
    {
        fourier.magnitudes (samples + f * (size_t) chromaFrameSize, mag.data(), chromaBins);
        float largest = 0.0f;
        for (float m : mag)
            largest = std::max (largest, m);
        const float threshold = peakShare * largest;

        for (int k = lo; k <= hi; ++k)
        {
            const float here = mag[(size_t) k];
            if (here < threshold || here < mag[(size_t) k - 1] || here < mag[(size_t) k + 1])
                continue;
            if (here == 0.0f)
                continue; // a peak of silence weighs nothing in either sum
            const double a = std::log ((double) mag[(size_t) k - 1] + (double) floorLevel);
            const double b = std::log ((double) here + (double) floorLevel);
            const double c = std::log ((double) mag[(size_t) k + 1] + (double) floorLevel);
            const double d = a - 2.0 * b + c;
            // The vertex of a parabola through the three log magnitudes places the peak between
            // bins, at most half a bin away. A nearly flat top would divide by almost zero, so it
            // keeps the bin centre.
            const double delta = std::abs (d) > (double) 1e-12f ? std::clamp (0.5 * (a - c) / d, -0.5, 0.5) : 0.0;
            const double frequency = ((double) k + delta) * sampleRate / chromaFrameSize;
            const double note = 12.0 * std::log2 (frequency / 440.0) + 69.0;
            const double deviation = note - std::round (note);
            // Deviations wrap round at half a semitone, so they are averaged as angles weighted by
            // magnitude. Equal peaks at +0.45 and -0.45 give 0.5; a plain mean would give 0.
            sinSum += (double) here * std::sin (twoPi * deviation);
            cosSum += (double) here * std::cos (twoPi * deviation);
        }
    }

    if (sinSum == 0.0 && cosSum == 0.0)
        return 0.0;
    const double tuning = std::atan2 (sinSum, cosSum) / twoPi;
    return tuning <= -0.5 ? 0.5 : tuning; // a half-way deviation counts as sharp
}

std::vector<int> binNotes (double sampleRate, double tuning)
{
    std::vector<int> notes ((size_t) chromaBins, -1);
    for (int k = 1; k < chromaBins; ++k)
    {
        const double m = 12.0 * std::log2 ((double) k * sampleRate / chromaFrameSize / 440.0) + 69.0 - tuning;
        const double note = std::round (m);
        if (note >= 24.0 && note <= 119.0)
            notes[(size_t) k] = (int) note;
    }
    return notes;
}

void noteSaliences (const float* p, float* salience) noexcept
{
    for (int n = lowestSalienceNote; n <= highestSalienceNote; ++n)
    {
        // Harmonics 2 to 6 rounded to semitones, weighted 0.8 to the power (harmonic - 1).
        const float s = p[n] + 0.8f * p[n + 12] + 0.64f * p[n + 19] + 0.512f * p[n + 24] + 0.4096f * p[n + 28] + 0.32768f * p[n + 31];
        // The geometric mean of the note's own peak and its harmonic sum: a peak of 1 with 0.5 an
        // octave above gives sqrt (1.4), about 1.18. The highest index read is 84 + 31 = 115,
        // inside the 128 entries.
        salience[n] = p[n] > 0.0f ? std::sqrt (s * p[n]) : 0.0f;
    }
}

ChromaFrames chromaFrames (const float* samples, size_t count, double sampleRate, const std::vector<int>& binNote)
{
    ChromaFrames out;
    const size_t frames = framesFrom (count, chromaHop);
    out.treble.assign (frames, PitchProfile {});
    out.bass.assign (frames, PitchProfile {});
    out.times.resize (frames);

    Fourier fourier (chromaFrameSize);
    std::vector<float> mag ((size_t) chromaBins);
    std::array<float, 128> peaks {};
    std::array<float, 128> salience {};

    // Each frame's magnitudes are reduced as soon as they are made: nothing later reads them again,
    // so keeping them all would only cost memory (about 43 MB for four minutes).
    for (size_t f = 0; f < frames; ++f)
    {
        fourier.magnitudes (samples + f * (size_t) chromaHop, mag.data(), chromaBins);

        peaks.fill (0.0f);
        for (int k = 1; k < chromaBins; ++k)
        {
            const int note = binNote[(size_t) k];
            // The largest bin stands for the note, not the sum, because high notes span many more
            // bins than low ones and would gain weight from their width alone.
            if (note >= 0)
                peaks[(size_t) note] = std::max (peaks[(size_t) note], mag[(size_t) k]);
        }
        noteSaliences (peaks.data(), salience.data());

        auto& treble = out.treble[f];
        auto& bass = out.bass[f];
        // Notes 43 to 50 lie in both ranges and count in both profiles.
        for (int n = lowestTrebleNote; n <= highestSalienceNote; ++n)
            treble[(size_t) (n % 12)] += salience[(size_t) n];
        for (int n = lowestBassNote; n <= highestBassNote; ++n)
            bass[(size_t) (n % 12)] += salience[(size_t) n];
        out.times[f] = ((double) chromaHop * (double) f + chromaFrameSize / 2) / sampleRate;
    }
    return out;
}

} // namespace audiochords
