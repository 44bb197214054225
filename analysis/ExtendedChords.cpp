/*
 * Replaces chords of a finished analysis with extended chords read directly from the MIDI notes.
 * Song parts are cut into pieces of about half a bar, each piece is looked up at every repetition
 * of the part along the bar grid, and a majority decides; the changed chain is then merged and
 * shortened. Timed chords have real times of their own, so they are judged once, without a vote.
 * Both paths rest on the same test of which notes sound in a time window, and whatever that test
 * does not recognise keeps its chord.
 */
#include "analysis/ExtendedChords.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>

namespace audiochords
{
namespace
{
constexpr int eleventh = 20, minorEleventh = 21, thirteenth = 22, majorThirteenth = 23, minorThirteenth = 24,
              sharpEleventh = 25, majorSharpEleventh = 26;

constexpr int votesEachSide = 64; // repetitions of a part before and after the one that is judged
// Slightly above 4, so that rounding errors in summed piece lengths do not stop a merge that comes
// to exactly four bars.
constexpr double longestMergedBars = 4.000000001;

int roundHalfEven (double x) { return (int) std::nearbyint (x); }

double barLengthOf (const Result& r)
{
    const auto& bars = r.barTimes;
    if (bars.size() >= 2)
        return (bars.back() - bars.front()) / (double) (bars.size() - 1);
    // Without two bar lines a bar is taken as four beats: 2 seconds at 120 beats per minute. The
    // floor of 30 keeps a zero tempo from dividing by zero.
    return 240.0 / std::max (r.tempo, 30.0);
}

// Maps a position in bars from a part's start to seconds along the detected bar grid.
struct BarClock
{
    // A reference, so the clock must not outlive the result whose bar times it reads.
    const std::vector<double>& bars;
    double barLength;
    double partStart;
    int origin = 0;

    BarClock (const std::vector<double>& barTimes, double length, double start)
        : bars (barTimes), barLength (length), partStart (start)
    {
        if (bars.size() >= 2)
        {
            // The part is snapped to its nearest bar line, so position 0 means that line and not
            // the exact part start. On a tie the earlier line wins.
            double nearest = std::abs (bars[0] - start);
            for (size_t i = 1; i < bars.size(); ++i)
                if (std::abs (bars[i] - start) < nearest)
                {
                    nearest = std::abs (bars[i] - start);
                    origin = (int) i;
                }
        }
    }

