/*
 * Pins the drum synthesiser to formulas written out again in the tests: the noise generator, the
 * sine and metallic recipes, their lengths, and the one-pole filters. Drum calls go through a
 * small wrapper that starts from a non-empty vector, and expected values are rebuilt from the
 * seed, amplitude and pitch rules the synthesiser has to follow. Bit comparison serves where two
 * calls must agree exactly, and a small tolerance where the test computes the sound its own way. A
 * change to a recipe therefore needs the matching figures here changed as well.
 */
#include "instruments/DrumSynthesis.h"

#include "core/DrumSounds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace drumsynthesistest
{
namespace
{
constexpr double twoPi = 6.283185307179586476925286766559;

std::vector<float> drum (int model, int sound, int layer, int take)
{
    std::vector<float> out { 1.0f, 2.0f, 3.0f }; // replaced, never appended to
    drums::synthesizeDrum (out, model, sound, layer, take);
    return out;
}

bool bitIdentical (const std::vector<float>& a, const std::vector<float>& b)
{
    return a.size() == b.size() && std::memcmp (a.data(), b.data(), a.size() * sizeof (float)) == 0;
}

// Restates the seed rule so that noise can be regenerated outside synthesizeDrum: sound 10, layer
// 1, take 1 gives 1234 + 970 + 13 + 7 = 2224. Another seed would yield different noise and fail
// the cymbal comparisons.
uint32_t seedOf (int sound, int layer, int take)
{
    return 1234u + 97u * (uint32_t) sound + 13u * (uint32_t) layer + 7u * (uint32_t) take;
}

// Layers 0, 1 and 2 give 0.42, 0.71 and 1.00.
double amplitudeOf (int layer)
{
    return 0.42 + 0.29 * layer;
}
} // namespace

TEST (DrumNoise, FirstValuesFollowTheGenerator)
{
    // 1234 * 1664525 + 1013904223 = 3067928073; >> 9 = 5992047; & 0x7FFF = 28271.
    drums::DrumNoise noise (1234);
    EXPECT_EQ (noise.next(), 28271.0 / 16384.0 - 1.0);
    // The state keeps all 32 bits; the shift and mask apply to the returned value alone. With 15
    // bits the largest result is 32767 / 16384 - 1 = 0.99994, hence the open upper bound below.
    EXPECT_EQ (noise.state, 3067928073u);

    // The state wraps modulo 2^32 and values stay in [-1, 1).
    drums::DrumNoise wrapping (0xFFFFFFFFu);
    for (int i = 0; i < 100000; ++i)
    {
        const double v = wrapping.next();
        ASSERT_GE (v, -1.0);
        ASSERT_LT (v, 1.0);
    }
}

TEST (DrumSynthesis, LengthsPerSoundAndModel)
{
    struct Case
    {
        int sound, length808, length909;
    };

    const Case cases[] = {
        { 0, 39690, 22050 },
        { 1, 15434, 15434 },
        { 2, 3528, 3528 },
        { 3, 19845, 19845 },
        { 4, 5292, 5292 },
        { 5, 5292, 5292 },
        { 6, 39690, 39690 },
        { 7, 26460, 26460 },
        { 8, 26460, 26460 },
        { 9, 97020, 97020 },
        { 10, 70560, 70560 },
        { 11, 52920, 52920 },
        { 12, 13230, 13230 },
        { 13, 15434, 15434 },
        { 14, 6615, 6615 },
        { 15, 15434, 15434 },
        { 16, 5292, 5292 },
    };

    for (const auto& c : cases)
    {
        // The two models are called with different layers and takes, yet the expected figures
        // depend on sound and model alone. Just the kick differs, 0.9 s against 0.5 s.
        EXPECT_EQ ((int) drum (808, c.sound, 1, 0).size(), c.length808) << "sound " << c.sound;
        EXPECT_EQ ((int) drum (909, c.sound, 2, 1).size(), c.length909) << "sound " << c.sound;
    }
}

TEST (DrumSynthesis, EveryTakeIsBitIdenticalOnEveryCallAndSounds)
{
    for (const int model : { 808, 909 })
        for (int sound = 0; sound < theory::drumSoundCount; ++sound)
            for (int layer = 0; layer < 3; ++layer)
                for (int take = 0; take < 2; ++take)
                {
                    // A second call must not continue a noise stream left by the first, so the
                    // generator has to start from its seed each time.
                    const auto first = drum (model, sound, layer, take);
                    const auto second = drum (model, sound, layer, take);
                    ASSERT_TRUE (bitIdentical (first, second)) << model << " " << sound << " " << layer << " " << take;

                    float peak = 0.0f;
                    for (const float x : first)
                    {
                        ASSERT_TRUE (std::isfinite (x));
                        peak = std::max (peak, std::abs (x));
                    }

                    // Peaks above 1 are allowed; the bounds are there to catch silence and a
                    // runaway filter or gain.
                    EXPECT_GT (peak, 0.01f) << model << " " << sound;
                    EXPECT_LT (peak, 4.0f) << model << " " << sound;
                }
}

TEST (DrumSynthesis, AnyModelOtherThan909IsThe808)
{
    for (int sound = 0; sound < theory::drumSoundCount; ++sound)
    {
        const auto reference = drum (808, sound, 1, 0);
        EXPECT_TRUE (bitIdentical (drum (0, sound, 1, 0), reference)) << sound;
        EXPECT_TRUE (bitIdentical (drum (-909, sound, 1, 0), reference)) << sound;
        EXPECT_TRUE (bitIdentical (drum (910, sound, 1, 0), reference)) << sound;
    }

    // The models differ where the model table says: kick, snare and open hat; the rest is shared.
    for (const int sound : { 0, 1, 6 })
        EXPECT_FALSE (bitIdentical (drum (808, sound, 1, 0), drum (909, sound, 1, 0))) << sound;

    for (const int sound : { 2, 3, 4, 5, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16 })
        EXPECT_TRUE (bitIdentical (drum (808, sound, 1, 0), drum (909, sound, 1, 0))) << sound;
}

TEST (DrumSynthesis, SoundsOutsideTheTableAreShortSilence)
{
    // The result is 441 zeros, 10 ms at 44100 Hz, so a caller still gets a non-empty sound for a
    // number outside 0 to 16.
    for (const int sound : { 17, 18, 1000, -1 })
    {
        const auto out = drum (909, sound, 0, 0);
        ASSERT_EQ (out.size(), 441u);
        for (const float x : out)
            EXPECT_EQ (x, 0.0f);
    }
}

TEST (DrumSynthesis, TakesDifferInPitchAndNoise)
{
    for (int sound = 0; sound < theory::drumSoundCount; ++sound)
        EXPECT_FALSE (bitIdentical (drum (808, sound, 0, 0), drum (808, sound, 0, 1))) << sound;

    // The claves are a pure sine: take 1 is the same recipe 1.2 % higher.
    const auto take0 = drum (909, 16, 2, 0);
    const auto take1 = drum (909, 16, 2, 1);

    for (const int i : { 10, 333, 2000, 5000 })
    {
        const double t = i / 44100.0;
        EXPECT_NEAR (take0[(size_t) i], std::sin (twoPi * 2500.0 * t) * 0.7 * std::exp (-t / 0.025), 1e-6);
        EXPECT_NEAR (take1[(size_t) i], std::sin (twoPi * 2500.0 * 1.012 * t) * 0.7 * std::exp (-t / 0.025), 1e-6);
    }
}

TEST (DrumSynthesis, RimAndRidePingKeepTheirPitchAcrossTakes)
{
    // Rim: only the 1720 Hz crack follows the take; the 510 Hz body does not.
    for (const int layer : { 0, 2 })
    {
        // Take 1 is needed here: at take 0 the pitch factor is 1, and both partials would match
        // whichever of them followed it.
        const auto rim = drum (808, 2, layer, 1);
        const double A = amplitudeOf (layer);

        for (const int i : { 1, 50, 441, 1500, 3527 })
        {
            const double t = i / 44100.0;
            const double expected = (0.6 * std::sin (twoPi * 1720.0 * 1.012 * t) + 0.5 * std::sin (twoPi * 510.0 * t)) * A * std::exp (-t / 0.012);
            EXPECT_NEAR (rim[(size_t) i], expected, 1e-6) << i;
        }
    }

    // Ride: metallic noise at 1.35 times the take's pitch, plus a 3100 Hz ping that stays at 3100 Hz.
    const int layer = 1, take = 1;
    const double A = amplitudeOf (layer);
    const auto ride = drum (909, 10, layer, take);
    std::vector<float> metal;
    // The arguments after the vector are count, seed, pitch factor, decay in seconds, high-pass in
    // Hz and gain. Here the pitch is 1.35 * 1.012 = 1.3662 and the gain 0.45 * 0.71 = 0.3195.
    drums::metallicNoise (metal, 70560, seedOf (10, layer, take), 1.35 * 1.012, 0.5, 5000.0, 0.45 * A);
    ASSERT_EQ (ride.size(), metal.size());

    for (const int i : { 0, 7, 1000, 30000, 70559 })
    {
        const double t = i / 44100.0;
        EXPECT_NEAR (ride[(size_t) i], metal[(size_t) i] + 0.12 * A * std::sin (twoPi * 3100.0 * t) * std::exp (-t / 0.3), 1e-6);
    }
}

TEST (DrumSynthesis, CymbalsAreMetallicNoiseWithTheirFigures)
{
    struct Case
    {
        int model, sound, layer, take, count;
        double pitch, decay, highPass, gainPerAmplitude;
    };

    const Case cases[] = {
        // The closed hat decays in 0.03 s at layer 0 and 0.05 s at layer 2.
        { 808, 4, 0, 0, 5292, 1.0, 0.03, 7000.0, 0.9 },
        { 808, 4, 2, 1, 5292, 1.012, 0.05, 7000.0, 0.9 },
        { 909, 5, 1, 0, 5292, 1.0, 0.025, 6500.0, 0.6 },
        { 808, 6, 1, 0, 39690, 1.0, 0.35, 6500.0, 0.8 },
        { 909, 6, 1, 1, 39690, 1.012, 0.25, 6500.0, 0.8 },
        { 909, 9, 2, 0, 97020, 1.1, 0.7, 4500.0, 0.9 },
    };

    for (const auto& c : cases)
    {
        std::vector<float> expected;
        // The gain follows the layer: the first case has 0.9 * 0.42 = 0.378.
        drums::metallicNoise (expected, c.count, seedOf (c.sound, c.layer, c.take), c.pitch, c.decay, c.highPass,
                              c.gainPerAmplitude * amplitudeOf (c.layer));
        const auto got = drum (c.model, c.sound, c.layer, c.take);
        ASSERT_EQ (got.size(), expected.size()) << c.sound;

        float largest = 0.0f;
        for (size_t i = 0; i < got.size(); ++i)
            largest = std::max (largest, std::abs (got[i] - expected[i]));

        EXPECT_LT (largest, 1e-6f) << c.model << " " << c.sound << " layer " << c.layer;
    }
}

TEST (DrumSynthesis, LayersScaleAmplitude)
{
    // The claves carry no noise, so layer 2 is exactly 1.00 / 0.42 times layer 0.
    const auto soft = drum (808, 16, 0, 0);
    const auto loud = drum (808, 16, 2, 0);

    for (const int i : { 5, 100, 1000, 3000 })
        EXPECT_NEAR (loud[(size_t) i], soft[(size_t) i] / 0.42, 1e-5) << i;
}

TEST (DrumSynthesis, MetallicNoiseDecaysAndHasNoLowEnd)
{
    std::vector<float> out;
    drums::metallicNoise (out, 44100, 99, 1.0, 0.05, 7000.0, 1.0);
    ASSERT_EQ (out.size(), 44100u);

    // With a 0.05 s decay, the windows starting at 0 and 4410 lie 0.1 s apart, so the expected
    // ratio is e^-2 = 0.135; the limit of 0.2 leaves room for the noise.
    const auto rms = [&out] (int from, int to)
    {
        double sum = 0.0;
        for (int i = from; i < to; ++i)
            sum += (double) out[(size_t) i] * out[(size_t) i];
        return std::sqrt (sum / (to - from));
    };

    // Two time constants apart the level has dropped by about e^-2.
    EXPECT_LT (rms (4410, 4851), rms (0, 441) * 0.2);

    // 2205 samples are one time constant, the loud part, where an offset let through by the
    // high-pass would show most.
    double mean = 0.0;
    for (int i = 0; i < 2205; ++i)
        mean += out[(size_t) i];
    EXPECT_LT (std::abs (mean / 2205.0), 0.01);

    std::vector<float> zero;
    drums::metallicNoise (zero, 0, 1, 1.0, 0.1, 5000.0, 1.0);
    EXPECT_TRUE (zero.empty());
}

TEST (DrumSynthesis, OnePoleFiltersHaveUnityGainWhereTheyPass)
{
    // A constant signal passes the low-pass and is removed by the high-pass.
    std::vector<float> constant (44100, 0.5f);
    auto low = constant;
    // The filters work in place and begin from a zero state, so the low-pass starts at 0.5 * (1 -
    // e^-0.1425) = 0.066 and climbs to 0.5.
    drums::lowPass (low.data(), (int) low.size(), 1000.0);
    EXPECT_NEAR (low.back(), 0.5f, 1e-4);
    EXPECT_LT (low.front(), 0.5f * 0.2f);

    auto high = constant;
    drums::highPass (high.data(), (int) high.size(), 1000.0);
    // The high-pass output matches the input minus that low-pass, so it starts at 0.5 * 0.867 =
    // 0.434 and dies away to 0.
    EXPECT_NEAR (high.front(), 0.5f * std::exp (-twoPi * 1000.0 / 44100.0), 1e-6);
    EXPECT_NEAR (high.back(), 0.0f, 1e-6);
}
} // namespace drumsynthesistest
