// The parts leave the processor as MIDI: to the host, to one device per part and to the virtual
// source a host records from. Devices and the source are fakes that log what their sender thread
// handed them.
#include "tests/processor/FakeMidiPorts.h"
#include "tests/processor/PlaybackHarness.h"
#include "tests/support/WaitFor.h"

#include "processor/Preferences.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

namespace midioutputstests
{
using deliverable::Kind;
using playtest::Event;
using playtest::FakePorts;
using playtest::Harness;
using playtest::SentMessage;

namespace
{
constexpr double rate = 48000.0;
constexpr int partCount = 4;
const char* const deviceIds[partCount] { "dev-chords", "dev-bass", "dev-melody", "dev-drums" };

// The processor's own transport plays the default chain with drums.
void playOwnTransport (Harness& h)
{
    h.set ("sync", 0.0f);
    h.set ("drumsOn", 1.0f);
    h.processor().ownPlaying.store (true);
}

// Opens a fake device for every part.
FakePorts& withDevices (Harness& h)
{
    auto& ports = playtest::useFakePorts (h.processor());
    for (int part = 0; part < partCount; ++part)
    {
        ports.presentDevices.insert (deviceIds[part]);
        h.processor().openMidiDevice (part, deviceIds[part]);
    }
    return ports;
}

// Closes every device once its sender has sent what waits (blocks run faster than real time); the
// senders are joined, so the logs are complete.
void closeDevices (TonvexProcessor& p)
{
    for (auto& sender : p.deviceSenders)
        EXPECT_TRUE (testsupport::waitFor ([&]
                                           { return sender == nullptr || sender->queue().size() == 0; }));
    for (int part = 0; part < partCount; ++part)
        p.openMidiDevice (part, {});
}

std::vector<Event> asEvents (const std::vector<SentMessage>& sent)
{
    std::vector<Event> events;
    for (const auto& m : sent)
    {
        Event e;
        e.status = m.status;
        e.data1 = m.data1;
        e.data2 = m.data2;
        e.size = m.size;
        events.push_back (e);
    }
    return events;
}

std::set<int> channelsOf (const std::vector<Event>& events)
{
    std::set<int> channels;
    for (const auto& e : events)
        if (e.status >= 0x80 && e.status < 0xf0)
            channels.insert (e.channel());
    return channels;
}

std::vector<int> allNotesOffChannels (const std::vector<Event>& events)
{
    std::vector<int> channels;
    for (const auto& e : events)
        if (e.size == 3 && e.type() == 0xb0 && e.data1 == 123)
            channels.push_back (e.channel());
    return channels;
}

std::vector<Event> onChannel (const std::vector<Event>& events, int channel)
{
    std::vector<Event> out;
    for (const auto& e : events)
        if (e.status >= 0x80 && e.status < 0xf0 && e.channel() == channel)
            out.push_back (e);
    return out;
}
} // namespace

//==============================================================================
TEST (MidiOutputs, EachDeviceGetsItsPartOnItsChannelAndNothingHangs)
{
    Harness h (Kind::application, 512, rate);
    auto& ports = withDevices (h);
    for (int part = 0; part < partCount; ++part)
        EXPECT_EQ (h.processor().midiOutDeviceNames[(size_t) part], juce::String (deviceIds[part]));

    h.set ("autoMelody", 1.0f);
    h.processor().regenerateMelody();
    playOwnTransport (h);
    h.run ((juce::int64) (rate * 4.0), { 512, 333, 4096 });
    h.processor().ownPlaying.store (false);
    h.run ((juce::int64) (rate * 0.5));
    closeDevices (h.processor());

    const std::array<int, partCount> channels { 1, 2, 3, 10 };
    for (int part = 0; part < partCount; ++part)
    {
        const auto& log = ports.deviceLogs[deviceIds[part]];
        ASSERT_NE (log, nullptr);
        EXPECT_TRUE (log->closed);
        const auto received = asEvents (log->all());
        SCOPED_TRACE (deviceIds[part]);
        EXPECT_EQ (channelsOf (received), (std::set<int> { channels[(size_t) part] }));
        // The same notes as the host got on that channel, in the same order.
        const auto hostNotes = playtest::notesOnly (onChannel (h.events, channels[(size_t) part]));
        const auto deviceNotes = playtest::notesOnly (received);
        ASSERT_FALSE (deviceNotes.empty());
        ASSERT_EQ (deviceNotes.size(), hostNotes.size());
        for (size_t i = 0; i < hostNotes.size(); ++i)
        {
            EXPECT_EQ (deviceNotes[i].status, hostNotes[i].status) << i;
            EXPECT_EQ (deviceNotes[i].data1, hostNotes[i].data1) << i;
        }
        playtest::expectWellFormed (received);
        EXPECT_TRUE (playtest::sounding (received).empty());
    }
}

TEST (MidiOutputs, DeviceMessagesKeepTheirSpacing)
{
    Harness h (Kind::application, 4096, rate);
    auto& ports = playtest::useFakePorts (h.processor());
    ports.presentDevices.insert ("dev");
    h.processor().openMidiDevice (2, "dev");
    h.set ("midiOut", 2.0f);
    // Two played notes 2400 samples (50 ms) apart in one block: the second never leaves before its time.
    const double blockStart = juce::Time::getMillisecondCounterHiRes();
    h.block (4096, { { 0, 0x90, 60, 100, 3 }, { 2400, 0x90, 64, 100, 3 } });
    ASSERT_TRUE (testsupport::waitFor ([&]
                                       { return playtest::notesOnly (asEvents (ports.deviceLogs["dev"]->all())).size() >= 2; }));
    std::vector<double> times;
    for (const auto& m : ports.deviceLogs["dev"]->all())
        if (m.isNoteOn())
            times.push_back (m.atMs);
    ASSERT_EQ (times.size(), 2u);
    EXPECT_GE (times[0], blockStart + 10.0 - 1.0);
    EXPECT_GE (times[1], blockStart + 10.0 + 50.0 - 1.0);
    h.processor().openMidiDevice (2, {});
}

//==============================================================================
struct RoutingCase
{
    const char* name;
    std::function<void (Harness&)> change;
    std::vector<int> allNotesOff; // channels ended at the change, in part order
    std::set<int> channelsAfter; // channels that carry notes after the change
};

void PrintTo (const RoutingCase& c, std::ostream* os) { *os << c.name; }

class MidiRouting : public ::testing::TestWithParam<RoutingCase>
{
};

TEST_P (MidiRouting, AChangeFirstSilencesTheChannelsInForce)
{
    const auto& c = GetParam();
    Harness h (Kind::application, 512, rate);
    auto& ports = withDevices (h);
    playOwnTransport (h);
    h.run ((juce::int64) rate);

    ports.deviceLogs.clear();
    for (int part = 0; part < partCount; ++part)
    {
        ports.presentDevices.insert (deviceIds[part]);
        h.processor().openMidiDevice (part, deviceIds[part]);
    }
    h.events.clear();
    c.change (h);
    h.run ((juce::int64) (rate * 2.0));
    closeDevices (h.processor());

    // The host: All Notes Off on the old channels at the first sample of the change, then the new routing.
    EXPECT_EQ (allNotesOffChannels (h.events), c.allNotesOff);
    for (const auto& e : h.events)
    {
        if (e.size == 3 && e.type() == 0xb0 && e.data1 == 123)
        {
            EXPECT_EQ (e.sample, h.events.front().sample);
        }
    }
    std::set<int> noteChannels;
    for (const auto& e : playtest::notesOnly (h.events))
        noteChannels.insert (e.channel());
    EXPECT_EQ (noteChannels, c.channelsAfter);

    // Each device: first the All Notes Off of its part's old channel (when the routing changed), and
    // last the one it gets when it is closed.
    for (int part = 0; part < partCount; ++part)
    {
        SCOPED_TRACE (deviceIds[part]);
        const auto received = asEvents (ports.deviceLogs[deviceIds[part]]->all());
        const auto offs = allNotesOffChannels (received);
        ASSERT_FALSE (received.empty());
        EXPECT_TRUE (received.back().size == 3 && received.back().data1 == 123);
        if (c.allNotesOff.empty())
        {
            EXPECT_EQ (offs.size(), 1u);
        }
        else
        {
            ASSERT_EQ (offs.size(), 2u);
            EXPECT_EQ (received.front().data1, 123);
            EXPECT_EQ (offs.front(), c.allNotesOff[(size_t) part]);
        }
    }
}

INSTANTIATE_TEST_SUITE_P (
    Cases, MidiRouting,
    ::testing::Values (
        RoutingCase { "bassChannelTwoToFive", [] (Harness& h)
                      { h.set ("midiChBass", 5.0f); },
                      { 1, 2, 3, 10 },
                      { 1, 5, 10 } },
        RoutingCase { "bassSwitchedOff", [] (Harness& h)
                      { h.set ("midiOutBass", 0.0f); },
                      { 1, 2, 3, 10 },
                      { 1, 10 } },
        RoutingCase { "outputSwitchedOff", [] (Harness& h)
                      { h.set ("midiOut", 0.0f); },
                      { 1, 2, 3, 10 },
                      {} },
        RoutingCase { "midiOnly", [] (Harness& h)
                      { h.set ("midiOut", 2.0f); },
                      { 1, 2, 3, 10 },
                      { 1, 2, 10 } },
        RoutingCase { "nothingChanges", [] (Harness&) {}, {}, { 1, 2, 10 } }),
    [] (const auto& testCase)
    { return std::string (testCase.param.name); });

TEST (MidiRoutes, OutputOffSendsNothingAnywhereEvenWithEverySwitchOn)
{
    Harness h (Kind::application, 512, rate);
    h.set ("midiOut", 0.0f);
    auto& ports = withDevices (h);
    playOwnTransport (h);
    h.block (64, { { 10, 0x90, 60, 100, 3 } });
    h.run ((juce::int64) (rate * 2.0));
    closeDevices (h.processor());
    EXPECT_TRUE (h.events.empty());
    // Only the All Notes Off each device gets when it is closed.
    for (int part = 0; part < partCount; ++part)
    {
        const auto received = asEvents (ports.deviceLogs[deviceIds[part]]->all());
        ASSERT_EQ (received.size(), 1u) << deviceIds[part];
        EXPECT_EQ (received[0].data1, 123);
    }
}

TEST (MidiRoutes, PlayedNotesLeaveOnTheMelodyChannel)
{
    Harness h (Kind::application, 512, rate);
    auto& ports = withDevices (h);
    h.set ("midiChMelody", 7.0f);
    h.block (512, { { 100, 0x93, 60, 100, 3 } }); // played on channel 4
    h.block (512, { { 600, 0x83, 60, 0, 3 } });
    closeDevices (h.processor());
    const auto notes = playtest::notesOnly (h.events);
    ASSERT_EQ (notes.size(), 2u);
    EXPECT_EQ (channelsOf (notes), (std::set<int> { 7 }));
    const auto melodyDevice = playtest::notesOnly (asEvents (ports.deviceLogs["dev-melody"]->all()));
    ASSERT_EQ (melodyDevice.size(), 2u);
    EXPECT_EQ (melodyDevice[0].channel(), 7);
}

//==============================================================================
struct SavedDeviceCase
{
    const char* name;
    std::set<juce::String> present;
    juce::String saved;
    juce::String openedAfter;
    juce::String savedAfter;
};

void PrintTo (const SavedDeviceCase& c, std::ostream* os) { *os << c.name; }

class SavedMidiDevices : public ::testing::TestWithParam<SavedDeviceCase>
{
};

TEST_P (SavedMidiDevices, OpenAtTheFirstPreparation)
{
    const auto& c = GetParam();
    prefs::setAndSave ("midiDev1", c.saved);
    auto p = playtest::makeProcessor (Kind::application);
    auto& ports = playtest::useFakePorts (*p);
    ports.presentDevices = c.present;
    p->prepareToPlay (rate, 512);
    EXPECT_EQ (p->midiOutDeviceNames[1], c.openedAfter);
    EXPECT_EQ (TonvexProcessor::savedMidiDevice (1), c.savedAfter);
    EXPECT_TRUE (p->midiOutDeviceNames[0].isEmpty());

    // Only the first preparation opens them.
    p->openMidiDevice (1, {});
    p->prepareToPlay (rate, 512);
    EXPECT_TRUE (p->midiOutDeviceNames[1].isEmpty());
}

INSTANTIATE_TEST_SUITE_P (
    Cases, SavedMidiDevices,
    ::testing::Values (SavedDeviceCase { "presentDeviceOpens", { "synth-a" }, "synth-a", "synth-a", "synth-a" },
                       SavedDeviceCase { "missingDeviceKeepsTheChoice", { "synth-b" }, "synth-a", "", "synth-a" },
                       SavedDeviceCase { "noChoiceOpensNothing", { "synth-a" }, "", "", "" }),
    [] (const auto& testCase)
    { return std::string (testCase.param.name); });

TEST (MidiDevices, ThePluginOpensNoSavedDevice)
{
    prefs::setAndSave ("midiDev0", "synth-a");
    auto p = playtest::makeProcessor (Kind::plugin);
    auto& ports = playtest::useFakePorts (*p);
    ports.presentDevices = { "synth-a" };
    p->prepareToPlay (rate, 512);
    EXPECT_TRUE (p->midiOutDeviceNames[0].isEmpty());
    EXPECT_TRUE (ports.deviceLogs.empty());
}

TEST (MidiDevices, APickThatFailsClearsTheChoiceAndAReplacedDeviceIsSilenced)
{
    auto p = playtest::makeProcessor (Kind::application);
    auto& ports = playtest::useFakePorts (*p);
    ports.presentDevices = { "old", "new" };
    p->prepareToPlay (rate, 512);

    p->openMidiDevice (1, "old");
    EXPECT_EQ (TonvexProcessor::savedMidiDevice (1), "old");
    auto oldLog = ports.deviceLogs["old"];
    p->openMidiDevice (1, "new");
    EXPECT_TRUE (oldLog->closed);
    const auto oldSent = oldLog->all();
    ASSERT_EQ (oldSent.size(), 1u);
    EXPECT_TRUE (oldSent[0].isController (123));
    EXPECT_EQ (oldSent[0].channel(), 2); // the bass channel in force
    EXPECT_EQ (p->midiOutDeviceNames[1], "new");
    EXPECT_EQ (TonvexProcessor::savedMidiDevice (1), "new");

    p->openMidiDevice (1, "gone");
    EXPECT_TRUE (p->midiOutDeviceNames[1].isEmpty());
    EXPECT_TRUE (TonvexProcessor::savedMidiDevice (1).isEmpty());
    EXPECT_TRUE (ports.deviceLogs["new"]->closed);

    p->openMidiDevice (7, "new"); // parts beyond the last are the drums
    EXPECT_EQ (p->midiOutDeviceNames[3], "new");
    EXPECT_EQ (TonvexProcessor::savedMidiDevice (3), "new");
}

//==============================================================================
namespace
{
// A plug-in with the virtual source open on a fake port, its host playing.
struct SourceRig
{
    SourceRig() : h (Kind::plugin, 512, rate), ports (playtest::useFakePorts (h.processor()))
    {
        h.processor().updateMidiOutPort();
        h.hostPlays (0.0);
    }