    // Interpolates inside the grid and extends it by the average bar length at both ends. With
    // bars at 0, 2 and 4.2 seconds and origin 1, position 0.5 becomes 1.5 on the grid and gives 2
    // + 0.5 * 2.2 = 3.1 seconds.
    double time (double x) const
    {
        if (bars.size() < 2)
            return partStart + x * barLength;
        const double b = origin + x;
        if (b < 0.0)
            return bars.front() + b * barLength;
        const auto f = (size_t) std::floor (b);
        if (f + 1 < bars.size())
            return bars[f] + (b - (double) f) * (bars[f + 1] - bars[f]);
        return bars.back() + (b - (double) (bars.size() - 1)) * barLength;
    }
};

// The chord that more than half of the repetitions of a piece agree on, else no chord.
std::pair<int, int> votedChord (const std::vector<NoteSpan>& notes, const BarClock& clock, double partBars,
                                double from, double to, double duration)
{
    std::map<std::pair<int, int>, int> votes;
    int cast = 0;
    for (int a = -votesEachSide; a <= votesEachSide; ++a)
    {
        double start = clock.time (a * partBars + from);
        double end = clock.time (a * partBars + to);
        if (end <= 0.0 || !(start < end) || start >= duration)
            continue;
        start = std::max (start, 0.0);
        end = std::min (end, duration);
        const auto answer = extendedChordAt (notes, start, end);
        // Silent repetitions abstain, while windows with notes but no extended chord do cast a
        // vote and can outvote one.
        if (answer == nothingSounding)
            continue;
        ++votes[answer];
        ++cast;
    }
    for (const auto& [chord, count] : votes)
        if (2 * count > cast)
            return chord;
    return noExtendedChord;
}

bool sameChord (const theory::Slot& a, const theory::Slot& b)
{
    return theory::describeSlot (a) == theory::describeSlot (b);
}

// One part rebuilt from its notes; false when it keeps its chain.
bool refinePart (theory::Progression& part, const std::vector<NoteSpan>& notes, const BarClock& clock,
                 double duration, int key)
{
    double partBars = 0.0;
    for (int i = 0; i < part.count; ++i)
        partBars += part.slots[(size_t) i].bars;
    if (part.count <= 0 || partBars <= 0.0)
        return false;

    theory::Progression rebuilt;
    bool anyRebuilt = false;
    double pos = 0.0;
    const auto append = [&rebuilt] (const theory::Slot& slot)
    {
        // A chain that no longer fits makes the whole refinement return false. The caller's part
        // is assigned only at the very end, so it then stays as it was.
        if (rebuilt.count >= theory::maxSlots)
            return false;
        rebuilt.slots[(size_t) rebuilt.count++] = slot;
        return true;
    };

    for (int i = 0; i < part.count; ++i)
    {
        const auto& slot = part.slots[(size_t) i];
        if (slot.rest)
        {
            if (!append (slot))
                return false;
            pos += slot.bars;
            continue;
        }
        // Pieces of about half a bar: 1.5 bars give 3 pieces of 0.5, while 1.25 bars give 2 of
        // 0.625, because 2.5 rounds to the even 2. Very short slots still get one piece.
        const int n = std::max (1, roundHalfEven (2.0 * slot.bars));
        const double piece = slot.bars / n;
        std::vector<std::pair<int, int>> answers ((size_t) n);
        bool anyExtended = false;
        for (int k = 0; k < n; ++k)
        {
            answers[(size_t) k] = votedChord (notes, clock, partBars, pos + k * piece, pos + (k + 1) * piece, duration);
            anyExtended = anyExtended || answers[(size_t) k].first >= 0;
        }
        if (!anyExtended)
        {
            if (!append (slot))
                return false;
            pos += slot.bars;
            continue;
        }
        anyRebuilt = true;
        for (int k = 0; k < n;)
        {
            int runEnd = k + 1;
            while (runEnd < n && answers[(size_t) runEnd] == answers[(size_t) k])
                ++runEnd;
            // Starting from a copy lets a run without an extended chord keep the slot's original
            // chord. Two bars answered X, X, none, none become one bar of X and one bar of the old
            // chord.
            theory::Slot run = slot;
            run.bars = (runEnd - k) * piece;
            run.inversion = 0;
            // Only the first run carries the slot's keyTo; repeating it on later runs would also
            // keep them from merging below.
            run.keyTo = k == 0 ? slot.keyTo : -1;
            run.keyMode = slot.keyMode;
            if (answers[(size_t) k].first >= 0)
            {
                run.chromatic = true;
                // The root is stored relative to the key, wrapped into 0..11: root 2 in key 9
                // gives -7, which becomes 5.
                run.rootSemi = ((answers[(size_t) k].first - key) % 12 + 12) % 12;
                run.quality = answers[(size_t) k].second;
                run.degree = 0;
                run.type = 0;
                run.bassSemi = -1;
                run.rest = false;
            }
            if (!append (run))
                return false;
            k = runEnd;
        }
        pos += slot.bars;
    }
    if (!anyRebuilt)
        return false;

    theory::Progression merged;
    for (int i = 0; i < rebuilt.count; ++i)
    {
        const auto& slot = rebuilt.slots[(size_t) i];
        if (merged.count > 0)
        {
            auto& last = merged.slots[(size_t) merged.count - 1];
            // Merging only shrinks the chain, so the merged one needs no capacity check. A slot
            // with its own keyTo stays separate, since joining it to the one before would lose
            // that value.
            if (sameChord (last, slot) && last.inversion == slot.inversion && slot.keyTo < 0 && last.bars + slot.bars <= longestMergedBars)
            {
                last.bars += slot.bars;
                continue;
            }
        }
        merged.slots[(size_t) merged.count++] = slot;
    }

    // A part that is the same chords twice is the first half.
    while (merged.count > 0 && merged.count % 2 == 0)
    {
        const int half = merged.count / 2;
        bool repeats = true;
        for (int i = 0; i < half && repeats; ++i)
        {
            const auto& a = merged.slots[(size_t) i];
            const auto& b = merged.slots[(size_t) (i + half)];
            repeats = sameChord (a, b) && std::abs (a.bars - b.bars) <= 1e-9;
        }
        if (!repeats)
            break;
        for (int i = half; i < merged.count; ++i)
            merged.slots[(size_t) i] = theory::Slot {};
        merged.count = half;
    }
    part = merged;
    return true;
}
} // namespace

std::pair<int, int> extendedChordAt (const std::vector<NoteSpan>& notes, double t0, double t1)
{
    std::array<float, 12> weight {};
    int bass = -1;
    const double minimumOverlap = 0.25 * (t1 - t0);
    for (const auto& note : notes)
    {
        const double overlap = std::min (t1, note.end) - std::max (t0, note.start);
        if (overlap <= 0.0)
            continue;
        // Loudness moves the weight only between 0.4 and 1 per second of overlap, so a softly held
        // note still counts.
        weight[(size_t) (((note.pitch % 12) + 12) % 12)] += (float) ((0.6 * note.velocity + 0.4) * overlap);
        // The bass is the lowest note that fills at least a quarter of the window; a brief low
        // note adds weight but cannot become the root.
        if (overlap >= minimumOverlap && (bass < 0 || bass > note.pitch))
            bass = note.pitch;
    }
    if (bass < 0)
        return nothingSounding;

    const int r = bass % 12;
    const float strongest = *std::max_element (weight.begin(), weight.end());
    // Tells whether the pitch class n semitones above the bass has at least a fifth of the
    // strongest weight.
    const auto has = [&] (int n)
    { return weight[(size_t) ((r + n) % 12)] >= 0.2f * strongest; };

    // The bass must be the root, so inversions are not recognised. The last test demands exactly
    // one seventh, minor (10) or major (11), which lets later lines infer one from the absence of
    // the other.
    if (!has (0) || has (1) || has (8) || (has (3) && has (4)) || has (10) == has (11))
        return noExtendedChord;

    // Thirteenths are settled first because some may also contain the fourth (5) that marks an
    // eleventh: 0, 4, 5, 7, 9, 10 is a thirteenth here.
    if (has (9))
    {
        if (has (6))
            return noExtendedChord;
        if (has (3))
            return has (2) && has (10) ? std::pair<int, int> { r, minorThirteenth } : noExtendedChord;
        if (has (4) && has (11))
            return has (2) && !has (5) ? std::pair<int, int> { r, majorThirteenth } : noExtendedChord;
        if (has (4) && has (10))
            return { r, thirteenth };
        return noExtendedChord;
    }
    if (has (5))
    {
        if (!has (6) && has (10) && has (2))
            return { r, has (3) ? minorEleventh : eleventh };
        return noExtendedChord;
    }
    // A raised fourth needs the ninth or the fifth beside it; 0, 4, 6, 10 alone could be a seventh
    // chord with a lowered fifth.
    if (has (6) && has (4) && (has (2) || has (7)))
        return { r, has (10) ? sharpEleventh : majorSharpEleventh };
    return noExtendedChord;
}

void refineWithNotes (Result& result, const std::vector<NoteSpan>& notes, double duration)
{
    if (!result.ok || notes.empty())
        return;
    const double barLength = barLengthOf (result);

    bool anyPart = false;
    for (size_t j = 0; j < result.parts.size() && j < result.partStarts.size(); ++j)
    {
        const BarClock clock (result.barTimes, barLength, result.partStarts[j]);
        // The call stands left of the || so that it runs for every part, even after one has
        // changed.
        anyPart = refinePart (result.parts[j], notes, clock, duration, result.key) || anyPart;
    }
    if (anyPart && !result.parts.empty())
    {
        result.progression = result.parts.front();
        double bars = 0.0;
        for (int i = 0; i < result.progression.count; ++i)
            bars += result.progression.slots[(size_t) i].bars;
        result.chainBars = (int) std::round (bars);
        // The loop length follows the possibly shortened chain, but 0 still means that no loop was
        // found.
        if (result.loopBars > 0)
            result.loopBars = result.chainBars;
    }

    const double half = barLength / 2.0;
    for (auto& chord : result.timedChords)
    {
        const double length = chord.end - chord.start;
        const int m = std::max (1, roundHalfEven (length / half));
        const double p = length / m;
        const auto first = extendedChordAt (notes, chord.start, chord.start + p);
        if (first.first < 0)
            continue;
        bool everyWindow = true;
        // Every half-bar window must give the same root and kind, or the timed chord stays. A
        // 2-second chord with 2-second bars is tested as two windows of 1 second.
        for (int i = 1; i < m && everyWindow; ++i)
            everyWindow = extendedChordAt (notes, chord.start + i * p, chord.start + (i + 1) * p) == first;
        if (everyWindow)
        {
            // Here the root is the pitch class itself, not relative to the key as in the slots.
            chord.root = first.first;
            chord.kind = first.second;
        }
    }
}

} // namespace audiochords
