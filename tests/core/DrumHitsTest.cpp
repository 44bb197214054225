/*
 * Checks drumHits, which turns a drum style, a time window and a bar grid into a stream of DrumHit
 * values, and the functions that turn one hit into a note, a velocity and a time. The usual path
 * is to change a few fields of a Request, pass it to hitsOf, cut the result with hitsBetween and
 * compare it through countSound or expectStrokes. Times are in beats, so a 4/4 bar of 16 steps has
 * steps of 0.25. The default complexity of 0.4 lets crashes sound but no fills; tests of a plain
 * bar often take bar 1 of an eight-bar progression.
 */
#include "core/DrumHits.h"
#include "core/DrumStyles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <tuple>
#include <vector>

namespace drumhitstest
{
using namespace theory;

namespace
{

// drumStyleByName answers 0 for a name it does not know, so a misspelt name would quietly test the
// first style. Comparing the found name with the requested one turns that into an exception, which
// fails the test.
const DrumStyle& styleNamed (const char* name)
{
    const auto& style = drumStyles()[(size_t) drumStyleByName (name)];
    if (std::strcmp (style.name, name) != 0)
        throw std::runtime_error (std::string ("no drum style ") + name);
    return style;
}

// Arguments of one drumHits call, with times in beats. As it stands it asks for one pass of a
// four-bar progression in 4/4: 4 bars of 4.0 beats fill the window from 0 to 16.
struct Request
{
    double from = 0.0, to = 16.0;
    double barBeats = 4.0, beatLength = 1.0;
    double originTime = 0.0, originBar = 0.0;
    double progressionBars = 4.0;
    float complexity = 0.4f, swing = 0.0f;
};

std::vector<DrumHit> hitsOf (const DrumStyle& style, const Request& r)
{
    std::vector<DrumHit> hits;
    drumHits (style, r.from, r.to, r.barBeats, r.beatLength, r.originTime, r.originBar, r.progressionBars,
              r.complexity, r.swing, [&] (const DrumHit& hit)
              { hits.push_back (hit); });
    return hits;
}

// Both ends move down by 1e-9, so a hit computed a hair before a bar line still belongs to the
// slice that starts there. Neighbouring slices therefore never share a hit. Production order is
// kept.
std::vector<DrumHit> hitsBetween (const std::vector<DrumHit>& hits, double from, double to)
{
    std::vector<DrumHit> out;
    for (const auto& h : hits)
        if (h.time >= from - 1e-9 && h.time < to - 1e-9)
            out.push_back (h);
    return out;
}

int countSound (const std::vector<DrumHit>& hits, int sound)
{
    return (int) std::count_if (hits.begin(), hits.end(), [=] (const DrumHit& h)
                                { return h.sound == sound; });
}

// Compares two lists as multisets: duplicates count, order does not. The lists come by value
// because they are sorted here. Factors have to match exactly, while times may differ by 1e-12
// from rounding.
bool sameHits (std::vector<DrumHit> a, std::vector<DrumHit> b)
{
    const auto key = [] (const DrumHit& h)
    { return std::make_tuple (h.time, h.sound, h.factor); };
    const auto less = [&] (const DrumHit& x, const DrumHit& y)
    { return key (x) < key (y); };
    std::sort (a.begin(), a.end(), less);
    std::sort (b.begin(), b.end(), less);
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].sound != b[i].sound || a[i].factor != b[i].factor || std::abs (a[i].time - b[i].time) > 1e-12)
            return false;
    return true;
}

// The fill of the given bar, as (sound, factor, step) triples in production order.
struct Stroke
{
    int sound;
    float factor;
    double time;
};

// Order is part of the check: two strokes at one time must come in the listed sequence. A size
// mismatch leaves this helper at the ASSERT, before the indexing, but the calling test goes on.
void expectStrokes (const std::vector<DrumHit>& hits, const std::vector<Stroke>& expected)
{
    ASSERT_EQ (hits.size(), expected.size());
    for (size_t i = 0; i < hits.size(); ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_EQ (hits[i].sound, expected[i].sound);
        EXPECT_NEAR (hits[i].factor, expected[i].factor, 1e-6);
        EXPECT_NEAR (hits[i].time, expected[i].time, 1e-9);
    }
}

} // namespace

