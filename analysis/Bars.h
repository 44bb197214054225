#pragma once

// Bars. The analysis takes four beats to the bar: it decides which of the first four beats of the
// chord range starts a bar (the downbeat phase: the beat where chords change most), lays the bar
// grid over the beat times, and turns the beat chords into one chord per bar, or one per half bar
// when the halves disagree. Triads whose seventh sounds clearly become seventh chords.

#include "analysis/Chroma.h"

#include <vector>

namespace audiochords
{

/** One detected chord with its span; consecutive equal chords form one record. */
struct TimedChord
{
    double start = 0.0; // seconds
    double end = 0.0; // seconds
    int root = 0; // pitch class, 0 = C
    int kind = 0; // row of theory::chordQualityTable
};

/** One chord of the bar grid (and of a loop, with no beats). */
struct BarSegment
{
    int state = 0; // chord state index (BeatChords.h)
    double length = 1.0; // in bars: 1.0 for a whole bar, 0.5 for a half bar
    int startBeat = 0; // first beat, relative to the first beat of the chord range
    int endBeat = 0; // one past the last beat; may lie beyond the path for the last bar
    int kind = 0; // row of theory::chordQualityTable
};

/** The beat of the first bar line (0..3) after the first beat of the chord range, from the first-pass
    chord path: changes on a bar line count 2, in the middle of the bar 1. With an exact hinted tempo a
    beat that falls on a bar line of a 4/4 grid from time 0 gains 1. Phase 0 wins ties. */
int downbeatPhase (const std::vector<int>& path, int firstBeat, const std::vector<double>& beatTimes,
                   double hintedTempo, bool tempoExact);

/** The start of every bar: every fourth beat time from the first bar line to the end of the samples. */
std::vector<double> barGrid (const std::vector<double>& beatTimes, int firstBeat, int downbeatPhase);

/** The bar segments of the final chord path, with their chord kinds still the templates' own. A bar is
    taken while at least two of its beats lie on the path (the first bar always), 512 segments at most. */
std::vector<BarSegment> barSegments (const std::vector<int>& path, int downbeatPhase, int& barCount);

/** Makes major, minor and diminished triads seventh chords where the summed chroma of their beats
    shows the seventh. */
void addSevenths (std::vector<BarSegment>& segments, const std::vector<PitchProfile>& beatTreble, int firstBeat, int beats);

/** The song's chords with their times; neighbours of the same root and kind form one record. */
std::vector<TimedChord> timedChords (const std::vector<BarSegment>& segments, const std::vector<double>& beatTimes, int firstBeat);

} // namespace audiochords
