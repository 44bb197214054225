#include "core/Melody.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <vector>

namespace melodytest
{
using namespace theory;

namespace
{

Slot diatonicSlot (int degree, double bars = 1.0, int type = 0)
{
    Slot s;
    s.degree = degree;
    s.bars = bars;
    s.type = type;
    return s;
}

Slot restSlot (double bars = 1.0)
{
    Slot s;
    s.rest = true;
    s.bars = bars;
    return s;
}

Progression chainOf (std::initializer_list<Slot> slots)
{
    Progression p;
    for (const auto& s : slots)
        p.slots[(size_t) p.count++] = s;
    return p;
}

// I  vi  IV  V, one bar each.
Progression popChain()
{
    return chainOf ({ diatonicSlot (0), diatonicSlot (5), diatonicSlot (3), diatonicSlot (4, 1.0, 3) });
}

// Every slot of the chain filled, with varied lengths, a rest, chromatic chords and key changes.
Progression fullChain()
{
    Progression p;
    p.count = maxSlots;
    for (int i = 0; i < maxSlots; ++i)
    {
        auto& s = p.slots[(size_t) i];
        s.degree = (i * 3) % 7;
        s.type = i % 5;
        s.bars = (i % 4 == 3) ? 0.5 : (i % 5 == 0 ? 2.0 : 1.0);
        s.rest = i % 11 == 7;
        s.chromatic = i % 9 == 4;
        s.rootSemi = (i * 5) % 12;
        s.quality = i % 27;
        if (i == 10)
        {
            s.keyTo = 7;
            s.keyMode = 1;
        }
        if (i == 20)
        {
            s.keyTo = 0;
            s.keyMode = 0;
        }
    }
    return p;
}

// A rest that changes the key: the chord before it sounds on, over the new key's scale.
Progression restAfterKeyChange()
{
    Slot change = restSlot (2.0);
    change.keyTo = 6;
    change.keyMode = 2;
    return chainOf ({ diatonicSlot (0, 2.0), change, diatonicSlot (4) });
}

struct Metre
{
    const char* name;
    double bar;
    double beat;
};

const Metre metres[] = {
    { "4/4", 4.0, 1.0 },
    { "3/4", 3.0, 1.0 },
    { "2/4", 2.0, 1.0 },
    { "5/4", 5.0, 1.0 },
    { "6/8", 3.0, 1.5 },
    { "12/8", 6.0, 1.5 },
    { "7/8", 3.5, 0.5 },
    { "2/2", 4.0, 2.0 },
};

MelodySettings settingsWith (double bar, double beat, int rhythm, float intensity, float complexity, int seed = 1)
{
    MelodySettings s;
    s.barLength = bar;
    s.beatLength = beat;
    s.melRhythm = rhythm;
    s.melIntensity = intensity;
    s.melComplexity = complexity;
    s.melSeed = seed;
    return s;
}

double totalBeats (const Progression& p, const MelodySettings& s)
{
    double bars = 0.0;
    for (int i = 0; i < p.count; ++i)
        bars += p.slots[(size_t) i].bars;
    return bars * s.barLength;
}

bool sameNotes (const std::vector<MelodyNote>& a, const std::vector<MelodyNote>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].start != b[i].start || a[i].length != b[i].length || a[i].pitch != b[i].pitch || a[i].velocity != b[i].velocity)
            return false;
    return true;
}

MelodyOnsets onsetsFor (const Progression& p, const MelodySettings& s)
{
    MelodyRandom random (s.melSeed);
    return melodyOnsets (p, s, random);
}

// Checks what holds for every composed melody: order, length, range, allowed tones, velocity.
void expectWellFormed (const Progression& p, const MelodySettings& s, const std::vector<MelodyNote>& notes)
{
    const double L = totalBeats (p, s);
    const int mid = (s.melLo + s.melHi) / 2;
    const int spread = (int) std::round (10.0f * std::clamp (s.melComplexity, 0.0f, 1.0f) + 6.0f);
    const int lo = std::max (s.melLo, mid - spread);
    const int hi = std::min (s.melHi, mid + spread);

    ASSERT_LE (notes.size(), (size_t) maxMelodyNotes);
    for (size_t i = 0; i < notes.size(); ++i)
    {
        const auto& n = notes[i];
        SCOPED_TRACE (testing::Message() << "note " << i << " at " << n.start);
        if (i > 0)
        {
            EXPECT_GT (n.start, notes[i - 1].start);
        }
        EXPECT_GE (n.start, 0.0);
        EXPECT_LT (n.start, L - 1.0e-6);
        EXPECT_GE (n.length, 0.1);
        EXPECT_GE (n.pitch, lo);
        EXPECT_LE (n.pitch, hi);
        EXPECT_GE (n.velocity, 62);
        EXPECT_LE (n.velocity, 127);

        int reference = 0;
        const auto allowed = allowedPitchesAtBeat (p, s, n.start + 1.0e-6, reference);
        EXPECT_TRUE (allowed[(size_t) (n.pitch % 12)]) << "pitch " << n.pitch;
    }
}

} // namespace

//==============================================================================
TEST (MelodyRandom, FirstDrawsOfSeedOne)
{
    MelodyRandom seeded (1);
    EXPECT_EQ (seeded.state(), 7936u);

    MelodyRandom r (1);
    EXPECT_EQ (r.uniform(), 0.71091747f);
    EXPECT_EQ (r.uniform(), 0.96130687f);
    EXPECT_EQ (r.uniform(), 0.53730214f);

    MelodyRandom q (1);
    EXPECT_EQ (q.pick5(), 3);
    EXPECT_EQ (q.pick5(), 4);
    EXPECT_EQ (q.pick5(), 2);
}

