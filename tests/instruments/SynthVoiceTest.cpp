#include "SynthVoiceTestSupport.h"

#include "instruments/InstrumentTable.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

namespace synthvoicetest
{
namespace
{
using namespace voicetest;

constexpr int pianoRow = 0; // "salamander": three layers, zones from note 21
constexpr int stringsRow = 7; // "strings_leg": two layers, loops
constexpr int fluteRow = 10; // "flute": one layer, loops, zones from note 24
constexpr double rate = 44100.0;

// One bank loaded with a small pack for all the sampled-playback tests.
class SynthVoiceSampled : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        pack = new TestPack();
        auto& w = pack->writer;
        // Flute zone 12 (note 60): a 2.5 s tone at the zone's pitch, long enough to loop; zone 13
        // (note 63): 1 s at its pitch, played once.
        w.add ("flute_60_ogg", ogg (sineBuffer (1, 2.5, rate, noteFrequency (60), 0.5f)));
        w.add ("flute_63_ogg", ogg (sineBuffer (1, 1.0, rate, noteFrequency (63), 0.5f)));
        // Piano zone 13 (note 60) in all three layers, zone 14 (note 63) only in the lowest.
        w.add ("salamander_60_v0_ogg", ogg (sineBuffer (1, 1.0, rate, noteFrequency (60), 0.1f)));
        w.add ("salamander_60_v1_ogg", ogg (sineBuffer (1, 1.0, rate, noteFrequency (60), 0.3f)));
        w.add ("salamander_60_v2_ogg", ogg (sineBuffer (1, 1.0, rate, noteFrequency (60), 0.6f)));
        w.add ("salamander_63_v0_ogg", ogg (sineBuffer (1, 1.0, rate, noteFrequency (63), 0.3f)));
        // Strings zone 12 in both layers, stereo (right at half the level of left).
        w.add ("strings_leg_60_v0_ogg", ogg (sineBuffer (2, 1.0, rate, noteFrequency (60), 0.4f)));
        w.add ("strings_leg_60_v1_ogg", ogg (sineBuffer (2, 1.0, rate, noteFrequency (60), 0.6f)));
        pack->open();

        bank = new synth::SampleBank (&pack->pack);
        bank->addClient (&owner, { []
                                   { return pianoRow; },
                                   []
                                   { return stringsRow; },
                                   []
                                   { return fluteRow; } });

        for (const int row : { pianoRow, stringsRow, fluteRow })
            ASSERT_NE (waitForSet (*bank, row), nullptr) << "row " << row;
    }

    static void TearDownTestSuite()
    {
        bank->removeClient (&owner);
        delete bank;
        delete pack;
    }

    static NoteRequest note (int row, int midiNote, float velocity = 0.8f)
    {
        NoteRequest r;
        r.row = row;
        r.note = midiNote;
        r.velocity = velocity;
        r.bank = bank;
        return r;
    }

    static inline TestPack* pack = nullptr;
    static inline synth::SampleBank* bank = nullptr;
    static inline int owner = 0;
};

TEST_F (SynthVoiceSampled, NearestZoneIsTransposedByAtMostASemitone)
{
    struct Case
    {
        int note;
        int zone;
        double sounding; // pitch heard: the zone's recorded pitch transposed to the note
    };

    const Case cases[] = {
        { 60, 12, noteFrequency (60) },
        { 61, 12, noteFrequency (61) }, // 1/3 of a zone rounds down: zone 12 a semitone up
        { 62, 13, noteFrequency (62) }, // 2/3 round up: zone 13 a semitone down
        { 59, 12, noteFrequency (59) },
        { 64, 13, noteFrequency (64) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "note " << c.note);
        auto r = note (fluteRow, c.note);
        r.holdSeconds = 0.8;
        r.totalSeconds = 0.8;
        const auto out = renderNote (r);
        ASSERT_NE (out.set, nullptr);
        EXPECT_EQ (out.zone, c.zone);
        EXPECT_NEAR (dominantFrequency (out.audio, 0, 0.2, 0.5, rate, c.sounding * 0.8, c.sounding * 1.25), c.sounding,
                     c.sounding * 0.003);
    }
}

