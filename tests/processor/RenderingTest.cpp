// The application's rendering, driven block by block from hand-placed notes in the part MIDI
// buffers (RenderHarness.h), once with the samples pack that set-up built and once with synthesis
// only.

#include "tests/processor/RenderHarness.h"

#include "instruments/Synthesis.h"

#include <gtest/gtest.h>

namespace renderingtest
{
using namespace rendertest;

namespace
{
// The sample counts behind these tests follow from this rate: a block of 512 lasts about 10.7 ms,
// and a shift of 0.1 ms moves a note by about 5 samples.
constexpr double rate = 48000.0;

// Each test gets a processor of its own with its source's sounds loaded before the body runs. Only
// the bank keeper is static, because it has to outlive the processor of a single test.
class Rendering : public ::testing::TestWithParam<Source>
{
protected:
    void SetUp() override
    {
        std::string reason;
        // The source is chosen before the processor is made. When it can't be had, GTEST_SKIP
        // returns from here at once, p stays null and the test body doesn't run.
        if (!chooseSource (GetParam(), reason))
            GTEST_SKIP() << reason;
        p = makeProcessor();
        // The bank has to be mapped for the pack and unmapped for synthesis. Otherwise the
        // synthesis cases could play samples left over from the pack's cases and still pass.
        ASSERT_EQ (p->sampleBank->samplePack().isMapped(), GetParam() == Source::pack) << "a bank of an earlier test lived on";
        if (GetParam() == Source::synthesis)
            sounds = synthesisedSounds();
        ASSERT_TRUE (loadSounds (*p, sounds, GetParam() == Source::pack)) << "the banks did not load the sounds in time";
        // Reached only after a successful load, since a failed ASSERT returns from SetUp.
        keptBanks.keep (*p, GetParam());
    }

    // Runs once at the end of each source's suite, so the pack's banks are let go before the first
    // synthesis test checks that nothing is mapped.
    static void TearDownTestSuite() { keptBanks.release(); }

    static KeptBanks keptBanks;

    // A fresh start: voices, drum voices and reverb silenced, repeatable synthesis.
    void restart (int maximumBlock = 512)
    {
        p->prepareRendering (rate, maximumBlock);
        // Some tests compare two renders sample by sample, so the drum counters and the random
        // generator must begin each render from the same values.
        p->drumRoundRobin.fill (0);
        synth::synthesisRandom().setSeed (20261216);
    }

    // Filled for synthesis only. With the pack it is passed to loadSounds empty.
    Sounds sounds;
    std::unique_ptr<TonvexProcessor> p;
};

// Notes in every part, several of them a few samples apart.
void playEveryPart (RenderHarness& h, double at = 0.01, double length = 0.4)
{
    for (int n : { 60, 64, 67, 71 })
        h.note (1, n, 100, at, length);
    // The bass and melody start about 5 and 10 samples after the chord, so one block holds several
    // note starts that have to be kept apart.
    h.note (2, 40, 100, at + 0.0001, length);
    h.note (3, 76, 90, at + 0.0002, length);
    // The only note here sent with Route::played. The others take the harness's default route.
    h.note (5, 79, 80, at + 0.05, length, Route::played);
    // Note 36 falls on every tenth of a second and note 42 halfway between, so with the default
    // start the last 42 comes at 0.36 s.
    for (int i = 0; i < 4; ++i)
    {
        h.note (10, 36, 120, at + i * 0.1, 0.05);
        h.note (10, 42, 70, at + i * 0.1 + 0.05, 0.05);
    }
    // Two drum hits at the same time, one step after the loop's last 36.
    h.note (10, 46, 100, at + 0.4, 0.05);
    h.note (10, 38, 127, at + 0.4, 0.05);
}
} // namespace

KeptBanks Rendering::keptBanks;

// One suite per source, so that the pack's cases run one after the other and share its banks.
INSTANTIATE_TEST_SUITE_P (PackSounds, Rendering, ::testing::Values (Source::pack),
                          [] (const auto& testInfo)
                          { return std::string (sourceName (testInfo.param)); });
INSTANTIATE_TEST_SUITE_P (SynthesisSounds, Rendering, ::testing::Values (Source::synthesis),
                          [] (const auto& testInfo)
                          { return std::string (sourceName (testInfo.param)); });

//==============================================================================
struct PartCase
{
    // Becomes part of the test's name, so it may hold only characters that gtest accepts there.
    const char* name;
    const char* parameter;
    // In each case high is twice low, which is what the expected 6.02 dB rests on. A new case has
    // to keep that ratio.
    float low, high;
    int channel;
    std::vector<int> notes;
};

// Lets gtest show the case by its name in a failure message instead of dumping the object's bytes.
inline void PrintTo (const PartCase& c, std::ostream* os) { *os << c.name; }

// The parameter is a pair of source and part, so this fixture has no SetUp and the test body
// chooses the source, loads the sounds and keeps the banks itself.
class PartLevel : public ::testing::TestWithParam<std::tuple<Source, PartCase>>
{
protected:
    static void TearDownTestSuite() { keptBanks.release(); }