TEST (MelodyRandom, SeedIsSignedAndArithmeticWraps)
{
    EXPECT_EQ (MelodyRandom (-1).state(), (uint64_t) 0 - 7919u + 17u);
    EXPECT_EQ (MelodyRandom (0).state(), 17u);

    // Both kinds of draw take one step each, and stay in their ranges.
    MelodyRandom a (5), b (5);
    for (int i = 0; i < 1000; ++i)
    {
        const float u = a.uniform();
        EXPECT_GE (u, 0.0f);
        EXPECT_LT (u, 1.0f);
        const int k = b.pick5();
        EXPECT_GE (k, 0);
        EXPECT_LE (k, 4);
        EXPECT_NEAR ((double) k, std::floor (u * 5.0), 1.0);
    }
    EXPECT_EQ (a.state(), b.state());
}

TEST (MelodyRandom, UniformStaysBelowOne)
{
    // Draw 22407765 of seed 1 has x = 4294967206, which rounds to 2^32 as a float: the draw is
    // held at the largest float below 1.
    MelodyRandom r (1);
    for (int i = 1; i < 22407765; ++i)
        r.uniform();
    EXPECT_EQ (r.uniform(), 1.0f - 1.0f / 8388608.0f);
}

TEST (MelodyRandom, ChanceConsumesOneStepWhateverTheOdds)
{
    MelodyRandom r (42), reference (42);
    EXPECT_TRUE (r.chance (1.5f));
    EXPECT_FALSE (r.chance (0.0f));
    EXPECT_FALSE (r.chance (-2.0f));
    for (int i = 0; i < 3; ++i)
        reference.uniform();
    EXPECT_EQ (r.state(), reference.state());
}

//==============================================================================
TEST (MelodyOnsets, GridStepByRhythmKindAndMetre)
{
    struct Case
    {
        double bar, beat;
        int rhythm;
        float I, C;
        double step;
    };
    const Case cases[] = {
        { 4, 1, 0, 0.5f, 0.35f, 0.5 }, // Auto, eighths
        { 4, 1, 0, 0.6f, 0.35f, 0.25 }, // Auto, more intensity: sixteenths
        { 4, 1, 0, 0.5f, 0.8f, 0.25 }, // Auto, more complexity: sixteenths
        { 4, 1, 0, 0.55f, 0.7f, 0.5 }, // the limits themselves still give eighths
        { 4, 1, 2, 0.2f, 0.9f, 0.25 }, // Syncopated follows Auto
        { 4, 1, 1, 0.7f, 1.0f, 0.5 }, // Even, complexity does not matter
        { 4, 1, 1, 0.8f, 0.0f, 0.25 },
        { 4, 1, 3, 0.0f, 0.0f, 1.0 / 3 }, // Triplets: 12 steps a bar
        { 4, 2, 3, 0.0f, 0.0f, 2.0 / 3 }, // Triplets in 2/2 follow the beat
        { 4, 1, 4, 0.0f, 0.0f, 0.25 }, // Dotted
        { 4, 1, 5, 1.0f, 1.0f, 1.0 }, // Long notes: 4 steps a bar
        { 4, 1, 9, 0.6f, 0.0f, 0.25 }, // unknown kind acts as Auto
        { 4, 1, -1, 0.5f, 0.0f, 0.5 },
        { 3, 1.5, 0, 1.0f, 1.0f, 0.5 }, // 6/8: every kind uses eighths
        { 3, 1.5, 1, 1.0f, 1.0f, 0.5 },
        { 3, 1.5, 2, 1.0f, 1.0f, 0.5 },
        { 3, 1.5, 3, 1.0f, 1.0f, 0.5 },
        { 3, 1.5, 4, 1.0f, 1.0f, 0.5 },
        { 3, 1.5, 5, 1.0f, 1.0f, 0.5 },
        { 6, 1.5, 3, 0.0f, 0.0f, 0.5 }, // 12/8
    };

    const auto chain = popChain();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "bar " << c.bar << " beat " << c.beat << " rhythm " << c.rhythm
                                         << " I " << c.I << " C " << c.C);
        const auto s = settingsWith (c.bar, c.beat, c.rhythm, c.I, c.C);
        const auto onsets = onsetsFor (chain, s);
        EXPECT_DOUBLE_EQ (onsets.step, c.step);
        EXPECT_FALSE (onsets.fromUser);
        EXPECT_DOUBLE_EQ (onsets.totalBeats, 4 * c.bar);
        EXPECT_EQ (onsets.phraseBars, 4);
        ASSERT_FALSE (onsets.times.empty());
        for (double t : onsets.times)
        {
            const double bars = t / c.bar;
            const double inBar = t - std::floor (bars + 1e-9) * c.bar;
            const double k = inBar / c.step;
            EXPECT_NEAR (k, std::round (k), 1e-9) << "onset " << t << " off the grid";
        }
    }
}

TEST (MelodyOnsets, EveryBarSoundsAndNothingReachesTheEnd)
{
    const Progression chains[] = {
        popChain(),
        chainOf ({ diatonicSlot (0, 0.5), diatonicSlot (4, 2.25), restSlot (1.0), diatonicSlot (3, 0.125) }),
        chainOf ({ diatonicSlot (0, 8.0), diatonicSlot (4, 8.0), diatonicSlot (5, 8.0) }),
    };

    for (const auto& chain : chains)
        for (const auto& m : metres)
            for (int rhythm = 0; rhythm <= 5; ++rhythm)
                for (int seed : { 1, 2, 77, 100000 })
                {
                    SCOPED_TRACE (testing::Message() << m.name << " rhythm " << rhythm << " seed " << seed);
                    const auto s = settingsWith (m.bar, m.beat, rhythm, 0.1f * (float) rhythm, 0.2f * (float) (seed % 5), seed);
                    const auto onsets = onsetsFor (chain, s);
                    const double L = totalBeats (chain, s);
                    EXPECT_DOUBLE_EQ (onsets.totalBeats, L);

                    std::set<int> barsWithOnsets;
                    for (size_t i = 0; i < onsets.times.size(); ++i)
                    {
                        EXPECT_LT (onsets.times[i], L - 1e-6);
                        if (i > 0)
                        {
                            EXPECT_GE (onsets.times[i] - onsets.times[i - 1], 1e-6);
                        }
                        barsWithOnsets.insert ((int) std::floor (onsets.times[i] / m.bar + 1e-9));
                    }
                    for (int b = 0; b * m.bar < L - 1e-6; ++b)
                        EXPECT_TRUE (barsWithOnsets.count (b)) << "bar " << b << " is silent";
                }
}

