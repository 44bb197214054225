#pragma once

// Song parts. Each loop is turned to start on the chord most likely to open it (the tonic, a chord a
// fifth above the one before it, ...), the parts are ordered by their first appearance, and each
// becomes a chain whose slots name chords by scale degree where the key allows and by root and
// quality otherwise. Without a loop the first sixteen bars of the bar chords are the only part.

#include "analysis/ChordAnalysis.h"
#include "analysis/Loops.h"
#include "core/Theory.h"

#include <vector>

namespace audiochords
{

/** Consecutive loop chords of one root and one minor flag, whatever their sevenths. */
struct LoopRun
{
    int root = 0;
    bool minor = false;
    double length = 0.0; // bars
    int firstChord = 0; // index in the loop's chords
};

/** The runs of a loop; a last run equal to the first joins it (the loop wraps around). */
std::vector<LoopRun> loopRuns (const SongLoop& loop);

/** How likely each run opens the loop, in the key (mode 1 minor, else major). */
std::vector<double> runScores (const std::vector<LoopRun>& runs, int key, int mode);

/** Turns the loop to start on its best-scored run, adding the bars passed over to its offset. */
void rotateLoop (SongLoop& loop, int key, int mode);

/** A slot of the chain for a chord: diatonic (degree and type) when a chord type on the scale degree
    of its root has exactly its notes, chromatic (root above the tonic and quality) otherwise. */
theory::Slot slotForChord (int root, int kind, double bars, int key, int mode);

/** A part's chords as a chain: neighbours of one state and kind merged up to 4 bars, 32 slots at most. */
theory::Progression partChain (const std::vector<BarSegment>& chords, int key, int mode);

/** The fallback part: bar segments from the first on, up to 16 bars. */
SongLoop firstSixteenBars (const std::vector<BarSegment>& segments);

/** The whole stage, on the loops found (none: the first sixteen bars are the part). Unless the name
    gave the key, the first loop chooses it again; recordings of 33 bars or more (not MIDI files or the
    side chain) have their loops turned; the parts follow the order of their first bars. Fills the
    result's loop figures, key, parts and part starts, and leaves the parts' loops in `data`. */
void songParts (std::vector<SongLoop> loops, StageData& data, const Hints& hints, Result& result);

} // namespace audiochords
