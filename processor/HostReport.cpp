#include "processor/HostReport.h"

#include <algorithm>
#include <cmath>

namespace playback
{
namespace
{
constexpr double farthestQuarter = 1.0e9;

// How far a position made from the sample time may lie outside the host's bar and still count as
// inside it: a timebase master that rounds its bar and beat down puts a position exactly on a bar
// line into the bar before.
constexpr double barTolerance = 1.0 / 64.0;
} // namespace

double limitedPosition (double quarters) noexcept
{
    return std::clamp (quarters, -farthestQuarter, farthestQuarter);
}

double limitedTempo (double bpm) noexcept
{
    if (!(bpm >= 20.0)) // NaN included
        return 20.0;
    return std::min (bpm, 400.0);
}

HostPosition withSongPosition (const HostPosition& reported, double sampleRate, double fallbackBpm,
                               double hostBarLength) noexcept
{
    if (!reported.hasPosition || reported.hasPpq)
        return reported;

    const double barLength = hostBarLength > 0.0 ? hostBarLength : 4.0;
    HostPosition placed = reported;
    if (reported.hasTimeInSamples && sampleRate > 0.0)
    {
        const double bpm = limitedTempo (reported.hasTempo ? reported.bpm : fallbackBpm);
        const double fromSamples = limitedPosition (reported.timeInSamples * bpm / (sampleRate * 60.0));
        const double barStart = reported.barCount * barLength;
        const bool insideTheBar = fromSamples >= barStart - barTolerance && fromSamples < barStart + barLength + barTolerance;
        if (!reported.hasBarCount || insideTheBar)
        {
            placed.hasPpq = true;
            placed.ppq = fromSamples;
            return placed;
        }
    }
    if (reported.hasBarCount)
    {
        placed.hasPpq = true;
        placed.ppq = limitedPosition (reported.barCount * barLength);
    }
    return placed;
}

HostPosition HostReportMemory::carry (const HostPosition& fresh, juce::int64 clock, double sampleRate,
                                      double fallbackBpm, double hostBarLength) noexcept
{
    if (fresh.hasPosition)
    {
        last = fresh;
        lastClock = clock;
        kept = true;
        return fresh;
    }
    if (!kept)
        return fresh;

    HostPosition moved = last;
    if (!last.playing || !last.hasPpq || !(sampleRate > 0.0))
        return moved;

    // The same tempo and the same arithmetic as the blocks themselves, so the position lands where
    // the previous block expected it and no jump is seen.
    const double bpm = limitedTempo (last.hasTempo ? last.bpm : fallbackBpm);
    const double quarters = (double) std::max<juce::int64> (0, clock - lastClock) * bpm / (sampleRate * 60.0);
    moved.ppq = limitedPosition (last.ppq + quarters);

    // A reported bar start moves on by the whole bars passed since, and the bar count with it.
    if (last.hasLastBarStart && hostBarLength > 0.0 && moved.ppq > last.lastBarStart)
    {
        const double bars = std::floor ((moved.ppq - last.lastBarStart) / hostBarLength + 1e-9);
        moved.lastBarStart = limitedPosition (last.lastBarStart + bars * hostBarLength);
        if (last.hasBarCount)
            moved.barCount = limitedPosition (last.barCount + bars);
    }
    return moved;
}

} // namespace playback
