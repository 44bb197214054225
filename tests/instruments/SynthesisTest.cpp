#include "SynthVoiceTestSupport.h"

#include "instruments/InstrumentTable.h"
#include "instruments/Synthesis.h"

#include <gtest/gtest.h>

namespace synthesistest
{
namespace
{
using namespace voicetest;

//==============================================================================
// Building blocks

TEST (SynthesisBlocks, PolyBlepWaveformsHaveTheirLevelsAndDutyCycles)
{
    struct Case
    {
        int waveform;
        float width;
        float expectedMean;
        float expectedHighFraction; // share of samples above 0
        float lowest, highest;
    };

    const Case cases[] = {
        { synth::sawWave, 0.5f, 0.0f, 0.5f, -1.05f, 1.05f },
        { synth::squareWave, 0.5f, 0.0f, 0.5f, -0.55f, 0.55f },
        { synth::pulseWave, 0.25f, -0.25f, 0.25f, -0.55f, 0.55f },
        { synth::pulseWave, 0.8f, 0.3f, 0.8f, -0.55f, 0.55f },
        { synth::sineWave, 0.5f, 0.0f, 0.5f, -1.0f, 1.0f },
        { synth::triangleWave, 0.5f, 0.0f, 0.5f, -1.0f, 1.0f },
        { 17, 0.5f, 0.0f, 0.5f, -1.0f, 1.0f }, // unknown numbers are triangles
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "waveform " << c.waveform << " width " << c.width);
        synth::Oscillator osc { 0.0f, 1.0f / 100.0f };
        double sum = 0.0;
        int high = 0;
        float lo = 10.0f, hi = -10.0f;
        const int n = 100 * 50;

        for (int i = 0; i < n; ++i)
        {
            const float v = synth::polyBlepOscillator (osc, c.waveform, c.width);
            sum += v;
            high += v > 0.0f ? 1 : 0;
            lo = std::min (lo, v);
            hi = std::max (hi, v);
            ASSERT_GE (osc.phase, 0.0f);
            ASSERT_LT (osc.phase, 1.0f);
        }

        EXPECT_NEAR (sum / n, c.expectedMean, 0.02);
        EXPECT_NEAR ((double) high / n, c.expectedHighFraction, 0.03);
        EXPECT_GE (lo, c.lowest);
        EXPECT_LE (hi, c.highest);
    }
}

TEST (SynthesisBlocks, SquareAndPulseAreMinusHalfThenPlusHalfAwayFromTheirEdges)
{
    synth::Oscillator osc { 0.1f, 0.01f };
    EXPECT_NEAR (synth::polyBlepOscillator (osc, synth::squareWave, 0.5f), -0.5f, 1e-5f);
    osc.phase = 0.7f;
    EXPECT_NEAR (synth::polyBlepOscillator (osc, synth::squareWave, 0.5f), 0.5f, 1e-5f);
    osc.phase = 0.1f; // a pulse of width 0.25 is high for the last quarter of the cycle
    EXPECT_NEAR (synth::polyBlepOscillator (osc, synth::pulseWave, 0.25f), -0.5f, 1e-5f);
    osc.phase = 0.85f;
    EXPECT_NEAR (synth::polyBlepOscillator (osc, synth::pulseWave, 0.25f), 0.5f, 1e-5f);
    osc.phase = 0.25f;
    EXPECT_NEAR (synth::polyBlepOscillator (osc, synth::sawWave, 0.5f), -0.5f, 1e-5f);
    EXPECT_NEAR (osc.phase, 0.26f, 1e-6f);
}

TEST (SynthesisBlocks, StateVariableLowPassPassesLowsAndResonatesByOneOverDamping)
{
    const double rate = 44100.0;

    struct Case
    {
        float cutoff, damping;
        double frequency;
        double expectedGain;
        double tolerance;
    };

    const Case cases[] = {
        { 1000.0f, 1.25f, 50.0, 1.0, 0.01 }, // far below: unity
        { 1000.0f, 1.25f, 1000.0, 0.8, 0.02 }, // at the cutoff: 1 / k
        { 2000.0f, 1.0f / 0.7f, 2000.0, 0.7, 0.02 },
        { 1000.0f, 1.25f, 10000.0, 0.01, 0.006 }, // a decade above: -40 dB
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.cutoff << " Hz filter, " << c.frequency << " Hz input");
        float a[3], s[2] = { 0.0f, 0.0f };
        synth::setFilterCoefficients (a, c.cutoff, c.damping, rate);
        double peak = 0.0;

        for (int i = 0; i < 44100; ++i)
        {
            const float x = (float) std::sin (juce::MathConstants<double>::twoPi * c.frequency * i / rate);
            const float y = synth::runFilter (s, a, x);

            if (i > 22050)
                peak = std::max (peak, (double) std::abs (y));
        }

        EXPECT_NEAR (peak, c.expectedGain, c.tolerance);
    }
}

