#pragma once

// What the stages of one audio block share: where the host says it is, and where the block lies
// in musical time with the parameter values read once for it. Locals of one block, never kept.

#include "processor/PlaybackRules.h"
#include "processor/TonvexProcessor.h"

struct TonvexProcessor::Block
{
    int numSamples = 1; // n: the section's length in samples, at least 1
    double nowMs = 0.0;

    // Parameter snapshot.
    int key = 0, mode = 0;
    int chordLo = 53, chordHi = 77, bassLo = 31, bassHi = 55, melLo = 55, melHi = 84;
    int velocity = 90, bassVelocity = 90, snapMode = 1, timeSig = 0, voicing = 0, bassStyle = 0, drumStyle = 0;
    bool voiceLead = true, sync = true, dawBars = true, chordsOn = true, whiteChords = false;
    bool autoMelody = false, underMelody = false, drumsOn = false;
    float swing = 0.0f, humanize = 0.0f, humanizeVel = 0.0f, drumComplexity = 0.4f;
    const theory::Style* style = nullptr;

    // Clock.
    double bpm = 120.0;
    double quartersPerSample = 0.0;
    double lengthQuarters = 0.0;
    playback::Metre metre;
    double barOriginPpq = 0.0, barOriginIndex = 0.0;

    // Transport and window.
    bool followsHost = false, ownPlays = false, playing = false, jump = false, stopped = false;
    bool hostPlaying = false, hostRecording = false;
    double position = 0.0; // the block's own position in quarters
    double windowStart = 0.0, windowEnd = 0.0;

    // The chain under the play position.
    double totalBars = 0.0;
    bool slotPlays = false; // the transport plays with a slot under the play position
    int keyInForce = 0, modeInForce = 0;
    int keyToInForce = -1, keyModeInForce = 0;

    /** How close to a bar line (quarters) a start counts as starting on it: an eighth of a quarter,
        or the whole block when that is longer. */
    double nearBarLine() const noexcept;
    /** The first bar line (quarters) at or after the window's start. Counted from the window, not
        from the block's position: a block that begins exactly on a bar line (its window starting a
        hair before it) holds that line, not the one a bar later. */
    double nextBarLine() const noexcept;
    /** The sample of the section at which time t (quarters) falls, clamped to 0 .. n - 1. */
    int sampleAt (double t) const noexcept;
    /** The same without clamping, truncated; for release times. */
    juce::int64 unclampedSampleAt (double t) const noexcept;
};