// The values 0.5 and 0.74 sit near the two ends of the range in which the fill is one beat long;
// from 0.75 it takes two. The strokes do not change in between.
TEST (DrumHits, OneBeatFillAtMiddleComplexity)
{
    for (float complexity : { 0.5f, 0.6f, 0.74f })
    {
        SCOPED_TRACE (complexity);
        Request r;
        r.from = 0.0;
        r.to = 32.0; // two passes
        r.complexity = complexity;
        const auto hits = hitsOf (styleNamed ("Поп"), r);

        for (int pass = 0; pass < 2; ++pass)
        {
            const double fourthBar = pass * 16.0 + 12.0;
            // The lanes still play steps 0 to 11 of the fourth bar ...
            const auto lanes = hitsBetween (hits, fourthBar, fourthBar + 3.0);
            EXPECT_EQ (countSound (lanes, drumClosedHat), 6);
            // ... and the last beat is the fill: a crescendo from snare to toms, kicks at its ends.
            expectStrokes (hitsBetween (hits, fourthBar + 3.0, fourthBar + 4.0), {
                                                                                     { drumSnare, 0.55f, fourthBar + 3.0 },
                                                                                     { drumKick, 0.8f, fourthBar + 3.0 },
                                                                                     { drumSnare, 0.65f, fourthBar + 3.25 },
                                                                                     { drumHighTom, 0.75f, fourthBar + 3.5 },
                                                                                     { drumLowTom, 0.85f, fourthBar + 3.75 },
                                                                                     { drumKick, 0.8f, fourthBar + 3.75 },
                                                                                 });
        }
        // Only the fourth bar of each pass is filled.
        EXPECT_EQ (countSound (hits, drumHighTom), 2);
    }
}

// At 0.75 the fill doubles to eight steps. The drums climb by 0.05 a step from 0.55 to 0.90, and
// the kicks stay at 0.8 on the first and last step, after the drum that shares their time.
TEST (DrumHits, TwoBeatFillAtHighComplexity)
{
    Request r;
    r.from = 0.0;
    r.to = 16.0;
    r.complexity = 0.75f;
    const auto fill = hitsBetween (hitsOf (styleNamed ("Поп"), r), 14.0, 16.0);

    expectStrokes (fill, {
                             { drumSnare, 0.55f, 14.0 },
                             { drumKick, 0.8f, 14.0 },
                             { drumSnare, 0.60f, 14.25 },
                             { drumSnare, 0.65f, 14.5 },
                             { drumSnare, 0.70f, 14.75 },
                             { drumHighTom, 0.75f, 15.0 },
                             { drumHighTom, 0.80f, 15.25 },
                             { drumLowTom, 0.85f, 15.5 },
                             { drumLowTom, 0.90f, 15.75 },
                             { drumKick, 0.8f, 15.75 },
                         });
}

// In 6/8 a beat lasts 1.5, which is six steps of 0.25 instead of four. The expected counts fit a
// split of half snare, a quarter high tom rounded down and the rest low tom: 6 steps give 3, 1 and
// 2, and 12 steps give 6, 3 and 3.
TEST (DrumHits, CompoundFills)
{
    const auto& style = styleNamed ("6/8");
    Request r;
    r.barBeats = 3.0;
    r.beatLength = 1.5;
    r.from = 0.0;
    r.to = 12.0;
    r.progressionBars = 4.0;

    // One beat covers the last 6 of 12 steps: half a bar of fill.
    r.complexity = 0.6f;
    auto lastBar = hitsBetween (hitsOf (style, r), 9.0, 12.0);
    auto fillHits = hitsBetween (lastBar, 10.5, 12.0);
    EXPECT_EQ (countSound (fillHits, drumSnare), 3);
    EXPECT_EQ (countSound (fillHits, drumHighTom), 1);
    EXPECT_EQ (countSound (fillHits, drumLowTom), 2);
    EXPECT_EQ (countSound (fillHits, drumClosedHat), 0);
    EXPECT_GT (countSound (hitsBetween (lastBar, 9.0, 10.5), drumClosedHat), 0);

    // Two beats take the whole bar.
    r.complexity = 0.8f;
    lastBar = hitsBetween (hitsOf (style, r), 9.0, 12.0);
    EXPECT_EQ (countSound (lastBar, drumClosedHat), 0);
    EXPECT_EQ (countSound (lastBar, drumSnare), 6);
    EXPECT_EQ (countSound (lastBar, drumHighTom), 3);
    EXPECT_EQ (countSound (lastBar, drumLowTom), 3);
    EXPECT_EQ (countSound (lastBar, drumKick), 2);
    EXPECT_NEAR (lastBar.front().time, 9.0, 1e-9);
}

