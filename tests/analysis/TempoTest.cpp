/*
 * Follows a tempo from its three sources, the file name, a hint and an estimate from the sound, to
 * the one that is chosen. Synthetic clicks and chords are turned into an onset envelope and chroma
 * frames, estimateTempo finds a beat period in envelope frames, and chooseTempo turns that period
 * into beats per minute. The harmony features are tested apart, on hand-made beat vectors whose
 * similarities can be computed exactly.
 */
#include "analysis/Tempo.h"

#include "analysis/Onsets.h"
#include "tests/analysis/Signals.h"
#include "tests/analysis/CaseNames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <utility>

namespace tempotest
{
using namespace audiochords;

namespace
{
struct NameCase
{
    const char* name;
    double tempo;
};

// The quotes make the empty name visible in a failure message.
void PrintTo (const NameCase& c, std::ostream* os) { *os << '"' << c.name << '"'; }

class TempoInName : public ::testing::TestWithParam<NameCase>
{
};

struct Analysed
{
    std::vector<float> envelope;
    ChromaFrames chroma;
};

// The samples are taken by value because short ones are padded here. The envelope is computed
// before the padding, so its length follows the real recording, which the test of the shortest
// usable length relies on.
Analysed envelopeAndChroma (std::vector<float> samples)
{
    Analysed a;
    a.envelope = onsetEnvelope (samples.data(), samples.size(), signals::rate);
    if (samples.size() < minimumPaddedCount)
        samples.resize (minimumPaddedCount, 0.0f);
    a.chroma = chromaFrames (samples.data(), samples.size(), signals::rate, binNotes (signals::rate, 0.0));
    return a;
}

// The two zeros stand for no tempo in the name and no hint, so only the estimate or the default of
// 120 can come back.
double estimatedTempo (const Analysed& a)
{
    const auto estimate = estimateTempo (a.envelope, signals::rate, a.chroma.treble, a.chroma.times);
    return chooseTempo (0.0, 0.0, estimate, lagRange (envelopeRateFor (signals::rate)).framesPerMinute);
}

// Such a vector has length 1, so its similarity is 1 with itself and 0 with another pitch class.
std::array<double, 12> unit (int pitchClass)
{
    std::array<double, 12> v {};
    v[(size_t) pitchClass] = 1.0;
    return v;
}
} // namespace

TEST_P (TempoInName, IsTheFirstStandaloneWholeNumberFrom60To200)
{
    EXPECT_EQ (tempoFromName (GetParam().name), GetParam().tempo);
}

// A number outside the range is passed over and the search goes on, as in "version 2.1 120". 2024
// is not cut down to 202, and 99.5 gives 99 because the point ends the number. A letter right
// after the digits spoils it, as in 100x, unless it begins "bpm". The very long number must
// neither overflow into range nor end the search.
INSTANTIATE_TEST_SUITE_P (Tempo, TempoInName,
                          ::testing::Values (NameCase { "Song 128 BPM", 128.0 }, NameCase { "track_92bpm", 92.0 },
                                             NameCase { "a 99.5 bpm take", 99.0 }, NameCase { "mix 2024", 0.0 },
                                             NameCase { "take 45", 0.0 }, NameCase { "version 2.1 120", 120.0 },
                                             NameCase { "loop 60", 60.0 }, NameCase { "loop 200", 200.0 },
                                             NameCase { "loop 59 201", 0.0 }, NameCase { "", 0.0 },
                                             NameCase { "bpm", 0.0 }, NameCase { "ballad(72)", 72.0 },
                                             NameCase { "verse-[140]-final", 140.0 }, NameCase { "groove 90BPM 120", 90.0 },
                                             NameCase { "tape  100", 100.0 }, NameCase { "r2d2 100x", 0.0 },
                                             NameCase { "take 99999999999999999999999 80", 80.0 }),
                          analysistest::ByName {});

// Lags are whole frames: 5168 / 200 = 25.84 and 5168 / 60 = 86.13 are both rounded down, so the
// shortest lag reaches slightly past 200 BPM.
TEST (Tempo, LagsAt11025HzSpan60To200Bpm)
{
    const auto range = lagRange (envelopeRateFor (11025.0));
    EXPECT_NEAR (range.framesPerMinute, 5168.0, 0.5);
    EXPECT_EQ (range.minLag, 25);
    EXPECT_EQ (range.maxLag, 86);
}

TEST (Tempo, TheNameWinsOverTheHintAndTheHintOverTheEstimate)
{
    TempoEstimate estimate;
    estimate.estimated = true;
    estimate.bestPeriod = 5168.0 / 100.0;
    EXPECT_EQ (chooseTempo (128.0, 90.0, estimate, 5168.0), 128.0);
    EXPECT_EQ (chooseTempo (0.0, 90.0, estimate, 5168.0), 90.0);
    EXPECT_DOUBLE_EQ (chooseTempo (0.0, 0.0, estimate, 5168.0), 100.0);
    // A negative hint counts as none, and without an estimate the default remains.
    EXPECT_EQ (chooseTempo (0.0, -5.0, TempoEstimate {}, 5168.0), 120.0);
}

// At 11025 Hz, 4.0 s is 44100 samples, just too few, and 4.2 s is 46305, just enough.
TEST (Tempo, UnderAbout4SecondsThereIsNoEstimate)
{
    // 4 x 86 + 8 envelope frames are needed: 45441 samples.
    for (const auto& [seconds, estimated] : { std::pair { 4.0, false }, std::pair { 4.2, true } })
    {
        const auto a = envelopeAndChroma (signals::clicks (100.0, signals::samplesFor (seconds)));
        const auto estimate = estimateTempo (a.envelope, signals::rate, a.chroma.treble, a.chroma.times);
        EXPECT_EQ (estimate.estimated, estimated) << seconds << " s";
        if (!estimated)
        {
            // The clicks run at 100 BPM, so 120 shows that the default was used.
            EXPECT_EQ (estimatedTempo (a), 120.0);
        }
    }
}

TEST (Tempo, AnEnvelopeOfZerosGives120)
{
    // 2000 frames are far more than the 352 needed, so it is the flat content and not the length
    // that prevents an estimate. The period still holds half a second, which is 120 BPM, so a
    // reader of it gets a usable value.
    const std::vector<float> zeros (2000, 0.0f);
    const auto estimate = estimateTempo (zeros, signals::rate, {}, {});
    EXPECT_FALSE (estimate.estimated);
    EXPECT_TRUE (estimate.candidates.empty());
    EXPECT_DOUBLE_EQ (estimate.bestPeriod, 0.5 * envelopeRateFor (signals::rate));
    EXPECT_EQ (chooseTempo (0.0, 0.0, estimate, 5168.0), 120.0);
}

TEST (Tempo, CandidatesAreSeparatedPeaksAndTheBestScoreWins)
{
    const auto a = envelopeAndChroma (signals::clicks (100.0, signals::samplesFor (20.0)));
    const auto estimate = estimateTempo (a.envelope, signals::rate, a.chroma.treble, a.chroma.times);
    ASSERT_TRUE (estimate.estimated);
    ASSERT_FALSE (estimate.candidates.empty());
    EXPECT_LE (estimate.candidates.size(), 6u);
    double best = -1e300;
    for (size_t i = 0; i < estimate.candidates.size(); ++i)
    {
        const auto& c = estimate.candidates[i];
        // The distance is measured in octaves: 0.1 is a factor of about 1.07, so lags 50 and 53
        // would be too close while 50 and 54 are far enough apart.
        for (size_t j = 0; j < i; ++j)
            EXPECT_GT (std::abs (std::log2 ((double) estimate.candidates[j].lag / c.lag)), 0.1);
        // The period refines the whole-frame lag and may move by half a frame at most, or it would
        // belong to a neighbouring lag.
        EXPECT_LE (std::abs (c.period - c.lag), 0.5);
        EXPECT_DOUBLE_EQ (c.score, tempoModelScore (c.features));
        best = std::max (best, c.score);
    }
    const auto winner = std::find_if (estimate.candidates.begin(), estimate.candidates.end(),
                                      [&] (const auto& c)
                                      { return c.score == best; });
    EXPECT_EQ (estimate.bestPeriod, winner->period);
}

namespace
{
struct ClickCase
{
    const char* name;
    double bpm;
};

void PrintTo (const ClickCase& c, std::ostream* os) { *os << c.bpm << " BPM"; }

class ClickTrackTempo : public ::testing::TestWithParam<ClickCase>
{
};
} // namespace

TEST_P (ClickTrackTempo, IsFoundWithinTwoPercent)
{
    const double bpm = GetParam().bpm;
    // Chords that change every four beats give the harmony features something to hear.
    const std::vector<std::vector<int>> chords { { 60, 64, 67 }, { 60, 64, 67 }, { 60, 64, 67 }, { 60, 64, 67 }, { 57, 60, 64 }, { 57, 60, 64 }, { 57, 60, 64 }, { 57, 60, 64 }, { 53, 57, 60 }, { 53, 57, 60 }, { 53, 57, 60 }, { 53, 57, 60 }, { 55, 59, 62 }, { 55, 59, 62 }, { 55, 59, 62 }, { 55, 59, 62 } };
    const auto a = envelopeAndChroma (signals::beatChords (chords, bpm, signals::samplesFor (30.0)));
    // Two percent leaves 1.6 BPM either way at 80, so an answer at half or double the tempo fails.
    EXPECT_NEAR (estimatedTempo (a), bpm, 0.02 * bpm);
}

INSTANTIATE_TEST_SUITE_P (Tempo, ClickTrackTempo,
                          ::testing::Values (ClickCase { "slow 80", 80.0 }, ClickCase { "medium 100", 100.0 },
                                             ClickCase { "common 120", 120.0 }, ClickCase { "fast 140", 140.0 }),
                          analysistest::ByName {});

TEST (TempoHarmony, FewerThan20SoundingBeatsGiveNoHarmonyFeatures)
{
    std::vector<std::array<double, 12>> beats (19, unit (0));
    // The added vectors are all zero. They bring the total to 40, above the limit, while the
    // sounding beats stay at 19.
    beats.resize (40); // quiet beats do not count
    const auto f = harmonyFeatures (beats);
    for (double x : f)
        EXPECT_EQ (x, 0.0);
}

TEST (TempoHarmony, ChordsChangingEveryFourBeatsShowAFourBeatCycle)
{
    std::vector<std::array<double, 12>> beats;
    // 64 beats make sixteen blocks of four, with fifteen changes between them.
    for (int b = 0; b < 64; ++b)
    {
        auto v = unit ((b / 4) % 2 == 0 ? 0 : 7);
        v[4] = 0.5; // a shared tone keeps neighbouring chords partly alike
        for (auto& x : v)
            x *= 3.0; // the length of the sums plays no part
        beats.push_back (v);
    }
    const auto f = harmonyFeatures (beats);
    // Both shapes have squared length 1 + 0.25 and share only the tone of 0.5, so the cosine is
    // 0.25 / 1.25 = 0.2 and each change counts 0.8.
    const double alike = 0.25 / 1.25, change = 1.0 - alike; // cosine of the two chords' shapes
    // Lag 1: 15 of the 63 neighbours are a change of chord.
    EXPECT_NEAR (f[0], (48.0 + 15.0 * alike) / 63.0, 1e-9);
    EXPECT_NEAR (f[3], alike, 1e-9); // lag 4 always meets the other chord
    EXPECT_NEAR (f[5], 1.0, 1e-9); // lag 8 is one whole cycle of the two chords
    EXPECT_NEAR (f[6], alike, 1e-9); // lag 12, one and a half
    EXPECT_NEAR (f[7], 1.0, 1e-9); // lag 16, two
    // Every change falls on a beat i with i mod 4 = 0.
    EXPECT_NEAR (f[8], 1.0, 1e-6);
    EXPECT_NEAR (f[9], 0.5, 1e-6);
    EXPECT_NEAR (f[10], 15.0 * change / 63.0, 1e-9);
    EXPECT_NEAR (f[11], 15.0 / 63.0, 1e-9);
}

// The five silent beats at each end are cut off, which leaves 30 beats and 29 neighbouring pairs.
// The silent beat in the middle stays, because removing it would shift all later beats against the
// lags. It spoils two pairs, hence 27 / 29 alike and 2 / 29 changed. Without the cut there would
// be 39 pairs.
TEST (TempoHarmony, QuietBeatsAtTheEndsAreLeftOutButNotBetween)
{
    std::vector<std::array<double, 12>> beats (5, std::array<double, 12> {});
    for (int b = 0; b < 30; ++b)
        beats.push_back (b == 10 ? std::array<double, 12> {} : unit (0));
    beats.resize (beats.size() + 5);
    const auto f = harmonyFeatures (beats);
    // 30 kept vectors, one of them silent: the dot products with it are 0.
    EXPECT_NEAR (f[0], 27.0 / 29.0, 1e-9);
    EXPECT_NEAR (f[11], 2.0 / 29.0, 1e-9);
}
} // namespace tempotest