    static KeptBanks keptBanks;
};

KeptBanks PartLevel::keptBanks;

TEST_P (PartLevel, DoublingTheLevelRaisesThePartBySixDecibels)
{
    const auto source = std::get<0> (GetParam());
    const auto part = std::get<1> (GetParam());
    std::string reason;
    if (!chooseSource (source, reason))
        GTEST_SKIP() << reason;
    auto p = makeProcessor();
    const Sounds sounds = source == Source::pack ? Sounds {} : synthesisedSounds();
    ASSERT_EQ (p->sampleBank->samplePack().isMapped(), source == Source::pack) << "a bank of an earlier test lived on";
    ASSERT_TRUE (loadSounds (*p, sounds, source == Source::pack));
    keptBanks.keep (*p, source);

    // Both levels are rendered with one processor. Starting over with the same counters and seed
    // leaves the parameter as the only difference between the two results.
    auto renderAt = [&] (float level)
    {
        setParameter (*p, part.parameter, level);
        p->prepareRendering (rate, 512);
        p->drumRoundRobin.fill (0);
        synth::synthesisRandom().setSeed (7);
        RenderHarness h (*p);
        // The notes sound twice, from 0.01 s and from 0.31 s. The second round ends at 0.56 s,
        // which leaves the rest of the second for its release.
        for (int i = 0; i < 2; ++i)
            for (int n : part.notes)
                h.note (part.channel, n, 100, 0.01 + 0.3 * i, 0.25);
        auto out = h.render (h.toSamples (1.0), 512);
        // An EXPECT, because gtest's ASSERT macros need a function that returns void and this
        // lambda returns a level.
        EXPECT_TRUE (allFinite (out));
        return rms (out);
    };

    const double quiet = renderAt (part.low);
    const double loud = renderAt (part.high);
    // Also guards the division below, which would mean nothing if the quiet render were silent.
    ASSERT_GT (quiet, 1.0e-4) << "the part sounds";
    // Doubling is 20 * log10 (2) = 6.02 dB. The half decibel either way accepts ratios from about
    // 1.89 to 2.12.
    EXPECT_NEAR (20.0 * std::log10 (loud / quiet), 6.02, 0.5);
}

// The chord case stops at 90 because the chord level doesn't rise beyond that value, as
// ChordVelocityAbove90KeepsTheFullLevel checks. A pair such as 60 and 120 would not give a
// doubling.
const auto partCases = ::testing::Values (PartCase { "Chords", "velocity", 45.0f, 90.0f, 1, { 60, 64, 67 } },
                                          PartCase { "Bass", "bassVelocity", 45.0f, 90.0f, 2, { 40 } },
                                          PartCase { "Melody", "melodyVolume", 0.3f, 0.6f, 3, { 72 } },
                                          PartCase { "Drums", "drumVolume", 0.3f, 0.6f, 10, { 36, 38, 42 } });

std::string partCaseName (const ::testing::TestParamInfo<std::tuple<Source, PartCase>>& testInfo)
{
    // Joins the source's name and the part's, for example with "_Bass" at the end. The names must
    // be unique within a suite.
    return std::string (sourceName (std::get<0> (testInfo.param))) + "_" + std::get<1> (testInfo.param).name;
}

INSTANTIATE_TEST_SUITE_P (PackParts, PartLevel, ::testing::Combine (::testing::Values (Source::pack), partCases), partCaseName);
INSTANTIATE_TEST_SUITE_P (SynthesisParts, PartLevel, ::testing::Combine (::testing::Values (Source::synthesis), partCases), partCaseName);

TEST_P (Rendering, ChordVelocityAbove90KeepsTheFullLevel)
{
    auto renderAt = [this] (float velocity)
    {
        setParameter (*p, "velocity", velocity);
        restart();
        RenderHarness h (*p);
        h.note (1, 60, 100, 0.0, 0.3);
        return rms (h.render (h.toSamples (0.5), 512));
    };
    const double full = renderAt (90.0f);
    EXPECT_GT (full, 1.0e-4);
    // Exact equality is possible because restart makes the renders repeatable, so 127 has to act
    // just like 90.
    EXPECT_DOUBLE_EQ (renderAt (127.0f), full);
    // The level is proportional to the value, so 45 / 90 gives 0.5. The tolerance leaves room for
    // the clipper, whose curve is not a straight line.
    EXPECT_NEAR (renderAt (45.0f) / full, 0.5, 0.03) << "half the level, not silence";
}

//==============================================================================
TEST_P (Rendering, TheClipperBoundsTheOutputAndTheMeterReadsIt)
{
    setParameter (*p, "velocity", 127.0f);
    setParameter (*p, "bassVelocity", 127.0f);
    setParameter (*p, "melodyVolume", 1.0f);
    setParameter (*p, "drumVolume", 1.0f);
    setParameter (*p, "reverb", 1.0f);
    restart();

    // From the first sample on 40 chord notes, 12 bass notes, 16 melody notes and 20 drum hits
    // sound together, far more than full scale can hold.
    RenderHarness h (*p);
    for (int n = 36; n < 76; ++n)
        h.note (1, n, 127, 0.0, 0.5);
    for (int n = 28; n < 40; ++n)
        h.note (2, n, 127, 0.0, 0.5);
    for (int n = 60; n < 76; ++n)
        h.note (3, n, 127, 0.0, 0.5);
    for (int i = 0; i < 20; ++i)
        h.note (10, 36 + (i % 3), 127, 0.0, 0.1);

    float meter = 0.0f, loudest = 0.0f;
    int blocks = 0;
    // Only the increase is compared, so the test doesn't depend on where the counter stood before.
    const auto startCount = p->blockCounter.load();
    h.render (h.toSamples (1.0), 512, [&] (const juce::AudioBuffer<float>& block)
              {
        const float peak = block.getMagnitude (0, block.getNumSamples());
        EXPECT_LE (peak, 1.0f) << "block " << blocks; // tanh of a large sample rounds to 1 in float
        // The test keeps a meter of its own beside the processor's. A louder block raises it at
        // once and a quieter one lets it fall by a tenth: after 1.0, a block that peaks at 0.5
        // reads 0.9. Both meters have to start from 0.
        meter = std::max (peak, 0.9f * meter);
        EXPECT_FLOAT_EQ (p->outputPeak.load(), meter) << "block " << blocks;
        loudest = std::max (loudest, peak);
        ++blocks; });
    EXPECT_GT (loudest, 0.9f) << "the mix was driven past full scale, so the clipper worked";
    EXPECT_EQ (p->blockCounter.load() - startCount, blocks);
}

TEST_P (Rendering, EveryPartOffIsExactSilence)
{
    restart();
    RenderHarness h (*p);
    // No note is placed at all, so nothing may reach the mix and the comparison is with zero
    // itself, not with a threshold.
    const auto out = h.render (h.toSamples (2.0), 512);
    EXPECT_EQ (out.getMagnitude (0, out.getNumSamples()), 0.0f);
    EXPECT_EQ (p->outputPeak.load(), 0.0f);
}

TEST_P (Rendering, EveryTailEndsInSilence)
{
    // The largest block has to be announced before rendering, and this test renders blocks of
    // 4096.
    restart (4096);
    RenderHarness h (*p);
    playEveryPart (h);
    EXPECT_TRUE (allFinite (h.render (h.toSamples (0.5), 4096)));

    double seconds = 0.5;
    float lastPeak = 1.0f;
    // Goes on until the sound is below the threshold and the voices checked here are idle, in
    // steps of about 85 ms. lastPeak starts at 1 so that the loop runs at least once, and the
    // limit of 20 s turns a voice that never ends into a failure instead of a hang.
    while (seconds < 20.0 && (lastPeak > 1.0e-5f || anyVoiceActive (p->chordSynth) || anyVoiceActive (p->bassSynth) || anyVoiceActive (p->melodySynth) || mixing::anyDrumVoicePlays (p->drumVoices)))
    {
        const auto block = h.render (4096, 4096);
        ASSERT_TRUE (allFinite (block));
        lastPeak = block.getMagnitude (0, block.getNumSamples());
        seconds += 4096.0 / rate;
    }
    EXPECT_LT (seconds, 20.0) << "still sounding: peak " << lastPeak;
    std::cout << "silent (below -100 dB, every voice idle) " << seconds << " s after the start\n";

    // One more second shows that the silence lasts and was not just a gap between two sounds.
    const auto after = h.render (h.toSamples (1.0), 4096);
    EXPECT_LT (after.getMagnitude (0, after.getNumSamples()), 1.0e-5f);
}

TEST_P (Rendering, BlocksOf1And64And4096SamplesGiveTheSameAudio)
{
    setParameter (*p, "reverb", 0.5f);
    auto renderIn = [this] (int blockSize)
    {
        // The announced maximum is the same for every block size, so only the size of the rendered
        // blocks differs.
        restart (4096);
        RenderHarness h (*p);
        playEveryPart (h, 0.003, 0.2);
        // The chord starts near sample 144 and this note near 149, both within the 64-sample block
        // from 128 to 191. A renderer that started notes only at block edges would fail here.
        h.note (1, 72, 90, 0.0031, 0.1); // 5 samples after the chord
        return h.render (h.toSamples (0.4), blockSize);
    };

    const auto reference = renderIn (4096);
    ASSERT_GT (rms (reference), 1.0e-4);
    for (int blockSize : { 1, 64 })
    {
        const auto out = renderIn (blockSize);
        float worst = 0.0f;
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < out.getNumSamples(); ++i)
                worst = std::max (worst, std::abs (out.getSample (c, i) - reference.getSample (c, i)));
        // A millionth is about -120 dB, enough for float rounding but not for a note that starts a
        // sample early or late.
        EXPECT_LE (worst, 1.0e-6f) << "blocks of " << blockSize;
    }
}