// A cycle is the progression length rounded to whole bars. Below four bars it is short, and only
// every second pass ends in a fill; from four bars on, each pass does.
TEST (DrumHits, FillsFollowTheProgressionLength)
{
    struct Case
    {
        double bars;
        std::vector<bool> filledPasses; // is the last bar of pass p a fill?
    };

    const Case cases[] = {
        { 2.0, { false, true, false, true, false, true } }, // short: every second pass from the second
        { 1.0, { false, true, false, true } },
        { 3.0, { false, true, false, true } },
        { 0.3, { false, true, false, true } }, // a cycle of one bar, still short
        { 3.5, { true, true, true } }, // a cycle of four bars, not short
        { 5.0, { true, true, true } },
    };

    const auto& style = styleNamed ("Поп");
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.bars);
        // std::lround takes halves away from zero, so 3.5 becomes 4, while 0.3 becomes 0 and is
        // raised to 1 bar.
        const int cycle = std::max (1, (int) std::lround (c.bars));
        Request r;
        r.progressionBars = c.bars;
        r.complexity = 0.6f;
        r.from = 0.0;
        r.to = 4.0 * cycle * (double) c.filledPasses.size();
        const auto hits = hitsOf (style, r);

        for (size_t pass = 0; pass < c.filledPasses.size(); ++pass)
        {
            SCOPED_TRACE (pass);
            // With a cycle of 3 in pass 1 this is 4.0 * (3 + 3 - 1) = 20.0, and the fill is looked
            // for from 23.0 to 24.0.
            const double lastBar = 4.0 * (cycle * (double) pass + cycle - 1);
            const auto fill = hitsBetween (hits, lastBar + 3.0, lastBar + 4.0);
            // One low tom stands for the fill, since the one-beat fill in 4/4 plays it exactly
            // once.
            EXPECT_EQ (countSound (fill, drumLowTom) == 1, (bool) c.filledPasses[pass]);
        }
    }
}

// The crash marks the first beat of a cycle, except at bar 0, which is a beginning and not a
// return. A complexity of 0.24 is too low for it and 0.3 is enough. The window leaves out its end,
// so the return at 48.0 is not listed.
TEST (DrumHits, CrashOnEveryReturnToTheStart)
{
    struct Case
    {
        double bars;
        float complexity;
        std::vector<double> crashTimes;
    };

    const Case cases[] = {
        { 4.0, 0.4f, { 16.0, 32.0 } },
        { 3.5, 0.4f, { 16.0, 32.0 } },
        { 2.0, 0.3f, { 8.0, 16.0, 24.0, 32.0, 40.0 } },
        { 4.0, 0.24f, {} },
        { 4.0, 0.0f, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.bars) + " bars at " + std::to_string (c.complexity));
        Request r;
        r.progressionBars = c.bars;
        r.complexity = c.complexity;
        r.from = 0.0;
        r.to = 48.0;
        std::vector<double> crashes;
        for (const auto& hit : hitsOf (styleNamed ("Поп"), r))
            if (hit.sound == drumCrash)
                crashes.push_back (hit.time);
        EXPECT_EQ (crashes, c.crashTimes);
    }
}

