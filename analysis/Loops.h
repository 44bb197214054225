#pragma once

// Repeating loops. Popular songs repeat short chord loops: the bar chords are written as a string of
// half bars, stretches in which the string repeats with a period of L bars are found, the period that
// explains the largest share of the song wins, and all its repetitions are merged into one loop of
// chords. Recordings (not MIDI files or the side chain) may yield up to two further, different loops:
// the song's other parts.

#include "analysis/Bars.h"

#include <cstdint>
#include <string>
#include <vector>

namespace audiochords
{

/** One half bar of the bar chords. */
struct HalfBar
{
    int state = 0; // chord state index
    int kind = 0; // row of theory::chordQualityTable
};

/** Each segment once, a whole bar twice: bar k owns entries 2k and 2k + 1. */
std::vector<HalfBar> halfBarChords (const std::vector<BarSegment>& segments);

/** Bars first .. end - 1. */
struct BarRun
{
    int first = 0, end = 0;
};

struct SongLoop
{
    std::vector<BarSegment> chords; // 1.0 or 0.5 bar each, without beats
    int loopLength = 0; // bars
    int startBar = 0; // first bar of the earliest repetition the loop was built from
    double coverage = 0.0; // share of all bars its repetitions cover
    double offset = 0.0; // bars by which the song parts turn the loop
};

/** The search over the half bars of one song. Bars merged into a loop are left out of later searches,
    whether or not that search then succeeds. */
class LoopSearch
{
public:
    explicit LoopSearch (std::vector<HalfBar> halfBars);

    int bars() const noexcept { return nbars; }
    const std::vector<HalfBar>& halfBars() const noexcept { return halves; }

    /** The stretches, outside the covered bars, that repeat with a period of `period` bars for at least
        two periods and hold more than one chord. */
    std::vector<BarRun> periodicRuns (int period) const;

    /** The next loop, when a period explains at least `minimumScore` of the bars and its repetitions
        cover at least 12 % of them. */
    bool findLoop (double minimumScore, SongLoop& loop);

private:
    bool matches (int x, int y) const noexcept;

    std::vector<HalfBar> halves;
    int nbars = 0;
    std::vector<uint8_t> covered;
};

/** The loop as one code per half bar: root * 2, plus 1 for a minor triad (sevenths are ignored). */
std::vector<int> loopCodes (const SongLoop& loop);

/** Loops are alike when, under the best rotation, at most 30 % of the longer one's codes differ. */
bool similarLoops (const SongLoop& older, const SongLoop& newer);

/** The whole stage: the first loop, and for material without an exact tempo further loops unlike it
    (three loops at most, only in songs of more than 32 bars). */
std::vector<SongLoop> songLoops (const std::vector<HalfBar>& halfBars, bool tempoExact, bool gridFromZero);

/** The diagnostic printout: the half-bar chords (sixteen bars a line, four a group), then one line
    per loop, "loop %d bars from bar %d, covers %.2f". */
std::string loopPrintout (const std::vector<HalfBar>& halfBars, const std::vector<SongLoop>& loops);

} // namespace audiochords