TEST (MelodyOnsets, AnEmptyBarGetsItsDownbeat)
{
    // At zero intensity "Auto" leaves a template empty now and then (its first step fails twice);
    // such bars still sound, on their downbeat. One slot, so no chord change fills them.
    const auto chain = chainOf ({ diatonicSlot (0, 8.0) });
    int barsOnlyOnDownbeat = 0;
    for (int seed = 1; seed <= 600; ++seed)
    {
        const auto s = settingsWith (4.0, 1.0, 0, 0.0f, 0.0f, seed);
        const auto onsets = onsetsFor (chain, s);
        std::vector<int> perBar (8, 0);
        for (double t : onsets.times)
            ++perBar[(size_t) (t / 4.0)];
        for (int b = 0; b < 8; ++b)
        {
            ASSERT_GT (perBar[(size_t) b], 0) << "seed " << seed << " bar " << b;
            if (perBar[(size_t) b] == 1 && std::count (onsets.times.begin(), onsets.times.end(), 4.0 * b) == 1)
                ++barsOnlyOnDownbeat;
        }
    }
    EXPECT_GT (barsOnlyOnDownbeat, 0);
}

TEST (MelodyOnsets, EvenAndDottedBarsRepeatTheirTemplate)
{
    // One slot of eight bars: the only chord-change onset is the first downbeat.
    const auto chain = chainOf ({ diatonicSlot (0, 8.0) });
    int templatesDiffer = 0;

    for (int rhythm : { 1, 4 })
        for (int seed = 1; seed <= 30; ++seed)
        {
            SCOPED_TRACE (testing::Message() << "rhythm " << rhythm << " seed " << seed);
            const auto s = settingsWith (4.0, 1.0, rhythm, 0.9f, 1.0f, seed);
            const auto onsets = onsetsFor (chain, s);
            const int n = (int) std::lround (4.0 / onsets.step);

            std::vector<std::set<int>> bars (8);
            for (double t : onsets.times)
                bars[(size_t) (t / 4.0)].insert ((int) std::lround (std::fmod (t, 4.0) / onsets.step));

            // Template A: bars 0, 2, 4, 6; template B: bars 1, 5 whole and 3, 7 at phrase ends.
            // A bar left empty by its template gets its downbeat, so compare from step 1 on.
            auto withoutDownbeat = [] (std::set<int> steps)
            { steps.erase (0); return steps; };
            for (int b : { 2, 4, 6 })
                EXPECT_EQ (withoutDownbeat (bars[(size_t) b]), withoutDownbeat (bars[0])) << "bar " << b;
            EXPECT_EQ (withoutDownbeat (bars[5]), withoutDownbeat (bars[1]));
            templatesDiffer += withoutDownbeat (bars[0]) != withoutDownbeat (bars[1]) ? 1 : 0;
            for (int b : { 3, 7 })
                for (int k = 1; k < n; ++k)
                {
                    const bool inB = bars[1].count (k) > 0, here = bars[(size_t) b].count (k) > 0;
                    if (k <= n / 2)
                        EXPECT_EQ (here, inB) << "bar " << b << " step " << k;
                    else
                        EXPECT_TRUE (!here || inB) << "bar " << b << " step " << k;
                }
        }
    EXPECT_GT (templatesDiffer, 30); // bars alternate between two different rhythms
}

TEST (MelodyOnsets, RestSlotsGetNoChordChangeOnset)
{
    // Long notes at zero intensity: template onsets only at the downbeat and the bar's middle,
    // so beats 1 and 3 can only come from chord changes.
    const auto chain = chainOf ({ diatonicSlot (0, 0.25), diatonicSlot (3, 0.5), restSlot (0.25),
                                  restSlot (1.0), diatonicSlot (4, 1.0) });
    int changesSeen = 0;
    for (int seed = 1; seed <= 40; ++seed)
    {
        const auto s = settingsWith (4.0, 1.0, 5, 0.0f, 0.5f, seed);
        const auto onsets = onsetsFor (chain, s);
        std::set<double> times (onsets.times.begin(), onsets.times.end());
        EXPECT_FALSE (times.count (3.0)) << "seed " << seed;
        changesSeen += (int) times.count (1.0);
        // The whole bar of rest still gets onsets from its template.
        EXPECT_TRUE (times.count (4.0)) << "seed " << seed;
    }
    EXPECT_GT (changesSeen, 10);
    EXPECT_LT (changesSeen, 40);
}

TEST (MelodyOnsets, UserRhythmRepeatsAcrossBarLines)
{
    // 16 sixteenths over three bars of 3/4: 36 sixteenths, starting over at 16 and 32.
    const auto chain = chainOf ({ diatonicSlot (0), diatonicSlot (3), diatonicSlot (4) });
    auto s = settingsWith (3.0, 1.0, 0, 0.5f, 0.35f);
    s.userSteps = { 2, 0, 1, 1, 0, 0, 3, 0, 0, 1, 0, 0, 4, 0, 0, 0 };
    s.userAccents = { true, false, false, true };
    s.userDegrees = { 0, 99, -1, 2, 99, 99, 5 };

    const auto onsets = onsetsFor (chain, s);
    EXPECT_TRUE (onsets.fromUser);
    EXPECT_DOUBLE_EQ (onsets.step, 0.25);
    EXPECT_EQ (onsets.phraseBars, 3);
    EXPECT_DOUBLE_EQ (onsets.totalBeats, 9.0);

    std::vector<double> times, lengths;
    std::vector<bool> accents;
    std::vector<int32_t> degrees;
    for (int i = 0; i < 36; ++i)
    {
        const size_t j = (size_t) (i % 16);
        if (s.userSteps[j] > 0)
        {
            times.push_back (i * 0.25);
            lengths.push_back (s.userSteps[j] * 0.25);
            accents.push_back (j < s.userAccents.size() && s.userAccents[j]);
            degrees.push_back (j < s.userDegrees.size() ? s.userDegrees[j] : 99);
        }
    }
    EXPECT_EQ (onsets.times, times);
    EXPECT_EQ (onsets.lengths, lengths);
    EXPECT_EQ (onsets.accents, accents);
    EXPECT_EQ (onsets.degrees, degrees);
    EXPECT_DOUBLE_EQ (onsets.times[6], 4.0); // sixteenth 16 starts the rhythm again
}