// The crash takes the loudness of the hi-hat or ride stroke it replaces: 1.0 for an X, 0.3 for a
// ghost, 0.72 for the ride of "Рок". With no such stroke on the downbeat it is added at 0.85.
TEST (DrumHits, CrashReplacesOrJoinsTheHat)
{
    struct Case
    {
        const char* style;
        float complexity;
        float crashFactor;
        int hatsOnDownbeat; // closed or open hi-hat strokes left on the crash bar's downbeat
    };

    const Case cases[] = {
        { "Поп", 0.4f, 1.0f, 0 }, // the closed hi-hat's "X" becomes the crash
        { "Хаус", 0.3f, 0.85f, 0 }, // no active hat lane starts with a stroke: a crash is added
        { "Хаус", 0.4f, 0.3f, 0 }, // the closed hi-hat ghost becomes a soft crash
        { "Рок", 0.6f, 0.72f, 0 }, // the ride sounds as the crash
        { "Брейкбит", 0.4f, 0.72f, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (c.style) + " at " + std::to_string (c.complexity));
        Request r;
        r.complexity = c.complexity;
        r.from = 16.0; // the first return to the start of a four-bar progression
        r.to = 16.25;
        const auto downbeat = hitsOf (styleNamed (c.style), r);
        ASSERT_EQ (countSound (downbeat, drumCrash), 1);
        for (const auto& hit : downbeat)
            if (hit.sound == drumCrash)
            {
                EXPECT_NEAR (hit.factor, c.crashFactor, 1e-6);
            }
        EXPECT_EQ (countSound (downbeat, drumClosedHat) + countSound (downbeat, drumOpenHat) + countSound (downbeat, drumRide), c.hatsOnDownbeat);
    }
}

// A lane plays from its minComplexity up to but not including its maxComplexity, so the two sides
// of a handover never sound together. The limits 0.2 and 0.6 are tried just below and right on the
// value. Bar 0 has neither a crash nor a fill to disturb the counts.
TEST (DrumHits, ComplexityGatesLanesAndGhosts)
{
    Request r;
    r.from = 0.0;
    r.to = 4.0;

    // Ghost strokes vanish below 0.2, even in a lane that always plays; its other strokes stay.
    const auto& busy = styleNamed ("Поп: плотный");
    r.complexity = 0.19f;
    auto hits = hitsOf (busy, r);
    EXPECT_EQ (countSound (hits, drumClosedHat), 8);
    for (const auto& hit : hits)
        EXPECT_GT (hit.factor, 0.3f);
    r.complexity = 0.2f;
    EXPECT_EQ (countSound (hitsOf (busy, r), drumClosedHat), 16);

    // "Rock" hands the eighths from the closed hi-hat to the ride at 0.6.
    const auto& rock = styleNamed ("Рок");
    r.complexity = 0.59f;
    hits = hitsOf (rock, r);
    EXPECT_EQ (countSound (hits, drumClosedHat), 8);
    EXPECT_EQ (countSound (hits, drumRide), 0);
    r.complexity = 0.6f;
    hits = hitsOf (rock, r);
    EXPECT_EQ (countSound (hits, drumClosedHat), 0);
    EXPECT_EQ (countSound (hits, drumRide), 8);
    for (const auto& hit : hits)
        if (hit.sound == drumRide)
        {
            EXPECT_NEAR (std::fmod (hit.time, 0.5), 0.0, 1e-9);
        }

    // No fill below 0.5.
    r.to = 64.0;
    r.complexity = 0.49f;
    hits = hitsOf (styleNamed ("Поп"), r);
    EXPECT_EQ (countSound (hits, drumHighTom) + countSound (hits, drumLowTom), 0);
}

