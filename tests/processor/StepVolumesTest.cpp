// Step-volume envelopes: which pattern step sounds at a position, and the smoothed per-chunk ramp.

#include "core/Pattern.h"
#include "processor/StepVolumes.h"

#include <gtest/gtest.h>

namespace stepvolumestest
{
namespace
{
// Checks two functions with hand-worked numbers. A table of positions on a grid of four-quarter
// bars runs through envelopeStepIndex, one named test per row. Two further tests call
// fillStepVolumeRamp directly, on patterns built by patternOf, and compare single samples as well
// as the gain left behind for the next call.
struct StepCase
{
    // Becomes the test name suffix, so it must be unique and use only characters googletest
    // accepts there.
    const char* name;
    double q;
    double originPpq, originIndex;
    double stepLength;
    int steps;
    int expected;
};

// Has to stay in the namespace of StepCase, because googletest finds it by argument-dependent
// lookup.
inline void PrintTo (const StepCase& c, std::ostream* os) { *os << c.name; }

class EnvelopeStep : public ::testing::TestWithParam<StepCase>
{
};

TEST_P (EnvelopeStep, FollowsTheBarGrid)
{
    const auto c = GetParam();
    mixing::BarGrid grid;
    grid.barLength = 4.0;
    grid.originPpq = c.originPpq;
    grid.originIndex = c.originIndex;
    EXPECT_EQ (mixing::envelopeStepIndex (c.q, grid, c.stepLength, c.steps), c.expected);
}

// A pattern filling whole bars runs on across them: 32 steps of 0.25 span two bars, so position
// 4.0 gives step 16. Others restart at each bar line: six steps of 1.0 last 1.5 bars, so 5.0 gives
// step 1, not 5. With bar 3 starting at 1.0, the odd bar number selects the second half, step 16.
INSTANTIATE_TEST_SUITE_P (Cases, EnvelopeStep,
                          ::testing::Values (StepCase { "OneBarAtItsStart", 0.0, 0, 0, 0.25, 16, 0 },
                                             StepCase { "OneBarSecondStep", 0.25, 0, 0, 0.25, 16, 1 },
                                             StepCase { "OneBarLastStep", 3.99, 0, 0, 0.25, 16, 15 },
                                             StepCase { "OneBarNextBar", 4.5, 0, 0, 0.25, 16, 2 },
                                             StepCase { "TwoBarsSecondBar", 4.0, 0, 0, 0.25, 32, 16 },
                                             StepCase { "TwoBarsThirdBarStartsAgain", 8.0, 0, 0, 0.25, 32, 0 },
                                             StepCase { "TwoBarsFourthBar", 12.25, 0, 0, 0.25, 32, 17 },
                                             StepCase { "ShortPatternWraps", 1.5, 0, 0, 0.5, 3, 0 },
                                             StepCase { "ShortPatternRestartsAtTheBarLine", 4.0, 0, 0, 0.5, 3, 0 },
                                             StepCase { "ThreeHalfBarsRestartAtTheBarLine", 5.0, 0, 0, 1.0, 6, 1 },
                                             StepCase { "OriginOnAnOddBar", 1.0, 1.0, 3.0, 0.25, 32, 16 },
                                             StepCase { "BeforeTheOrigin", -1.0, 0, 0, 0.25, 16, 12 },
                                             StepCase { "NoSteps", 2.0, 0, 0, 0.25, 0, 0 },
                                             StepCase { "NoStepLength", 2.0, 0, 0, 0.0, 4, 0 },
                                             StepCase { "FarAwayPosition", 1.0e300, 0, 0, 0.25, 16, 0 }),
                          [] (const auto& testInfo)
                          { return std::string (testInfo.param.name); });

theory::Pattern patternOf (std::vector<float> volumes, double stepLength)
{
    theory::Pattern p;
    p.stepLength = stepLength;
    // Sized before the move below, which may leave volumes empty.
    p.steps.resize (volumes.size());
    p.volumes = std::move (volumes);
    return p;
}
} // namespace

TEST (StepVolumeRamp, MovesHalfWayPerChunkWithALinearRampInside)
{
    // One step per 32-sample chunk: the targets are 0.5, 0, 1, 0 in turn.
    const auto pattern = patternOf ({ 0.5f, 0.0f, 1.0f, 0.0f }, 1.0);
    mixing::BarGrid grid;
    grid.quartersPerSample = 1.0 / 32.0;

    // Splits into chunks of 32, 32 and 8 samples, so the fourth target is never used.
    std::vector<float> gains (72);
    float gain = 1.0f;
    mixing::fillStepVolumeRamp (gains.data(), 72, gain, &pattern, grid, 0.3f);

    EXPECT_FLOAT_EQ (gains[0], 0.3f * 1.0f);
    EXPECT_FLOAT_EQ (gains[16], 0.3f * (1.0f - 0.25f * 16.0f / 32.0f));
    EXPECT_FLOAT_EQ (gains[32], 0.3f * 0.75f); // chunk 2 starts where chunk 1 was heading
    EXPECT_FLOAT_EQ (gains[63], 0.3f * (0.75f - 0.375f * 31.0f / 32.0f));
    EXPECT_FLOAT_EQ (gains[64], 0.3f * 0.375f); // the last chunk is 8 samples long
    EXPECT_FLOAT_EQ (gains[68], 0.3f * (0.375f + 0.3125f * 4.0f / 8.0f));
    // Halving the distance each time gives 1 to 0.75 to 0.375 to 0.6875; the short chunk still
    // moves the full half.
    EXPECT_FLOAT_EQ (gain, 0.6875f);
}

TEST (StepVolumeRamp, WithoutVolumesTheGainReturnsToOne)
{
    mixing::BarGrid grid;
    std::vector<float> gains (64);
    float gain = 0.5f;
    mixing::fillStepVolumeRamp (gains.data(), 64, gain, nullptr, grid, 1.0f);
    EXPECT_FLOAT_EQ (gains[0], 0.5f);
    EXPECT_FLOAT_EQ (gains[32], 0.75f);
    EXPECT_FLOAT_EQ (gain, 0.875f);

    const auto silentPattern = patternOf ({}, 0.25);
    // Continues from 0.875, passing 0.9375 after the first chunk.
    mixing::fillStepVolumeRamp (gains.data(), 64, gain, &silentPattern, grid, 1.0f);
    EXPECT_FLOAT_EQ (gain, 0.96875f) << "a pattern without volumes aims at 1 as well";
}
} // namespace stepvolumestest