TEST (SynthesisBlocks, CutoffLimitsAndDecayFactors)
{
    EXPECT_FLOAT_EQ (synth::limitCutoff (30000.0f, 44100.0), 19845.0f);
    EXPECT_FLOAT_EQ (synth::limitCutoff (5.0f, 44100.0), 20.0f);
    EXPECT_FLOAT_EQ (synth::limitCutoff (700.0f, 44100.0), 700.0f);

    // After T seconds a decay has fallen to 1/e.
    const float factor = synth::decayFactor (0.5, 48000.0);
    EXPECT_NEAR (std::pow ((double) factor, 24000.0), std::exp (-1.0), 1e-3);
}

//==============================================================================
// The fixed algorithms through the voice

// Synthesised-only rows, one per category.
struct CategoryRow
{
    int category;
    int row;
};

constexpr CategoryRow categoryRows[] = {
    { 0, 17 },
    { 1, 18 },
    { 2, 19 },
    { 3, 20 },
    { 4, 21 },
    { 5, 22 },
    { 6, 23 },
    { 7, 4 },
    { 8, 24 },
    { 9, 32 },
};

TEST (SynthesisVoice, EachCategoryPlaysItsNotesPitch)
{
    for (const auto& c : categoryRows)
    {
        for (const int note : { 57, 69, 76 })
        {
            SCOPED_TRACE (testing::Message() << "row " << c.row << " note " << note);
            // The oscillators start at random phases, and where a pad's detuned layers beat the
            // measured peak moves with them: a fixed seed makes the measurement repeatable.
            synth::synthesisRandom().setSeed (note);
            NoteRequest r;
            r.row = c.row;
            r.note = note;
            r.holdSeconds = 1.0;
            r.totalSeconds = 1.0;
            const auto out = renderNote (r);
            ASSERT_EQ (out.category, c.category);
            EXPECT_EQ (out.set, nullptr);

            const double f = noteFrequency (note);
            const double found = dominantFrequency (out.audio, 0, 0.4, 0.4, r.rate, f * 0.8, f * 1.25);
            EXPECT_NEAR (found, f, f * 0.01); // within 17 cents: the detuned layers of a pad lie within 12
        }
    }
}

TEST (SynthesisVoice, EverySoundIsAudibleCleanAndSilentAfterItsRelease)
{
    const auto& table = synth::buildInstrumentTable();

    for (int row = 0; row < synth::instrumentCount; ++row)
    {
        SCOPED_TRACE (testing::Message() << "row " << row);
        NoteRequest r;
        r.row = row;
        r.note = 60;
        r.rate = 48000.0;
        r.holdSeconds = 0.6;
        r.totalSeconds = 3.0; // longest release (1.8 s) plus room
        const auto out = renderNote (r);

        EXPECT_TRUE (cleanAudio (out.audio));
        EXPECT_GT (rms (out.audio, 0, 0.05, 0.6, r.rate), 1e-3);

        // The note ends when its envelope has released: it is free again and adds nothing more.
        const int category = std::clamp (table[(size_t) row].category, 0, 9);
        float release = 0.0f;
        if (category < synth::fixedCategoryCount)
            release = synth::categorySettings[category].release;
        else if (category == 8)
            release = synth::vintagePatchFor (table[(size_t) row].patch).ampRelease;
        else
            release = synth::fmPatchFor (table[(size_t) row].patch).release;

        ASSERT_GT (out.activeAfterSamples, 0) << "the voice never ended";
        EXPECT_LE (out.activeAfterSamples, out.noteSamples + (int) (release * r.rate) + 2 * r.blockSize);
        EXPECT_TRUE (allZeroFrom (out.audio, out.activeAfterSamples));
    }
}