TEST_F (SynthVoiceSampled, NotesOutsideTheZonesUseTheEndZonesWithoutLimit)
{
    struct Case
    {
        int note;
        double outputRate;
        int zone;
        double increment;
    };

    const Case cases[] = {
        { 0, 44100.0, 0, std::pow (2.0, -24 / 12.0) },
        { 127, 44100.0, 24, std::pow (2.0, (127 - 96) / 12.0) },
        { 60, 48000.0, 12, 44100.0 / 48000.0 }, // the recording's rate against the output's
        { 61, 22050.0, 12, std::pow (2.0, 1 / 12.0) * 2.0 },
    };

    for (const auto& c : cases)
    {
        auto r = note (fluteRow, c.note);
        r.rate = c.outputRate;
        r.totalSeconds = 0.01;
        const auto out = renderNote (r);
        EXPECT_EQ (out.zone, c.zone) << c.note;

        std::atomic<float> parameter { (float) fluteRow };
        synth::Voice voice (&parameter, bank, 0);
        voice.setCurrentPlaybackSampleRate (c.outputRate);
        synth::Sound sound;
        voice.startNote (c.note, 0.8f, &sound, 8192);
        EXPECT_NEAR (voice.noteIncrement(), c.increment, 1e-9) << c.note;
    }
}

TEST_F (SynthVoiceSampled, VelocityPicksTheLayerAtItsThresholds)
{
    struct Case
    {
        int row, midiNote;
        float velocity;
        int layer;
    };

    const Case cases[] = {
        { pianoRow, 60, 0.41f, 0 },
        { pianoRow, 60, 0.42f, 1 },
        { pianoRow, 60, 0.77f, 1 },
        { pianoRow, 60, 0.78f, 2 },
        { pianoRow, 60, 1.0f, 2 },
        { pianoRow, 60, 0.0f, 0 },
        { pianoRow, 63, 0.9f, 0 }, // layer 2 has no sound for this zone: the lowest layer plays
        { stringsRow, 60, 0.59f, 0 },
        { stringsRow, 60, 0.6f, 1 },
        { fluteRow, 60, 1.0f, 0 },
    };

    for (const auto& c : cases)
    {
        auto r = note (c.row, c.midiNote, c.velocity);
        r.totalSeconds = 0.01;
        EXPECT_EQ (renderNote (r).layer, c.layer) << "row " << c.row << " velocity " << c.velocity;
    }

    // The layers sound at their own recorded levels.
    auto level = [] (float velocity)
    {
        auto r = note (pianoRow, 60, velocity);
        r.holdSeconds = 0.5;
        r.totalSeconds = 0.5;
        return rms (renderNote (r).audio, 0, 0.1, 0.4, rate);
    };
    const double soft = level (0.41f), hard = level (0.78f);
    // Recorded 0.1 and 0.6; the velocity curve of a layered set is 0.45 v + 0.55.
    EXPECT_NEAR (hard / soft, (0.6 * (0.45 * 0.78 + 0.55)) / (0.1 * (0.45 * 0.41 + 0.55)), 0.3);
}

TEST_F (SynthVoiceSampled, SingleLayerLevelFollowsTheVelocityCurve)
{
    auto level = [] (float velocity)
    {
        auto r = note (fluteRow, 60, velocity);
        r.holdSeconds = 0.5;
        r.totalSeconds = 0.5;
        return rms (renderNote (r).audio, 0, 0.1, 0.4, rate);
    };

    // 0.75 v² + 0.25, times the set's gain (0.55 over the largest peak) and the row's level (1).
    const double full = level (1.0f);
    EXPECT_NEAR (full, 0.55 / std::sqrt (2.0), 0.02);
    EXPECT_NEAR (level (0.5f) / full, 0.4375, 0.01);
    EXPECT_NEAR (level (0.0f) / full, 0.25, 0.01);
}

TEST_F (SynthVoiceSampled, LoopedZoneSustainsAndShortZoneEndsTheNote)
{
    {
        auto r = note (fluteRow, 60);
        r.holdSeconds = 6.0;
        r.totalSeconds = 6.5;
        const auto out = renderNote (r);
        const auto* set = out.set;
        ASSERT_NE (set, nullptr);
        EXPECT_GT (set->loopEnd[0][12], set->loopStart[0][12]);
        // Still sounding at full level long after the 2.5 s recording would have ended.
        EXPECT_NEAR (rms (out.audio, 0, 5.0, 5.9, rate) / rms (out.audio, 0, 0.5, 1.0, rate), 1.0, 0.1);
        EXPECT_TRUE (cleanAudio (out.audio));
        // Released: the flute's 0.15 s release ends it.
        ASSERT_GT (out.activeAfterSamples, 0);
        EXPECT_LE (out.activeAfterSamples, out.noteSamples + (int) (0.15 * rate) + 2 * r.blockSize);
        EXPECT_TRUE (allZeroFrom (out.audio, out.activeAfterSamples));
    }

    {
        auto r = note (fluteRow, 63); // 1 s recording without a loop, key held for 3 s
        r.holdSeconds = 3.0;
        r.totalSeconds = 3.0;
        const auto out = renderNote (r);
        ASSERT_GT (out.activeAfterSamples, 0);
        EXPECT_NEAR (out.activeAfterSamples, rate, 2 * r.blockSize);
        EXPECT_TRUE (allZeroFrom (out.audio, out.activeAfterSamples));
    }
}

