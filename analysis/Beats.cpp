/*
 * Builds the beat times from a fixed grid or from the best-scoring chain of envelope frames.
 * beatTimes drives the rest: it takes a period from trackerPeriod, hands it to trackBeats and
 * turns the resulting frames into seconds. A period of 0 yields no beats and so ends in the same
 * regular grid as a chain that is too short.
 */
#include "analysis/Beats.h"

#include "analysis/Onsets.h"

#include <algorithm>
#include <cmath>

namespace audiochords
{

namespace
{
constexpr int fewestTrackedBeats = 9; // 8 beats or fewer give the regular grid
}

double trackerPeriod (const BeatInputs& in, size_t envelopeFrames) noexcept
{
    const double envelopeRate = envelopeRateFor (in.sampleRate);
    const double framesPerMinute = 60.0 * envelopeRate;
    double period = in.nameTempo > 0.0 ? framesPerMinute / in.nameTempo
        : in.hintedTempo > 0.0         ? framesPerMinute / in.hintedTempo
                                       : in.bestPeriod;
    // Half a second per beat, 120 BPM, replaces an unusable period.
    if (!std::isfinite (period) || period < 2.0)
        period = 0.5 * envelopeRate;
    if (!(period >= 2.0) || envelopeFrames < 4)
        return 0.0;
    return period;
}

std::vector<double> trackBeats (const std::vector<float>& e, double period)
{
    std::vector<double> path;
    const long n = (long) e.size();
    if (!(period >= 2.0) || n < 4)
        return path;

    double mean = 0.0;
    for (float x : e)
        mean += (double) x;
    mean /= (double) n;
    double variance = 0.0;
    for (float x : e)
        variance += ((double) x - mean) * ((double) x - mean);
    const double sigma = std::sqrt (variance / (double) n);

    const long lo = std::max (1L, (long) std::round (period / 2.0));
    const long hi = (long) std::round (2.0 * period);

    // The penalty depends only on the gap, so each gap's is computed once.
    const double tightness = (double) 1500.0f;
    std::vector<double> penalty ((size_t) std::max (hi + 1, 1L), 0.0);
    for (long gap = lo; gap <= hi; ++gap)
    {
        // The squared logarithm makes half and double the period equally dear. For a period of 50,
        // gaps run from 25 to 100; a gap of 50 costs nothing and one of 55 about 1500 * 0.0953^2 =
        // 13.6.
        const double l = std::log ((double) gap / period);
        penalty[(size_t) gap] = tightness * l * l;
    }

    std::vector<double> score ((size_t) n);
    std::vector<long> predecessor ((size_t) n, -1);
    // Dividing by the deviation keeps the balance between onsets and penalties independent of the
    // envelope's scale; the small addition avoids a division by zero on a flat envelope.
    const double spread = sigma + (double) 1e-9f;
    for (long i = 0; i < n; ++i)
    {
        double bestValue = 0.0;
        long bestFrame = -1;
        bool any = false;
        for (long j = std::max (0L, i - hi); j <= i - lo; ++j)
        {
            const double v = score[(size_t) j] - penalty[(size_t) (i - j)];
            if (!any || v > bestValue)
            {
                bestValue = v;
                bestFrame = j;
                any = true;
            }
        }
        // An earlier chain is continued only if it adds to the score. Otherwise, as in the first
        // lo frames, a new chain starts, and its -1 ends the walk back.
        if (!any || bestValue <= 0.0)
        {
            bestValue = 0.0;
            bestFrame = -1;
        }
        score[(size_t) i] = (double) e[(size_t) i] / spread + bestValue;
        predecessor[(size_t) i] = bestFrame;
    }

    long end = n - 1;
    // The last beat is sought within the final period, so the chain reaches the envelope's end.
    for (long k = std::max (0L, n - (long) std::floor (period)); k < n; ++k)
        if (score[(size_t) k] > score[(size_t) end])
            end = k;

    for (long f = end; f != -1; f = predecessor[(size_t) f])
        path.push_back ((double) f);
    std::reverse (path.begin(), path.end());

    // Beats before the first tracked one, one period apart, down to just before the envelope's start.
    const double earliest = (double) -0.12f * period;
    // With a period of 50 the limit is about -6: a first beat at 45 adds -5, one at 120 adds 70
    // and 20. They are collected downwards, hence the reverse iterators below.
    std::vector<double> before;
    for (double first = path.front() - period; first >= earliest; first -= period)
        before.push_back (first);
    path.insert (path.begin(), before.rbegin(), before.rend());
    return path;
}

std::vector<double> regularGrid (double step, double limit)
{
    std::vector<double> times;
    // A step of 0 would never reach the limit.
    if (!(step > 0.0))
        return times;
    for (double t = 0.0; t < limit; t += step)
        times.push_back (t);
    return times;
}

std::vector<double> beatTimes (const std::vector<float>& envelope, const BeatInputs& in)
{
    std::vector<double> times;
    if (in.hintedTempo > 0.0 && in.gridFromZero)
    {
        times = regularGrid (60.0 / in.hintedTempo, in.duration);
    }
    else
    {
        const double period = trackerPeriod (in, envelope.size());
        for (double f : trackBeats (envelope, period))
            times.push_back (std::max (0.0, envelopeFrameTime (f, in.sampleRate)));
    }

    // Ending half a beat early keeps the closing interval from being too short: at 120 BPM and 3.0
    // s the grid stops at 2.5, before 3.0 is appended.
    if ((int) times.size() < fewestTrackedBeats)
        times = regularGrid (60.0 / in.tempo, in.duration - 30.0 / in.tempo);

    if (times.size() < 2)
        times = { 0.0 };
    times.push_back (in.duration);
    return times;
}

} // namespace audiochords
