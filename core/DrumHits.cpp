#include "core/DrumHits.h"

#include <cmath>
#include <cstring>

namespace theory
{

namespace
{

bool isHatOrRide (int sound) noexcept
{
    return sound == drumClosedHat || sound == drumOpenHat || sound == drumRide;
}

float strokeFactor (char c) noexcept
{
    switch (c)
    {
        case 'X': return 1.0f;
        case 'x':
        case 'r':
        case 't': return 0.72f;
        case 'o': return 0.5f;
        default: return 0.3f;
    }
}

int strokeCount (char c) noexcept
{
    return c == 'r' ? 3 : (c == 't' ? 2 : 1);
}

int64_t floorMod (int64_t value, int64_t divisor) noexcept
{
    const auto r = value % divisor;
    return r < 0 ? r + divisor : r;
}

bool laneActive (const DrumLane& lane, float complexity) noexcept
{
    return lane.minComplexity <= complexity && complexity < lane.maxComplexity;
}

// Bar numbers beyond this cannot come from a real timeline; refusing them keeps the
// double-to-integer conversions defined on damaged input.
constexpr double maxBarNumber = 1.0e15;

} // namespace

void drumHits (const DrumStyle& style,
               double from, double to,
               double barBeats, double beatLength,
               double originTime, double originBar,
               double progressionBars,
               float complexity, float swingAmount,
               DrumHitCallback onHit, void* context) noexcept
{
    if (onHit == nullptr || style.steps <= 0 || !(style.barBeats > 0.0) || !std::isfinite (style.barBeats))
        return;

    if (!std::isfinite (from) || !std::isfinite (to) || !std::isfinite (barBeats) || !(barBeats > 0.0) || !std::isfinite (beatLength) || !std::isfinite (originTime) || !std::isfinite (originBar) || !std::isfinite (progressionBars) || !(to > from))
        return;

    const int steps = style.steps;
    const double stepLength = style.barBeats / steps;

    double swing = 0.0;
    if (!(steps % 3 == 0 && style.barBeats == 4.0))
        swing = std::fmax ((double) swingAmount, style.swing ? 0.55 : 0.0);
    const double swingUnit = stepLength <= 0.26 ? 0.25 : 0.5;
    const double swingDelay = swing * swingUnit / 3.0;

    const double roundedBars = std::round (progressionBars);
    const int64_t cycle = roundedBars >= 1.0 ? (roundedBars < maxBarNumber ? (int64_t) roundedBars : (int64_t) maxBarNumber) : 1;
    const bool shortProgression = roundedBars <= 3.0;

    const int fillBeats = complexity >= 0.75f ? 2 : 1;
    const double fillStart = style.barBeats - fillBeats * beatLength;
    const double fillStepsExact = std::round (fillBeats * beatLength / stepLength);
    const int fillSteps = fillStepsExact >= 1.0 ? (fillStepsExact < 1.0e6 ? (int) fillStepsExact : 1000000) : 1;
    const int fillHalf = fillSteps / 2;
    const int fillThreeQuarters = (3 * fillSteps) / 4;

    const double firstBarExact = std::floor ((from - originTime) / barBeats + originBar - 1e-9) - 1.0;
    const double lastBarExact = std::floor ((to - originTime) / barBeats + originBar);
    if (!(std::abs (firstBarExact) < maxBarNumber) || !(std::abs (lastBarExact) < maxBarNumber))
        return;

    const auto emit = [&] (int sound, double factor, double time)
    {
        onHit (context, DrumHit { sound, (float) factor, time });
    };

    for (auto b = (int64_t) firstBarExact; b <= (int64_t) lastBarExact; ++b)
    {
        const int64_t pos = floorMod (b, cycle);
        const int64_t pass = (b - pos) / cycle;

        const bool fillBar = complexity >= 0.5f && pos == cycle - 1 && (!shortProgression || (pass > 0 && pass % 2 == 1));
        const bool crashBar = complexity >= 0.25f && pos == 0 && pass > 0;
        const double barStart = originTime + ((double) b - originBar) * barBeats;

        for (int m = 0; m < steps; ++m)
        {
            const double offset = m * stepLength;
            double t = barStart + offset;

            if (swing > 0.0)
            {
                const double q = offset / swingUnit;
                const double whole = std::round (q);
                if (std::abs (q - whole) <= 1e-6 && std::fmod (whole, 2.0) == 1.0)
                    t += swingDelay;
            }

            if (!(from - 0.2 <= t && t < to))
                continue;

            if (fillBar && offset >= fillStart - 1e-6)
            {
                if (t >= from)
                {
                    const int k = (int) std::round ((offset - fillStart) / stepLength);
                    const int sound = k < fillHalf ? drumSnare : (k < fillThreeQuarters ? drumHighTom : drumLowTom);
                    emit (sound, 0.55 + 0.4 * k / fillSteps, t);
                    if (k == 0 || k == fillSteps - 1)
                        emit (drumKick, 0.8, t);
                }
                continue;
            }

            for (const auto& lane : style.lanes)
            {
                if (!laneActive (lane, complexity) || lane.pattern == nullptr)
                    continue;

                const auto n = (int64_t) std::strlen (lane.pattern);
                int64_t span = n / steps;
                if (span < 1)
                    span = 1;
                const int64_t i = steps * floorMod (b, span) + m;
                if (i >= n)
                    continue;

                const char c = lane.pattern[i];
                if (c == '.' || (c == 'g' && complexity < 0.2f))
                    continue;

                int sound = lane.sound;
                if (crashBar && m == 0 && isHatOrRide (sound))
                    sound = drumCrash;

                const double factor = strokeFactor (c);
                const int count = strokeCount (c);
                for (int j = 0; j < count; ++j)
                {
                    const double tj = t + j * stepLength / count;
                    if (from <= tj && tj < to)
                        emit (sound, factor * (j == 0 ? 1.0 : 0.8), tj);
                }
            }

            if (crashBar && m == 0 && t >= from)
            {
                bool hatStroke = false;
                for (const auto& lane : style.lanes)
                    if (laneActive (lane, complexity) && isHatOrRide (lane.sound) && lane.pattern != nullptr && lane.pattern[0] != '\0' && lane.pattern[0] != '.')
                        hatStroke = true;

                if (!hatStroke)
                    emit (drumCrash, 0.85, t);
            }
        }
    }
}

int drumHits (const DrumStyle& style,
              double from, double to,
              double barBeats, double beatLength,
              double originTime, double originBar,
              double progressionBars,
              float complexity, float swingAmount,
              DrumHit* out, int capacity) noexcept
{
    int count = 0;
    drumHits (style, from, to, barBeats, beatLength, originTime, originBar, progressionBars, complexity, swingAmount,
              [&] (const DrumHit& hit)
              {
                  if (out != nullptr && count < capacity)
                      out[count] = hit;
                  ++count;
              });
    return count;
}

int drumHitVelocity (float factor, float r, float humanizeVel) noexcept
{
    const double v = 127.0 * factor * (1.0 + (2.0 * r - 1.0) * 0.25 * humanizeVel);
    if (!(v >= 1.0))
        return 1;
    if (v >= 127.0)
        return 127;
    return (int) std::round (v);
}

double drumHitTime (double time, double r, float humanize) noexcept
{
    return time + (2.0 * r - 1.0) * 0.03 * humanize;
}

} // namespace theory