TEST_F (SynthVoiceSampled, StereoZonesKeepTheirSidesAndMonoOutputAveragesThem)
{
    auto r = note (stringsRow, 60);
    r.holdSeconds = 0.5;
    r.totalSeconds = 0.5;
    const auto stereo = renderNote (r);
    EXPECT_NEAR (rms (stereo.audio, 1, 0.1, 0.4, rate) / rms (stereo.audio, 0, 0.1, 0.4, rate), 0.5, 0.03);

    r.channels = 1;
    const auto mono = renderNote (r);

    for (int i = 0; i < mono.audio.getNumSamples(); i += 41)
        EXPECT_NEAR (mono.audio.getSample (0, i), (stereo.audio.getSample (0, i) + stereo.audio.getSample (1, i)) / 2.0f, 1e-6f);
}

TEST_F (SynthVoiceSampled, ZonesWithoutSoundAreSilentButHoldTheVoice)
{
    auto r = note (fluteRow, 36); // zone 4: not in the pack
    r.holdSeconds = 0.5;
    r.totalSeconds = 1.0;
    const auto out = renderNote (r);
    EXPECT_NE (out.set, nullptr);
    EXPECT_TRUE (allZeroFrom (out.audio, 0));
    EXPECT_GE (out.activeAfterSamples, out.noteSamples); // busy until released
}

TEST_F (SynthVoiceSampled, NotesStartRenderAndStopWithoutAllocating)
{
    // Every row, sampled (piano, strings and flute have sets) or synthesised, through the same voices.
    std::atomic<float> parameter { 0.0f };
    juce::Synthesiser synthesiser;
    for (int i = 0; i < 4; ++i)
        synthesiser.addVoice (new synth::Voice (&parameter, bank, 0));
    synthesiser.addSound (new synth::Sound());
    synthesiser.setCurrentPlaybackSampleRate (rate);
    juce::AudioBuffer<float> buffer (2, 512);
    const juce::MidiBuffer noMidi;

    auto play = [&] (int row)
    {
        parameter = (float) row;
        synthesiser.noteOn (1, 48, 0.9f);
        synthesiser.noteOn (1, 60, 0.5f);
        synthesiser.renderNextBlock (buffer, noMidi, 0, 512);
        synthesiser.noteOff (1, 48, 0.0f, true);
        synthesiser.renderNextBlock (buffer, noMidi, 0, 512);
        synthesiser.allNotesOff (0, false);
    };

    play (24); // first use of this thread's random source

    testsupport::AllocationCounter counter;
    for (int row = 0; row < synth::instrumentCount; ++row)
        play (row);
    EXPECT_EQ (counter.count(), 0);
}

TEST (SynthVoiceFallback, SampledRowsSynthesiseUntilLoadedAndFallSilentWithoutAPack)
{
    // Before any set exists the row plays its category (flute: lead).
    NoteRequest r;
    r.row = fluteRow;
    r.holdSeconds = 0.3;
    r.totalSeconds = 0.5;
    const auto synthesised = renderNote (r);
    EXPECT_EQ (synthesised.set, nullptr);
    EXPECT_EQ (synthesised.category, 6);
    EXPECT_GT (rms (synthesised.audio, 0, 0.0, 0.3, rate), 1e-3);

    // With no pack the bank publishes an empty set: the sampled row falls silent, synthesised rows play on.
    const synth::SamplePack nothing;
    synth::SampleBank bank (&nothing);
    int owner = 0;
    bank.addClient (&owner, { []
                              { return fluteRow; },
                              []
                              { return 17; } });
    ASSERT_NE (waitForSet (bank, fluteRow), nullptr);
    EXPECT_EQ (bank.loadedSet (17), nullptr);

    r.bank = &bank;
    const auto silent = renderNote (r);
    EXPECT_NE (silent.set, nullptr);
    EXPECT_TRUE (allZeroFrom (silent.audio, 0));

    r.row = 17;
    EXPECT_GT (rms (renderNote (r).audio, 0, 0.0, 0.3, rate), 1e-3);
    bank.removeClient (&owner);
}

} // namespace
} // namespace synthvoicetest
