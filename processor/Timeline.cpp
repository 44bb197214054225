/*
 * Builds one pass of chord, bass and melody notes as bar positions relative to that pass. A
 * private chain copy is walked twice with one shared player state: first silently up to the pass,
 * then with a sink that collects notes. The melody is appended afterwards, straight from the
 * chain.
 */
#include "processor/Timeline.h"

#include "processor/OfflineChain.h"
#include "processor/TonvexProcessor.h"

#include <algorithm>
#include <cmath>

namespace offline
{

namespace
{
// The warm-up that brings the voicing state to the shown pass looks back at most this many passes.
constexpr double warmUpPasses = 32.0;
} // namespace

std::vector<ArrangementNote> renderArrangement (const TonvexProcessor& processor, bool straight, double barPos)
{
    std::vector<ArrangementNote> notes;
    ChainCopy chain (processor, straight, false);

    if (chain.progression.count < 1 || !(chain.total > 0.0) || !std::isfinite (chain.total))
        return notes;

    theory::PlayerState state;
    const double barLen = chain.metre.barLen;
    double passStart = 0.0;
    const bool followsPlayback = std::isfinite (barPos) && barPos >= 0.0;

    if (followsPlayback)
    {
        const double originPpq = processor.barOriginPpq, originIndex = processor.barOriginIndex;
        chain.context.beatOrigin = originPpq;
        chain.context.barOrigin = originIndex;
        // The small epsilon keeps a position rounded just below a boundary in the new pass. With 4
        // bars per pass, bar 9.5 gives pass 2, which starts at bar 8.
        const double pass = std::floor (barPos / chain.totalBars + 1e-9);
        passStart = (pass * chain.totalBars - originIndex) * barLen + originPpq;

        // Bring the voicing state to where the real-time player has it at the start of the pass.
        const double earliest = std::max (0.0, passStart - warmUpPasses * chain.total);
        // The inner minimum keeps the clamp's bounds ordered when passStart is negative, since
        // earliest is never below 0.
        const double warmFrom = std::clamp (processor.restartPosition.load(), std::min (earliest, passStart), passStart);
        if (warmFrom < passStart - 1e-9)
        {
            auto silent = makeTimedSink ([] (int, int, int, double, double) {});
            chain.walkSpan (state, warmFrom, passStart, true, silent);
        }
    }

    const double total = chain.total;
    auto timeline = makeTimedSink ([&notes, passStart, total, barLen] (int channel, int note, int, double start, double end)
                                   {
        // The negated test also turns NaN into 0. With total 16 and barLen 4, a note from 12 to 18
        // becomes bars 3 to 4.
        double s = start - passStart;
        if (! (s > 0.0))
            s = 0.0;
        const double e = std::min (end - passStart, total);
        notes.push_back ({ s / barLen, e / barLen, note, (uint8_t) (channel - 1), false }); });
    chain.walkSpan (state, passStart, passStart + total, !followsPlayback, timeline);

    if (chain.melodyOn)
    {
        for (const auto& m : chain.melody)
        {
            if (!std::isfinite (m.start) || !std::isfinite (m.length))
                continue;
            // Melody times already count from the pass start, so passStart is not subtracted.
            notes.push_back ({ m.start / barLen, std::min (m.start + m.length, total) / barLen,
                               std::clamp ((int) m.pitch, 0, 127), 0, true });
        }
    }

    return notes;
}

} // namespace offline
