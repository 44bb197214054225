#pragma once

// Where the host says its transport is, and the memory that follows a host between its reports.
// Pure values and arithmetic, no allocation: used on the audio thread.

#include <juce_core/juce_core.h>

namespace playback
{

/** What the play head reported for the host's block; each value only when it was supplied and usable. */
struct HostPosition
{
    bool hasPosition = false; // the play head returned a position at all
    bool hasTempo = false, hasPpq = false, hasLastBarStart = false, hasBarCount = false;
    double bpm = 120.0;
    double ppq = 0.0;
    double lastBarStart = 0.0;
    double barCount = 0.0;
    bool playing = false, recording = false;
};

/** Positions beyond a billion quarter notes (years of playback) cannot come from a real timeline;
    holding them there keeps every bar and pass number well inside the integers. */
double limitedPosition (double quarters) noexcept;

/** The tempo that plays: 20 to 400 beats per minute (NaN gives 20). */
double limitedTempo (double bpm) noexcept;

/** The host's last position report, carried on between reports. Some hosts report only when their
    transport changes (an LV2 host sends its time position on changes only, and this framework's LV2
    wrapper forgets it after the block it came with). A block without a report then gets the last
    one, its position moved on by the samples played since at the report's tempo, so a playing host
    keeps playing, on time, until it reports again; a stop report stops it. */
class HostReportMemory
{
public:
    /** The position for the host block that starts at `clock` (the processor's sample count).
        `fresh` is what the play head gave: kept and returned when it holds a report. Without one,
        the kept report moved on; without a kept report, `fresh` as it is. `fallbackBpm` is the tempo
        of a report without one; `hostBarLength` (quarter notes) moves a reported bar start on. */
    HostPosition carry (const HostPosition& fresh, juce::int64 clock, double sampleRate, double fallbackBpm,
                        double hostBarLength) noexcept;

    /** Nothing kept: a new start (another sample rate, no play head). */
    void forget() noexcept { kept = false; }

private:
    HostPosition last;
    juce::int64 lastClock = 0;
    bool kept = false;
};

} // namespace playback
