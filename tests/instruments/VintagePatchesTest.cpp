/*
 * Compares the vintage patch table with literal values, then plays the same patches through a
 * voice and measures the audio that comes out. A voice test fills a NoteRequest, hands it to
 * renderNote and checks the returned buffer together with the voice facts reported beside it, such
 * as its category, unison count and the sample at which it fell idle. Requests name instrument
 * table rows, whereas the table tests index patches directly, so row 31 and patch 10 are the same
 * sound. No test here seeds the random start phases, so the limits have to hold for whatever
 * phases a note gets.
 */
#include "SynthVoiceTestSupport.h"

#include "instruments/InstrumentTable.h"
#include "instruments/VintagePatches.h"

#include <gtest/gtest.h>

namespace vintagepatchestest
{
namespace
{
using namespace voicetest;

// The expected values are written out as literals, so retuning a patch means changing its numbers
// here as well.
TEST (VintagePatches, TableHoldsTheFourteenPatchesFieldByField)
{
    // Spot checks across the table: every column, and the fields that set a patch apart.
    struct Case
    {
        int patch;
        int waveform, osc2Waveform, unison;
        // The rows below fill these by position. All seven are floats, so two swapped values still
        // compile and show up only as failed expectations.
        float osc2Semitones, cutoff, resonance, ampSustain, ampRelease, drive, level;
    };

    const Case cases[] = {
        { 0, 2, 0, 2, 0.0f, 1100.0f, 0.15f, 0.9f, 1.3f, 1.0f, 0.13f },
        { 1, 0, 0, 3, 12.0f, 3200.0f, 0.05f, 1.0f, 0.7f, 1.0f, 0.1f },
        { 2, 0, 0, 2, 0.07f, 450.0f, 0.2f, 0.9f, 0.3f, 1.3f, 0.14f },
        { 3, 0, 0, 2, 0.1f, 2400.0f, 0.1f, 1.0f, 0.25f, 1.2f, 0.13f },
        { 4, 0, 1, 1, -12.0f, 220.0f, 0.3f, 1.0f, 0.12f, 1.8f, 0.21f },
        { 5, 0, 0, 1, 0.0f, 300.0f, 0.82f, 0.85f, 0.08f, 2.2f, 0.2f },
        { 6, 0, 0, 7, 0.0f, 6000.0f, 0.08f, 1.0f, 0.45f, 1.0f, 0.08f },
        { 7, 2, 0, 4, -12.0f, 2800.0f, 0.2f, 1.0f, 0.3f, 1.5f, 0.09f },
        { 8, 0, 1, 1, 0.08f, 1500.0f, 0.3f, 0.95f, 0.18f, 1.6f, 0.15f },
        { 9, 2, 2, 1, 0.0f, 16000.0f, 0.0f, 0.8f, 0.06f, 1.0f, 0.11f },
        { 10, 3, 4, 1, 0.0f, 16000.0f, 0.0f, 0.35f, 0.25f, 1.4f, 0.33f },
        { 11, 0, 1, 3, 7.02f, 700.0f, 0.35f, 0.0f, 0.15f, 1.6f, 0.14f },
        { 12, 0, 2, 2, 0.05f, 500.0f, 0.45f, 0.9f, 1.6f, 1.1f, 0.13f },
        { 13, 0, 0, 2, 0.12f, 700.0f, 0.25f, 0.9f, 1.8f, 1.2f, 0.12f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "patch " << c.patch);
        // Indexed directly, without the clamping of vintagePatchFor, so a case's patch number has
        // to lie within 0 to 13.
        const auto& p = synth::vintagePatches[c.patch];
        EXPECT_EQ (p.waveform, c.waveform);
        EXPECT_EQ (p.osc2Waveform, c.osc2Waveform);
        EXPECT_EQ (p.unisonVoices, c.unison);
        EXPECT_FLOAT_EQ (p.osc2Semitones, c.osc2Semitones);
        EXPECT_FLOAT_EQ (p.cutoff, c.cutoff);
        EXPECT_FLOAT_EQ (p.resonance, c.resonance);
        EXPECT_FLOAT_EQ (p.ampSustain, c.ampSustain);
        EXPECT_FLOAT_EQ (p.ampRelease, c.ampRelease);
        EXPECT_FLOAT_EQ (p.drive, c.drive);
        EXPECT_FLOAT_EQ (p.level, c.level);
    }

    // Fields that have no column above are compared on one or two patches each.
    const auto& hoover = synth::vintagePatches[7];
    EXPECT_FLOAT_EQ (hoover.pitchEnvSemitones, -7.0f);
    EXPECT_FLOAT_EQ (hoover.pitchEnvTime, 0.18f);
    EXPECT_FLOAT_EQ (hoover.pwmRate, 4.0f);
    EXPECT_FLOAT_EQ (hoover.pwmDepth, 0.2f);
    const auto& sweep = synth::vintagePatches[12];
    EXPECT_FLOAT_EQ (sweep.filterLfoRate, 0.12f);
    EXPECT_FLOAT_EQ (sweep.filterLfoDepth, 2.2f);
    EXPECT_FLOAT_EQ (sweep.filterAttack, 0.8f);
    const auto& cs80 = synth::vintagePatches[13];
    EXPECT_FLOAT_EQ (cs80.vibratoRate, 5.0f);
    EXPECT_FLOAT_EQ (cs80.vibratoCents, 9.0f);
    EXPECT_FLOAT_EQ (cs80.vibratoDelay, 0.6f);
    EXPECT_FLOAT_EQ (synth::vintagePatches[9].pulseWidth, 0.125f);
    EXPECT_FLOAT_EQ (synth::vintagePatches[0].pulseWidth, 0.45f);
    EXPECT_FLOAT_EQ (synth::vintagePatches[0].pwmRate, 0.6f);
    EXPECT_FLOAT_EQ (synth::vintagePatches[11].detuneCents, 18.0f);
    EXPECT_FLOAT_EQ (synth::vintagePatches[4].keyTracking, 0.5f);
    EXPECT_FLOAT_EQ (synth::vintagePatches[5].velocityAmount, 1.6f);
    EXPECT_FLOAT_EQ (synth::vintagePatches[2].envAmount, 2.6f);
    EXPECT_FLOAT_EQ (synth::vintagePatches[3].filterDecay, 0.3f);
    EXPECT_FLOAT_EQ (synth::vintagePatches[8].filterSustain, 0.5f);
    EXPECT_FLOAT_EQ (synth::vintagePatches[1].filterRelease, 0.5f);
    EXPECT_FLOAT_EQ (synth::vintagePatches[6].ampAttack, 0.01f);
    EXPECT_FLOAT_EQ (synth::vintagePatches[10].ampDecay, 1.2f);
    EXPECT_FLOAT_EQ (synth::vintagePatches[6].subLevel, 0.3f);
    EXPECT_FLOAT_EQ (synth::vintagePatches[1].stereoWidth, 1.0f);
}

// Comparing addresses rather than contents shows that the lookup returns the table's own entry and
// not a copy. 14 is the first number past the end and lands on 13, while 6 passes through
// unchanged.
TEST (VintagePatches, PatchNumbersOutsideTheTableClamp)
{
    EXPECT_EQ (&synth::vintagePatchFor (-5), &synth::vintagePatches[0]);
    EXPECT_EQ (&synth::vintagePatchFor (14), &synth::vintagePatches[13]);
    EXPECT_EQ (&synth::vintagePatchFor (6), &synth::vintagePatches[6]);
}

TEST (VintageVoice, StereoOnlyWithSeveralUnisonVoicesAndWidth)
{
    struct Case
    {
        int row;
        bool stereo;
        int unison;
    };

    // Rows 29 (Moog bass) and 38 (Minimoog lead) have one voice; 24 (Juno) two, 36 (supersaw) seven.
    const Case cases[] = { { 29, false, 1 }, { 38, false, 1 }, { 24, true, 2 }, { 36, true, 7 }, { 37, true, 4 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "row " << c.row);
        NoteRequest r;
        r.row = c.row;
        r.note = 57;
        r.holdSeconds = 0.8;
        r.totalSeconds = 1.0;
        const auto out = renderNote (r);
        EXPECT_EQ (out.stereo, c.stereo);
        EXPECT_EQ (out.unisonCount, c.unison);
        EXPECT_TRUE (cleanAudio (out.audio));

        // The largest gap between left and right over the whole buffer, release included, so the
        // reported stereo flag is checked against the actual samples.
        double difference = 0.0;
        for (int i = 0; i < out.audio.getNumSamples(); ++i)
            difference = std::max (difference, (double) std::abs (out.audio.getSample (0, i) - out.audio.getSample (1, i)));

        // A mono patch has to give both channels exactly equal samples, hence the comparison with
        // 0 and no tolerance.
        if (c.stereo)
            EXPECT_GT (difference, 1e-3);
        else
            EXPECT_EQ (difference, 0.0);
    }
}

TEST (VintageVoice, UnfilteredPatchesKeepTheirHighHarmonics)
{
    // Share of the energy above 6 kHz of a note at 440 Hz: the 8-bit pulse (cutoff 16000, no filter)
    // keeps its upper harmonics; the Moog bass (cutoff 220) loses them.
    auto highShare = [] (int row)
    {
        NoteRequest r;
        r.row = row;
        r.note = 69;
        r.holdSeconds = 1.0;
        r.totalSeconds = 1.0;
        const auto out = renderNote (r);
        // Starts half a second in, past the attack, and ends at about 0.69 s, while the key is
        // still held.
        const Spectrum spectrum (out.audio.getReadPointer (0) + 22050, 8192, 44100.0);
        double high = 0.0, all = 0.0;

        // Only multiples of 440 Hz are read: harmonics 1 to 45 (19800 Hz). The high part begins at
        // harmonic 14 (6160 Hz), since harmonic 13 is at 5720 Hz.
        for (int h = 1; h * 440.0 < 20000.0; ++h)
        {
            const double m = spectrum.at (440.0 * h);
            all += m * m;
            if (h * 440.0 > 6000.0)
                high += m * m;
        }

        // Taking a ratio cancels the patches' different loudness.
        return high / all;
    };

    const double unfiltered = highShare (39), filtered = highShare (29);
    // Makes sure the reference really has high harmonics, as the next check only compares against
    // it.
    EXPECT_GT (unfiltered, 0.01);
    EXPECT_LT (filtered, unfiltered * 0.01);
}

TEST (VintageVoice, Sub808FallsAnOctaveToItsPitch)
{
    // Patch 10 starts 12 semitones high and falls with a time constant of 0.014 s.
    NoteRequest r;
    r.row = 31;
    r.note = 69;
    r.holdSeconds = 1.0;
    r.totalSeconds = 1.0;
    const auto out = renderNote (r);

    // Counts sign changes between neighbouring samples. The loop starts one sample late because it
    // looks back at i - 1, which at time 0 would fall before the buffer.
    auto crossings = [&out] (double from, double to)
    {
        int count = 0;
        const float* x = out.audio.getReadPointer (0);
        for (int i = (int) (from * 44100) + 1; i < (int) (to * 44100); ++i)
            count += (x[i - 1] < 0.0f) != (x[i] < 0.0f) ? 1 : 0;
        return count;
    };

    // The first 10 ms run at about 1.65 times the pitch on average (16 crossings instead of 9).
    EXPECT_GE (crossings (0.0, 0.01), 13);
    // A steady 440 Hz tone crosses zero 880 times a second, so 8 or 9 times in 10 ms. By 0.3 s,
    // over 21 time constants have passed and the sweep no longer counts.
    EXPECT_LE (crossings (0.3, 0.31), 10);
    EXPECT_NEAR (dominantFrequency (out.audio, 0, 0.3, 0.5, 44100.0, 350.0, 550.0), 440.0, 2.0);
}

TEST (VintageVoice, EveryPatchPlaysItsPitchCleanly)
{
    // Table rows of the vintage patches; patch 10's sub and patch 4's osc2 an octave down, patch 1's
    // up, do not move the strongest component near the note.
    for (const int row : { 24, 25, 26, 27, 28, 29, 30, 31, 35, 36, 37, 38, 39, 40 })
    {
        SCOPED_TRACE (testing::Message() << "row " << row);
        NoteRequest r;
        r.row = row;
        r.note = 69;
        r.velocity = 1.0f;
        r.holdSeconds = 1.5;
        // Leaves 2 s after the key is released, more than the longest release in the table (1.8 s,
        // patch 13), so that the voice can be seen to end.
        r.totalSeconds = 3.5;
        const auto out = renderNote (r);
        EXPECT_TRUE (cleanAudio (out.audio));
        EXPECT_EQ (out.category, 8);
        EXPECT_GT (rms (out.audio, 0, 0.0, 1.5, 44100.0), 1e-3);
        if (row != 35) // the rave stab has decayed to its sustain of 0 by then
        {
            // The 400 to 480 Hz search range shuts out components an octave away at 220 and 880
            // Hz. The 5 Hz tolerance is about 20 cents, which leaves room for detuned layers.
            EXPECT_NEAR (dominantFrequency (out.audio, 0, 0.9, 0.5, 44100.0, 400.0, 480.0), 440.0, 5.0);
        }
        EXPECT_GT (out.activeAfterSamples, 0);
    }
}

TEST (VintageVoice, RaveStabDecaysToSilenceButHoldsItsVoiceUntilReleased)
{
    NoteRequest r;
    r.row = 35; // patch 11: sustain 0 after a 0.35 s decay
    r.holdSeconds = 2.0;
    r.totalSeconds = 2.5;
    const auto out = renderNote (r);
    EXPECT_GT (rms (out.audio, 0, 0.0, 0.1, 44100.0), 1e-2);
    // Exactly 0, not merely quiet: the envelope must reach its sustain level by 0.5 s instead of
    // trailing off towards it.
    EXPECT_EQ (rms (out.audio, 0, 0.5, 2.0, 44100.0), 0.0);
    // Silence alone must not free the voice while the key is down.
    EXPECT_GE (out.activeAfterSamples, out.noteSamples);
    // The patch's release of 0.15 s would be 6615 samples at 44.1 kHz. Ending within 512 shows
    // that a note already at level 0 does not sit through it.
    EXPECT_LE (out.activeAfterSamples, out.noteSamples + 512);
}

} // namespace
} // namespace vintagepatchestest