// The delay is the larger of the style's own swing and the requested one, times a third of a step.
// "Boom bap" brings 0.55, so a request of 0.0 gives 0.55 * 0.25 / 3 and one of 0.9 gives 0.075.
TEST (DrumHits, Swing)
{
    struct Case
    {
        const char* style;
        float swing;
        double expectedDelay; // of the second sixteenth (or second triplet step) of the bar
    };

    const Case cases[] = {
        { "Boom bap", 0.0f, 0.55 * 0.25 / 3.0 }, // always swung
        { "Boom bap", 0.9f, 0.9f * 0.25 / 3.0 }, // the larger amount wins
        { "Поп", 0.0f, 0.0 },
        { "Поп", 0.6f, 0.6f * 0.25 / 3.0 },
        { "Шаффл / блюз", 1.0f, 0.0 }, // triplet grid in 4/4: never swung
        { "Джаз-свинг", 1.0f, 0.0 },
        { "Фанк", 0.3f, 0.3f * 0.25 / 3.0 },
        { "Лоу-фай", 0.2f, 0.55 * 0.25 / 3.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (c.style) + " swing " + std::to_string (c.swing));
        const auto& style = styleNamed (c.style);
        const double stepLength = style.barBeats / style.steps;
        Request r;
        r.barBeats = style.barBeats;
        r.complexity = 1.0f; // every lane and ghost plays
        r.swing = c.swing;
        r.progressionBars = 8.0;
        r.from = style.barBeats; // bar 1: no fill, no crash
        r.to = 2 * style.barBeats;
        const auto hits = hitsOf (style, r);

        bool sawOffStep = false;
        for (const auto& hit : hits)
        {
            const double offset = hit.time - r.from;
            // Finds the nominal step of a possibly late hit: 0.325 / 0.25 = 1.3 gives step 1. The
            // 1e-6 keeps a hit that rounding left just under its step from falling to the one
            // before.
            const int step = (int) std::floor (offset / stepLength + 1e-6);
            const double late = offset - step * stepLength;
            sawOffStep = sawOffStep || step % 2 == 1;
            EXPECT_NEAR (late, step % 2 == 1 ? c.expectedDelay : 0.0, 1e-9) << "step " << step;
        }
        // Without a hit on an odd step the loop would pass and prove nothing about the delay.
        EXPECT_TRUE (sawOffStep);
    }

    // Nine triplet eighths in 3/4 never land on an odd eighth, so swing never moves them.
    const auto& jazzWaltz = styleNamed ("Джаз-вальс");
    Request r;
    r.barBeats = 3.0;
    r.complexity = 1.0f;
    r.swing = 1.0f;
    r.progressionBars = 8.0;
    r.from = 3.0;
    r.to = 6.0;
    for (const auto& hit : hitsOf (jazzWaltz, r))
    {
        const double steps = (hit.time - 3.0) * 3.0;
        EXPECT_NEAR (steps, std::round (steps), 1e-9);
    }
}

// An "r" splits its step into three hits and a "t" into two, evenly spaced: 0.25 / 3 = 1/12 and
// 0.25 / 2 = 1/8. The first hit is at 0.72 and the repeats at 0.8 of that, 0.576.
TEST (DrumHits, RollsSplitIntoQuickHits)
{
    // "Трэп" from 0.5: closed hi-hat "XxxxXxxxXxxxXrtx", an "r" on step 13 and a "t" on step 14.
    Request r;
    r.complexity = 0.5f;
    r.progressionBars = 8.0;
    r.from = 4.0;
    r.to = 8.0;
    std::vector<DrumHit> hats;
    for (const auto& hit : hitsOf (styleNamed ("Трэп"), r))
        if (hit.sound == drumClosedHat && hit.time >= 4.0 + 13 * 0.25 - 1e-9 && hit.time < 4.0 + 15 * 0.25 - 1e-9)
            hats.push_back (hit);

    expectStrokes (hats, {
                             { drumClosedHat, 0.72f, 7.25 },
                             { drumClosedHat, 0.576f, 7.25 + 1.0 / 12 },
                             { drumClosedHat, 0.576f, 7.25 + 2.0 / 12 },
                             { drumClosedHat, 0.72f, 7.5 },
                             { drumClosedHat, 0.576f, 7.5 + 1.0 / 8 },
                         });
}

