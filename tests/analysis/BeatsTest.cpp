/*
 * Checks how beat times come out of an onset envelope: taken from a computed grid, tracked on the
 * onsets, or replaced by a regular grid when too few beats are found. Synthetic clicks or plain
 * zeros become an envelope, BeatInputs carries the tempo sources, and beatTimes gives seconds that
 * end with the duration. The period choice and the tracker, which work in envelope frames, are
 * also tested on their own.
 */
#include "analysis/Beats.h"

#include "analysis/Onsets.h"
#include "tests/analysis/Signals.h"
#include "tests/analysis/CaseNames.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

namespace beatstest
{
using namespace audiochords;

namespace
{
BeatInputs inputsFor (size_t samples, double tempo = 120.0)
{
    BeatInputs in;
    in.sampleRate = signals::rate;
    // The duration never falls below 4097 samples, the length to which short input is padded in
    // the analysis.
    in.duration = (double) std::max (samples, (size_t) 4097) / signals::rate;
    in.tempo = tempo;
    // Half a second in envelope frames, so the period is that of 120 BPM whatever tempo is passed;
    // tests that track another tempo must set it themselves.
    in.bestPeriod = 0.5 * envelopeRateFor (signals::rate);
    return in;
}

std::vector<float> envelopeOf (const std::vector<float>& samples)
{
    return onsetEnvelope (samples.data(), samples.size(), signals::rate);
}

struct GridCase
{
    const char* name;
    double seconds;
    double hintedTempo;
    std::vector<double> expected;
};

void PrintTo (const GridCase& c, std::ostream* os) { *os << c.seconds << " s at " << c.hintedTempo << " BPM"; }

class ComputedGrid : public ::testing::TestWithParam<GridCase>
{
};
} // namespace

TEST_P (ComputedGrid, StepsFromZeroAtTheHintedTempoAndEndsAtTheDuration)
{
    const auto& c = GetParam();
    const auto samples = signals::clicks (c.hintedTempo, signals::samplesFor (c.seconds));
    auto in = inputsFor (samples.size(), c.hintedTempo);
    in.hintedTempo = c.hintedTempo;
    in.gridFromZero = true;
    const auto times = beatTimes (envelopeOf (samples), in);
    ASSERT_EQ (times.size(), c.expected.size());
    for (size_t i = 0; i < times.size(); ++i)
        EXPECT_NEAR (times[i], c.expected[i], 1e-12) << "beat " << i;
}

// The grid steps while it is below the duration, and fewer than nine beats are too few. At 4.2 s
// nine beats survive, so 4.0 stays although it is less than half a beat from the end, where the
// regular grid would have left it out.
INSTANTIATE_TEST_SUITE_P (
    Beats, ComputedGrid,
    ::testing::Values (GridCase { "ten seconds at 120", 10.0, 120.0, { 0, 0.5, 1, 1.5, 2, 2.5, 3, 3.5, 4, 4.5, 5, 5.5, 6, 6.5, 7, 7.5, 8, 8.5, 9, 9.5, 10 } },
                       // One beat from the grid is too few; the regular grid has none below 0.4 - 0.5.
                       GridCase { "under one beat at 60", 0.4, 60.0, { 0, 0.4 } },
                       // Eight beats are too few as well: the regular grid replaces them, below 4 - 0.25.
                       GridCase { "eight beats at 120", 4.0, 120.0, { 0, 0.5, 1, 1.5, 2, 2.5, 3, 3.5, 4 } },
                       GridCase { "nine beats at 120", 4.2, 120.0, { 0, 0.5, 1, 1.5, 2, 2.5, 3, 3.5, 4, 4.2 } }),
    analysistest::ByName {});

TEST (Beats, TwoSecondsWithoutHintsFallBackToTheGridAt120)
{
    const auto samples = signals::clicks (100.0, signals::samplesFor (2.0));
    // The clicks run at 100 BPM but the inputs say 120. Two seconds hold too few beats to trust
    // the tracking, so the steps follow the given tempo. Halves are exact in binary, hence the
    // plain comparison.
    const auto times = beatTimes (envelopeOf (samples), inputsFor (samples.size()));
    EXPECT_EQ (times, (std::vector<double> { 0.0, 0.5, 1.0, 1.5, 2.0 }));
}

TEST (Beats, ClicksAreTrackedOnTheirOnsets)
{
    for (double bpm : { 90.0, 120.0, 150.0 })
    {
        const double offset = 0.3;
        const auto samples = signals::clicks (bpm, signals::samplesFor (20.0), offset);
        auto in = inputsFor (samples.size(), bpm);
        in.bestPeriod = 60.0 * envelopeRateFor (signals::rate) / bpm;
        const auto times = beatTimes (envelopeOf (samples), in);
        ASSERT_GT (times.size(), 20u) << bpm;

        // Every tracked beat but the extension before the first click lies within a frame or two of a
        // click; the duration closes the list.
        const double beat = 60.0 / bpm, frame = 128.0 / signals::rate;
        int onClicks = 0;
        for (size_t i = 0; i + 1 < times.size(); ++i)
        {
            if (times[i] < offset - 2 * frame)
                continue;
            // The signed distance to the nearest click, so a beat just before a click counts as
            // close as one just after it.
            const double phase = std::remainder (times[i] - offset, beat);
            EXPECT_LT (std::abs (phase), 3 * frame) << bpm << " BPM, beat " << i << " at " << times[i];
            ++onClicks;
        }
        // Guards against a loop that skipped nearly everything: at 120 BPM at least 38 beats must
        // have been compared.
        EXPECT_GE (onClicks, (int) (19.0 / beat));
        EXPECT_DOUBLE_EQ (times.back(), 20.0);
    }
}

TEST (Beats, TheNameTempoSetsTheTrackerPeriodBeforeTheHint)
{
    // Each source is cleared in turn to let the next one through: name, hint, best period, then
    // 120 BPM. A tempo of 0 counts as not given.
    auto in = inputsFor (110250);
    in.nameTempo = 100.0;
    in.hintedTempo = 80.0;
    const double fpm = 60.0 * envelopeRateFor (signals::rate);
    EXPECT_DOUBLE_EQ (trackerPeriod (in, 1000), fpm / 100.0);
    in.nameTempo = 0.0;
    EXPECT_DOUBLE_EQ (trackerPeriod (in, 1000), fpm / 80.0);
    in.hintedTempo = 0.0;
    in.bestPeriod = 50.0;
    EXPECT_DOUBLE_EQ (trackerPeriod (in, 1000), 50.0);
    in.bestPeriod = 1.0; // below 2 frames: the period of 120 BPM
    EXPECT_DOUBLE_EQ (trackerPeriod (in, 1000), 0.5 * envelopeRateFor (signals::rate));
    EXPECT_EQ (trackerPeriod (in, 3), 0.0); // too short an envelope
}

TEST (Beats, SilenceGivesTheLastFrameAndBeatsBackToTheStart)
{
    const std::vector<float> zeros (400, 0.0f);
    const double period = 43.0;
    const auto path = trackBeats (zeros, period);
    ASSERT_FALSE (path.empty());
    EXPECT_EQ (path.back(), 399.0);
    for (size_t i = 1; i < path.size(); ++i)
        EXPECT_DOUBLE_EQ (path[i] - path[i - 1], period);
    // The two bounds together say that the path goes back as far as it may and no farther. From
    // 399 in steps of 43 it ends at 12, as -31 would lie below the limit of -5.16.
    EXPECT_GE (path.front(), -0.12 * period);
    EXPECT_LT (path.front() - period, -0.12 * period);
}

TEST (Beats, TrackedTimesBeforeTheStartAreHeldAtZero)
{
    // Silence tracks only the last frame, 396; beats every 50 frames go back to -4 (within -0.12 x 50),
    // whose time (-4 x 128 + 256) / rate is held at 0.
    const std::vector<float> zeros (397, 0.0f);
    auto in = inputsFor (397 * 128 + 512);
    in.bestPeriod = 50.0;
    const auto times = beatTimes (zeros, in);
    // Nine tracked beats, from -4 to 396 in steps of 50, and the duration. Nine are just enough to
    // keep the tracking from being replaced by the regular grid.
    ASSERT_EQ (times.size(), 10u);
    EXPECT_EQ (times[0], 0.0);
    EXPECT_DOUBLE_EQ (times[1], envelopeFrameTime (46.0, signals::rate));
    EXPECT_DOUBLE_EQ (times[8], envelopeFrameTime (396.0, signals::rate));
    EXPECT_DOUBLE_EQ (times[9], in.duration);
}
} // namespace beatstest