TEST (SynthesisVoice, EnvelopesFollowTheirCategory)
{
    const double rate = 44100.0;

    // Pad: 0.55 s attack, then 1 s decay to 0.8. A high note makes the beating of its detuned saws
    // (25 to 50 Hz here) fast against the measuring windows.
    {
        synth::synthesisRandom().setSeed (5);
        NoteRequest r;
        r.row = 19;
        r.note = 105;
        r.holdSeconds = 3.0;
        r.totalSeconds = 3.0;
        const auto out = renderNote (r);
        const double held = rms (out.audio, 0, 2.0, 2.9, rate) / 0.8; // level 1 of the envelope
        EXPECT_LT (rms (out.audio, 0, 0.0, 0.05, rate), held * 0.1);
        EXPECT_NEAR (rms (out.audio, 0, 0.175, 0.375, rate) / held, 0.5, 0.06);
        EXPECT_NEAR (rms (out.audio, 0, 0.45, 0.65, rate) / held, 0.95, 0.06);
        EXPECT_NEAR (rms (out.audio, 0, 1.45, 1.65, rate) / held, 0.81, 0.06);
    }

    // Organ: steady while held (the drawbars neither decay nor drift off the unit circle).
    {
        NoteRequest r;
        r.row = 21;
        r.holdSeconds = 6.0;
        r.totalSeconds = 6.0;
        const auto out = renderNote (r);
        EXPECT_NEAR (rms (out.audio, 0, 5.5, 6.0, rate) / rms (out.audio, 0, 0.5, 1.0, rate), 1.0, 0.01);
    }

    // Piano and pluck: decay while the key is held; the voice stays busy all the same.
    for (const int row : { 17, 22 })
    {
        NoteRequest r;
        r.row = row;
        r.holdSeconds = 4.0;
        r.totalSeconds = 4.0;
        const auto out = renderNote (r);
        EXPECT_LT (rms (out.audio, 0, 3.0, 3.5, rate), 0.25 * rms (out.audio, 0, 0.05, 0.3, rate)) << "row " << row;
        EXPECT_EQ (out.activeAfterSamples, -1) << "row " << row;
    }
}

TEST (SynthesisVoice, PianoAndOrganAboveTheirFirstPartialAreSilent)
{
    for (const int row : { 17, 21 })
    {
        NoteRequest r;
        r.row = row;
        r.rate = 22050.0; // 0.45 of it is 9922 Hz, below note 127 (12544 Hz)
        r.note = 127;
        r.holdSeconds = 0.3;
        r.totalSeconds = 0.6;
        const auto out = renderNote (r);
        EXPECT_TRUE (allZeroFrom (out.audio, 0)) << "row " << row;
        EXPECT_GT (out.activeAfterSamples, 0) << "row " << row;

        r.note = 120; // 8372 Hz: the first partial still fits
        EXPECT_GT (rms (renderNote (r).audio, 0, 0.0, 0.3, r.rate), 1e-3) << "row " << row;
    }
}

TEST (SynthesisVoice, FilterCutoffRisesWithVelocity)
{
    // A pad at velocity 1 filters at 2300 Hz, at 0 at 700 Hz; strings 4000 and 1800 Hz.
    for (const int row : { 19, 20, 23 })
    {
        auto share = [row] (float velocity)
        {
            NoteRequest r;
            r.row = row;
            r.note = 45;
            r.velocity = velocity;
            r.holdSeconds = 1.5;
            r.totalSeconds = 1.5;
            synth::synthesisRandom().setSeed (3);
            const auto out = renderNote (r);
            // Several windows, so that the slow beating of detuned saws averages out.
            double high = 0.0, all = 0.0;

            for (int window = 0; window < 8; ++window)
            {
                const Spectrum spectrum (out.audio.getReadPointer (0) + 22050 + window * 4096, 4096, 44100.0);

                for (double f = 50.0; f < 8000.0; f += 10.0)
                {
                    const double m = spectrum.at (f);
                    all += m * m;
                    if (f > 2500.0)
                        high += m * m;
                }
            }

            return high / all;
        };

        EXPECT_GT (share (1.0f), 3.0 * share (0.05f)) << "row " << row;
    }
}