// A pattern twice as long as the bar alternates its halves by bar number, not by where the window
// starts. Bars below zero follow the same parity, so bar -4 plays the first half and bar -3 the
// second.
TEST (DrumHits, TwoBarPatternsFollowTheBarNumber)
{
    // "Брейкбит" kick: steps 0 and 11 are strokes in the first half only, steps 2 and 10 in both halves.
    const auto& style = styleNamed ("Брейкбит");
    Request r;
    r.complexity = 0.0f;
    r.progressionBars = 64.0;
    r.originTime = 0.0;
    r.originBar = 0.0;
    r.from = -16.0; // bars -4 .. 3
    r.to = 16.0;
    const auto hits = hitsOf (style, r);

    for (int bar = -4; bar < 4; ++bar)
    {
        SCOPED_TRACE (bar);
        // In C++ -3 % 2 is -1, so the remainder is compared with 0 and not with 1.
        const bool even = (bar % 2) == 0;
        const auto stepHas = [&] (int step)
        {
            const double t = bar * 4.0 + step * 0.25;
            for (const auto& h : hits)
                if (h.sound == drumKick && std::abs (h.time - t) < 1e-9)
                    return true;
            return false;
        };
        EXPECT_EQ (stepHas (0), even);
        EXPECT_EQ (stepHas (11), even);
        EXPECT_TRUE (stepHas (2));
        EXPECT_TRUE (stepHas (10));
    }
}

// The place in the cycle comes from the bar number itself: 10 is the third bar of the cycle that
// starts at 8, so the next return is bar 12 at 3.0 + 2 * 4.0 = 11.0. Bar 16 would come at 27.0,
// after the window.
TEST (DrumHits, BarGridFromOrigin)
{
    // Bar 10 starting at time 3: the progression's second pass of a four-bar cycle starts at bar 12.
    Request r;
    r.originTime = 3.0;
    r.originBar = 10.0;
    r.complexity = 0.4f;
    r.from = 3.0;
    r.to = 3.0 + 16.0;
    const auto hits = hitsOf (styleNamed ("Поп"), r);
    std::vector<double> crashes;
    for (const auto& h : hits)
        if (h.sound == drumCrash)
            crashes.push_back (h.time);
    EXPECT_EQ (crashes, std::vector<double> { 3.0 + 8.0 });
    EXPECT_NEAR (hits.front().time, 3.0, 1e-12);
}

// The window is half-open: from is inside, to is not. Swing and rolls move hits away from their
// step, so the limit has to hold for the final time and not for the step.
TEST (DrumHits, StayInsideTheWindow)
{
    std::mt19937 rng (7);
    std::uniform_real_distribution<double> start (-20.0, 60.0), length (0.0, 3.0);
    const float complexities[] = { 0.0f, 0.3f, 0.55f, 0.8f, 1.0f };

    for (const auto& style : drumStyles())
        for (float complexity : complexities)
            for (int k = 0; k < 20; ++k)
            {
                const double from = start (rng);
                const double to = from + length (rng);
                drumHits (style, from, to, style.barBeats, 1.0, 0.0, 0.0, 3.0, complexity, 0.7f,
                          [&] (const DrumHit& hit)
                          {
                              EXPECT_GE (hit.time, from) << style.name;
                              EXPECT_LT (hit.time, to) << style.name;
                          });
            }

    // A roll that starts before the window gives only its hits inside it.
    Request r;
    r.complexity = 0.5f;
    r.progressionBars = 8.0;
    r.from = 7.25 + 0.05; // inside the "r" of step 13 of bar 1 of "Трэп"
    r.to = 7.5;
    // The roll's first hit at 7.25 is already past, and step 14 at 7.5 is outside. The hits are
    // not filtered by sound, so the other lanes must be silent here as well.
    const auto hits = hitsOf (styleNamed ("Трэп"), r);
    expectStrokes (hits, {
                             { drumClosedHat, 0.576f, 7.25 + 1.0 / 12 },
                             { drumClosedHat, 0.576f, 7.25 + 2.0 / 12 },
                         });

    // An empty or reversed window gives nothing.
    r.from = 5.0;
    r.to = 5.0;
    EXPECT_TRUE (hitsOf (styleNamed ("Трэп"), r).empty());
    r.to = 4.0;
    EXPECT_TRUE (hitsOf (styleNamed ("Трэп"), r).empty());
}

