/*
 * Copies a stored rhythm bar by bar into flat step lists sized for the playing metre, leaving
 * silent, unaccented, free-degree steps wherever the rhythm has nothing to give.
 */
#include "core/MelodyRhythmGrid.h"

#include <algorithm>
#include <cmath>

namespace userstyle
{

RhythmOnGrid layRhythmOnBars (const MelodyRhythm& rhythm, double barLength)
{
    // Bars of up to 16 quarter notes at most; anything else (not a number) is a bar of 4/4.
    const double sixteenths = std::isfinite (barLength) ? std::round (std::clamp (barLength, 0.0, 64.0) * 4.0) : 16.0;
    const int S = std::max (1, (int) sixteenths);
    const int B = std::clamp ((int) rhythm.bars, 1, maxRhythmBars);
    const int P = std::max (0, (int) rhythm.barSteps);
    const int total = B * S;

    RhythmOnGrid grid;
    grid.lengths.assign ((size_t) total, 0);
    grid.accents.assign ((size_t) total, false);
    grid.degrees.assign ((size_t) total, freeDegree);

    for (int b = 0; b < B; ++b)
    {
        for (int k = 0; k < std::min (P, S); ++k)
        {
            // Source bars are P steps apart and target bars S: with P 16 and S 12, bar 1 step 2 is
            // read from 18 and written to 14.
            const size_t i = (size_t) b * (size_t) P + (size_t) k;
            const int t = b * S + k;

            if (i < rhythm.steps.size())
            {
                // Cut at the end of the whole rhythm, not of the bar, so a note may ring across a
                // bar line.
                grid.lengths[(size_t) t] = std::min ((int) rhythm.steps[i], total - t);
                grid.accents[(size_t) t] = i < rhythm.accents.size() && rhythm.accents[i];
            }
            if (i < rhythm.degrees.size())
                grid.degrees[(size_t) t] = rhythm.degrees[i];
        }
    }

    return grid;
}

} // namespace userstyle