TEST (MelodyOnsets, UserRhythmStillDrawsTheTemplates)
{
    const auto chain = popChain();
    auto s = settingsWith (4.0, 1.0, 0, 0.5f, 0.35f);
    s.userSteps = { 4, 0, 0, 0 };

    for (int rhythm : { 0, 3, 5 })
    {
        s.melRhythm = rhythm;
        MelodyRandom withUser (s.melSeed);
        melodyOnsets (chain, s, withUser);

        // The templates' draws: one for step 0, one per further step, maybe one more for step 0.
        auto plain = s;
        plain.userSteps.clear();
        const double step = onsetsFor (chain, plain).step;
        const int n = (int) std::lround (4.0 / step);
        const uint64_t stateAfter = withUser.state();
        MelodyRandom counter (s.melSeed);
        int draws = 0;
        while (counter.state() != stateAfter && draws < 100)
        {
            counter.uniform();
            ++draws;
        }
        EXPECT_GE (draws, 2 * n) << "rhythm " << rhythm;
        EXPECT_LE (draws, 2 * (n + 1)) << "rhythm " << rhythm;
    }
}

TEST (MelodyOnsets, DrawCountOfAnEvenRhythm)
{
    // "Even" starts every template with certainty and never varies a bar, so the rhythm phase
    // draws exactly: n per template, one per phrase-end bar, one per sounding slot start.
    struct Case
    {
        double bar, beat;
        Progression chain;
        int phraseEnds, chordChanges;
    };
    const Case cases[] = {
        { 4.0, 1.0, popChain(), 1, 4 },
        { 1.0, 0.5, popChain(), 1, 4 }, // two steps a bar: the breath draw is made, though nothing can fall silent
        { 3.0, 1.0, chainOf ({ diatonicSlot (0), diatonicSlot (3, 2.0), restSlot(), diatonicSlot (4), diatonicSlot (0) }), 2, 4 },
        { 2.0, 1.0, chainOf ({ diatonicSlot (0, 0.5) }), 1, 1 },
        { 4.0, 1.0, chainOf ({ restSlot (9.0) }), 3, 0 },
    };

    for (const auto& c : cases)
    {
        const auto s = settingsWith (c.bar, c.beat, 1, 0.5f, 0.5f, 11);
        MelodyRandom random (s.melSeed);
        const auto onsets = melodyOnsets (c.chain, s, random);
        const int n = (int) std::lround (c.bar / onsets.step);
        double bars = 0.0;
        for (int i = 0; i < c.chain.count; ++i)
            bars += c.chain.slots[(size_t) i].bars;
        const int templates = std::min ((int) std::ceil (bars - 1e-9), 2);

        MelodyRandom expected (s.melSeed);
        for (int i = 0; i < templates * n + c.phraseEnds + c.chordChanges; ++i)
            expected.uniform();
        EXPECT_EQ (random.state(), expected.state()) << "bar " << c.bar << " bars " << bars;
    }
}

TEST (MelodyOnsets, UserStepsThatFitNothing)
{
    auto s = settingsWith (4.0, 1.0, 0, 0.5f, 0.35f);
    s.userSteps = { 0, 0, 0 };
    const auto onsets = onsetsFor (popChain(), s);
    EXPECT_TRUE (onsets.fromUser);
    EXPECT_TRUE (onsets.times.empty());
    EXPECT_TRUE (composeMelody (popChain(), s).empty());

    // Shorter than a sixteenth in all: no step fits.
    const auto tiny = chainOf ({ diatonicSlot (0, 0.01) });
    s.userSteps = { 1 };
    EXPECT_TRUE (onsetsFor (tiny, s).times.empty());
}

//==============================================================================
TEST (ComposeMelody, SameInputsSameNotesAndTheSeedMatters)
{
    const auto chain = popChain();
    auto s = settingsWith (4.0, 1.0, 0, 0.5f, 0.35f, 1);
    const auto a = composeMelody (chain, s);
    const auto b = composeMelody (chain, s);
    ASSERT_FALSE (a.empty());
    EXPECT_TRUE (sameNotes (a, b));

    int different = 0;
    for (int seed = 2; seed <= 11; ++seed)
    {
        s.melSeed = seed;
        different += sameNotes (a, composeMelody (chain, s)) ? 0 : 1;
    }
    EXPECT_EQ (different, 10);
}

TEST (ComposeMelody, EmptyAndZeroLengthChainsGiveNothing)
{
    const auto s = settingsWith (4.0, 1.0, 0, 0.5f, 0.35f);
    EXPECT_TRUE (composeMelody (Progression {}, s).empty());
    EXPECT_TRUE (composeMelody (chainOf ({ diatonicSlot (0, 0.0), diatonicSlot (3, 0.0) }), s).empty());
    EXPECT_TRUE (composeMelody (chainOf ({ diatonicSlot (0, -2.0), diatonicSlot (3, 1.0) }), s).empty());

    auto user = s;
    user.userSteps = { 1, 1 };
    EXPECT_TRUE (composeMelody (Progression {}, user).empty());
}

TEST (ComposeMelody, UnusableSettingsGiveNothingInsteadOfFailing)
{
    const auto chain = popChain();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (auto [bar, beat] : std::initializer_list<std::pair<double, double>> { { 0.0, 1.0 }, { -4.0, 1.0 }, { nan, 1.0 }, { inf, 1.0 }, { 4.0, 0.0 }, { 4.0, -1.0 }, { 4.0, nan }, { 1.0e12, 1.0 } })
        EXPECT_TRUE (composeMelody (chain, settingsWith (bar, beat, 0, 0.5f, 0.5f)).empty())
            << "bar " << bar << " beat " << beat;

    // A slot count beyond the slots held reads only the 32 slots.
    auto overfull = fullChain();
    overfull.count = 1000;
    auto exact = fullChain();
    const auto s = settingsWith (4.0, 1.0, 0, 0.5f, 0.5f);
    EXPECT_TRUE (sameNotes (composeMelody (overfull, s), composeMelody (exact, s)));
}

