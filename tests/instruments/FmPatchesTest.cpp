#include "SynthVoiceTestSupport.h"

#include "instruments/FmPatches.h"

#include <gtest/gtest.h>

namespace fmpatchestest
{
namespace
{
using namespace voicetest;

TEST (FmPatches, TableHoldsTheThreePatches)
{
    struct Case
    {
        int patch;
        float values[11];
    };

    //                 modRatio modIndex indexDecay floor partialRatio partialLevel partialDecay ampDecay attack release level
    const Case cases[] = {
        { 0, { 1.0f, 1.9f, 0.55f, 0.18f, 14.0f, 0.28f, 0.045f, 2.6f, 0.002f, 0.35f, 0.32f } },
        { 1, { 3.5f, 3.2f, 1.6f, 0.25f, 7.0f, 0.1f, 0.4f, 3.8f, 0.001f, 1.2f, 0.24f } },
        { 2, { 1.0f, 1.1f, 0.08f, 0.55f, 8.0f, 0.35f, 0.012f, 0.0f, 0.003f, 0.09f, 0.22f } },
    };

    for (const auto& c : cases)
    {
        const auto& p = synth::fmPatches[c.patch];
        const float actual[] = { p.modRatio, p.modIndex, p.indexDecay, p.indexFloor, p.partialRatio, p.partialLevel,
                                 p.partialDecay, p.ampDecay, p.attack, p.release, p.level };

        for (int f = 0; f < 11; ++f)
            EXPECT_FLOAT_EQ (actual[f], c.values[f]) << "patch " << c.patch << " field " << f;
    }

    EXPECT_EQ (&synth::fmPatchFor (-1), &synth::fmPatches[0]);
    EXPECT_EQ (&synth::fmPatchFor (3), &synth::fmPatches[2]);
}

// Once the extra partial has died away and the modulation index has settled at its floor, the
// loudness of an FM tone follows the carrier's level alone, so its RMS falls with the amplitude
// decay's time constant.
double measuredTimeConstant (int row, int note)
{
    NoteRequest r;
    r.row = row;
    r.note = note;
    r.holdSeconds = 3.2;
    r.totalSeconds = 3.2;
    const auto out = renderNote (r);
    const double a = rms (out.audio, 0, 1.4, 1.8, r.rate);
    const double b = rms (out.audio, 0, 2.8, 3.2, r.rate);
    return b > 0.0 ? 1.4 / std::log (a / b) : 0.0;
}

TEST (FmVoice, AmplitudeDecayHalvesEveryTwoOctavesWithinLimits)
{
    struct Case
    {
        int row, note;
        double expectedSeconds;
    };

    const Case cases[] = {
        { 32, 48, 2.6 }, // DX electric piano at note 48: the patch's own value
        { 32, 72, 1.3 }, // two octaves up: half
        { 32, 24, 5.2 },
        { 32, 120, 0.325 },
        { 32, 127, 0.3 }, // 0.266 s raised to 0.3
        { 33, 127, 0.388 }, // bells: 3.8 s at note 48
        { 33, 21, 8.0 }, // 8.3 s limited to 8
    };

    for (const auto& c : cases)
        EXPECT_NEAR (measuredTimeConstant (c.row, c.note), c.expectedSeconds, c.expectedSeconds * 0.05)
            << "row " << c.row << " note " << c.note;
}

TEST (FmVoice, OrganPatchWithoutAmplitudeDecayHoldsItsLevel)
{
    NoteRequest r;
    r.row = 34;
    r.note = 60;
    r.holdSeconds = 4.0;
    r.totalSeconds = 4.5;
    const auto out = renderNote (r);
    EXPECT_NEAR (rms (out.audio, 0, 3.5, 4.0, r.rate) / rms (out.audio, 0, 1.0, 1.5, r.rate), 1.0, 0.01);
    EXPECT_TRUE (cleanAudio (out.audio));
    // The 0.09 s release ends the voice.
    EXPECT_LE (out.activeAfterSamples, out.noteSamples + (int) (0.09 * r.rate) + 2 * r.blockSize);
}

TEST (FmVoice, PitchAndVelocityShapeTheTone)
{
    for (const int row : { 32, 34 })
    {
        NoteRequest r;
        r.row = row;
        r.note = 64;
        r.holdSeconds = 1.0;
        r.totalSeconds = 1.0;
        const auto out = renderNote (r);
        EXPECT_NEAR (dominantFrequency (out.audio, 0, 0.3, 0.5, r.rate, 260.0, 400.0), noteFrequency (64), 1.5) << row;
    }

    // The modulation index rises with velocity: a harder note has more energy in its upper sidebands.
    auto brightness = [] (float velocity)
    {
        NoteRequest r;
        r.row = 33; // bells: ratio 3.5, index 3.2
        r.note = 57;
        r.velocity = velocity;
        r.holdSeconds = 0.5;
        r.totalSeconds = 0.5;
        const auto out = renderNote (r);
        const Spectrum spectrum (out.audio.getReadPointer (0) + 2205, 4096, 44100.0);
        double high = 0.0, all = 0.0;

        for (double f = 50.0; f < 8000.0; f += 10.0)
        {
            const double m = spectrum.at (f);
            all += m * m;
            if (f > 1500.0)
                high += m * m;
        }

        return high / all;
    };

    EXPECT_GT (brightness (1.0f), brightness (0.1f) * 1.5);
}

} // namespace
} // namespace fmpatchestest