TEST_P (Rendering, RenderingAllocatesNothing)
{
    setParameter (*p, "reverb", 0.6f);
    restart (512);
    RenderHarness h (*p);
    // The rounds start half a second apart and their held notes last 0.45 s, so the releases of
    // one round can run into the next and new voices are needed while old ones still fade.
    for (int bar = 0; bar < 4; ++bar)
        playEveryPart (h, 0.01 + bar * 0.5, 0.45);
    // Adds the preview note, which does not come through the MIDI buffers, to what is counted.
    p->previewNote = 81;
    h.render (h.toSamples (2.5), 512);
    EXPECT_EQ (h.allocationsWhileRendering, 0);
}

//==============================================================================
TEST_P (Rendering, MonoAndThreeChannelOutputs)
{
    // Without reverb a mono output is channel 0 of the stereo mix.
    setParameter (*p, "reverb", 0.0f);
    auto renderWith = [this] (int channels)
    {
        restart();
        RenderHarness h (*p, channels);
        playEveryPart (h);
        return h.render (h.toSamples (0.6), 512);
    };
    const auto stereo = renderWith (2);
    const auto mono = renderWith (1);
    // Every seventh sample is enough to notice a difference, and ASSERT stops at the first one
    // instead of reporting thousands.
    for (int i = 0; i < mono.getNumSamples(); i += 7)
        ASSERT_EQ (mono.getSample (0, i), stereo.getSample (0, i)) << i;

    // A third channel takes the buses' channel 1 but gets no reverb.
    setParameter (*p, "reverb", 0.8f);
    const auto wide = renderWith (3);
    const auto stereoReverb = renderWith (2);
    double differs = 0.0;
    for (int i = 0; i < wide.getNumSamples(); ++i)
    {
        ASSERT_EQ (wide.getSample (0, i), stereoReverb.getSample (0, i)) << i;
        ASSERT_EQ (wide.getSample (1, i), stereoReverb.getSample (1, i)) << i;
        differs += std::abs (wide.getSample (2, i) - wide.getSample (1, i));
    }
    // The 0.6 s hold 28800 samples, so an average difference of about 0.000035 is enough. Equal
    // channels would mean that the third one had been given the reverb too.
    EXPECT_GT (differs, 1.0);
}