    std::shared_ptr<playtest::PortLog> log() { return ports.virtualLogs.back(); }

    // The probes the source sent so far, as the host would route them back into the plug-in.
    std::vector<Event> probesBack()
    {
        std::vector<Event> back;
        for (const auto& m : log()->all())
            if (m.isController (118) || m.isController (119))
                back.push_back ({ h.clock, m.status, m.data1, m.data2, 3 });
        return back;
    }

    // Blocks in real time until a probe has come back through the input.
    void loopBack()
    {
        ASSERT_TRUE (testsupport::waitFor ([&]
                                           { return probesBack().size() >= 2; }));
        h.block (512, probesBack());
        ASSERT_TRUE (h.processor().midiLoopDetected.load());
    }

    Harness h;
    FakePorts& ports;
};
} // namespace

TEST (VirtualSource, OpensOnlyInThePluginWhileARecordSwitchIsOn)
{
    {
        Harness app (Kind::application, 512, rate);
        auto& ports = playtest::useFakePorts (app.processor());
        app.processor().updateMidiOutPort();
        EXPECT_EQ (ports.virtualAttempts, 0);
        EXPECT_EQ (app.processor().virtualPort, nullptr);
    }

    Harness h (Kind::plugin, 512, rate);
    auto& p = h.processor();
    auto& ports = playtest::useFakePorts (p);
    ports.virtualFails = true;
    p.updateMidiOutPort();
    p.updateMidiOutPort();
    EXPECT_EQ (ports.virtualAttempts, 2) << "a source that cannot be made is tried again at every call";
    EXPECT_FALSE (p.portActive.load());

    ports.virtualFails = false;
    p.updateMidiOutPort();
    ASSERT_NE (p.virtualPort, nullptr);
    EXPECT_EQ (ports.virtualName, "Quellory");
    EXPECT_TRUE (p.portActive.load());
    EXPECT_TRUE (p.portSender.isThreadRunning());
    EXPECT_EQ (p.portSender.getThreadName(), "Quellory MIDI out");

    for (const char* id : { "recordChords", "recordBass", "recordMelody" })
        h.set (id, 0.0f);
    h.set ("autoMelody", 1.0f);
    h.set ("recordMelody", 1.0f);
    p.updateMidiOutPort();
    EXPECT_NE (p.virtualPort, nullptr) << "the composed melody is recorded";

    h.set ("recordMelody", 0.0f);
    p.updateMidiOutPort();
    EXPECT_EQ (p.virtualPort, nullptr);
    EXPECT_FALSE (p.portActive.load());
    EXPECT_FALSE (p.portSender.isThreadRunning());
    EXPECT_TRUE (ports.virtualLogs.back()->closed);
}

TEST (VirtualSource, ProbesOnChannelSixteenAndNoNotesUntilOneComesBack)
{
    SourceRig rig;
    rig.h.run ((juce::int64) (rate * 2.0)); // faster than real time: at least one probe
    ASSERT_TRUE (testsupport::waitFor ([&]
                                       { return rig.probesBack().size() >= 2; }));
    for (const auto& m : rig.log()->all())
    {
        EXPECT_FALSE (m.isNoteOn() || m.isNoteOff()) << "a note reached the source before the loop was seen";
        EXPECT_EQ (m.status, 0xbf);
    }
    const auto probes = rig.probesBack();
    EXPECT_EQ (probes[0].data1, 118);
    EXPECT_EQ (probes[1].data1, 119);
    EXPECT_FALSE (rig.h.processor().portLive.load());

    // Probes keep leaving every 200 ms, also while nothing is recorded.
    rig.log()->clear();
    const double start = juce::Time::getMillisecondCounterHiRes();
    for (int i = 0; i < 40; ++i)
    {
        rig.h.block (512);
        juce::Thread::sleep (25);
    }
    const double elapsed = juce::Time::getMillisecondCounterHiRes() - start;
    ASSERT_TRUE (testsupport::waitFor ([&]
                                       { return rig.h.processor().portSender.queue().size() == 0; }));
    const auto probeCount = (double) rig.probesBack().size() / 2.0;
    EXPECT_GE (probeCount, 2.0);
    EXPECT_LE (probeCount, elapsed / 200.0 + 2.0); // one may have been on its way when the log was cleared
}

TEST (VirtualSource, RecordsThePartsOnTheirChannelsWhileTheLoopHolds)
{
    SourceRig rig;
    auto& p = rig.h.processor();
    rig.h.run ((juce::int64) (rate * 1.1)); // into the second chord: notes sound now

    // What sounds when recording starts goes out at once, at velocity 90, on the source's channels.
    rig.loopBack();
    ASSERT_TRUE (p.portLive.load());
    std::set<std::pair<int, int>> soundingNow;
    for (int i = 0; i < p.heldNotes.size(); ++i)
        if (p.heldNotes[i].tag < 0)
            soundingNow.insert ({ p.heldNotes[i].channel == 2 ? 16 : 15, p.heldNotes[i].note });
    ASSERT_FALSE (soundingNow.empty());
    ASSERT_TRUE (testsupport::waitFor ([&]
                                       { return playtest::notesOnly (asEvents (rig.log()->all())).size() >= soundingNow.size(); }));
    const auto atStart = playtest::notesOnly (asEvents (rig.log()->all()));
    std::set<std::pair<int, int>> sentAtOnce;
    for (size_t i = 0; i < soundingNow.size(); ++i)
    {
        EXPECT_TRUE (atStart[i].isNoteOn());
        EXPECT_EQ (atStart[i].data2, 90);
        sentAtOnce.insert ({ atStart[i].channel(), atStart[i].data1 });
    }
    EXPECT_EQ (sentAtOnce, soundingNow);

    // Two more seconds with the loop alive: the chain plays on into the source.
    for (int i = 0; i < 200; ++i)
        rig.h.block (512, rig.probesBack());
    ASSERT_TRUE (p.portLive.load());

    // Every record switch off: whatever sounds ends at the next block; the source closes later.
    for (const char* id : { "recordChords", "recordBass", "recordMelody" })
        rig.h.set (id, 0.0f);
    p.updateMidiOutPort();
    EXPECT_NE (p.virtualPort, nullptr) << "kept open until the falling edge has ended the notes";
    rig.h.block (512);
    EXPECT_FALSE (p.portLive.load());
    rig.h.block (512);
    p.updateMidiOutPort();
    EXPECT_EQ (p.virtualPort, nullptr);

    const auto sent = asEvents (rig.log()->all());
    const auto channels = channelsOf (playtest::notesOnly (sent));
    EXPECT_TRUE (channels.count (15) == 1) << "chords on channel 15";
    EXPECT_TRUE (channels.count (16) == 1) << "bass on channel 16";
    for (int c : channels)
        EXPECT_TRUE (c == 15 || c == 16) << c;
    playtest::expectWellFormed (playtest::notesOnly (sent));
    EXPECT_TRUE (playtest::sounding (sent).empty());
}

TEST (VirtualSource, TheTimerOpensAndClosesIt)
{
    auto p = playtest::makeProcessor (Kind::plugin);
    auto& ports = playtest::useFakePorts (*p);
    auto* mm = juce::MessageManager::getInstance();
    for (int i = 0; i < 40 && p->virtualPort == nullptr; ++i)
        mm->runDispatchLoopUntil (50);
    EXPECT_NE (p->virtualPort, nullptr);
    EXPECT_GE (ports.virtualAttempts, 1);

    for (const char* id : { "recordChords", "recordBass", "recordMelody" })
        p->parameters.getParameter (id)->setValueNotifyingHost (0.0f);
    for (int i = 0; i < 40 && p->virtualPort != nullptr; ++i)
        mm->runDispatchLoopUntil (50);
    EXPECT_EQ (p->virtualPort, nullptr);
}

//==============================================================================
namespace
{
// The constructor opens the system's virtual source where the system has a MIDI sequencer; the
// tests below start without it. The record switches stay as they were.
void closeTheSystemsSource (Harness& h)
{
    const char* const switches[] { "recordChords", "recordBass", "recordMelody" };
    std::vector<float> before;
    for (const char* id : switches)
    {
        before.push_back (h.processor().parameters.getRawParameterValue (id)->load());
        h.set (id, 0.0f);
    }
    h.processor().updateMidiOutPort();
    for (size_t i = 0; i < before.size(); ++i)
        h.set (switches[i], before[i]);
}

// The block clock of the due-time tests: it moves only as the test plays samples.
double testClockMs = 0.0;
double testClock() { return testClockMs; }

struct Due
{
    int status = 0, note = 0, velocity = 0;
    double dueMs = 0.0;
};

// The virtual source's queue without its sender: what the audio thread put there, in order.
std::vector<midiout::TimedMessage> takeQueued (TonvexProcessor& p)
{
    std::vector<midiout::TimedMessage> out;
    midiout::TimedMessage m;
    while (p.portSender.queue().peek (m))
    {
        out.push_back (m);
        p.portSender.queue().pop();
    }
    return out;
}

// A plug-in whose host plays and records from the virtual source (the loop probe came back), then
// plays `total` samples in host blocks of `hostBlock` while the clock moves with the samples.
// Returns the notes the source was given, with their due times.
std::vector<Due> dueTimesOfTheSource (int hostBlock, int total)
{
    Harness h (Kind::plugin, 512, rate); // announced blocks of 512
    auto& p = h.processor();
    closeTheSystemsSource (h);
    testClockMs = 100000.0;
    p.millisecondClock = &testClock;
    const auto play = [&] (int n, const std::vector<Event>& in = {})
    {
        h.block (n, in);
        testClockMs += n * 1000.0 / rate;
    };

    h.hostPlays (0.0);
    p.portActive = true; // the source is open; the test reads its queue instead of a sender
    play (512);
    std::vector<Event> probes;
    for (const auto& m : takeQueued (p))
        if (m.bytes[0] == 0xbf)
            probes.push_back ({ h.clock, m.bytes[0], m.bytes[1], m.bytes[2], 3 });
    EXPECT_EQ (probes.size(), 2u);
    play (512, probes);
    EXPECT_TRUE (p.portLive.load()) << "the host records from the source";
    takeQueued (p);

    for (int done = 0; done < total; done += hostBlock)
        play (hostBlock);

    std::vector<Due> notes;
    for (const auto& m : takeQueued (p))
        if ((m.bytes[0] & 0xe0) == 0x80) // note-ons and note-offs
            notes.push_back ({ m.bytes[0], m.bytes[1], m.bytes[2], m.dueMs });
    p.portActive = false;
    return notes;
}
} // namespace

TEST (VirtualSource, ABlockLongerThanAnnouncedIsDueAsItsSectionsWouldBe)
{
    // 4096 samples at 48 kHz are 85 ms of music: played in eight sections of 512, their notes are
    // due when eight blocks of 512 arriving one after another would have them due.
    // Half a second of chords and bass, well within the 700 ms a returned probe keeps the source live.
    constexpr int total = 6 * 4096;
    const auto sections = dueTimesOfTheSource (4096, total);
    const auto blocks = dueTimesOfTheSource (512, total);

    ASSERT_GE (blocks.size(), 8u);
    ASSERT_EQ (sections.size(), blocks.size());
    for (size_t i = 0; i < blocks.size(); ++i)
    {
        EXPECT_EQ (sections[i].status, blocks[i].status) << i;
        EXPECT_EQ (sections[i].note, blocks[i].note) << i;
        EXPECT_EQ (sections[i].velocity, blocks[i].velocity) << i;
        EXPECT_NEAR (sections[i].dueMs, blocks[i].dueMs, 1e-6) << "note " << i;
    }
    EXPECT_GT (blocks.back().dueMs - blocks.front().dueMs, 200.0) << "the notes spread over what was played";
}

TEST (VirtualSource, ClosingWhileBlocksPlayNeverFeedsASenderThatStops)
{
    // The audio thread pushes loop probes in every block (its clock jumps a probe interval each
    // time) while the message thread opens and closes the source as fast as it can. A block that saw
    // the source open just before it closed must not push into the queue being emptied; the thread
    // sanitizer build sees every such push.
    Harness h (Kind::plugin, 512, rate);
    auto& p = h.processor();
    closeTheSystemsSource (h);
    auto& ports = playtest::useFakePorts (p);
    static double clock = 0.0; // read by the audio thread only
    p.millisecondClock = []
    { return clock += 250.0; };
    h.record = false;

    std::atomic<bool> done { false };
    std::atomic<int> blocks { 0 };
    std::thread audio ([&]
                       {
                           while (!done.load())
                           {
                               h.block (512);
                               blocks.fetch_add (1);
                           } });

    int cycles = 0;
    for (; cycles < 1000; ++cycles)
    {
        h.set ("recordChords", 1.0f);
        p.updateMidiOutPort();
        std::this_thread::yield();
        h.set ("recordChords", 0.0f);
        h.set ("recordBass", 0.0f);
        h.set ("recordMelody", 0.0f);
        p.updateMidiOutPort();
    }
    done = true;
    audio.join();

    EXPECT_GT (blocks.load(), 0);
    EXPECT_EQ (ports.virtualAttempts, cycles);
    EXPECT_EQ (p.virtualPort, nullptr);
    EXPECT_FALSE (p.portSender.isThreadRunning());
}
} // namespace midioutputstests