TEST (ComposeMelody, ParametersAreClampedToTheUnitRange)
{
    const auto chain = popChain();
    EXPECT_TRUE (sameNotes (composeMelody (chain, settingsWith (4, 1, 0, 7.0f, -3.0f)),
                            composeMelody (chain, settingsWith (4, 1, 0, 1.0f, 0.0f))));
    EXPECT_TRUE (sameNotes (composeMelody (chain, settingsWith (4, 1, 0, std::nanf (""), 2.0f)),
                            composeMelody (chain, settingsWith (4, 1, 0, 0.0f, 1.0f))));
}

TEST (ComposeMelody, NotesStayInRangeOnAllowedTones)
{
    const Progression chains[] = {
        popChain(),
        chainOf ({ diatonicSlot (2, 3.0, 4) }),
        chainOf ({ restSlot (1.0), diatonicSlot (0), restSlot (0.5), diatonicSlot (4, 1.5, 3) }),
        fullChain(),
        restAfterKeyChange(),
    };

    for (const auto& chain : chains)
        for (const auto& m : metres)
            for (int rhythm = 0; rhythm <= 5; ++rhythm)
                for (auto [I, C] : std::initializer_list<std::pair<float, float>> { { 0.0f, 0.0f }, { 0.5f, 0.35f }, { 1.0f, 1.0f }, { 0.2f, 0.8f } })
                {
                    SCOPED_TRACE (testing::Message() << m.name << " rhythm " << rhythm << " I " << I << " C " << C);
                    auto s = settingsWith (m.bar, m.beat, rhythm, I, C, rhythm * 17 + 3);
                    s.key = rhythm * 5 % 12;
                    s.mode = rhythm + 2;
                    const auto notes = composeMelody (chain, s);
                    EXPECT_FALSE (notes.empty());
                    expectWellFormed (chain, s, notes);
                }
}

TEST (ComposeMelody, RangeFollowsComplexity)
{
    // melLo 55, melHi 84: mid 69; C = 0.35 gives a spread of 10, so 59..79.
    const auto chain = chainOf ({ diatonicSlot (0, 8.0), diatonicSlot (3, 8.0), diatonicSlot (4, 8.0) });
    int lowest = 127, highest = 0;
    for (int seed = 1; seed <= 40; ++seed)
    {
        const auto notes = composeMelody (chain, settingsWith (4.0, 1.0, 0, 0.8f, 0.35f, seed));
        for (const auto& n : notes)
        {
            lowest = std::min (lowest, n.pitch);
            highest = std::max (highest, n.pitch);
        }
    }
    EXPECT_GE (lowest, 59);
    EXPECT_LE (highest, 79);

    // A range narrower than the spread: everything inside melLo..melHi.
    auto s = settingsWith (4.0, 1.0, 0, 0.8f, 1.0f);
    s.melLo = 60;
    s.melHi = 65;
    for (const auto& n : composeMelody (chain, s))
    {
        EXPECT_GE (n.pitch, 60);
        EXPECT_LE (n.pitch, 65);
    }

    // A reversed range leaves no free pitch.
    s.melLo = 70;
    s.melHi = 60;
    EXPECT_TRUE (composeMelody (chain, s).empty());
}

TEST (ComposeMelody, KeyChangesAndRestsSetTheScale)
{
    // C major, then F# major from the second slot on; the rest keeps the F# chord sounding.
    Slot change = diatonicSlot (0, 2.0);
    change.keyTo = 6;
    change.keyMode = 0;
    const auto chain = chainOf ({ diatonicSlot (0, 2.0), change, restSlot (2.0) });
    const std::set<int> fSharpTriadAllowed { 6, 8, 10, 1, 3 }; // F# G# A# C# D#
    const std::set<int> cTriadAllowed { 0, 2, 4, 7, 9 };

    for (int seed = 1; seed <= 10; ++seed)
        for (const auto& n : composeMelody (chain, settingsWith (4.0, 1.0, 0, 0.7f, 0.9f, seed)))
        {
            const auto& allowed = n.start < 8.0 ? cTriadAllowed : fSharpTriadAllowed;
            EXPECT_TRUE (allowed.count (n.pitch % 12)) << "seed " << seed << " at " << n.start << " pitch " << n.pitch;
        }
}

TEST (ComposeMelody, LengthsFollowTheGaps)
{
    for (const auto& m : metres)
        for (int rhythm = 0; rhythm <= 5; ++rhythm)
        {
            const auto chain = popChain();
            const auto s = settingsWith (m.bar, m.beat, rhythm, 0.3f, 0.6f, rhythm + 100);
            const auto onsets = onsetsFor (chain, s);
            const auto notes = composeMelody (chain, s);
            ASSERT_EQ (notes.size(), onsets.times.size()); // the default range always has a candidate
            for (size_t i = 0; i < notes.size(); ++i)
            {
                SCOPED_TRACE (testing::Message() << m.name << " rhythm " << rhythm << " note " << i);
                const double gap = (i + 1 < notes.size() ? notes[i + 1].start : onsets.totalBeats) - notes[i].start;
                const double full = std::max (gap * 0.92, 0.1);
                const double len = notes[i].length;
                if (std::abs (len - full) < 1e-12)
                    continue;
                // Cut short: 0.5..0.7 of the gap, at least a grid step, then 0.92 of that.
                EXPECT_GT (gap, 1.5 * m.beat);
                EXPECT_GE (len, 0.92 * std::max (0.5 * gap, onsets.step) - 1e-9);
                EXPECT_LE (len, 0.92 * std::max (0.7 * gap, onsets.step) + 1e-9);
            }
        }
}

