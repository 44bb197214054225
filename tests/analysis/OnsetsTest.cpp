/*
 * Checks the onset envelope, a curve with one value per 128-sample hop, each taken from a
 * 512-sample window. The tests fix how many frames a signal gives and how a frame number turns
 * into a time, then feed in silence, a click and a tone to see where the curve rises. Frame times
 * refer to the middle of the window, which the tone test relies on to compare its peak with the
 * start of the note.
 */
#include "analysis/Onsets.h"

#include "tests/analysis/Signals.h"
#include "tests/analysis/CaseNames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>

namespace onsetstest
{
using namespace audiochords;

namespace
{
struct FrameCountCase
{
    const char* name;
    size_t samples;
    size_t frames;
};

void PrintTo (const FrameCountCase& c, std::ostream* os) { *os << c.samples << " samples"; }

class EnvelopeLength : public ::testing::TestWithParam<FrameCountCase>
{
};
} // namespace

TEST_P (EnvelopeLength, HasOneFrameForEveryWholeWindowAfterTheFirst512Samples)
{
    // Frame f exists only if f * 128 + 512 is less than the sample count, so 512 samples give none
    // and 641 give two. For 11025 samples, 10513 remain after the first window; divided by 128
    // that is 82.1, rounded up to 83.
    const auto& c = GetParam();
    auto samples = signals::sine (440.0, c.samples);
    EXPECT_EQ (onsetFrameCount (c.samples), c.frames);
    EXPECT_EQ (onsetEnvelope (samples.data(), samples.size(), signals::rate).size(), c.frames);
}

INSTANTIATE_TEST_SUITE_P (Onsets, EnvelopeLength,
                          ::testing::Values (FrameCountCase { "none", 0, 0 }, FrameCountCase { "one sample", 1, 0 },
                                             FrameCountCase { "exactly one window", 512, 0 },
                                             FrameCountCase { "one sample more", 513, 1 },
                                             FrameCountCase { "one hop more", 640, 1 },
                                             FrameCountCase { "one hop and a sample more", 641, 2 },
                                             FrameCountCase { "one second", 11025, 83 }),
                          analysistest::ByName {});

TEST (Onsets, At11025HzTheEnvelopeHas86ValuesPerSecondAndATrendWindowOf87Frames)
{
    EXPECT_NEAR (envelopeRateFor (11025.0), 86.13, 0.005);
    // The half width leaves out the middle frame: 43 on each side and the frame itself make 87,
    // about one second.
    EXPECT_EQ (trendHalfWidth (envelopeRateFor (11025.0)), 43);
    EXPECT_EQ (trendHalfWidth (envelopeRateFor (22050.0)), 86);
}

TEST (Onsets, FrameTimeIsTheCentreOfItsWindow)
{
    EXPECT_DOUBLE_EQ (envelopeFrameTime (0.0, 11025.0), 256.0 / 11025.0);
    EXPECT_DOUBLE_EQ (envelopeFrameTime (10.0, 11025.0), (1280.0 + 256.0) / 11025.0);
}

TEST (Onsets, SilenceGivesZeros)
{
    const auto samples = signals::silence (signals::samplesFor (3.0));
    const auto envelope = onsetEnvelope (samples.data(), samples.size(), signals::rate);
    // Needed because all_of is true for an empty range, so an empty envelope would pass the next
    // check.
    ASSERT_FALSE (envelope.empty());
    EXPECT_TRUE (std::all_of (envelope.begin(), envelope.end(), [] (float x)
                              { return x == 0.0f; }));
}

TEST (Onsets, ASingleClickRisesOnlyInTheFramesWhoseWindowsHoldIt)
{
    auto samples = signals::silence (signals::samplesFor (4.0));
    const size_t click = 20000;
    samples[click] = 1.0f;
    const auto envelope = onsetEnvelope (samples.data(), samples.size(), signals::rate);

    for (size_t f = 0; f < envelope.size(); ++f)
    {
        const bool holdsClick = f * 128 <= click && click < f * 128 + 512;
        // The frame whose window first holds the click rises; the frames after it hold the click too,
        // but no bin rises further than it already did.
        if (!holdsClick)
        {
            EXPECT_EQ (envelope[f], 0.0f) << "frame " << f;
        }
    }
    // The first window that reaches past the click: 19488 / 128 is 152 in whole numbers, plus one
    // is 153. That window covers samples 19584 to 20095, while frame 152 ends at 19967.
    const size_t first = (click - 512) / 128 + 1;
    EXPECT_GT (envelope[first], 0.0f);
}

TEST (Onsets, ANoteThatStartsRisesAtItsStartAndNeverGoesNegative)
{
    auto samples = signals::silence (signals::samplesFor (6.0));
    const size_t start = signals::samplesFor (3.0);
    signals::addTone (samples, 60, 0.3, start, samples.size());
    const auto envelope = onsetEnvelope (samples.data(), samples.size(), signals::rate);

    const auto peak = std::max_element (envelope.begin(), envelope.end());
    const double peakTime = envelopeFrameTime ((double) (peak - envelope.begin()), signals::rate);
    // A window that only just reaches the note has its centre up to 256 samples before it, about
    // 0.023 s at 11025 Hz, so the tolerance has to be wider than that.
    EXPECT_NEAR (peakTime, 3.0, 0.03);
    EXPECT_TRUE (std::all_of (envelope.begin(), envelope.end(), [] (float x)
                              { return x >= 0.0f; }));
}
} // namespace onsetstest