TEST_P (Rendering, MidiOnlyModeStartsNothingAndLetsSoundingNotesFade)
{
    restart();
    RenderHarness h (*p);
    h.note (1, 60, 100, 0.0, 2.0);
    h.note (10, 36, 100, 0.0, 0.1);
    h.render (h.toSamples (0.1), 512);
    ASSERT_TRUE (anyVoiceActive (p->chordSynth));

    // Switched while the chord note is still held, so the render that follows has a sounding voice
    // to fade as well as new notes to ignore.
    setParameter (*p, "midiOut", 2.0f);
    ASSERT_EQ (p->outputMode(), 2);
    // The new notes start at 0.12 s because the first 0.1 s is already rendered.
    h.note (1, 64, 100, 0.12, 0.5);
    h.note (2, 40, 100, 0.12, 0.5);
    h.note (3, 76, 100, 0.12, 0.5);
    h.note (10, 38, 100, 0.12, 0.1);
    p->previewNote = 70;
    const auto fade = h.render (h.toSamples (0.3), 512);
    EXPECT_GT (rms (fade, 0, 512), 1.0e-4) << "the chord fades out with its release";
    // Voices of the old chord may still be fading, so an idle synth can't be demanded here. The
    // test looks for the new note's number instead.
    for (int i = 0; i < p->chordSynth.getNumVoices(); ++i)
        EXPECT_NE (p->chordSynth.getVoice (i)->getCurrentlyPlayingNote(), 64);
    EXPECT_FALSE (anyVoiceActive (p->bassSynth));
    EXPECT_FALSE (anyVoiceActive (p->melodySynth)) << "no melody and no preview note";
    // The drum hit from before the switch may still ring, so only the new hit's sound is ruled
    // out.
    for (const auto& v : p->drumVoices)
        EXPECT_NE (v.sound, theory::drumSnare);

    h.render (h.toSamples (3.0), 512);
    EXPECT_FALSE (anyVoiceActive (p->chordSynth));
}

