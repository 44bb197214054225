// The drum sampler on a hand-made kit: the note table, velocity layers and gains, round robin,
// hi-hat choke, voice stealing and playback speed at other device rates.

#include "instruments/DrumKits.h"
#include "processor/DrumVoices.h"

#include <gtest/gtest.h>

#include <map>

namespace drumvoicestest
{
namespace
{
using mixing::DrumVoices;

// Every buffer of the kit is a constant that names its sound, layer and take:
// 100 × sound + 10 × layer + take + 1, on both channels (the right one negated).
std::unique_ptr<drums::Kit> makeKit (int length = 1000)
{
    // Sound 1, layer 2, take 1 gives 100 + 20 + 1 + 1 = 122. The final 1 keeps the very first
    // buffer apart from silence, and the sign shows which channel was read. Voices point into
    // these buffers, so the kit must outlive them.
    auto kit = std::make_unique<drums::Kit>();
    for (int s = 0; s < theory::drumSoundCount; ++s)
        for (int layer = 0; layer < drums::velocityLayers; ++layer)
            for (int take = 0; take < drums::roundRobinTakes; ++take)
            {
                auto& b = kit->buffers[s][layer][take];
                b.setSize (2, length);
                const float tag = (float) (100 * s + 10 * layer + take + 1);
                juce::FloatVectorOperations::fill (b.getWritePointer (0), tag, length);
                juce::FloatVectorOperations::fill (b.getWritePointer (1), -tag, length);
            }
    return kit;
}

// Needs a voice that is playing and a buffer that isn't empty; sample 0 will do, as the buffer is
// constant.
float tagOf (const mixing::DrumVoice& v) { return v.sample->getSample (0, 0); }

// A voice without a sample is a free one.
int playing (const DrumVoices& voices)
{
    int n = 0;
    for (const auto& v : voices)
        n += v.sample != nullptr ? 1 : 0;
    return n;
}
} // namespace

TEST (DrumVoices, GeneralMidiNotesMapToTheKitSounds)
{
    const std::map<int, std::vector<int>> soundNotes {
        { 0, { 35, 36 } },
        { 1, { 38, 40 } },
        { 2, { 37 } },
        { 3, { 39 } },
        { 4, { 42 } },
        { 5, { 44 } },
        { 6, { 46 } },
        { 7, { 41, 43, 45 } },
        { 8, { 47, 48, 50 } },
        { 9, { 49, 52, 55, 57 } },
        { 10, { 51, 59 } },
        { 11, { 53 } },
        { 12, { 54 } },
        { 13, { 56 } },
        { 14, { 69, 70, 82 } },
        { 15, { 62, 63, 64 } },
        { 16, { 75, 76, 77 } },
    };
    // Turned round from sound to note, so that a note missing from the table can be told apart: 36
    // gives 0, while 58 is in no list and must give -1.
    std::map<int, int> expected;
    for (const auto& [sound, notes] : soundNotes)
        for (int note : notes)
            expected[note] = sound;

    // Runs one step past each end of the MIDI range, where the lookup must also answer -1.
    for (int note = -1; note <= 128; ++note)
    {
        const auto it = expected.find (note);
        EXPECT_EQ (mixing::drumNoteSound (note), it == expected.end() ? -1 : it->second) << "note " << note;
    }
}

struct LayerCase
{
    int velocity;
    int layer;
    float gain;
};

inline void PrintTo (const LayerCase& c, std::ostream* os) { *os << "velocity " << c.velocity; }

class DrumHitLayers : public ::testing::TestWithParam<LayerCase>
{
};

// Pool and round robin are new for each row, so the hit lands in voice 0 with take index 1.
TEST_P (DrumHitLayers, VelocityPicksTheLayerAndTheGainWithinIt)
{
    const auto c = GetParam();
    auto kit = makeKit();
    DrumVoices voices {};
    mixing::DrumRoundRobin roundRobin {};
    mixing::startDrumHit (voices, roundRobin, *kit, theory::drumSnare, c.velocity, 0);

    ASSERT_NE (voices[0].sample, nullptr);
    EXPECT_EQ (voices[0].sample, &kit->sound (theory::drumSnare, c.layer, 1)) << "the first hit uses the second take";
    EXPECT_NEAR (voices[0].gain, c.gain, 1.0e-5f);
    EXPECT_EQ (voices[0].sound, theory::drumSnare);
}

// The rows sit on both sides of the layer limits 0.45 and 0.8: 57/127 is 0.449 and 58/127 is
// 0.457, 101/127 is 0.795 and 102/127 is 0.803. The gain climbs from 0.8 to 1.0 within a layer and
// starts again in the next, so 57 gives about 0.999 and 58 about 0.804.
INSTANTIATE_TEST_SUITE_P (Velocities, DrumHitLayers,
                          ::testing::Values (LayerCase { 1, 0, 0.8f + 0.2f * (1.0f / 127.0f) / 0.45f },
                                             LayerCase { 57, 0, 0.8f + 0.2f * (57.0f / 127.0f) / 0.45f },
                                             LayerCase { 58, 1, 0.8f + 0.2f * (58.0f / 127.0f - 0.45f) / 0.35f },
                                             LayerCase { 64, 1, 0.8f + 0.2f * (64.0f / 127.0f - 0.45f) / 0.35f },
                                             LayerCase { 101, 1, 0.8f + 0.2f * (101.0f / 127.0f - 0.45f) / 0.35f },
                                             LayerCase { 102, 2, 0.8f + 0.2f * (102.0f / 127.0f - 0.8f) / 0.2f },
                                             LayerCase { 127, 2, 1.0f }),
                          [] (const auto& testInfo)
                          { return "Velocity" + std::to_string (testInfo.param.velocity); });

TEST (DrumVoices, HitsOfOneSoundAlternateTakesAndStartAtTheirSample)
{
    auto kit = makeKit();
    DrumVoices voices {};
    mixing::DrumRoundRobin roundRobin {};
    for (int i = 0; i < 3; ++i)
        mixing::startDrumHit (voices, roundRobin, *kit, theory::drumKick, 127, 10 * i);

    // The kick is sound 0 and velocity 127 picks layer 2, so 22 is take index 1 and 21 is take
    // index 0.
    EXPECT_FLOAT_EQ (tagOf (voices[0]), 22.0f);
    EXPECT_FLOAT_EQ (tagOf (voices[1]), 21.0f);
    EXPECT_FLOAT_EQ (tagOf (voices[2]), 22.0f);
    // A start 20 samples into the block is held as a negative position that has to count up to 0
    // first.
    EXPECT_DOUBLE_EQ (voices[2].position, -20.0);

    // Silent until its sample, then the buffer's value × gain × kit level × 0.8.
    std::vector<float> left (40, 0.0f), right (40, 0.0f);
    // The third voice is rendered in a pool of its own, so the other two don't add to the output.
    // Sample 20 is then 22 × 0.5 × 0.8 = 8.8.
    DrumVoices one {};
    one[0] = voices[2];
    mixing::renderDrumVoices (one, left.data(), right.data(), 40, 0.5f, 1.0);
    EXPECT_EQ (left[19], 0.0f);
    EXPECT_FLOAT_EQ (left[20], 22.0f * 1.0f * 0.5f * 0.8f);
    EXPECT_FLOAT_EQ (right[39], -22.0f * 0.4f);
}

TEST (DrumVoices, AClosedHiHatCutsTheOpenOneWithin400Samples)
{
    // Long enough that neither hi-hat runs out within the 1100 samples rendered, so the open one
    // can end just by being choked.
    auto kit = makeKit (20000);
    DrumVoices voices {};
    mixing::DrumRoundRobin roundRobin {};
    mixing::startDrumHit (voices, roundRobin, *kit, theory::drumOpenHat, 100, 0);
    std::vector<float> left (1000, 0.0f), right (1000, 0.0f);
    mixing::renderDrumVoices (voices, left.data(), right.data(), 100, 1.0f, 1.0);

    mixing::startDrumHit (voices, roundRobin, *kit, theory::drumClosedHat, 100, 50);
    // Marked as soon as the closed hit is started, although that hit sounds 50 samples into the
    // next block.
    EXPECT_TRUE (voices[0].choking);
    EXPECT_FALSE (voices[1].choking);

    // Clears what the first render left, so the sample read below comes from the second alone.
    std::fill (left.begin(), left.end(), 0.0f);
    mixing::renderDrumVoices (voices, left.data(), right.data(), 1000, 1.0f, 1.0);
    EXPECT_EQ (voices[0].sample, nullptr) << "the open hi-hat has ended";
    EXPECT_NE (voices[1].sample, nullptr);
    // 400 samples after the closed hit at 50. The exact match leaves no room for a remainder of
    // the open hi-hat.
    const float closedOnly = left[50 + 400];
    EXPECT_FLOAT_EQ (closedOnly, voices[1].gain * 0.8f * tagOf (voices[1]));
}

TEST (DrumVoices, AFullPoolTakesTheOldestVoice)
{
    auto kit = makeKit (100000);
    DrumVoices voices {};
    mixing::DrumRoundRobin roundRobin {};
    std::vector<float> left (100, 0.0f), right (100, 0.0f);
    for (int i = 0; i < mixing::drumVoiceCount; ++i)
    {
        mixing::startDrumHit (voices, roundRobin, *kit, theory::drumKick, 100, 0);
        // Ten samples between hits give the voices different ages: when the pool is full, voice 0
        // has played longest and the last one just 10 samples. The buffers are long so that none
        // ends meanwhile, which the ASSERT below confirms.
        mixing::renderDrumVoices (voices, left.data(), right.data(), 10, 1.0f, 1.0);
    }
    ASSERT_EQ (playing (voices), mixing::drumVoiceCount);

    // A different sound from the kicks, so the voice that was taken over shows by its `sound`.
    mixing::startDrumHit (voices, roundRobin, *kit, theory::drumRim, 100, 0);
    EXPECT_EQ (voices[0].sound, theory::drumRim) << "the first voice had played longest";
    EXPECT_EQ (voices[1].sound, theory::drumKick);
}

TEST (DrumVoices, AnEmptyBufferStartsNothing)
{
    auto kit = makeKit();
    // Empties exactly the buffer the first hit will pick: velocity 127 leads to layer 2, and a new
    // round robin begins with take index 1.
    kit->buffers[theory::drumClap][2][1].setSize (2, 0);
    DrumVoices voices {};
    mixing::DrumRoundRobin roundRobin {};
    mixing::startDrumHit (voices, roundRobin, *kit, theory::drumClap, 127, 0);
    EXPECT_EQ (playing (voices), 0);
    // The round robin has moved on although the first hit started nothing; otherwise this hit
    // would meet the empty buffer again.
    mixing::startDrumHit (voices, roundRobin, *kit, theory::drumClap, 127, 0);
    EXPECT_EQ (playing (voices), 1) << "the other take is there";
}

TEST (DrumVoices, At48kHzTheKitSoundsPlayAtTheirOwnPitch)
{
    auto kit = std::make_unique<drums::Kit>();
    // The one take the hit below will use. Each sample holds its own index, so the output reads
    // directly as the playback position.
    auto& ramp = kit->buffers[theory::drumKick][2][1];
    ramp.setSize (2, 1000);
    for (int i = 0; i < 1000; ++i)
        ramp.setSample (0, i, (float) i), ramp.setSample (1, i, (float) i);

    DrumVoices voices {};
    mixing::DrumRoundRobin roundRobin {};
    mixing::startDrumHit (voices, roundRobin, *kit, theory::drumKick, 127, 0);
    std::vector<float> left (2000, 0.0f), right (2000, 0.0f);
    const double increment = 44100.0 / 48000.0;
    // The level 1 / 0.8 cancels the renderer's fixed 0.8, and velocity 127 has gain 1. With an
    // increment of 0.91875, output sample 100 must be 91.875.
    mixing::renderDrumVoices (voices, left.data(), right.data(), 2000, 1.0f / 0.8f, increment);

    for (int i : { 1, 100, 999 })
        EXPECT_NEAR (left[(size_t) i], i * increment, 1.0e-3) << "sample " << i;
    // 998 / 0.91875 is 1086.26, rounded up to 1087, where the position is 998.68, between the
    // buffer's last two samples. One step on it would be 999.6, past the last index 999, so the
    // output is silent and the voice is free.
    const int lastPlayed = (int) std::ceil (998.0 / increment);
    EXPECT_GT (left[(size_t) lastPlayed], 997.0f);
    EXPECT_EQ (left[(size_t) lastPlayed + 1], 0.0f) << "the voice ends one step before the buffer's end";
    EXPECT_EQ (voices[0].sample, nullptr);
}
} // namespace drumvoicestest
