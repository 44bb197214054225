/*
 * Plays made-up host tracks into the side-chain capture and checks what it records. A started
 * capture waits for a bar line of the playing host, records the mean of the two channels at a
 * reduced rate, and ends after eight bars, at a full buffer, on request or when the host stops or
 * jumps back. take then hands the recording over and makes the capture idle again, which it must
 * be before the next start. The later tests do the same through the processor's audio callback and
 * with two threads sharing one capture.
 */
#include "processor/SideChain.h"

#include "analysis/ChordAnalysis.h"
#include "processor/TonvexProcessor.h"
#include "tests/analysis/Signals.h"
#include "tests/processor/PlaybackHarness.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/WaitFor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

namespace sidechaintest
{
using sidechain::Capture;

namespace
{
// A host that plays a stereo track into the capture block by block: its position follows the
// samples while it plays, bars of four quarter notes from position 0.
struct Host
{
    // Keeps a reference, so the capture has to outlive the host.
    explicit Host (Capture& c, double sampleRate = 44100.0) : capture (c), rate (sampleRate) {}

    Capture& capture;
    double rate;
    double bpm = 120.0;
    double ppq = 0.0;
    bool playing = false;
    bool hasPosition = true;
    juce::int64 clock = 0; // samples played so far
    // The track as a function of the sample's index, counted by clock. A test can set clock back
    // to 0 to play it from the start again.
    std::function<float (juce::int64)> left = [] (juce::int64)
    { return 0.5f; };
    std::function<float (juce::int64)> right = [] (juce::int64)
    { return 0.5f; };

    // Hands over one block with the position of its first sample and moves on only afterwards.
    // clock always advances, but ppq stands still while the host is stopped.
    void block (int n)
    {
        leftBuffer.resize ((size_t) n);
        rightBuffer.resize ((size_t) n);
        for (int i = 0; i < n; ++i)
        {
            leftBuffer[(size_t) i] = left (clock + i);
            rightBuffer[(size_t) i] = right (clock + i);
        }
        const float* channels[] { leftBuffer.data(), rightBuffer.data() };
        sidechain::BlockTime t;
        t.playing = playing;
        t.hasPosition = hasPosition;
        t.position = ppq;
        t.tempo = bpm;
        // At 120 BPM and 44100 Hz a block of 512 samples is about 0.0232 quarter notes long.
        t.quartersPerSample = bpm / (60.0 * rate);
        t.barOrigin = 0.0;
        t.barLength = 4.0;
        capture.process (channels, 2, n, t);
        clock += n;
        if (playing)
            ppq += n * t.quartersPerSample;
    }

    void play (double seconds, int blockSize = 512)
    {
        // The last block is shortened, so that exactly the asked number of samples is played and
        // not a whole number of blocks.
        for (juce::int64 end = clock + (juce::int64) (seconds * rate); clock < end;)
            block ((int) std::min ((juce::int64) blockSize, end - clock));
    }