TEST_P (Rendering, SwitchingTheBassToTheChordSoundReleasesTheOldBassNotes)
{
    setParameter (*p, "bassSound", 22.0f); // a synthesised organ sustains for as long as the key is held
    restart();
    RenderHarness h (*p);
    // The key is held until 3 s but the test renders only 1.4 s, so the note can't end by its own
    // note-off.
    h.note (2, 40, 100, 0.0, 3.0);
    h.render (h.toSamples (0.1), 512);
    ASSERT_TRUE (anyVoiceActive (p->bassSynth));
    EXPECT_FALSE (p->bassUsesChordSound);

    setParameter (*p, "bassSound", 0.0f);
    h.note (2, 43, 100, 0.2, 0.5);
    h.render (h.toSamples (0.3), 512);
    EXPECT_TRUE (p->bassUsesChordSound);
    EXPECT_TRUE (anyVoiceActive (p->bassAsChordsSynth)) << "later bass notes sound with the chord instrument";

    h.render (h.toSamples (1.0), 512);
    EXPECT_FALSE (anyVoiceActive (p->bassSynth)) << "the old bass note was released with its tail while its key was still held";
}

TEST_P (Rendering, APreviewNoteSoundsForAFractionOfASecond)
{
    restart();
    RenderHarness h (*p);
    p->previewNote = 70;
    h.render (512, 512);
    EXPECT_EQ (p->previewPlaying, 70);
    bool found = false;
    // Both conditions are needed, because a voice in its release still reports its note although
    // the key is up.
    for (int i = 0; i < p->melodySynth.getNumVoices(); ++i)
        found = found || (p->melodySynth.getVoice (i)->getCurrentlyPlayingNote() == 70 && p->melodySynth.getVoice (i)->isKeyDown());
    EXPECT_TRUE (found);

    // Together with the first block this makes about 0.341 s, and the next render brings it to
    // about 0.371 s. The preview's note-off has to fall between the two.
    h.render (h.toSamples (0.33), 512);
    EXPECT_EQ (p->previewPlaying, 70);
    h.render (h.toSamples (0.03), 512);
    EXPECT_EQ (p->previewPlaying, -1);
    // Only the keys have to be up. The voices may still be sounding their release.
    for (int i = 0; i < p->melodySynth.getNumVoices(); ++i)
        EXPECT_FALSE (p->melodySynth.getVoice (i)->isKeyDown());
}

