/*
 * Turns a groove and a time window into drum hits by walking the bars that can touch the window,
 * then their steps, then the lanes. In the closing beats of a fill bar the fill replaces the
 * lanes, and in a crash bar the downbeat gains a crash. All of it follows from the arguments, so
 * neighbouring windows join up as long as the caller passes the same origin and settings. Velocity
 * and time are humanised afterwards, hit by hit, from random draws the caller supplies.
 */
#include "core/DrumHits.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace theory
{

namespace
{

// The pedal hat and ride bell are left out, so in a crash bar their downbeat strokes keep their
// own sound.
bool isHatOrRide (int sound) noexcept
{
    return sound == drumClosedHat || sound == drumOpenHat || sound == drumRide;
}

float strokeFactor (char c) noexcept
{
    // Any other character, the ghost stroke 'g' among them, sounds at 0.3; playLanes has to filter
    // out '.' first.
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

// C++ `%` keeps the sign of the dividend, so negative bars need the correction: -1 with divisor 4
// gives -1, then 3. The divisor must be positive.
int64_t floorMod (int64_t value, int64_t divisor) noexcept
{
    const auto r = value % divisor;
    return r < 0 ? r + divisor : r;
}

bool laneActive (const DrumLane& lane, float complexity) noexcept
{
    // The upper bound is exclusive, so two lanes that meet at 0.6 swap there without both
    // sounding.
    return lane.minComplexity <= complexity && complexity < lane.maxComplexity;
}

// Bar numbers beyond this cannot come from a real timeline; refusing them keeps the
// double-to-integer conversions defined on damaged input.
constexpr double maxBarNumber = 1.0e15;

/** Emits the hits of one groove walk to the caller's callback. */
struct HitOut
{
    DrumHitCallback onHit;
    void* context;

    void operator() (int sound, double factor, double time) const noexcept
    {
        onHit (context, DrumHit { sound, (float) factor, time });
    }
};

/** The fill in the last beat or two of a fill bar: snare, then high and low toms, with a kick
    on its first and last stroke. */
struct Fill
{
    double start = 0.0; // beats into the bar
    int steps = 1;
    int half = 0;
    int threeQuarters = 0;

    Fill (const DrumStyle& style, float complexity, double beatLength, double stepLength) noexcept
    {
        const int beats = complexity >= 0.75f ? 2 : 1;
        start = style.barBeats - beats * beatLength;
        const double exactSteps = std::round (beats * beatLength / stepLength);
        // A NaN fails the first comparison and becomes 1; the cap keeps the conversion to int
        // defined.
        steps = exactSteps >= 1.0 ? (exactSteps < 1.0e6 ? (int) exactSteps : 1000000) : 1;
        // Two beats of four steps give 8: snare on strokes 0 to 3, high tom on 4 and 5, low tom on
        // 6 and 7.
        half = steps / 2;
        threeQuarters = (3 * steps) / 4;
    }

    void play (double offset, double time, double stepLength, const HitOut& emit) const noexcept
    {
        const int k = (int) std::round ((offset - start) / stepLength);
        const int sound = k < half ? drumSnare : (k < threeQuarters ? drumHighTom : drumLowTom);
        // The fill grows louder from 0.55: the last of 8 strokes gets 0.55 + 0.4 * 7 / 8 = 0.9.
        emit (sound, 0.55 + 0.4 * k / steps, time);
        if (k == 0 || k == steps - 1)
            emit (drumKick, 0.8, time);
    }
};

/** The strokes every active lane writes at step `step` of bar `bar`; a crash bar turns the
    downbeat's hat or ride into a crash. */
void playLanes (const DrumStyle& style, int64_t bar, int step, double time, double from, double to,
                float complexity, bool crashBar, const HitOut& emit) noexcept
{
    const int steps = style.steps;
    const double stepLength = style.barBeats / steps;

    for (const auto& lane : style.lanes)
    {
        if (!laneActive (lane, complexity) || lane.pattern == nullptr)
            continue;

        // A lane longer than a bar runs over several bars.
        const auto length = (int64_t) std::strlen (lane.pattern);
        const int64_t span = std::max (length / steps, (int64_t) 1);
        // With 32 characters over 16 steps, bar 5 reads the second half, so its step 3 is
        // character 16 * 1 + 3 = 19.
        const int64_t i = steps * floorMod (bar, span) + step;
        if (i >= length)
            continue;

        const char stroke = lane.pattern[i];
        if (stroke == '.' || (stroke == 'g' && complexity < 0.2f))
            continue;

        int sound = lane.sound;
        if (crashBar && step == 0 && isHatOrRide (sound))
            sound = drumCrash;

        const double factor = strokeFactor (stroke);
        const int count = strokeCount (stroke);
        for (int j = 0; j < count; ++j)
        {
            const double strokeTime = time + j * stepLength / count;
            // Each stroke of a roll is tested by itself, so a roll across a window's edge is
            // shared between two calls without loss or repeat.
            if (from <= strokeTime && strokeTime < to)
                emit (sound, factor * (j == 0 ? 1.0 : 0.8), strokeTime);
        }
    }
}

/** A crash bar whose downbeat has no hat or ride stroke to turn into the crash. */
bool downbeatHasNoHat (const DrumStyle& style, float complexity) noexcept
{
    for (const auto& lane : style.lanes)
        if (laneActive (lane, complexity) && isHatOrRide (lane.sound) && lane.pattern != nullptr && lane.pattern[0] != '\0' && lane.pattern[0] != '.')
            return false;
    return true;
}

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
    // Twelve steps over four beats are triplets already and take no swing. A style's own swing
    // sets a floor of 0.55, and fmax ignores a NaN amount.
    if (!(steps % 3 == 0 && style.barBeats == 4.0))
        swing = std::fmax ((double) swingAmount, style.swing ? 0.55 : 0.0);
    const double swingUnit = stepLength <= 0.26 ? 0.25 : 0.5;
    // Full swing puts the off-step two thirds through its pair: 0.25 + 0.25 / 3 = 0.333 of 0.5.
    const double swingDelay = swing * swingUnit / 3.0;

    const double roundedBars = std::round (progressionBars);
    const int64_t cycle = roundedBars >= 1.0 ? (roundedBars < maxBarNumber ? (int64_t) roundedBars : (int64_t) maxBarNumber) : 1;
    const bool shortProgression = roundedBars <= 3.0;
    const Fill fill (style, complexity, beatLength, stepLength);

    // Starting a bar early catches steps that spill over a barline, as when the style's bar is
    // longer than barBeats; the window test drops the rest.
    const double firstBarExact = std::floor ((from - originTime) / barBeats + originBar - 1e-9) - 1.0;
    const double lastBarExact = std::floor ((to - originTime) / barBeats + originBar);
    if (!(std::abs (firstBarExact) < maxBarNumber) || !(std::abs (lastBarExact) < maxBarNumber))
        return;

    const HitOut emit { onHit, context };

    for (auto bar = (int64_t) firstBarExact; bar <= (int64_t) lastBarExact; ++bar)
    {
        const int64_t inCycle = floorMod (bar, cycle);
        // Taking off the remainder first makes the division exact below zero too: bar -1 in a
        // cycle of 4 is bar 3 of pass -1.
        const int64_t pass = (bar - inCycle) / cycle;

        // Fills end the chain's cycle (every other pass of a short chain); crashes open it again.
        const bool fillBar = complexity >= 0.5f && inCycle == cycle - 1 && (!shortProgression || (pass > 0 && pass % 2 == 1));
        const bool crashBar = complexity >= 0.25f && inCycle == 0 && pass > 0;
        const double barStart = originTime + ((double) bar - originBar) * barBeats;

        for (int step = 0; step < steps; ++step)
        {
            const double offset = step * stepLength;
            double time = barStart + offset;

            if (swing > 0.0)
            {
                const double units = offset / swingUnit;
                const double whole = std::round (units);
                if (std::abs (units - whole) <= 1e-6 && std::fmod (whole, 2.0) == 1.0)
                    time += swingDelay;
            }

            // A step begun just before the window stays in, because a roll on it can reach inside:
            // on a 0.25 step the third stroke falls 0.167 later.
            if (!(from - 0.2 <= time && time < to))
                continue;

            if (fillBar && offset >= fill.start - 1e-6)
            {
                // The lanes are skipped even when this stroke lies before the window, or their
                // rolls would sound under the fill.
                if (time >= from)
                    fill.play (offset, time, stepLength, emit);
                continue;
            }

            playLanes (style, bar, step, time, from, to, complexity, crashBar, emit);

            if (crashBar && step == 0 && time >= from && downbeatHasNoHat (style, complexity))
                emit (drumCrash, 0.85, time);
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
                  // Counting goes on past the capacity, so a null array can be passed to measure a
                  // window.
                  ++count;
              });
    return count;
}

int drumHitVelocity (float factor, float r, float humanizeVel) noexcept
{
    // A draw of 0.5 changes nothing; at full humanising a factor of 0.72 ranges from 69 at r = 0
    // up to 114.
    const double v = 127.0 * factor * (1.0 + (2.0 * r - 1.0) * 0.25 * humanizeVel);
    // Written as a negation so that NaN also ends at 1.
    if (!(v >= 1.0))
        return 1;
    if (v >= 127.0)
        return 127;
    return (int) std::round (v);
}

double drumHitTime (double time, double r, float humanize) noexcept
{
    // The shift is at most 0.03 quarter notes at full humanising, so a hit at the start of a
    // window can land before it.
    return time + (2.0 * r - 1.0) * 0.03 * humanize;
}

} // namespace theory