TEST (SynthesisVoice, DeterministicCategoriesRepeatExactlyAndTheOthersAfterReseeding)
{
    auto render = [] (int row)
    {
        NoteRequest r;
        r.row = row;
        r.note = 62;
        r.holdSeconds = 0.3;
        r.totalSeconds = 0.5;
        return renderNote (r).audio;
    };

    auto same = [] (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
    {
        for (int c = 0; c < a.getNumChannels(); ++c)
            for (int i = 0; i < a.getNumSamples(); ++i)
                if (a.getSample (c, i) != b.getSample (c, i))
                    return false;
        return true;
    };

    // Electric piano, organ, reed piano and FM start from fixed phases.
    for (const int row : { 18, 21, 4, 32, 33, 34 })
    {
        auto& random = synth::synthesisRandom();
        random.setSeed (1);
        const auto a = render (row);
        random.setSeed (987654321);
        EXPECT_TRUE (same (a, render (row))) << "row " << row;
    }

    // The others start from random phases: the same seed repeats the note, another seed does not.
    for (const int row : { 17, 19, 20, 22, 23, 24, 36 })
    {
        auto& random = synth::synthesisRandom();
        random.setSeed (42);
        const auto a = render (row);
        random.setSeed (42);
        EXPECT_TRUE (same (a, render (row))) << "row " << row;
        random.setSeed (43);
        EXPECT_FALSE (same (a, render (row))) << "row " << row;
    }
}

TEST (SynthesisVoice, LongHeldDecaysNeverTurnDenormal)
{
    // Held long enough for every decaying level (time constants of 0.5 to 0.9 s at this note) to
    // fall below the smallest normal float.
    for (const int row : { 17, 22, 18, 4 })
    {
        NoteRequest r;
        r.row = row;
        r.note = 100;
        r.rate = 8000.0;
        r.blockSize = 512;
        r.holdSeconds = 90.0;
        r.totalSeconds = 90.0;
        const auto out = renderNote (r);
        EXPECT_TRUE (cleanAudio (out.audio)) << "row " << row;
    }
}

TEST (SynthesisVoice, MonoOutputAveragesAndStopWithoutTailOffEndsAtOnce)
{
    NoteRequest r;
    r.row = 21;
    r.channels = 1;
    r.holdSeconds = 0.2;
    r.totalSeconds = 0.5;
    const auto mono = renderNote (r);
    r.channels = 2;
    const auto stereo = renderNote (r);

    for (int i = 0; i < mono.audio.getNumSamples(); i += 37)
        EXPECT_NEAR (mono.audio.getSample (0, i),
                     (stereo.audio.getSample (0, i) + stereo.audio.getSample (1, i)) / 2.0f, 1e-6f);

    std::atomic<float> parameter { 21.0f };
    juce::Synthesiser s;
    s.addVoice (new synth::Voice (&parameter, nullptr, 0));
    s.addSound (new synth::Sound());
    s.setCurrentPlaybackSampleRate (44100.0);
    juce::AudioBuffer<float> buffer (2, 512);
    buffer.clear();
    s.noteOn (1, 60, 0.8f);
    s.renderNextBlock (buffer, {}, 0, 256);
    s.allNotesOff (0, false);
    EXPECT_FALSE (s.getVoice (0)->isVoiceActive());
}

TEST (SynthesisVoice, ParameterValuesOutsideTheTableClampToItsEnds)
{
    struct Case
    {
        float value;
        int offset;
        int expectedCategory;
    };

    const Case cases[] = {
        { 62.0f, 0, 3 }, // row 61, alto sax: strings category
        { 500.0f, 0, 3 },
        { -3.0f, 0, 0 }, // row 0, piano
        { 0.0f, 1, 0 }, // bass voice: 0 - 1 is row 0
        { 22.9f, 1, 4 }, // truncated 22, minus 1: row 21 organ
        { 8.99f, 0, 4 }, // row 8 organ
    };

    for (const auto& c : cases)
    {
        NoteRequest r;
        r.parameterValue = c.value;
        r.indexOffset = c.offset;
        r.totalSeconds = 0.01;
        EXPECT_EQ (renderNote (r).category, c.expectedCategory) << c.value << " - " << c.offset;
    }
}

} // namespace
} // namespace synthesistest