TEST_P (Rendering, TheMeterFallsByATenthPerSilentBlock)
{
    restart();
    RenderHarness h (*p);
    h.note (10, 38, 127, 0.0, 0.05);
    h.render (h.toSamples (0.05), 512);
    setParameter (*p, "reverb", 0.0f);
    // With the drum voices and the reverb emptied, the next two blocks have a peak of 0 and the
    // meter can only fall. Any tail left over could hold it up.
    mixing::silenceDrumVoices (p->drumVoices);
    p->reverbUnit.reset();

    const float before = p->outputPeak.load();
    ASSERT_GT (before, 0.01f);
    h.render (512, 512);
    h.render (512, 512);
    // Two silent blocks take 0.5, for example, to 0.45 and then to 0.405.
    EXPECT_FLOAT_EQ (p->outputPeak.load(), before * 0.9f * 0.9f);
}

TEST_P (Rendering, TheChordPatternsStepVolumesShapeTheChordBus)
{
    // "Mod 3": volumes 0.5, 0, 1, 0 on sixteenth notes; at 120 bpm a sixteenth is 6000 samples.
    setParameter (*p, "reverb", 0.0f);
    setParameter (*p, "chordSound", 21.0f); // a synthesised organ holds a steady level
    auto renderStyle = [this] (int style)
    {
        setParameter (*p, "style", (float) style);
        restart();
        p->transportPlaying = true;
        // The second value is the quarter notes per sample: 120 / (48000 * 60) is 1 / 24000, so a
        // sixteenth, a quarter of that beat, takes 6000 samples.
        p->renderClock = { 0.0, 120.0 / (rate * 60.0), 4.0, 1.0 };
        RenderHarness h (*p);
        h.note (1, 60, 100, 0.0, 2.0);
        return h.render (h.toSamples (1.0), 512);
    };

    const auto shaped = renderStyle (55);
    const int step = 6000;
    // Leaves out the first 1000 samples of a step, where the level may still be moving from the
    // previous step's volume, and measures the other 5000.
    auto stepLevel = [&] (const juce::AudioBuffer<float>& out, int k)
    { return rms (out, k * step + 1000, step - 1000); };
    // The four volumes repeat, so step 4 has 0.5 and step 6 has 1, a doubling. Steps 5 and 7 have
    // 0. Step 7 ends at sample 48000, the end of the render.
    EXPECT_NEAR (20.0 * std::log10 (stepLevel (shaped, 6) / stepLevel (shaped, 4)), 6.02, 1.0);
    EXPECT_LT (stepLevel (shaped, 5), 1.0e-3 * stepLevel (shaped, 6));
    EXPECT_LT (stepLevel (shaped, 7), 1.0e-3 * stepLevel (shaped, 6));

    const auto plain = renderStyle (0);
    EXPECT_NEAR (stepLevel (plain, 5) / stepLevel (plain, 6), 1.0, 0.1) << "a style without step volumes is not shaped";
}

