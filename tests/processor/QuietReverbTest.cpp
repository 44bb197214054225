// The mix's reverb that rests over silence, against JUCE's reverb run on every sample with the same
// input and settings: the two may differ only below -120 dBFS or by the full reverb's own rounding
// floor (what it holds for ever once its echo has died away), and once the tail has died away the
// resting one gives digital silence and processes nothing.

#include "processor/QuietReverb.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace quietreverbtest
{
namespace
{
juce::Reverb::Parameters settingsFor (float amount)
{
    juce::Reverb::Parameters p;
    p.roomSize = 0.72f;
    p.damping = 0.45f;
    p.wetLevel = 0.55f * amount;
    p.dryLevel = 1.0f - 0.35f * amount;
    p.width = 1.0f;
    p.freezeMode = 0.0f;
    return p;
}

// What the mix feeds the reverb: bursts of noise at given times, silence (a cleared buffer) between.
struct Burst
{
    double start, seconds;
};

struct ReverbCase
{
    const char* name;
    double rate;
    int channels;
    int blockSize;
    std::vector<Burst> bursts;
    double seconds; // rendered in all
    // The reverb amount as the user moves it: amount at a time (seconds).
    std::vector<std::pair<double, float>> amounts;
    bool expectSilenceAtTheEnd = true;
};

void PrintTo (const ReverbCase& c, std::ostream* os) { *os << c.name; }

// The mix's input for one block: cleared when no burst covers it, as the mix leaves it.
void fillInput (juce::AudioBuffer<float>& block, const ReverbCase& c, juce::int64 position, juce::Random& random)
{
    block.clear();
    for (int i = 0; i < block.getNumSamples(); ++i)
    {
        const double t = (double) (position + i) / c.rate;
        for (const auto& b : c.bursts)
            if (t >= b.start && t < b.start + b.seconds)
                for (int ch = 0; ch < block.getNumChannels(); ++ch)
                    block.setSample (ch, i, 0.5f * (random.nextFloat() * 2.0f - 1.0f));
    }
}

float amountAt (const ReverbCase& c, double t)
{
    float amount = c.amounts.empty() ? 0.5f : c.amounts.front().second;
    for (const auto& [when, value] : c.amounts)
        if (t >= when)
            amount = value;
    return amount;
}

// The amount moved back and forth every few milliseconds over a span: some move falls within the
// reverb's glide of the moment it comes to rest, wherever that lies in the span. It ends on the
// highest amount, whose rounding floor the end of the run measures.
std::vector<std::pair<double, float>> flutter (double from, double to)
{
    std::vector<std::pair<double, float>> moves { { 0.0, 0.5f } };
    for (double t = from; t < to; t += 0.003)
        moves.push_back ({ t, moves.size() % 2 == 0 ? 0.3f : 0.9f });
    moves.push_back ({ to, 0.9f });
    return moves;
}

class QuietReverbAgainstFull : public ::testing::TestWithParam<ReverbCase>
{
};

TEST_P (QuietReverbAgainstFull, DiffersOnlyBelowTheFloorAndEndsInDigitalSilence)
{
    const auto& c = GetParam();
    mixing::QuietReverb quiet;
    juce::Reverb full;
    quiet.setParameters (settingsFor (amountAt (c, 0.0)));
    full.setParameters (settingsFor (amountAt (c, 0.0)));
    quiet.setSampleRate (c.rate);
    full.setSampleRate (c.rate);

    juce::AudioBuffer<float> input (c.channels, c.blockSize), mine (c.channels, c.blockSize), theirs (c.channels, c.blockSize);
    juce::Random random (7);
    const auto total = (juce::int64) (c.seconds * c.rate);
    float worst = 0.0f, fullFloor = 0.0f;
    double worstAt = 0.0;
    const double lastSound = c.bursts.empty() ? 0.0 : c.bursts.back().start + c.bursts.back().seconds;
    bool restedAfterTheLastBurst = false;
    juce::int64 lastNonZero = -1;

    for (juce::int64 position = 0; position < total; position += c.blockSize)
    {
        const double t = (double) position / c.rate;
        fillInput (input, c, position, random);
        mine.makeCopyOf (input, true);
        theirs.makeCopyOf (input, true);
        quiet.setParameters (settingsFor (amountAt (c, t)));
        full.setParameters (settingsFor (amountAt (c, t)));

        quiet.process (mine, c.blockSize);
        if (c.channels == 1)
            full.processMono (theirs.getWritePointer (0), c.blockSize);
        else
            full.processStereo (theirs.getWritePointer (0), theirs.getWritePointer (1), c.blockSize);

        for (int ch = 0; ch < c.channels; ++ch)
            for (int i = 0; i < c.blockSize; ++i)
            {
                const float difference = std::abs (mine.getSample (ch, i) - theirs.getSample (ch, i));
                if (difference > worst)
                {
                    worst = difference;
                    worstAt = (double) (position + i) / c.rate;
                }
                if (mine.getSample (ch, i) != 0.0f)
                    lastNonZero = position + i;
                // Past the tail what the full reverb still gives is its rounding floor.
                if ((double) (position + i) / c.rate > lastSound + (double) quiet.tailSamples() / c.rate)
                    fullFloor = std::max (fullFloor, std::abs (theirs.getSample (ch, i)));
            }

        if (!c.bursts.empty() && t > c.bursts.back().start + c.bursts.back().seconds)
            restedAfterTheLastBurst = restedAfterTheLastBurst || quiet.isResting();
    }

    if (c.expectSilenceAtTheEnd)
    {
        // The floor wobbles by a few tenths over time; its highest in the run's last seconds, with a margin.
        EXPECT_LE (worst, std::max (mixing::QuietReverb::floor, 1.5f * fullFloor)) << "at " << worstAt << " s";
        EXPECT_LT (fullFloor, 1.0e-4f) << "the full reverb's echo had not died away by the end of the run";
        EXPECT_TRUE (quiet.isResting());
        EXPECT_TRUE (restedAfterTheLastBurst);
        // Silent within the tail (about six seconds) plus a second.
        EXPECT_LT ((double) lastNonZero / c.rate, lastSound + (double) quiet.tailSamples() / c.rate + 1.0);
        if (amountAt (c, lastSound) > 0.0f)
            EXPECT_GT ((double) lastNonZero / c.rate, lastSound) << "the tail rang on after the input stopped";
    }
    else
    {
        EXPECT_EQ (worst, 0.0f) << "at " << worstAt << " s";
        EXPECT_FALSE (quiet.isResting());
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P (Cases, QuietReverbAgainstFull, ::testing::Values (
    ReverbCase { "StereoBurstThenSilence", 48000.0, 2, 512, { { 0.1, 0.3 } }, 12.0, {} },
    ReverbCase { "MonoOutput", 48000.0, 1, 512, { { 0.1, 0.3 } }, 12.0, {} },
    ReverbCase { "ThreeChannelsReverbOnTheFirstTwo", 48000.0, 3, 512, { { 0.1, 0.3 } }, 12.0, {} },
    ReverbCase { "SoundReturnsAfterTheRest", 48000.0, 2, 512, { { 0.1, 0.3 }, { 9.0, 0.2 } }, 20.0, {} },
    ReverbCase { "AmountMovedWhileResting", 48000.0, 2, 512, { { 0.1, 0.3 }, { 9.005, 0.2 } }, 20.0, { { 0.0, 0.5f }, { 9.0, 1.0f } } },
    ReverbCase { "AmountMovingAsItComesToRest", 48000.0, 2, 256, { { 0.1, 0.3 }, { 7.005, 0.1 } }, 16.0, flutter (5.5, 7.0) },
    ReverbCase { "NoReverbStillRestsAfterTheTail", 48000.0, 2, 512, { { 0.1, 0.3 } }, 12.0, { { 0.0, 0.0f } } },
    ReverbCase { "At44100InBlocksOf64", 44100.0, 2, 64, { { 0.0, 0.5 } }, 12.0, {} },
    ReverbCase { "At96000InBlocksOf4096", 96000.0, 2, 4096, { { 0.2, 0.5 } }, 12.0, {} },
    ReverbCase { "SingleSampleBlocks", 22050.0, 2, 1, { { 0.0, 0.05 } }, 9.0, {} },
    ReverbCase { "SoundThroughoutNeverRests", 48000.0, 2, 512, { { 0.0, 5.0 } }, 5.0, {}, false }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });
// clang-format on

TEST (QuietReverb, SilenceFromTheStartCostsNothingAndStaysClear)
{
    mixing::QuietReverb reverb;
    reverb.setParameters (settingsFor (0.8f));
    reverb.setSampleRate (48000.0);
    juce::AudioBuffer<float> block (2, 512);
    for (int i = 0; i < 100; ++i)
    {
        block.clear();
        reverb.process (block, 512);
        ASSERT_TRUE (block.hasBeenCleared()) << "block " << i;
        ASSERT_TRUE (reverb.isResting());
    }
}

TEST (QuietReverb, ATailOfLoudPlayingOutlastsTheFullScaleDecay)
{
    // The combs lose 1 - (0.72 * 0.28 + 0.7) of their level per round of the longest comb (1640
    // samples at 44.1 kHz): 120 dB take at least 134 rounds, about five seconds.
    mixing::QuietReverb reverb;
    reverb.setParameters (settingsFor (0.5f));
    reverb.setSampleRate (44100.0);
    EXPECT_GE (reverb.tailSamples(), 134 * 1640);
    EXPECT_LT (reverb.tailSamples(), 8 * 44100);

    reverb.setSampleRate (96000.0);
    EXPECT_GE (reverb.tailSamples(), (juce::int64) (134 * 1640 * 96000.0 / 44100.0));

    auto frozen = settingsFor (0.5f);
    frozen.freezeMode = 1.0f;
    reverb.setParameters (frozen);
    EXPECT_EQ (reverb.tailSamples(), -1) << "a frozen reverb never dies away";
}

TEST (QuietReverb, ZerosThatAreNotMarkedClearAreSilenceToo)
{
    // A voice still active but rendering zeros leaves its bus unmarked: silence all the same.
    mixing::QuietReverb reverb;
    reverb.setParameters (settingsFor (0.5f));
    reverb.setSampleRate (48000.0);
    juce::AudioBuffer<float> block (2, 512);
    block.clear();
    block.setSample (0, 10, 0.5f);
    reverb.process (block, 512);
    ASSERT_FALSE (reverb.isResting());

    juce::int64 silent = 0;
    while (!reverb.isResting() && silent < 20 * 48000)
    {
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::clear (block.getWritePointer (ch), 512);
        ASSERT_FALSE (block.hasBeenCleared());
        reverb.process (block, 512);
        silent += 512;
    }
    EXPECT_TRUE (reverb.isResting());
    EXPECT_GE (silent, reverb.tailSamples());
}
} // namespace
} // namespace quietreverbtest
