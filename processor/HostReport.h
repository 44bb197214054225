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
    bool hasTempo = false, hasPpq = false, hasLastBarStart = false, hasBarCount = false, hasTimeInSamples = false;
    double bpm = 120.0;
    double ppq = 0.0;
    double lastBarStart = 0.0;
    double barCount = 0.0; // bars before the one that plays, counted from the timeline's start
    double timeInSamples = 0.0; // samples from the timeline's start, as reported (not moved on between reports)
    bool playing = false, recording = false;
};

/** Positions beyond a billion quarter notes (years of playback) cannot come from a real timeline;
    holding them there keeps every bar and pass number well inside the integers. */
double limitedPosition (double quarters) noexcept;

/** The tempo that plays: 20 to 400 beats per minute (NaN gives 20). */
double limitedTempo (double bpm) noexcept;

/** The report with a song position in quarter notes. A host that gives none, but its sample time or
    its bar count (an LV2 host: this framework's LV2 wrapper reads the position only from time:beat,
    while hosts send time:frame, time:bar and time:barBeat), gets one made from them: the sample time
    at the host's tempo (`fallbackBpm` without one), counted from the timeline's start. The host's bar
    is the check: where the two disagree by a bar (a tempo or metre change earlier in the song), the
    bar wins and the position is its start, since where inside the bar the host stands is lost with
    time:barBeat. A report that already has a position, or has neither, comes back as it is.
    `hostBarLength` is the host's bar in quarter notes. */
HostPosition withSongPosition (const HostPosition& reported, double sampleRate, double fallbackBpm,
                               double hostBarLength) noexcept;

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