TEST (ComposeMelody, VelocitiesFollowIntensityAndDownbeats)
{
    const auto chain = popChain();
    for (float I : { 0.0f, 0.5f, 1.0f })
        for (const auto& n : composeMelody (chain, settingsWith (4.0, 1.0, 0, I, 0.5f, 9)))
        {
            const bool onBeat = std::abs (n.start - std::round (n.start)) < 1e-6;
            const bool downbeat = std::abs (std::fmod (n.start, 4.0)) < 1e-6;
            const float base = (onBeat ? 1.0f : 0.7f) * 30.0f * I + 62.0f + (downbeat ? 8.0f : 0.0f);
            EXPECT_GE (n.velocity, (int) base) << "at " << n.start;
            EXPECT_LE (n.velocity, (int) (base + 8.0f)) << "at " << n.start;
        }
}

TEST (ComposeMelody, UserDegreesPlaceTheChordRoot)
{
    // C major tonic triad, melLo 55, melHi 84: the degrees count C D E F G A B from the reference
    // pitch 72, F and B too although the composer avoids them over C.
    const auto chain = chainOf ({ diatonicSlot (0, 2.0) });
    auto s = settingsWith (4.0, 1.0, 0, 0.0f, 0.35f);
    s.userSteps = { 4, 0, 0, 0 };
    s.userDegrees = { 0, 0, 0, 0 };

    struct Case
    {
        int32_t degree;
        int pitch;
    };
    for (const auto& c : std::initializer_list<Case> { { 0, 72 }, { 1, 74 }, { 2, 76 }, { 3, 77 }, { 4, 79 }, { 5, 81 }, { 7, 84 }, { 11, 91 }, { -1, 71 }, { -2, 69 }, { -3, 67 }, { -4, 65 }, { 1000, 127 }, { -1000, 0 }, { std::numeric_limits<int32_t>::min(), 0 } })
    {
        s.userDegrees[0] = c.degree;
        const auto notes = composeMelody (chain, s);
        ASSERT_EQ (notes.size(), 8u);
        for (const auto& n : notes)
        {
            EXPECT_EQ (n.pitch, c.pitch) << "degree " << c.degree;
            EXPECT_DOUBLE_EQ (n.length, 0.95);
        }
    }
}

TEST (ComposeMelody, UserDegreeOverARestUsesTheChordBefore)
{
    // I, then a rest: the rest's onsets sound over C, while after the IV they sound over F.
    const auto chain = chainOf ({ diatonicSlot (0), restSlot (1.0), diatonicSlot (3) });
    auto s = settingsWith (4.0, 1.0, 0, 0.0f, 0.35f);
    s.userSteps.assign (16, 0);
    s.userSteps[0] = 16;
    s.userDegrees = { 0 };
    const auto notes = composeMelody (chain, s);
    ASSERT_EQ (notes.size(), 3u);
    EXPECT_EQ (notes[0].pitch, 72);
    EXPECT_EQ (notes[1].pitch, 72);
    EXPECT_EQ (notes[2].pitch, 65);
    EXPECT_DOUBLE_EQ (notes[2].length, 4.0 * 0.95);
}

TEST (ComposeMelody, UserAccentsAndFreeDegrees)
{
    const auto chain = popChain();
    auto s = settingsWith (4.0, 1.0, 0, 0.0f, 0.35f);
    // Some user lengths run past the next onset and are cut at it.
    s.userSteps = { 3, 0, 1, 1, 2, 0, 8, 0, 0, 0, 0, 0, 2, 0, 0, 0 };
    s.userAccents = { false, false, false, true, true };
    const auto onsets = onsetsFor (chain, s);
    const auto notes = composeMelody (chain, s);
    ASSERT_EQ (notes.size(), onsets.times.size());
    expectWellFormed (chain, s, notes);

    for (size_t i = 0; i < notes.size(); ++i)
    {
        SCOPED_TRACE (testing::Message() << "note at " << notes[i].start);
        EXPECT_DOUBLE_EQ (notes[i].start, onsets.times[i]);
        const double gap = (i + 1 < notes.size() ? notes[i + 1].start : 16.0) - notes[i].start;
        EXPECT_DOUBLE_EQ (notes[i].length, std::max (std::min (gap, onsets.lengths[i]) * 0.95, 0.1));
        // At zero intensity: 62, +8 on a downbeat, +8 u, +18 with an accent.
        if (onsets.accents[i])
            EXPECT_GE (notes[i].velocity, 80);
        else
            EXPECT_LE (notes[i].velocity, 78);
    }
}

TEST (ComposeMelody, UserRhythmDrawOrder)
{
    // After the templates: the centre (one pick5), then per onset the leap draw, one draw per
    // candidate pitch unless the degree is fixed, and the velocity draw; no length draws.
    const auto chain = chainOf ({ diatonicSlot (0), diatonicSlot (4, 1.0, 3) });
    auto s = settingsWith (4.0, 1.0, 0, 0.5f, 0.35f);
    s.userSteps = { 8, 0, 0, 0, 0, 0, 0, 0 };
    s.userDegrees = { 0 };

    MelodyRandom random (s.melSeed);
    const auto onsets = melodyOnsets (chain, s, random);
    MelodyRandom expected = random;
    melodyNotes (chain, s, onsets, random);
    expected.pick5();
    for (size_t i = 0; i < onsets.times.size(); ++i)
    {
        expected.uniform();
        expected.uniform();
    }
    EXPECT_EQ (random.state(), expected.state());

    // Free degrees: one further draw per allowed pitch in 59..79.
    s.userDegrees = { 99 };
    MelodyRandom freeRandom (s.melSeed);
    const auto freeOnsets = melodyOnsets (chain, s, freeRandom);
    MelodyRandom freeExpected = freeRandom;
    melodyNotes (chain, s, freeOnsets, freeRandom);
    freeExpected.pick5();
    for (double t : freeOnsets.times)
    {
        int reference = 0;
        const auto allowed = allowedPitchesAtBeat (chain, s, t + 1e-6, reference);
        freeExpected.uniform();
        for (int p = 59; p <= 79; ++p)
            if (allowed[(size_t) (p % 12)])
                freeExpected.uniform();
        freeExpected.uniform();
    }
    EXPECT_EQ (freeRandom.state(), freeExpected.state());

    // No onsets: no draws at all, not even the centre.
    MelodyOnsets none;
    MelodyRandom untouched (3);
    const uint64_t before = untouched.state();
    EXPECT_TRUE (melodyNotes (chain, s, none, untouched).empty());
    EXPECT_EQ (untouched.state(), before);
}