TEST (DrumHits, Reproducible)
{
    // The same window always gives the same hits, and cutting a span into blocks of any size
    // gives the hits of the whole span.
    std::mt19937 rng (11);
    std::uniform_real_distribution<double> blockLength (0.01, 1.3);
    const float complexities[] = { 0.1f, 0.45f, 0.6f, 0.9f };
    const double metres[][2] = { { 4.0, 1.0 }, { 3.0, 1.0 }, { 3.0, 1.5 }, { 3.5, 0.5 }, { 6.0, 1.5 } };

    for (int choice = 1; choice <= 28; ++choice)
        for (const auto& metre : metres)
            for (float complexity : complexities)
            {
                const auto& style = resolveDrumStyle (choice, "Pop 1", metre[0], metre[1]);
                SCOPED_TRACE (std::string (style.name) + " " + std::to_string (metre[0]) + " " + std::to_string (complexity));
                Request r;
                r.barBeats = metre[0];
                r.beatLength = metre[1];
                r.originTime = 1.0;
                r.originBar = 0.0;
                // 2.5 rounds to 3 bars, a short cycle. Over bars 0 to 6 this gives returns at bars
                // 3 and 6 and a place for a fill in bar 5.
                r.progressionBars = 2.5;
                r.complexity = complexity;
                r.swing = 0.5f;
                r.from = 1.0;
                r.to = 1.0 + 7 * metre[0];
                const auto whole = hitsOf (style, r);
                EXPECT_TRUE (sameHits (whole, hitsOf (style, r)));

                std::vector<DrumHit> blocks;
                // The end of one block is the start of the next, so with half-open windows no hit
                // should be lost or doubled. A block is at least 0.01 long, which keeps the loop
                // moving, and the last one is cut at r.to.
                for (double t = r.from; t < r.to;)
                {
                    Request b = r;
                    b.from = t;
                    b.to = std::min (r.to, t + blockLength (rng));
                    const auto part = hitsOf (style, b);
                    blocks.insert (blocks.end(), part.begin(), part.end());
                    t = b.to;
                }
                EXPECT_TRUE (sameHits (whole, blocks));
            }
}

// The array overload returns the number of hits the window holds, whatever the capacity. A return
// value above the capacity thus tells a caller that the result was cut off.
TEST (DrumHits, FixedArrayAndCallbackAgree)
{
    const auto& style = styleNamed ("IDM");
    Request r;
    r.complexity = 0.9f;
    r.from = 0.0;
    r.to = 32.0;
    const auto expected = hitsOf (style, r);
    ASSERT_GT (expected.size(), 20u);

    std::vector<DrumHit> buffer (expected.size() + 4);
    const int total = drumHits (style, r.from, r.to, r.barBeats, r.beatLength, r.originTime, r.originBar,
                                r.progressionBars, r.complexity, r.swing, buffer.data(), (int) buffer.size());
    ASSERT_EQ (total, (int) expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ (buffer[i].sound, expected[i].sound);
        EXPECT_EQ (buffer[i].factor, expected[i].factor);
        EXPECT_EQ (buffer[i].time, expected[i].time);
    }

    // A short array keeps the first hits and reports how many there were; nothing is written past it.
    std::vector<DrumHit> small (6, DrumHit { -1, -1.0f, -1.0 });
    EXPECT_EQ (drumHits (style, r.from, r.to, r.barBeats, r.beatLength, r.originTime, r.originBar,
                         r.progressionBars, r.complexity, r.swing, small.data(), 5),
               total);
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ (small[i].time, expected[i].time);
    // The array has six places but the call is told five, so the sixth must keep its -1.
    EXPECT_EQ (small[5].sound, -1);

    // With capacity 0 the array may be null, which makes this a pure count.
    EXPECT_EQ (drumHits (style, r.from, r.to, r.barBeats, r.beatLength, r.originTime, r.originBar,
                         r.progressionBars, r.complexity, r.swing, nullptr, 0),
               total);
}