// After the last note the output comes back to digital silence instead of the reverb's floor far
// below hearing, in the application's own sound and in MIDI-only mode alike; from then on the
// reverb processes nothing and the output stays marked clear (the clipper skips it too).
TEST_P (Rendering, AfterTheLastNoteTheOutputReturnsToDigitalSilence)
{
    for (const float mode : { 0.0f, 2.0f })
    {
        SCOPED_TRACE (mode == 0.0f ? "own sound" : "MIDI only");
        // The pass before may have left MIDI-only mode on, in which no notes would start.
        setParameter (*p, "midiOut", 0.0f);
        setParameter (*p, "reverb", 0.7f);
        restart();
        RenderHarness h (*p);
        playEveryPart (h, 0.01, 0.3);
        h.render (h.toSamples (0.2), 512);
        // Changed after 0.2 s, while notes are still held, so the second pass also covers a switch
        // in the middle of the sound.
        setParameter (*p, "midiOut", mode);

        double silentFrom = -1.0, seconds = 0.2;
        bool stayedClear = true;
        h.render (h.toSamples (14.0), 512, [&] (const juce::AudioBuffer<float>& block)
                  {
                      seconds += 512.0 / rate;
                      const bool silent = block.getMagnitude (0, block.getNumSamples()) == 0.0f;
                      if (silent && silentFrom < 0.0)
                          silentFrom = seconds;
                      // A block with sound cancels an earlier silence, so at the end silentFrom
                      // tells when the last unbroken silence began.
                      if (!silent)
                          silentFrom = -1.0;
                      // The cleared mark is asked for only after 0.1 s of silence, about ten
                      // blocks, because the first silent blocks may still have been processed.
                      if (silentFrom > 0.0 && seconds > silentFrom + 0.1)
                          stayedClear = stayedClear && block.hasBeenCleared(); });
        EXPECT_GT (silentFrom, 0.0) << "never silent";
        EXPECT_LT (silentFrom, 12.0);
        EXPECT_TRUE (p->reverbUnit.isResting());
        EXPECT_TRUE (stayedClear);
        EXPECT_EQ (h.allocationsWhileRendering, 0);
    }
}

//==============================================================================
TEST (RenderingPlugin, ThePluginRendersNothing)
{
    auto p = makeProcessor (juce::AudioProcessor::wrapperType_VST3);
    ASSERT_EQ (p->outputMode(), 2);
    p->prepareRendering (rate, 512);
    p->generatedMidi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    p->playedMidi.addEvent (juce::MidiMessage::noteOn (3, 72, (juce::uint8) 100), 0);

    // A buffer without channels has to be accepted and still counts as a block, which makes the
    // counter 2 at the end.
    juce::AudioBuffer<float> none (0, 512);
    p->renderParts (none);
    // JUCE leaves the samples of a new buffer undefined, so the silence checked below has to come
    // from renderParts.
    juce::AudioBuffer<float> stereo (2, 512);
    p->renderParts (stereo);

    EXPECT_EQ (stereo.getMagnitude (0, 512), 0.0f);
    EXPECT_FALSE (anyVoiceActive (p->chordSynth));
    EXPECT_FALSE (anyVoiceActive (p->melodySynth));
    EXPECT_EQ (p->blockCounter.load(), 2);
    EXPECT_EQ (p->outputPeak.load(), 0.0f);
}
} // namespace renderingtest