TEST (ComposeMelody, RhythmKindStillShapesPitchesUnderAUserRhythm)
{
    const auto chain = popChain();
    auto s = settingsWith (4.0, 1.0, 0, 0.5f, 0.35f);
    s.userSteps = { 2, 0 };
    const auto automatic = composeMelody (chain, s);
    s.melRhythm = 3;
    const auto triplets = composeMelody (chain, s);
    ASSERT_EQ (automatic.size(), triplets.size());
    bool pitchDiffers = false;
    for (size_t i = 0; i < automatic.size(); ++i)
    {
        EXPECT_DOUBLE_EQ (automatic[i].start, triplets[i].start);
        pitchDiffers = pitchDiffers || automatic[i].pitch != triplets[i].pitch;
    }
    EXPECT_TRUE (pitchDiffers);
}

TEST (ComposeMelody, OneSlotAndThirtyTwoSlots)
{
    const auto one = chainOf ({ diatonicSlot (0, 0.125) });
    for (const auto& m : metres)
    {
        const auto s = settingsWith (m.bar, m.beat, 0, 0.5f, 0.35f);
        const auto notes = composeMelody (one, s);
        ASSERT_FALSE (notes.empty()) << m.name;
        EXPECT_DOUBLE_EQ (notes[0].start, 0.0);
        expectWellFormed (one, s, notes);
    }

    // 32 slots of 8 bars at full intensity: every onset gets its note, to the end of the chain.
    Progression longest;
    longest.count = maxSlots;
    for (int i = 0; i < maxSlots; ++i)
        longest.slots[(size_t) i] = diatonicSlot (i % 7, 8.0);
    const auto s = settingsWith (4.0, 1.0, 2, 1.0f, 1.0f);
    const auto onsets = onsetsFor (longest, s);
    ASSERT_GT (onsets.times.size(), (size_t) 1024);
    const auto notes = composeMelody (longest, s);
    ASSERT_EQ (notes.size(), onsets.times.size());
    ASSERT_LE (notes.size(), (size_t) maxMelodyNotes);
    EXPECT_GT (notes.back().start, 1024.0 - 4.0);
    for (size_t i = 0; i < notes.size(); ++i)
        EXPECT_DOUBLE_EQ (notes[i].start, onsets.times[i]);
    expectWellFormed (longest, s, notes);
}

TEST (ComposeMelody, LoneLongNoteScoresAgainstTheArchWithoutMotion)
{
    // The first note of a melody (no motion cost) in the last bar of its phrase, long (a phrase end
    // that favours chord tones, the root and the third) or short. The expected pitch is worked out
    // from the scoring rules with the same draws.
    Slot cMajor = diatonicSlot (0);
    Slot d7 = cMajor; // D F# A C in C major: leaves the scale
    d7.chromatic = true;
    d7.rootSemi = 2;
    d7.quality = 7;
    Slot gMinorIv = diatonicSlot (3); // C minor triad after a change to G minor
    gMinorIv.keyTo = 7;
    gMinorIv.keyMode = 1;
    Slot restAfterChange = restSlot(); // F# major scale over the C triad before it
    restAfterChange.keyTo = 6;

    struct Case
    {
        const char* name;
        Progression chain;
        double at;
        bool chromatic;
    };
    const Case cases[] = {
        { "C", chainOf ({ cMajor }), 0.0, false },
        { "D7", chainOf ({ d7 }), 0.0, true },
        { "Cm in G minor", chainOf ({ gMinorIv }), 0.0, false },
        { "rest in F#", chainOf ({ cMajor, restAfterChange }), 4.0, true }, // C E G lie outside F# major
    };

    for (const auto& c : cases)
        for (float C : { 0.0f, 0.35f, 1.0f })
            for (int seed = 1; seed <= 25; ++seed)
                for (bool phraseEnd : { true, false })
                {
                    SCOPED_TRACE (testing::Message() << c.name << " C " << C << " seed " << seed << " phrase end " << phraseEnd);
                    auto s = settingsWith (4.0, 1.0, 0, 0.5f, C, seed);
                    s.userSteps.assign (c.chain.count * 16, 0);
                    s.userSteps.back() = 1;
                    s.userSteps[(size_t) (c.at * 4)] = 16;
                    if (!phraseEnd)
                        s.userSteps[(size_t) (c.at * 4) + 4] = 1; // a beat later: the gap is too short to close a phrase
                    s.userAccents.assign (s.userSteps.size(), true);

                    MelodyRandom random (seed);
                    const auto onsets = melodyOnsets (c.chain, s, random);
                    ASSERT_EQ (onsets.times.size(), phraseEnd ? 2u : 3u);

                    int reference = 0;
                    const auto allowed = allowedPitchesAtBeat (c.chain, s, c.at + 1e-6, reference);
                    const auto chord = slotChord (c.chain, 0, s.key, s.mode);
                    std::set<int> chordTones;
                    for (int k = 0; k < chord.count; ++k)
                        chordTones.insert ((chord.root + chord.intervals[(size_t) k]) % 12);

                    const int mid = 69;
                    const int spread = (int) std::round (10.0f * C + 6.0f);
                    const int centre = mid - 3 + random.pick5() - 2;
                    const auto target = (float) (centre + 7.0 * std::sin (3.14159265358979323846 * std::fmod (c.at / 4.0, (double) c.chain.count) / c.chain.count));
                    random.uniform(); // leap draw
                    // Never final (a one-sixteenth note follows at the very end); in the last bar of its phrase.
                    const float nonChord = (c.chromatic ? 0.8f : 0.0f) + 3.2f * std::pow (1.0f - C, 1.5f) + 0.25f;
                    float best = 1.0e9f;
                    int expectedPitch = -1;
                    for (int p = std::max (s.melLo, mid - spread); p <= std::min (s.melHi, mid + spread); ++p)
                    {
                        const int pc = p % 12;
                        if (!allowed[(size_t) pc])
                            continue;
                        float cost = chordTones.count (pc) ? 0.0f : nonChord + (phraseEnd ? 4.0f : 0.0f);
                        if (phraseEnd && (pc == chord.root || pc == (chord.root + chord.intervals[1]) % 12))
                            cost -= 0.6f;
                        const float score = std::abs ((float) p - target) * 0.14f + cost + random.uniform() * (1.1f * C + 0.7f);
                        if (score < best)
                        {
                            best = score;
                            expectedPitch = p;
                        }
                    }
                    const float u = random.uniform();
                    const float onDownbeat = std::fmod (c.at, 4.0) == 0.0 ? 8.0f : 0.0f;
                    const int expectedVelocity = (int) (1.0f * 30.0f * 0.5f + 62.0f + onDownbeat + 8.0f * u + 18.0f);

                    const auto notes = composeMelody (c.chain, s);
                    ASSERT_EQ (notes.size(), onsets.times.size());
                    EXPECT_EQ (notes[0].pitch, expectedPitch);
                    EXPECT_EQ (notes[0].velocity, expectedVelocity);
                    EXPECT_DOUBLE_EQ (notes[0].length, (onsets.times[1] - c.at) * 0.95);
                }
}