// A bar length of zero or below, a value that is not finite or a bar number out of reach must give
// no hits. Each case spoils one field of a valid request, so a failure points at that field.
TEST (DrumHits, DamagedInputGivesNoHits)
{
    const auto& style = styleNamed ("Поп");
    const double nan = std::nan ("");
    const double inf = INFINITY;

    struct Case
    {
        const char* label;
        Request r;
    };

    auto base = Request {};
    std::vector<Case> cases;
    {
        auto r = base;
        r.barBeats = 0.0;
        cases.push_back ({ "zero bar", r });
    }
    {
        auto r = base;
        r.barBeats = -4.0;
        cases.push_back ({ "negative bar", r });
    }
    {
        auto r = base;
        r.barBeats = nan;
        cases.push_back ({ "NaN bar", r });
    }
    {
        auto r = base;
        r.from = nan;
        cases.push_back ({ "NaN start", r });
    }
    {
        auto r = base;
        r.to = inf;
        cases.push_back ({ "endless window", r });
    }
    {
        auto r = base;
        r.from = -inf;
        cases.push_back ({ "window from -inf", r });
    }
    {
        auto r = base;
        r.originTime = nan;
        cases.push_back ({ "NaN origin", r });
    }
    {
        auto r = base;
        // Finite, yet far beyond what a 64-bit integer bar number can hold.
        r.originBar = 1e300;
        cases.push_back ({ "huge origin bar", r });
    }
    {
        auto r = base;
        r.progressionBars = nan;
        cases.push_back ({ "NaN length", r });
    }
    {
        auto r = base;
        r.beatLength = inf;
        cases.push_back ({ "endless beat", r });
    }

    for (const auto& c : cases)
        EXPECT_TRUE (hitsOf (style, c.r).empty()) << c.label;

    // An absurd progression length or beat still plays, with one long cycle.
    auto r = base;
    r.progressionBars = 1e30;
    r.beatLength = 1e9;
    r.complexity = 0.9f;
    EXPECT_FALSE (hitsOf (style, r).empty());
}

// An index outside the sounds is held to the nearest end, so 40 gives the last note, 75, and -2
// the first, 36.
TEST (DrumHits, FromHitToNote)
{
    EXPECT_EQ (drumHitNote (DrumHit { drumCrash, 1.0f, 0.0 }), 49);
    EXPECT_EQ (drumHitNote (DrumHit { 40, 1.0f, 0.0 }), 75);
    EXPECT_EQ (drumHitNote (DrumHit { -2, 1.0f, 0.0 }), 36);

    struct Case
    {
        float factor, r, humanizeVel;
        int velocity;
    };

    // The velocity is 127 times the factor, varied by humanizeVel, then rounded and held to
    // 1..127. The middle number sets the direction: 0.5 changes nothing, and 0.0 at full
    // humanizeVel takes a quarter off. The lower limit matters because a MIDI note-on with
    // velocity 0 acts as a note-off.
    const Case cases[] = {
        { 1.0f, 0.5f, 1.0f, 127 },
        { 1.0f, 0.0f, 0.0f, 127 },
        { 1.0f, 0.0f, 1.0f, 95 }, // 127 * 0.75 = 95.25
        { 1.0f, 0.9999f, 1.0f, 127 }, // held to 127
        { 0.72f, 0.5f, 0.0f, 91 }, // 91.44
        { 0.5f, 0.5f, 0.0f, 64 }, // 63.5 rounds away from zero
        { 0.3f, 0.0f, 1.0f, 29 }, // 28.575
        { 0.0f, 0.5f, 0.0f, 1 }, // held to 1
        { 0.01f, 0.0f, 1.0f, 1 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (drumHitVelocity (c.factor, c.r, c.humanizeVel), c.velocity)
            << c.factor << " " << c.r << " " << c.humanizeVel;

    // The shift is at most 0.03 either way and scales with the last argument: 0.5 is the centre,
    // 0.0 gives -0.03, and 1.0 at half strength gives +0.015.
    EXPECT_DOUBLE_EQ (drumHitTime (8.0, 0.5, 1.0f), 8.0);
    EXPECT_DOUBLE_EQ (drumHitTime (8.0, 0.0, 1.0f), 8.0 - 0.03);
    EXPECT_DOUBLE_EQ (drumHitTime (8.0, 1.0, 0.5f), 8.0 + 0.015);
    EXPECT_DOUBLE_EQ (drumHitTime (8.0, 0.2, 0.0f), 8.0);
}
} // namespace drumhitstest
