#include "tests/processor/FakeMidiPorts.h"
#include "tests/processor/PlaybackHarness.h"
#include "tests/support/AllocationCounter.h"

#include "instruments/Synthesis.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <thread>

namespace realtimetests
{
using deliverable::Kind;
using playtest::Harness;

namespace
{
constexpr double rate = 48000.0;

void dense (Harness& h, int style)
{
    h.set ("style", (float) style);
    h.set ("autoMelody", 1.0f);
    h.set ("underMelody", 1.0f);
    h.set ("drumsOn", 1.0f);
    h.set ("drumComplexity", 0.95f);
    h.set ("melIntensity", 1.0f);
    h.set ("melComplexity", 1.0f);
    h.set ("humanize", 0.5f);
    h.set ("humanizeVel", 0.5f);
    h.set ("swing", 0.3f);
    h.set ("tempo", 200.0f);
}
} // namespace

class RealTime : public ::testing::TestWithParam<Kind>
{
};

TEST_P (RealTime, DensePlaybackInEveryStyleAllocatesNothing)
{
    Harness h (GetParam(), 512, rate);
    auto& p = h.processor();
    {
        const juce::SpinLock::ScopedLockType sl (p.progressionLock);
        p.progression = playtest::chainOf (32, 1.0);
    }
    h.record = false;
    h.set ("sync", 0.0f);
    const int styles = (int) theory::builtinStyles().size();

    // Warm-up: one pass over every style, with the melody composed for it.
    dense (h, 0);
    p.regenerateMelody();
    p.ownPlaying.store (true);
    for (int style = 0; style < styles; ++style)
    {
        h.set ("style", (float) style);
        h.run ((juce::int64) (rate * 1.0), { 512, 4096, 17 });
    }

    // A whole minute in every style (the plug-in), with blocks of every size (4096 is more than announced) and an
    // audition on the way. Parameters are changed outside the counted spans: the framework's
    // parameter objects may allocate when they tell their listeners.
    // The application renders every part besides, which costs the sanitizer build several times as
    // much: six seconds (three chords of the chain) of every style keep it well within the test's time.
    const std::vector<int> sizes { 512, 4096, 1, 17, 333, 512, 512, 4096 };
    const auto samples = (juce::int64) (rate * (GetParam() == Kind::application ? 6.0 : 60.0));
    juce::int64 allocations = 0;
    for (int style = 0; style < styles; ++style)
    {
        h.set ("style", (float) style);
        theory::Slot audition;
        audition.degree = style % 7;
        p.pushAudition (audition);

        testsupport::AllocationCounter counter;
        h.run (samples, sizes);
        EXPECT_EQ (counter.count(), 0) << theory::builtinStyles()[(size_t) style].name;
        allocations += counter.count();
    }
    EXPECT_EQ (allocations, 0);
}

INSTANTIATE_TEST_SUITE_P (BothDeliverables, RealTime, ::testing::Values (Kind::application, Kind::plugin),
                          [] (const auto& testCase)
                          { return std::string (testCase.param == Kind::application ? "application" : "plugin"); });

TEST (RealTime, MidiOutputsToTheVirtualSourceAndDevicesAllocateNothing)
{
    // The plug-in records through the virtual source while its host plays, and every part also goes
    // to a device of its own: both sender paths are fed from the audio thread.
    Harness h (Kind::plugin, 512, rate);
    auto& p = h.processor();
    auto& ports = playtest::useFakePorts (p);
    {
        const juce::SpinLock::ScopedLockType sl (p.progressionLock);
        p.progression = playtest::chainOf (32, 1.0);
    }
    dense (h, 0);
    h.record = false;
    p.regenerateMelody();
    p.updateMidiOutPort();
    ASSERT_NE (p.virtualPort, nullptr);
    for (int part = 0; part < 4; ++part)
    {
        ports.presentDevices.insert ("device " + juce::String (part));
        p.openMidiDevice (part, "device " + juce::String (part));
    }
    // The host routes the source back into the plug-in: its probes count as come back.
    p.loopEchoTime = 1.0e300;
    h.hostPlays (0.0, 200.0);
    h.run ((juce::int64) (rate * 2.0), { 512, 4096, 17 });
    ASSERT_TRUE (p.portLive.load());

    const std::vector<int> sizes { 512, 4096, 1, 17, 333, 512 };
    testsupport::AllocationCounter counter;
    h.run ((juce::int64) (rate * 60.0), sizes);
    EXPECT_EQ (counter.count(), 0);

    // The falling edge on the way out allocates nothing either.
    h.set ("recordChords", 0.0f);
    h.set ("recordBass", 0.0f);
    h.set ("recordMelody", 0.0f);
    testsupport::AllocationCounter atTheEdge;
    h.run (4096, sizes);
    EXPECT_EQ (atTheEdge.count(), 0);
    EXPECT_FALSE (p.portLive.load());
}

TEST (RealTimeTake, RecordingATakeAllocatesNothing)
{
    // The take's stages run in every block while a take records: its notes go into the record ring,
    // the mix and the four part buses into the writers' rings.
    Harness h (Kind::application, 512, rate);
    auto& p = h.processor();
    {
        const juce::SpinLock::ScopedLockType sl (p.progressionLock);
        p.progression = playtest::chainOf (8, 1.0);
    }
    h.record = false;
    h.set ("sync", 0.0f);
    dense (h, 0);
    p.regenerateMelody();
    p.ownPlaying.store (true);
    h.run ((juce::int64) (rate * 1.0), { 512, 4096, 17 });

    juce::String error;
    ASSERT_TRUE (takes::startTake (p, error)) << error;
    juce::int64 allocations = 0;
    const std::vector<int> sizes { 512, 4096, 1, 17, 333 };
    // A device hands over blocks no faster than real time; the harness runs far faster, so each half
    // second waits for the take's thread to empty the ring, or a loaded machine drops blocks the
    // test would take for lost audio.
    const auto ringEmptied = [&p]
    {
        const auto& writer = p.takeWriters.mixWriter;
        const auto deadline = juce::Time::getMillisecondCounter() + 20000;
        while (writer != nullptr && writer->framesWritten() < p.takeWriters.mixFramesWritten.load() && juce::Time::getMillisecondCounter() < deadline)
            juce::Thread::sleep (2);
    };
    for (int half = 0; half < 16; ++half)
    {
        {
            testsupport::AllocationCounter counter;
            h.run ((juce::int64) (rate * 0.5), sizes);
            allocations += counter.count();
        }
        ringEmptied();
    }
    EXPECT_GT (p.takeWriters.mixFramesWritten.load(), (juce::int64) (rate * 7.0)) << "the take received the audio";
    p.drainRecordFifo();
    EXPECT_GT (p.recordedEventCount, 0) << "the take received the notes";
    takes::stopTake (p);
    p.stopTakeWriters();
    EXPECT_EQ (allocations, 0);
}

TEST (RealTimeRandom, SynthesisRandomAllocatesNothingOnANewThread)
{
    int64_t counted = -1;
    float value = -1.0f;
    std::thread fresh ([&]
                       {
        testsupport::AllocationCounter counter;
        value = synth::synthesisRandom().nextFloat();
        counted = counter.count(); });
    fresh.join();
    EXPECT_EQ (counted, 0);
    EXPECT_GE (value, 0.0f);
    EXPECT_LT (value, 1.0f);
}

TEST (RealTimeRandom, SynthesisRandomRepeatsAfterReseeding)
{
    auto& random = synth::synthesisRandom();
    random.setSeed (42);
    const float a = random.nextFloat(), b = random.nextFloat();
    random.setSeed (42);
    EXPECT_EQ (random.nextFloat(), a);
    EXPECT_EQ (random.nextFloat(), b);
    juce::Random reference (42);
    random.setSeed (42);
    EXPECT_EQ (random.nextFloat(), reference.nextFloat());
}
} // namespace realtimetests
