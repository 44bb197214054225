/*
 * Everything here works on a string of half bars, two entries per bar, and two bars count as the
 * same when their chord states agree. LoopSearch keeps that string with one `covered` flag per
 * bar; findLoop picks a period from periodicRuns, lets the runs vote on each position and reduces
 * the votes to one loop. Because findLoop marks the bars it used, the order of calls matters: each
 * search works on what earlier ones left. songLoops drives these calls and drops a loop that
 * similarLoops finds like one already kept.
 */
#include "analysis/Loops.h"

#include "analysis/BeatChords.h"
#include "core/Theory.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace audiochords
{

namespace
{
constexpr double longerLoopMargin = (double) 0.05f; // a longer loop must explain this much more
constexpr double unevenLengthPenalty = (double) 0.05f; // lengths that are not powers of two
// The limits are float literals widened to double, so a share that looks equal can fall just
// short: with 4 of 5 bars fitting, 0.8f * 5 is slightly above 4 and the run is refused.
constexpr double rotationAgreement = (double) 0.8f; // share of a run's bars that must fit the reference
constexpr double leastCoverage = (double) 0.12f;
constexpr double firstLoopScore = (double) 0.3f, furtherLoopScore = (double) 0.12f;
constexpr double alikeDifference = (double) 0.3f;
constexpr int furtherAttempts = 4, mostLoops = 3, barsForFurtherLoops = 32;
constexpr int kinds = theory::numChordQualities;

bool powerOfTwo (int n) noexcept { return n > 0 && (n & (n - 1)) == 0; }
} // namespace

std::vector<HalfBar> halfBarChords (const std::vector<BarSegment>& segments)
{
    std::vector<HalfBar> halves;
    halves.reserve (2 * segments.size());
    for (const auto& seg : segments)
    {
        halves.push_back ({ seg.state, seg.kind });
        // 0.75 lies midway between a half and a whole bar. Half-bar segments must come in pairs,
        // since a lone one would shift all later bars by one entry.
        if (seg.length > 0.75)
            halves.push_back ({ seg.state, seg.kind });
    }
    return halves;
}

// The initialisers follow the member order: `nbars` is read from `halves` after the move, and
// `covered` is sized from `nbars`, so reordering the members would break this. An odd last half
// bar is not counted: 7 entries give 3 bars.
LoopSearch::LoopSearch (std::vector<HalfBar> halfBars)
    : halves (std::move (halfBars)), nbars ((int) (halves.size() / 2)), covered ((size_t) nbars, 0)
{
}

// The kinds are not compared, so bars that differ only in kind still repeat each other.
bool LoopSearch::matches (int x, int y) const noexcept
{
    return halves[(size_t) (2 * x)].state == halves[(size_t) (2 * y)].state && halves[(size_t) (2 * x + 1)].state == halves[(size_t) (2 * y + 1)].state;
}

// Compares each bar with the one a period earlier. With period 2 and bars C G C G C F, bars 2, 3
// and 4 match and bar 5 does not, so a = 2, c = 5 and the run is bars 0 to 4: the matched stretch
// plus the period before it.
std::vector<BarRun> LoopSearch::periodicRuns (int period) const
{
    std::vector<BarRun> runs;
    const int length = period;
    int a = length;
    while (a < nbars)
    {
        if (covered[(size_t) a] || covered[(size_t) (a - length)] || !matches (a, a - length))
        {
            ++a;
            continue;
        }
        int c = a;
        while (c < nbars && !covered[(size_t) c] && !covered[(size_t) (c - length)] && matches (c, c - length))
            ++c;

        // The matched stretch must itself fill a period, which with the period before it makes two
        // full repetitions.
        if (c - a >= length)
        {
            const int from = 2 * (a - length), to = 2 * c;
            bool oneChord = true;
            for (int e = from + 1; e < to && oneChord; ++e)
                oneChord = halves[(size_t) e].state == halves[(size_t) from].state;
            if (!oneChord)
                runs.push_back ({ a - length, c });
        }
        // The next run may reach back up to a period before its first match, so runs of one period
        // can overlap.
        a = c;
    }
    return runs;
}

// On failure `loop` may already hold a new start bar, coverage or length, so the caller must use
// it only when the result is true.
bool LoopSearch::findLoop (double minimumScore, SongLoop& loop)
{
    // 1. The length that explains most of the song; a longer one must explain clearly more.
    int length = 0;
    double bestScore = 0.0;
    std::vector<uint8_t> marked ((size_t) nbars);
    // A period above half the song could not occur twice. With fewer than two bars no period is
    // tried, and the search ends before a division by `nbars`.
    for (int l = 1; l <= std::min (16, nbars / 2); ++l)
    {
        std::fill (marked.begin(), marked.end(), 0);
        // Marking bars instead of adding run lengths counts a bar shared by two runs once.
        for (const auto& run : periodicRuns (l))
            std::fill (marked.begin() + run.first, marked.begin() + run.end, 1);
        const auto count = std::count (marked.begin(), marked.end(), 1);
        double score = (double) count / (double) nbars;
        if (!powerOfTwo (l))
            score -= unevenLengthPenalty;
        // Multiples of a period tend to explain the same bars, so the shorter one keeps its place
        // unless clearly beaten: after 4 bars with 0.80, 8 bars with 0.84 lose and with 0.86 win.
        // A period of 3 covering 0.60 competes with 0.55.
        if ((length == 0 && score > 0.0) || (length > 0 && score > bestScore + longerLoopMargin))
        {
            length = l;
            bestScore = score;
        }
    }
    if (length == 0 || bestScore < minimumScore)
        return false;

    // 2. The longest run is the reference the others are turned to.
    const auto runs = periodicRuns (length);
    // A positive score means at least one run exists, so index 0 is valid; the earliest of equally
    // long runs is taken.
    size_t reference = 0;
    for (size_t r = 1; r < runs.size(); ++r)
        if (runs[r].end - runs[r].first > runs[reference].end - runs[reference].first)
            reference = r;
    const auto& ref = runs[reference];

    // 3. What each half-bar position of the loop holds, counted over the runs added.
    const int positions = 2 * length;
    // Both tables are flat: state s at position p is counted at p * chordStateCount + s, and the
    // second table splits that cell into one counter per kind.
    std::vector<int> stateCounts ((size_t) (positions * chordStateCount));
    std::vector<int> pairCounts ((size_t) (positions * chordStateCount * kinds));
    std::vector<BarRun> added;
    // `rotation` is the loop bar on which the run's first bar falls. With length 4 and rotation 3,
    // the run's bars count at loop bars 3, 0, 1, 2, 3 and so on. States index the tables directly
    // and must lie below chordStateCount, while kinds are clamped.
    const auto addRun = [&] (const BarRun& run, int rotation)
    {
        for (int i = run.first; i < run.end; ++i)
            for (int h = 0; h < 2; ++h)
            {
                const auto& e = halves[(size_t) (2 * i + h)];
                const int p = 2 * ((rotation + i - run.first) % length) + h;
                ++stateCounts[(size_t) (p * chordStateCount + e.state)];
                ++pairCounts[(size_t) ((p * chordStateCount + e.state) * kinds + std::clamp (e.kind, 0, kinds - 1))];
            }
        added.push_back (run);
    };
    addRun (ref, 0);
    loop.startBar = ref.first;
    int startRotation = 0;

    // 4. Every other run joins at the rotation under which it fits the reference best.
    for (size_t r = 0; r < runs.size(); ++r)
    {
        if (r == reference)
            continue;
        const auto& run = runs[r];
        const int n = run.end - run.first;
        int bestRotation = 0, bestFit = -1;
        for (int k = 0; k < length; ++k)
        {
            // Each bar of the run is held against the first period of the reference, wrapped
            // round, so runs of different lengths can be compared. On equal fits the smallest
            // rotation stays.
            int fit = 0;
            for (int l = 0; l < n; ++l)
            {
                const int x = run.first + l, y = ref.first + (k + l) % length;
                if (!covered[(size_t) x] && !covered[(size_t) y] && matches (x, y))
                    ++fit;
            }
            if (fit > bestFit)
            {
                bestFit = fit;
                bestRotation = k;
            }
        }
        if ((double) bestFit >= rotationAgreement * (double) n)
        {
            addRun (run, bestRotation);
            // The loop should open where its earliest repetition opens, so that run's rotation is
            // kept for reading the tables in step 6.
            if (run.first < loop.startBar)
            {
                loop.startBar = run.first;
                startRotation = bestRotation;
            }
        }
    }

    // 5. The repetitions are taken out of later searches, whether or not they cover enough.
    int coveredBars = 0;
    for (const auto& run : added)
    {
        std::fill (covered.begin() + run.first, covered.begin() + run.end, 1);
        coveredBars += run.end - run.first;
    }
    loop.coverage = (double) coveredBars / (double) nbars;
    if (loop.coverage < leastCoverage)
        return false;

    // 6. Each half bar takes the chord counted most there, from the half bar that opens the earliest repetition.
    std::vector<HalfBar> chords ((size_t) positions);
    for (int j = 0; j < positions; ++j)
    {
        // Shifts the reading point by whole bars: with length 4 and start rotation 1, j = 0 reads
        // position 2 and j = 6 wraps to position 0.
        const int p = (2 * startRotation + j) % positions;
        const int* states = &stateCounts[(size_t) (p * chordStateCount)];
        const int state = (int) (std::max_element (states, states + chordStateCount) - states);
        const int* pairs = &pairCounts[(size_t) ((p * chordStateCount + state) * kinds)];
        // The kind is voted on only among the entries with the winning state, so a kind heard with
        // a losing chord cannot be attached to it. Ties go to the lowest index in both votes.
        chords[(size_t) j] = { state, (int) (std::max_element (pairs, pairs + kinds) - pairs) };
    }

    // 7. A loop made of two equal halves is the half.
    int bars = length;
    // Repeats while the length is even, so 8 bars can shrink to 4, 2 and 1. Only states are
    // compared, and where the halves differ in kind the higher table row is kept.
    while (bars % 2 == 0)
    {
        const int half = bars; // half bars in each half of the loop
        bool equal = true;
        for (int j = 0; j < half && equal; ++j)
            equal = chords[(size_t) j].state == chords[(size_t) (j + half)].state;
        if (!equal)
            break;
        for (int j = 0; j < half; ++j)
            chords[(size_t) j].kind = std::max (chords[(size_t) j].kind, chords[(size_t) (j + half)].kind);
        chords.resize ((size_t) half);
        bars /= 2;
    }
    loop.loopLength = bars;

    // 8. One chord throughout is no loop.
    if (std::all_of (chords.begin(), chords.end(), [&] (const HalfBar& h)
                     { return h.state == chords.front().state; }))
        return false;
    loop.chords.clear();
    for (int b = 0; b < bars; ++b)
    {
        const auto& first = chords[(size_t) (2 * b)];
        const auto& second = chords[(size_t) (2 * b + 1)];
        // Here the kind does matter: a bar with one state but two kinds becomes two half-bar
        // segments.
        if (first.state == second.state && first.kind == second.kind)
            loop.chords.push_back ({ first.state, 1.0, 0, 0, first.kind });
        else
        {
            loop.chords.push_back ({ first.state, 0.5, 0, 0, first.kind });
            loop.chords.push_back ({ second.state, 0.5, 0, 0, second.kind });
        }
    }
    // Starts at zero because rotateLoop later adds the bars it turns the loop by.
    loop.offset = 0.0;
    return true;
}

std::vector<int> loopCodes (const SongLoop& loop)
{
    std::vector<int> codes;
    for (const auto& chord : loop.chords)
    {
        const auto state = chordState (chord.state);
        const int code = state.root * 2 + (state.templateIndex == minorTemplate ? 1 : 0);
        // Gives two codes per whole bar and one for a half bar. A minor triad on root 9 lasting
        // one bar becomes 19, 19.
        const int times = chord.length > 0.75 ? 2 * (int) std::round (chord.length) : 1;
        codes.insert (codes.end(), (size_t) times, code);
    }
    return codes;
}

bool similarLoops (const SongLoop& older, const SongLoop& newer)
{
    auto a = loopCodes (older), b = loopCodes (newer);
    // An empty loop counts as alike, which makes songLoops drop it.
    if (a.empty() || b.empty())
        return true;
    // The shorter loop must be in `b`, because it is repeated along the longer one: 4 codes are
    // laid twice over 8. With 8 codes, 2 may differ (the limit is 2.4) but 3 may not.
    if (b.size() > a.size())
        std::swap (a, b);
    size_t best = 0;
    for (size_t k = 0; k < b.size(); ++k)
    {
        size_t same = 0;
        for (size_t p = 0; p < a.size(); ++p)
            if (a[p] == b[(p + k) % b.size()])
                ++same;
        best = std::max (best, same);
    }
    return (double) (a.size() - best) <= alikeDifference * (double) a.size();
}

std::vector<SongLoop> songLoops (const std::vector<HalfBar>& halfBars, bool tempoExact, bool gridFromZero)
{
    std::vector<SongLoop> loops;
    LoopSearch search (halfBars);
    SongLoop loop;
    if (!search.findLoop (firstLoopScore, loop))
        return loops;
    loops.push_back (loop);

    if (tempoExact || gridFromZero)
        return loops;
    // A loop like an earlier one uses up an attempt, but its bars are now covered, so the next
    // search looks elsewhere. A failed search ends the stage.
    for (int attempt = 0; attempt < furtherAttempts; ++attempt)
    {
        if ((int) loops.size() >= mostLoops || search.bars() <= barsForFurtherLoops)
            break;
        SongLoop further;
        if (!search.findLoop (furtherLoopScore, further))
            break;
        const bool known = std::any_of (loops.begin(), loops.end(), [&] (const SongLoop& l)
                                        { return similarLoops (l, further); });
        if (!known)
            loops.push_back (further);
    }
    return loops;
}

std::string loopPrintout (const std::vector<HalfBar>& halfBars, const std::vector<SongLoop>& loops)
{
    std::string out;
    for (size_t i = 0; i < halfBars.size(); ++i)
    {
        // The index counts half bars, so 32 entries are sixteen bars; entry 0 also starts a new
        // line, and the text opens with a line break.
        out += i % 32 == 0 ? "\n" : (i % 8 == 0 ? " |" : " ");
        const auto state = chordState (halfBars[i].state);
        out += theory::sharpNoteNames[(size_t) state.root];
        if (state.templateIndex == minorTemplate)
            out += "m";
    }
    out += "\n";
    for (const auto& loop : loops)
    {
        char line[96];
        std::snprintf (line, sizeof (line), "loop %d bars from bar %d, covers %.2f\n", loop.loopLength, loop.startBar, loop.coverage);
        out += line;
    }
    return out;
}

} // namespace audiochords
