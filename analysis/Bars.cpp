/*
 * Chooses where bars begin on a beat-by-beat chord path, then reduces the path to segments and
 * these to timed chords. The phase from downbeatPhase feeds both barGrid and barSegments, which
 * agree only when given the same value. addSevenths rewrites the segments' kinds in place and has
 * to run before timedChords, which compares kinds when it joins neighbours. Beat numbers in the
 * path and the segments count from firstBeat, while beatTimes and beatTreble are indexed
 * absolutely.
 */
#include "analysis/Bars.h"

#include "analysis/BeatChords.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace audiochords
{

namespace
{
constexpr int beatsPerBar = 4;
constexpr size_t mostSegments = 512;
constexpr float minorSeventhShare = 0.6f;
constexpr float majorSeventhShare = 0.9f;

struct Mode
{
    int state = 0;
    int count = 0;
};

// The state met most often on path[a .. min(b, T)), the lowest index on ties.
Mode modeOf (const std::vector<int>& path, int a, int b)
{
    const int beats = (int) path.size();
    std::array<int, chordStateCount> counts {};
    for (int i = std::max (a, 0); i < std::min (b, beats); ++i)
        ++counts[(size_t) path[(size_t) i]];
    Mode mode;
    // Stands when no beat is in range: the state at a, or the last beat's when a lies past the
    // path. The path must not be empty, or the clamp bounds would cross.
    mode.state = path[(size_t) std::clamp (a, 0, beats - 1)];
    for (int s = 0; s < chordStateCount; ++s)
        if (counts[(size_t) s] > mode.count)
            mode = { s, counts[(size_t) s] };
    return mode;
}

BarSegment segment (int state, double length, int startBeat, int endBeat)
{
    return { state, length, startBeat, endBeat, chordTemplates()[(size_t) chordState (state).templateIndex].kind };
}
} // namespace

int downbeatPhase (const std::vector<int>& path, int firstBeat, const std::vector<double>& beatTimes,
                   double hintedTempo, bool tempoExact)
{
    const int beats = (int) path.size();
    const int nb = (int) beatTimes.size();
    int best = 0, bestScore = 0;
    for (int p = 0; p < beatsPerBar; ++p)
    {
        int score = 0;
        for (int i = 1; i < beats; ++i)
            if (path[(size_t) i] != path[(size_t) i - 1])
            {
                // The second modulo brings negative differences into 0..3: a change at beat 1
                // under phase 3 gives -2, then 2, the middle of the bar.
                const int place = ((i - p) % beatsPerBar + beatsPerBar) % beatsPerBar;
                score += place == 0 ? 2 : (place == 2 ? 1 : 0);
            }
        if (hintedTempo > 0.0 && tempoExact && firstBeat + p < nb)
        {
            // Rounding absorbs small timing deviations: at 120 BPM a beat at 2.02 s gives 4.04, so
            // grid beat 4, a multiple of four.
            const double beatOfGrid = std::nearbyint (beatTimes[(size_t) (firstBeat + p)] * hintedTempo / 60.0);
            if (std::fmod (beatOfGrid, (double) beatsPerBar) == 0.0)
                score += 1;
        }
        if (p == 0 || score > bestScore)
        {
            best = p;
            bestScore = score;
        }
    }
    return best;
}

std::vector<double> barGrid (const std::vector<double>& beatTimes, int firstBeat, int downbeatPhase)
{
    std::vector<double> bars;
    for (size_t j = (size_t) (firstBeat + downbeatPhase); j < beatTimes.size(); j += beatsPerBar)
        bars.push_back (beatTimes[j]);
    return bars;
}

std::vector<BarSegment> barSegments (const std::vector<int>& path, int downbeatPhase, int& barCount)
{
    std::vector<BarSegment> segments;
    const int beats = (int) path.size();
    if (beats == 0)
        return segments;
    for (int s = downbeatPhase;; s += beatsPerBar)
    {
        // Only a bar at beat 0 escapes the two-beat minimum, so a one-beat path with phase 0 still
        // gives one bar.
        if (s + 2 > beats && s != 0)
            break;
        if (segments.size() >= mostSegments)
            break;
        // Adds to the caller's value without resetting it, and counts a split bar once.
        ++barCount;
        const auto whole = modeOf (path, s, s + 4);
        const auto first = modeOf (path, s, s + 2);
        const auto second = modeOf (path, s + 2, s + 4);
        // A A A B becomes one bar of A, while A A B B splits. A final bar with just A A on the
        // path counts 2 and stays whole through the equal halves, as its empty second half takes
        // the last beat's state.
        if (whole.count >= 3 || first.state == second.state)
        {
            segments.push_back (segment (whole.state, 1.0, s, s + 4));
        }
        else
        {
            segments.push_back (segment (first.state, 0.5, s, s + 2));
            segments.push_back (segment (second.state, 0.5, s + 2, s + 4));
        }
    }
    return segments;
}

void addSevenths (std::vector<BarSegment>& segments, const std::vector<PitchProfile>& beatTreble, int firstBeat, int beats)
{
    const auto& templates = chordTemplates();
    for (auto& seg : segments)
    {
        PitchProfile v {};
        for (int j = seg.startBeat; j < std::min (seg.endBeat, beats); ++j)
            for (size_t pc = 0; pc < 12; ++pc)
                v[pc] += beatTreble[(size_t) (firstBeat + j)][pc];

        const auto state = chordState (seg.state);
        const auto& shape = templates[(size_t) state.templateIndex];
        seg.kind = shape.kind;

        float tones = 0.0f;
        for (int interval : shape.intervals)
            tones += v[(size_t) ((state.root + interval) % 12)];
        const float mean = tones / (float) shape.intervals.size();
        const float minorSeventh = v[(size_t) ((state.root + 10) % 12)];
        const float majorSeventh = v[(size_t) ((state.root + 11) % 12)];
        // Without energy on the chord tones the shares mean nothing, so the template's kind stays;
        // the negated test also catches NaN.
        if (!(mean > 0.0f))
            continue;

        if (state.templateIndex == majorTemplate)
        {
            // With a mean of 2.0 the minor seventh needs more than 1.2 and the major more than
            // 1.8. At 1.5 and 1.6 the louder major seventh blocks the first test and fails the
            // second, so the triad stays.
            if (minorSeventh > minorSeventhShare * mean && minorSeventh > majorSeventh)
                seg.kind = 7;
            else if (majorSeventh > majorSeventhShare * mean)
                seg.kind = 6;
        }
        else if (state.templateIndex == minorTemplate)
        {
            if (minorSeventh > minorSeventhShare * mean)
                seg.kind = 8;
        }
        else if (state.templateIndex == diminishedTemplate)
        {
            if (minorSeventh > minorSeventhShare * mean)
                seg.kind = 9;
        }
    }
}

std::vector<TimedChord> timedChords (const std::vector<BarSegment>& segments, const std::vector<double>& beatTimes, int firstBeat)
{
    std::vector<TimedChord> chords;
    if (beatTimes.empty())
        return chords;
    const auto last = (long) beatTimes.size() - 1;
    // Beats past the list take the final time, so a segment wholly beyond it has no length and
    // adds no record of its own.
    const auto timeAt = [&] (int beat)
    { return beatTimes[(size_t) std::min ((long) firstBeat + beat, last)]; };

    for (const auto& seg : segments)
    {
        const double start = timeAt (seg.startBeat), end = timeAt (seg.endBeat);
        const int root = chordState (seg.state).root;
        // Compares kinds, not just roots, so a triad and a seventh chord on the same root stay
        // separate.
        if (!chords.empty() && chords.back().root == root && chords.back().kind == seg.kind)
            chords.back().end = std::max (chords.back().end, end);
        else if (end > start)
            chords.push_back ({ start, end, root, seg.kind });
    }
    return chords;
}

} // namespace audiochords