TEST (ComposeMelody, FinalLongNoteFavoursTheLocalTonic)
{
    // The last note of the melody, when long, costs 1.0 less on the local tonic. The same C major
    // triad over the same scale, once as IV of G major and once as VI of E minor: only the tonic
    // differs, so G must win more often in G major, and E more often in E minor.
    Slot inG = diatonicSlot (3);
    inG.keyTo = 7;
    inG.keyMode = 0;
    Slot inEm = diatonicSlot (5);
    inEm.keyTo = 4;
    inEm.keyMode = 1;
    int gInG = 0, gInEm = 0, eInG = 0, eInEm = 0;
    for (int seed = 1; seed <= 200; ++seed)
    {
        auto s = settingsWith (4.0, 1.0, 5, 0.0f, 0.6f, seed);
        s.userSteps.assign (32, 0);
        s.userSteps[16] = 16;
        const auto g = composeMelody (chainOf ({ diatonicSlot (0), inG }), s);
        const auto e = composeMelody (chainOf ({ diatonicSlot (0), inEm }), s);
        ASSERT_EQ (g.size(), 1u);
        ASSERT_EQ (e.size(), 1u);
        gInG += g[0].pitch % 12 == 7 ? 1 : 0;
        gInEm += e[0].pitch % 12 == 7 ? 1 : 0;
        eInG += g[0].pitch % 12 == 4 ? 1 : 0;
        eInEm += e[0].pitch % 12 == 4 ? 1 : 0;
    }
    EXPECT_GT (gInG, gInEm + 20) << gInG << " vs " << gInEm;
    EXPECT_GT (eInEm, eInG + 20) << eInEm << " vs " << eInG;
}

TEST (ComposeMelody, PhraseEndsFavourChordTones)
{
    // One long note per bar over eight bars: bars 3 and 7 close their phrases, and there a tone
    // outside the chord costs 4 more, so at full complexity (where such tones are cheap) they
    // almost never appear there.
    const auto chain = chainOf ({ diatonicSlot (0), diatonicSlot (5), diatonicSlot (3), diatonicSlot (4),
                                  diatonicSlot (1), diatonicSlot (4), diatonicSlot (0), diatonicSlot (3) });
    int insidePhrase = 0, outsideChordInside = 0, atEnds = 0, outsideChordAtEnds = 0;
    for (int seed = 1; seed <= 150; ++seed)
    {
        auto s = settingsWith (4.0, 1.0, 0, 0.5f, 1.0f, seed);
        s.userSteps.assign (16, 0);
        s.userSteps[0] = 16;
        for (const auto& n : composeMelody (chain, s))
        {
            const int bar = (int) (n.start / 4.0);
            const auto chord = slotChord (chain, bar, s.key, s.mode);
            bool chordTone = false;
            for (int k = 0; k < chord.count; ++k)
                chordTone = chordTone || (chord.root + chord.intervals[(size_t) k]) % 12 == n.pitch % 12;
            if (bar % 4 == 3)
            {
                ++atEnds;
                outsideChordAtEnds += chordTone ? 0 : 1;
            }
            else
            {
                ++insidePhrase;
                outsideChordInside += chordTone ? 0 : 1;
            }
        }
    }
    EXPECT_GT (outsideChordInside * 5, insidePhrase) << outsideChordInside << " of " << insidePhrase;
    EXPECT_LT (outsideChordAtEnds * 50, atEnds) << outsideChordAtEnds << " of " << atEnds;
}

TEST (ComposeMelody, LeapsTurnBack)
{
    // Going on in the direction of a leap of five semitones or more costs 4 extra: at low
    // complexity the melody almost always turns or holds after a leap.
    const auto chain = fullChain();
    int leaps = 0, onwards = 0;
    for (int seed = 1; seed <= 60; ++seed)
    {
        const auto notes = composeMelody (chain, settingsWith (4.0, 1.0, 0, 0.5f, 0.0f, seed));
        for (size_t i = 2; i < notes.size(); ++i)
        {
            const int before = notes[i - 1].pitch - notes[i - 2].pitch;
            const int now = notes[i].pitch - notes[i - 1].pitch;
            if (std::abs (before) >= 5)
            {
                ++leaps;
                onwards += (now != 0 && (now > 0) == (before > 0)) ? 1 : 0;
            }
        }
    }
    EXPECT_GT (leaps, 50);
    EXPECT_LT (onwards * 20, leaps) << onwards << " of " << leaps;
}
} // namespace melodytest