    std::vector<float> leftBuffer, rightBuffer;
};

int stateOf (const Capture& c) { return c.status().state; }
} // namespace

namespace
{
struct RateCase
{
    const char* name;
    double sampleRate;
    // How many input samples become one recorded sample.
    int factor;
    double rate;
};

void PrintTo (const RateCase& c, std::ostream* os) { *os << c.name; }

class SideChainRates : public ::testing::TestWithParam<RateCase>
{
};
} // namespace

TEST_P (SideChainRates, DecimateToNear11025Hz)
{
    const auto& c = GetParam();
    Capture capture;
    ASSERT_TRUE (capture.start (c.sampleRate));
    EXPECT_EQ (capture.factor(), c.factor);
    EXPECT_DOUBLE_EQ (capture.rate(), c.rate);
    // The buffer holds 90 s at the reduced rate, whatever the host's rate is.
    EXPECT_EQ (capture.capacity(), (size_t) (c.rate * 90.0));
    EXPECT_EQ (stateOf (capture), sidechain::waiting);
}

INSTANTIATE_TEST_SUITE_P (Capture, SideChainRates,
                          ::testing::Values (RateCase { "at44100", 44100.0, 4, 11025.0 }, RateCase { "at48000", 48000.0, 4, 12000.0 },
                                             RateCase { "at96000", 96000.0, 9, 96000.0 / 9.0 }, RateCase { "at22050", 22050.0, 2, 11025.0 },
                                             RateCase { "at11025", 11025.0, 1, 11025.0 }, RateCase { "at8000", 8000.0, 1, 8000.0 }),
                          [] (const auto& testCase)
                          { return std::string (testCase.param.name); });

TEST (SideChainCapture, At44100ItCapturesEightBarsFromTheNextBarLine)
{
    Capture capture;
    Host host (capture);
    // The track: a quarter before the first recorded bar line, then full level; left and right differ.
    const juce::int64 barLine = (juce::int64) (1.5 * 44100); // playback starts on beat 2, 3 beats before bar 2
    host.left = [barLine] (juce::int64 i)
    { return i < barLine ? 0.25f : 1.0f; };
    host.right = [barLine] (juce::int64 i)
    { return i < barLine ? 0.25f : 0.5f; };

    ASSERT_TRUE (capture.start (44100.0));
    EXPECT_EQ (capture.capacity(), (size_t) (90 * 11025));

    // Stopped: nothing is recorded, however long.
    host.play (3.0);
    // The stopped host has counted samples too. Setting the count back lines up the track's change
    // of level with the bar line that follows.
    host.clock = 0;
    EXPECT_EQ (stateOf (capture), sidechain::waiting);

    // The host plays from the second beat: still waiting until the next bar line.
    host.ppq = 1.0;
    host.playing = true;
    host.play (1.4);
    EXPECT_EQ (stateOf (capture), sidechain::waiting);
    // Playback has now lasted 1.6 s and the bar line came at 1.5 s. It lies 314 samples into a
    // block, so the recording has to begin in the middle of that block.
    host.play (0.2);
    EXPECT_EQ (stateOf (capture), sidechain::recording);

    // About 15.1 s are recorded after this, which is seven full bars of 2 s and half of the
    // eighth.
    host.play (15.0);
    EXPECT_EQ (stateOf (capture), sidechain::recording);
    EXPECT_EQ (capture.status().bar, 7);
    host.play (1.0);
    EXPECT_EQ (stateOf (capture), sidechain::complete) << "eight bars at 120 BPM take 16 s";
    EXPECT_EQ (capture.status().bar, 8);

    sidechain::Taken taken;
    ASSERT_TRUE (capture.take (taken));
    EXPECT_EQ (stateOf (capture), sidechain::idle);
    EXPECT_EQ (taken.rate, 11025.0);
    EXPECT_EQ (taken.tempo, 120.0);
    // Eight bars of 2 s, and what is left of the block that reached the eighth bar line.
    EXPECT_GE (taken.samples.size(), (size_t) (16 * 11025));
    EXPECT_LE (taken.samples.size(), (size_t) (16 * 11025 + 512 / 4));
    // The first sample is the mean of the four from the bar line on: the channels' mean, nothing earlier.
    EXPECT_EQ (taken.samples.front(), 0.75f);
    EXPECT_EQ (taken.samples.back(), 0.75f);
    EXPECT_FALSE (capture.take (taken)) << "taken once";
}

namespace
{
struct StopCase
{
    const char* name;
    double seconds;
    // Whether the recording is long enough for take to hand it over.
    bool analysed;
};

void PrintTo (const StopCase& c, std::ostream* os) { *os << c.name; }

class SideChainStop : public ::testing::TestWithParam<StopCase>
{
};
} // namespace

TEST_P (SideChainStop, AnalysesOnlyMoreThanHalfASecond)
{
    const auto& c = GetParam();
    Capture capture;
    Host host (capture);
    // C major, a chord a beat, as the host's track.
    const auto music = signals::beatChords ({ { 48, 60, 64, 67 } }, 120.0, (size_t) (44100 * 10), 44100.0);
    // The track repeats after its 10 s, so the index can't run past the end.
    host.left = host.right = [&music] (juce::int64 i)
    { return music[(size_t) i % music.size()]; };
    ASSERT_TRUE (capture.start (44100.0));
    // The position is 0, itself a bar line, so recording starts with the first block and its
    // length is the time played.
    host.playing = true;
    host.play (c.seconds);
    EXPECT_EQ (stateOf (capture), sidechain::recording);
    capture.finishNow();
    // Gives the capture another block after the request, before its result is looked at.
    host.play (0.01);

    sidechain::Taken taken;
    // A recording that is too short is thrown away: take returns false and the capture is idle
    // without ever offering anything.
    EXPECT_EQ (capture.take (taken), c.analysed);
    EXPECT_EQ (stateOf (capture), sidechain::idle);
    if (!c.analysed)
        return;
    // The 441 samples played after finishNow would add about 110 recorded ones, so a tolerance of
    // 2 also shows that they were left out.
    EXPECT_NEAR ((double) taken.samples.size(), c.seconds * 11025.0, 2.0);
    // The host's tempo is passed on as a hint, which is why the result can be compared with
    // exactly 120. Key 0 and degree 0 stand for C and its first chord.
    const auto result = audiochords::analyseSamples (taken.samples, taken.rate, audiochords::sideChainHints (taken.tempo));
    ASSERT_TRUE (result.ok) << result.error;
    EXPECT_EQ (result.tempo, 120.0);
    EXPECT_EQ (result.key, 0);
    EXPECT_EQ (result.progression.slots[0].degree, 0);
}

// Exactly 0.5 s is still too short, so this case guards the edge of the limit.
INSTANTIATE_TEST_SUITE_P (Capture, SideChainStop,
                          ::testing::Values (StopCase { "after0point3s", 0.3, false }, StopCase { "after0point5s", 0.5, false },
                                             StopCase { "after2s", 2.0, true }),
                          [] (const auto& testCase)
                          { return std::string (testCase.param.name); });

TEST (SideChainCapture, AHostThatStopsEndsTheRecording)
{
    // One length on each side of the half second: a stopping host ends both recordings, but only
    // the longer one is kept.
    for (double seconds : { 0.4, 3.0 })
    {
        Capture capture;
        Host host (capture);
        ASSERT_TRUE (capture.start (44100.0));
        host.playing = true;
        host.play (seconds);
        host.playing = false;
        host.play (0.05);
        EXPECT_EQ (stateOf (capture), seconds > 0.5 ? sidechain::complete : sidechain::idle) << seconds;
    }
}

TEST (SideChainCapture, AHostThatJumpsBackBeforeTheStartEndsTheRecording)
{
    Capture capture;
    Host host (capture);
    ASSERT_TRUE (capture.start (44100.0));
    // A bar line, so recording starts there at once. Two seconds later the host is at 12, and
    // going back to 4 puts it before the start.
    host.ppq = 8.0;
    host.playing = true;
    host.play (2.0);
    host.ppq = 4.0; // a loop in the host back to the bar before
    host.play (0.05);
    EXPECT_EQ (stateOf (capture), sidechain::complete);

    // Moving on within the first block's length is no jump.
    Capture second;
    Host other (second);
    ASSERT_TRUE (second.start (44100.0));
    other.ppq = 8.0;
    other.playing = true;
    other.play (1.0);
    // Back to exactly where the recording started, which is not before it, so the recording goes
    // on.
    other.ppq = 8.0;
    other.block (512);
    EXPECT_EQ (stateOf (second), sidechain::recording);
}

TEST (SideChainCapture, EightBarsAt20BpmStopAtAFullBuffer)
{
    // Eight bars at 20 BPM last 96 s; the buffer holds 90 s and is never written past.
    Capture capture;
    Host host (capture);
    host.bpm = 20.0;
    ASSERT_TRUE (capture.start (44100.0));
    host.playing = true;
    // Leaves a tenth of a second of room, so the next second overruns the buffer inside a block.
    host.play (89.9, 4096);
    EXPECT_EQ (stateOf (capture), sidechain::recording);
    host.play (1.0, 4096);
    EXPECT_EQ (stateOf (capture), sidechain::complete);
    // A bar lasts 12 s at this tempo, so 90 s hold seven full bars and half of another.
    EXPECT_EQ (capture.status().bar, 7);
    sidechain::Taken taken;
    ASSERT_TRUE (capture.take (taken));
    EXPECT_EQ (taken.samples.size(), capture.capacity());
}

TEST (SideChainCapture, ANewStartKeepsACaptureThatIsRunningOrWaitsForItsAnalysis)
{
    Capture capture;
    Host host (capture);
    ASSERT_TRUE (capture.start (44100.0));
    EXPECT_FALSE (capture.start (44100.0)) << "waiting";
    host.playing = true;
    host.play (1.0);
    EXPECT_FALSE (capture.start (44100.0)) << "recording";
    host.play (1.0);
    capture.finishNow();
    host.play (0.01);
    ASSERT_EQ (stateOf (capture), sidechain::complete);
    // Asks for another rate on purpose: the rate of 11025 checked below shows that the refused
    // start changed nothing in the waiting recording.
    EXPECT_FALSE (capture.start (48000.0)) << "complete, waiting for the analysis";
    sidechain::Taken taken;
    ASSERT_TRUE (capture.take (taken));
    EXPECT_EQ (taken.rate, 11025.0);
    EXPECT_NEAR ((double) taken.samples.size(), 2.0 * 11025.0, 2.0);
    EXPECT_TRUE (capture.start (48000.0)) << "idle again";
    EXPECT_EQ (capture.rate(), 12000.0);
}

TEST (SideChainCapture, CancelEndsOnlyAWait)
{
    Capture capture;
    Host host (capture);
    ASSERT_TRUE (capture.start (44100.0));
    capture.cancel();
    EXPECT_EQ (stateOf (capture), sidechain::idle);
    host.playing = true;
    // The host passes a bar line at its first sample, where a capture that was still waiting would
    // have started.
    host.play (1.0);
    EXPECT_EQ (stateOf (capture), sidechain::idle) << "nothing records after a cancel";

    ASSERT_TRUE (capture.start (44100.0));
    host.play (2.0); // a second past the bar line at 4 quarter notes
    capture.cancel();
    EXPECT_EQ (stateOf (capture), sidechain::recording) << "a recording ends with its stop button";
    capture.finishNow();
    host.block (512);
    // Complete and not idle, because the second recorded so far is more than the half second a
    // recording needs.
    EXPECT_EQ (stateOf (capture), sidechain::complete);
}

TEST (SideChainCapture, WithoutInputChannelsNothingIsRecorded)
{
    Capture capture;
    ASSERT_TRUE (capture.start (44100.0));
    sidechain::BlockTime t;
    t.playing = true;
    t.hasPosition = true;
    t.quartersPerSample = 120.0 / (60.0 * 44100.0);
    // The 200 blocks cover about 4.6 quarter notes, so a bar line passes and only the missing
    // channels keep the capture waiting.
    for (int b = 0; b < 200; ++b)
    {
        capture.process (nullptr, 0, 512, t);
        t.position += 512 * t.quartersPerSample;
    }
    EXPECT_EQ (stateOf (capture), sidechain::waiting);
}

TEST (SideChainCapture, TheLevelIsADecayingPeak)
{
    Capture capture;
    Host host (capture);
    // A single sample of -0.8 on one side. The mean of the channels is -0.4 and the level is its
    // size, 0.4. Measured after the reduction by four it would be only 0.1.
    host.left = [] (juce::int64 i)
    { return i == 100 ? -0.8f : 0.0f; };
    host.right = [] (juce::int64)
    { return 0.0f; };
    host.block (512);
    EXPECT_EQ (capture.status().level, 0.0f) << "an idle capture does not listen";
    ASSERT_TRUE (capture.start (44100.0));
    // Plays the peak again, since the first time the capture was idle.
    host.clock = 0;
    host.block (512);
    EXPECT_FLOAT_EQ (capture.status().level, 0.4f);
    host.block (512);
    // The second block is silent, so the level falls by the factor for one block.
    EXPECT_FLOAT_EQ (capture.status().level, 0.4f * 0.97f);
}

//==============================================================================
namespace
{
std::unique_ptr<TonvexProcessor> processorWith (deliverable::Kind kind, TonvexProcessor::InputBus input)
{
    const auto type = kind == deliverable::Kind::application ? juce::AudioProcessor::wrapperType_Standalone
                                                             : juce::AudioProcessor::wrapperType_VST3;
    // The wrapper type is set in both places before the processor is built, because its
    // constructor can already depend on it.
    juce::PluginHostType::jucePlugInClientCurrentWrapperType = type;
    juce::AudioProcessor::setTypeOfNextNewPlugin (type);
    auto p = std::make_unique<TonvexProcessor> (input);
    // Put back right after construction, so the type doesn't carry over to a processor that is
    // made later.
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    return p;
}
} // namespace

TEST (SideChainProcessor, TheDeliverablesDeclareNoInput)
{
    for (auto kind : { deliverable::Kind::plugin, deliverable::Kind::application })
    {
        auto p = playtest::makeProcessor (kind);
        EXPECT_EQ (p->getBusCount (true), 0) << kind;
        EXPECT_FALSE (p->hasSideChainInput()) << kind;
        EXPECT_FALSE (p->startSideChain()) << kind;
        EXPECT_EQ (p->sideChain.status().state, sidechain::idle) << kind;
    }
}

TEST (SideChainProcessor, ABuildWithAnInputBusCapturesItsBlocksWithoutAllocating)
{
    auto p = processorWith (deliverable::Kind::plugin, TonvexProcessor::InputBus::sideChain);
    ASSERT_EQ (p->getBusCount (true), 1);
    EXPECT_EQ (p->getBus (true, 0)->getName(), "Sidechain");
    EXPECT_TRUE (p->hasSideChainInput());

    playtest::FakePlayHead head;
    p->setPlayHead (&head);
    constexpr double rate = 44100.0;
    constexpr int blockSize = 512;
    p->prepareToPlay (rate, blockSize);
    ASSERT_TRUE (p->startSideChain());
    EXPECT_FALSE (p->startSideChain());
    EXPECT_EQ (p->sideChain.rate(), 11025.0);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    // Room for the MIDI is reserved in advance, so the buffer doesn't have to grow while
    // allocations are being counted.
    midi.ensureSize (1 << 16);
    double ppq = 0.5;
    const auto playBlocks = [&] (int blocks)
    {
        for (int b = 0; b < blocks; ++b)
        {
            head.info.setIsPlaying (true);
            head.info.setBpm (120.0);
            head.info.setPpqPosition (ppq);
            // The start of the current bar in quarter notes: at position 5.3 it is 4.
            head.info.setPpqPositionOfLastBarStart (std::floor (ppq / 4.0) * 4.0);
            head.info.setTimeSignature (juce::AudioPlayHead::TimeSignature { 4, 4 });
            // Filled afresh for every block, because processBlock gets the same buffer for input
            // and output and may overwrite it.
            for (int i = 0; i < blockSize; ++i)
            {
                buffer.setSample (0, i, 0.3f);
                buffer.setSample (1, i, 0.1f);
            }
            midi.clear();
            p->processBlock (buffer, midi);
            ppq += blockSize * 120.0 / (60.0 * rate);
        }
    };
    playBlocks (8); // the next bar line is 3.5 beats away: still waiting
    EXPECT_EQ (p->sideChain.status().state, sidechain::waiting);
    // About 4.6 quarter notes more bring the position to about 5.3, past the bar line at 4.
    playBlocks (200);
    EXPECT_EQ (p->sideChain.status().state, sidechain::recording);

    // Counting starts with the recording under way, so what the set-up and the start allocate is
    // left out.
    testsupport::AllocationCounter counter;
    playBlocks ((int) (6.0 * rate / blockSize));
    EXPECT_EQ (counter.count(), 0);
    // The position is now about 17.3, which is 13.3 quarter notes after the start at 4: three full
    // bars and part of the fourth.
    EXPECT_EQ (p->sideChain.status().bar, 3);

    p->sideChain.finishNow();
    playBlocks (1);
    sidechain::Taken taken;
    ASSERT_TRUE (p->sideChain.take (taken));
    EXPECT_EQ (taken.tempo, 120.0);
    ASSERT_FALSE (taken.samples.empty());
    EXPECT_FLOAT_EQ (taken.samples.front(), 0.2f) << "the mean of the input bus's two channels";
}

//==============================================================================
TEST (SideChainThreads, TheAudioAndMessageThreadsShareTheCapture)
{
    // An audio thread feeds blocks as fast as it can while the message thread starts captures,
    // cancels and ends them and takes what they recorded.
    Capture capture;
    std::atomic<bool> running { true };
    std::thread audio ([&]
                       {
                           Host host (capture);
                           host.playing = true;
                           host.bpm = 400.0; // eight bars in 4.8 s of samples
                           while (running.load())
                               host.block (256); });

    for (int round = 0; round < 6; ++round)
    {
        // Retried, because start is refused as long as the capture is not idle.
        ASSERT_TRUE (testsupport::waitFor ([&]
                                           { return capture.start (round % 2 == 0 ? 44100.0 : 48000.0); }));
        // True in rounds 1 and 4. The other rounds run until the eight bars are full.
        if (round % 3 == 1)
        {
            capture.cancel(); // a wait, or already a recording: either is sound
            // Ends the capture if cancel came too late and the recording had already begun.
            capture.finishNow();
        }
        ASSERT_TRUE (testsupport::waitFor ([&]
                                           { return capture.status().state == sidechain::complete || capture.status().state == sidechain::idle; }));
        sidechain::Taken taken;
        // False when the capture was cancelled or ended too early, which is a valid outcome here.
        if (capture.take (taken))
        {
            EXPECT_GT (taken.samples.size(), (size_t) (0.5 * taken.rate));
            EXPECT_LE (taken.samples.size(), capture.capacity());
            // The track is 0.5 throughout, so any other value would be a sample that was never
            // written or was read too early.
            for (float x : taken.samples)
                ASSERT_EQ (x, 0.5f);
        }
    }
    running.store (false);
    // The audio thread uses the capture by reference, so it has to end before the capture goes out
    // of scope.
    audio.join();
}
} // namespace sidechaintest
