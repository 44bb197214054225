/*
 * Turns the loops found, or the opening bars when there are none, into the result's chord
 * progressions and their start times. songParts runs the steps in an order that matters: the key
 * is settled first, because turning the loops and naming the chords both depend on it. rotateLoop
 * reduces a loop to runs, scores each as a possible opening chord and records in `offset` how far
 * it turned. partChain then turns the segments into slots relative to the key.
 */
#include "analysis/SongParts.h"

#include "analysis/BeatChords.h"
#include "analysis/SongKey.h"

#include <algorithm>
#include <cmath>

namespace audiochords
{

namespace
{
// Widened single-precision terms of the opening-chord model.
constexpr double w (float value) noexcept { return (double) value; }

constexpr double mergedBarsMost = 4.0;
// Compared with >=, so turning starts at 33 bars.
constexpr size_t halfBarsForTurning = 66; // 33 bars
constexpr double fallbackBars = 16.0;

// Scale steps above the degree that each chord type stacks: triad, sus2, sus4, seventh, ninth.
struct TypeSteps
{
    int type;
    int count;
    int steps[5];
};
// Steps count from 0 at the degree itself, so 0, 2, 4 is root, third and fifth. Only rows with the
// chord's number of notes are tried, and the first that fits wins.
constexpr TypeSteps typeOrder[] {
    { 0, 3, { 0, 2, 4 } },
    { 3, 4, { 0, 2, 4, 6 } },
    { 4, 5, { 0, 2, 4, 6, 8 } },
    { 1, 3, { 0, 1, 4 } },
    { 2, 3, { 0, 3, 4 } },
};

bool sameRun (const LoopRun& a, const LoopRun& b) noexcept { return a.root == b.root && a.minor == b.minor; }
} // namespace

// Joins neighbouring chords with the same root and the same minor or not, whatever their kind.
// `firstChord` keeps the index into loop.chords where the run begins.
std::vector<LoopRun> loopRuns (const SongLoop& loop)
{
    std::vector<LoopRun> runs;
    for (size_t i = 0; i < loop.chords.size(); ++i)
    {
        const auto state = chordState (loop.chords[i].state);
        const LoopRun run { state.root, state.templateIndex == minorTemplate, loop.chords[i].length, (int) i };
        if (!runs.empty() && sameRun (runs.back(), run))
            runs.back().length += run.length;
        else
            runs.push_back (run);
    }
    // The loop is circular, so an equal first and last run are one that begins near the end: C F G
    // C, a bar each, gives C with length 2 and firstChord 3, then F and G. With a single run this
    // would merge it with itself and remove it, hence the size test.
    if (runs.size() >= 2 && sameRun (runs.front(), runs.back()))
    {
        runs.front().length += runs.back().length;
        runs.front().firstChord = runs.back().firstChord;
        runs.pop_back();
    }
    return runs;
}

std::vector<double> runScores (const std::vector<LoopRun>& runs, int key, int mode)
{
    const bool minorKey = mode == 1;
    double longest = 0.0;
    for (const auto& run : runs)
        longest = std::max (longest, run.length);

    std::vector<double> scores;
    for (size_t j = 0; j < runs.size(); ++j)
    {
        const auto& run = runs[j];
        const auto& prev = runs[j == 0 ? runs.size() - 1 : j - 1];
        const int d1 = theory::pitchClass (run.root - prev.root);
        const int d2 = theory::pitchClass (run.root - key);
        const int d3 = theory::pitchClass (prev.root - key);

        double score = 0.0;
        if (run.root == key)
            score += run.minor == minorKey ? w (1.289f) : w (0.784f);
        if (run.length >= longest)
            score += w (-0.282f);

        // Distance 0 adds nothing; it occurs when the root stays and only major and minor change.
        switch (d1)
        {
            case 2: score += w (0.008f); break;
            case 5: score += w (0.064f); break;
            case 7: score += w (0.275f); break;
            case 10: score += w (-0.279f); break;
            case 3:
            case 4: score += w (-0.374f); break;
            case 8:
            case 9: score += w (0.007f); break;
            case 1:
            case 11: score += w (0.118f); break;
            case 6: score += w (-0.017f); break;
            default: break;
        }
        if (d2 == 5)
            score += w (0.532f);
        else if (d2 == 8 || d2 == 9)
            score += w (-0.041f);
        else if (d2 == 10)
            score += w (-0.444f);
        else if (d2 == 3 && minorKey)
            score += w (-0.147f);

        if (d3 == 10)
            score += w (0.446f);
        else if (d3 == 7)
            score += w (0.508f);
        else if (d3 == 5)
            score += w (-0.624f);

        scores.push_back (score);
    }
    return scores;
}

void rotateLoop (SongLoop& loop, int key, int mode)
{
    const auto runs = loopRuns (loop);
    if (runs.size() < 2)
        return;
    const auto scores = runScores (runs, key, mode);
    size_t best = 0;
    for (size_t j = 1; j < scores.size(); ++j)
        if (scores[j] > scores[best])
            best = j;

    // Index 0 means the best run already opens the loop. On equal scores the earliest run is kept.
    const int k = runs[best].firstChord;
    if (k <= 0)
        return;
    // The lengths must be summed before the rotation, while the chords to be moved are still in
    // front.
    for (int i = 0; i < k; ++i)
        loop.offset += loop.chords[(size_t) i].length;
    std::rotate (loop.chords.begin(), loop.chords.begin() + k, loop.chords.end());
}

// The slot stays chromatic unless the root lies on the scale and the chord's intervals equal those
// stacked from scale steps. `root` is compared directly with a pitch class, so it must be 0 to 11.
theory::Slot slotForChord (int root, int kind, double bars, int key, int mode)
{
    theory::Slot slot;
    slot.bars = bars;
    slot.rootSemi = theory::pitchClass (root - key);
    slot.quality = kind;
    slot.chromatic = true;

    const auto& scale = theory::modeTable[(size_t) std::clamp (mode, 0, theory::numModes - 1)].intervals;
    const auto& quality = theory::chordQualityTable[(size_t) std::clamp (kind, 0, theory::numChordQualities - 1)];
    // Steps past the seventh go up an octave. On the scale 0 2 4 5 7 9 11, degree 5 stacks steps
    // 5, 7, 9 as 9, 12, 16; less 9 that is 0, 3, 7, a minor triad.
    const auto interval = [&] (int step)
    { return scale[(size_t) (step % 7)] + 12 * (step / 7); };

    for (int d = 0; d < 7; ++d)
    {
        if (theory::pitchClass (key + scale[(size_t) d]) != root)
            continue;
        for (const auto& type : typeOrder)
        {
            if (type.count != quality.count)
                continue;
            bool same = true;
            for (int n = 0; n < type.count && same; ++n)
                same = interval (d + type.steps[n]) - scale[(size_t) d] == quality.intervals[(size_t) n];
            if (same)
            {
                slot.chromatic = false;
                slot.degree = d;
                slot.type = type.type;
                return slot;
            }
        }
        break;
    }
    return slot;
}

theory::Progression partChain (const std::vector<BarSegment>& chords, int key, int mode)
{
    std::vector<BarSegment> merged;
    for (const auto& chord : chords)
    {
        // Merging stops at four bars, so five single bars of one chord become slots of 4 and 1.
        // Here a different kind also keeps chords apart.
        if (!merged.empty() && merged.back().state == chord.state && merged.back().kind == chord.kind && merged.back().length + chord.length <= mergedBarsMost)
            merged.back().length += chord.length;
        else
            merged.push_back (chord);
    }

    theory::Progression chain;
    for (const auto& chord : merged)
    {
        // Chords beyond the slot limit are left out of the progression.
        if (chain.count >= theory::maxSlots)
            break;
        chain.slots[(size_t) chain.count++] = slotForChord (chordState (chord.state).root, chord.kind, chord.length, key, mode);
    }
    return chain;
}

SongLoop firstSixteenBars (const std::vector<BarSegment>& segments)
{
    SongLoop part;
    double bars = 0.0;
    for (const auto& seg : segments)
    {
        // The small tolerance stops rounding in the sum from letting in another segment at 16
        // bars. A segment that starts before the limit is kept whole.
        if (!(bars < fallbackBars - 1e-9))
            break;
        part.chords.push_back (seg);
        bars += seg.length;
    }
    return part;
}

void songParts (std::vector<SongLoop> loops, StageData& data, const Hints& hints, Result& result)
{
    if (loops.empty())
    {
        loops.push_back (firstSixteenBars (data.barSegments));
    }
    else
    {
        result.loopBars = loops.front().loopLength;
        result.loopCoverage = loops.front().coverage;
        // A key taken from the name is left alone; otherwise the first loop found decides. This
        // must precede the sort, after which the front may be another loop.
        if (!data.keyFromName)
        {
            const auto checked = keyFromLoop (loops.front(), data.keyScores);
            result.key = checked.key;
            result.mode = checked.mode;
        }
        const bool fixedGrid = hints.tempoExact || hints.gridFromZero;
        if (data.halfBarChords.size() >= halfBarsForTurning && !fixedGrid)
            for (auto& loop : loops)
                rotateLoop (loop, result.key, result.mode);
        std::stable_sort (loops.begin(), loops.end(), [] (const SongLoop& a, const SongLoop& b)
                          { return a.startBar < b.startBar; });
    }

    const auto last = (long) data.beatTimes.size() - 1;
    for (const auto& loop : loops)
    {
        result.parts.push_back (partChain (loop.chords, result.key, result.mode));
        // Counts four beats to the bar: firstBeat 2, phase 1, start bar 8 and offset 1.5 give 2 +
        // 1 + 32 + 6 = beat 41. The index is clamped to the beat grid, and without beats the start
        // is 0.
        const long beat = data.firstBeat + data.downbeatPhase + 4L * loop.startBar + (long) std::nearbyint (4.0 * loop.offset);
        result.partStarts.push_back (last < 0 ? 0.0 : data.beatTimes[(size_t) std::clamp (beat, 0L, last)]);
    }
    data.songLoops = std::move (loops);
}

} // namespace audiochords
