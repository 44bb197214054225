// Whatever a host sends, what leaves for the host and the devices stays well-formed and every
// note that starts also ends.
#include "tests/processor/FakeMidiPorts.h"
#include "tests/processor/PlaybackHarness.h"

#include <gtest/gtest.h>

#include <functional>

namespace midioutputsbadinputtests
{
using deliverable::Kind;
using playtest::Event;

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;

// The fill function runs once for every bad block and receives that block's length. The name
// becomes part of the test's name, so it may contain only letters, digits and underscores.
struct BadInputCase
{
    const char* name;
    int blockLength;
    std::function<void (juce::MidiBuffer&, int length)> fill;
};

void PrintTo (const BadInputCase& c, std::ostream* os) { *os << c.name; }

// Takes at most 16 bytes, the size of the local array. Each value is cut to 8 bits, but values
// from 128 to 255 pass unchanged, so malformed data can be built here.
void add (juce::MidiBuffer& buffer, std::initializer_list<int> bytes, int sample)
{
    juce::uint8 data[16] {};
    int size = 0;
    for (int b : bytes)
        data[size++] = (juce::uint8) b;
    buffer.addEvent (data, size, sample);
}

// Checks one stream of events: status bytes first, data bytes below 128 in short messages, and
// the notes that sound at the end.
std::map<std::pair<int, int>, int> checkStream (const std::vector<Event>& events, const char* where)
{
    for (const auto& e : events)
    {
        EXPECT_GE (e.status, 0x80) << where << ": a message without a status byte";
        // Only channel messages are held to the data limit. System messages start at 0xf0, and for
        // longer ones an Event keeps just the first three bytes.
        if (e.status < 0xf0 && e.size <= 3)
        {
            EXPECT_LT (e.data1, 128) << where;
            EXPECT_LT (e.data2, 128) << where;
        }
    }
    return playtest::sounding (events);
}

// Bytes a short message does not have are stored as 0 instead of being read past its end. Sample
// positions stay relative to their own block.
std::vector<Event> eventsOf (const juce::MidiBuffer& buffer)
{
    std::vector<Event> out;
    for (const auto meta : buffer)
    {
        Event e;
        e.sample = meta.samplePosition;
        e.size = meta.numBytes;
        e.status = meta.data[0];
        e.data1 = meta.numBytes > 1 ? meta.data[1] : 0;
        e.data2 = meta.numBytes > 2 ? meta.data[2] : 0;
        out.push_back (e);
    }
    return out;
}
} // namespace

class MidiOutputsBadInput : public ::testing::TestWithParam<BadInputCase>
{
};

TEST_P (MidiOutputsBadInput, NothingBreaksAndEveryNoteEnds)
{
    const auto& c = GetParam();
    auto p = playtest::makeProcessor (Kind::application);
    auto& ports = playtest::useFakePorts (*p);
    // Takes the value in the parameter's own units, such as note 108, and converts it to the 0 to
    // 1 range that the host call expects.
    auto set = [&] (const char* id, float value)
    {
        auto* parameter = p->parameters.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    };
    set ("midiOut", 1.0f);
    set ("sync", 0.0f);
    set ("melHi", 108.0f);
    p->prepareToPlay (rate, blockSize);
    // The fake ports must know the names before they are opened, because a device that is not
    // present does not open.
    ports.presentDevices = { "chords", "melody" };
    p->openMidiDevice (0, "chords");
    p->openMidiDevice (2, "melody");
    p->ownPlaying.store (true);

    // Large enough for the longest block used here, 4096 samples; play passes on a view of the
    // first part without copying.
    juce::AudioBuffer<float> audio (2, 8192);
    juce::MidiBuffer midi;
    std::vector<Event> host;
    auto play = [&] (int length, const std::function<void (juce::MidiBuffer&, int)>& fill)
    {
        // The one buffer carries the input into processBlock and the output back out, so it must
        // be emptied before each block, or the previous output would return as input.
        midi.clear();
        if (fill)
            fill (midi, length);
        juce::AudioBuffer<float> view (audio.getArrayOfWritePointers(), 2, 0, length);
        p->processBlock (view, midi);
        for (auto& e : eventsOf (midi))
            host.push_back (e);
    };

    // 20 blocks of 512 are 10240 samples, about 213 ms at 48 kHz, so the bad input meets a
    // transport that is already running.
    for (int i = 0; i < 20; ++i)
        play (blockSize, nullptr);
    // Repeating the block also brings the input in on top of whatever state the previous round
    // left behind.
    for (int i = 0; i < 3; ++i)
        play (c.blockLength, c.fill);
    for (int i = 0; i < 20; ++i)
        play (blockSize, nullptr);

    // Every key let go, the transport stopped: nothing may sound anywhere afterwards.
    play (blockSize, [] (juce::MidiBuffer& m, int)
          {
        // Releases all 16 x 128 keys, because some cases leave one down. Only then is a note that
        // still sounds the processor's doing and not the input's.
        for (int channel = 1; channel <= 16; ++channel)
            for (int note = 0; note < 128; ++note)
                m.addEvent (juce::MidiMessage::noteOff (channel, note), 0); });
    p->ownPlaying.store (false);
    for (int i = 0; i < 20; ++i)
        play (blockSize, nullptr);
    // An empty name closes the device. This comes before the logs are read, so that its sender
    // adds nothing more while they are checked.
    p->openMidiDevice (0, {});
    p->openMidiDevice (2, {});

    EXPECT_TRUE (checkStream (host, "host").empty()) << "a note is left hanging at the host";
    for (const char* device : { "chords", "melody" })
    {
        std::vector<Event> received;
        // The log's messages are given sample 0, since only their order matters for finding notes
        // that still sound.
        for (const auto& m : ports.deviceLogs[device]->all())
            received.push_back ({ 0, m.status, m.data1, m.data2, m.size });
        // A device that received nothing would pass the next check without having tested anything.
        EXPECT_FALSE (received.empty()) << device;
        EXPECT_TRUE (checkStream (received, device).empty()) << "a note is left hanging on " << device;
    }
}

INSTANTIATE_TEST_SUITE_P (
    Cases, MidiOutputsBadInput,
    ::testing::Values (
        BadInputCase { "tenThousandEventsInOneBlock", 4096,
                       [] (juce::MidiBuffer& m, int length)
                       {
                           // The fixed seed sits inside the function, so each of the three blocks
                           // gets the same 10000 events and a failure can be repeated.
                           juce::Random random (3);
                           for (int i = 0; i < 5000; ++i)
                           {
                               // The start is at most length - 2, so the note-off one sample later
                               // still lies inside the block: for 4096 samples, 4094 and 4095.
                               const int note = random.nextInt (128), at = random.nextInt (length - 1);
                               // The velocity runs from 1 to 127; 0 would make this a note-off.
                               add (m, { 0x90, note, 1 + random.nextInt (127) }, at);
                               add (m, { 0x80, note, 0 }, at + 1);
                           }
                       } },
        BadInputCase { "runningStatusDataWithoutStatus", blockSize,
                       [] (juce::MidiBuffer& m, int)
                       {
                           add (m, { 0x90, 60, 100 }, 0);
                           add (m, { 62, 100 }, 10);
                           add (m, { 64 }, 20);
                           add (m, { 0x80, 60, 0 }, 30);
                       } },
        BadInputCase { "systemExclusive", blockSize,
                       [] (juce::MidiBuffer& m, int)
                       {
                           // Longer than three bytes, so checkStream asks only for a status byte
                           // if these come out again.
                           add (m, { 0xf0, 0x7e, 0x7f, 0x06, 0x01, 0xf7 }, 5);
                           add (m, { 0xf0, 0x43, 0x10, 0x4c, 0x00, 0x00, 0x7e, 0x00, 0xf7 }, 6);
                           add (m, { 0x90, 64, 90 }, 7);
                           add (m, { 0x80, 64, 0 }, 8);
                       } },
        BadInputCase { "positionsOutsideTheBlock", blockSize,
                       [] (juce::MidiBuffer& m, int length)
                       {
                           // The buffer orders events by position, so note 67 starts first and
                           // ends last. Note 69 has its note-off at -1, before its note-on at
                           // 1412, and stays down until the final release of all keys.
                           add (m, { 0x90, 67, 90 }, -500);
                           add (m, { 0x90, 69, 90 }, length + 900);
                           add (m, { 0x80, 67, 0 }, length * 10);
                           add (m, { 0x80, 69, 0 }, -1);
                       } },
        BadInputCase { "notesAtTheTopAndDataAbove127", blockSize,
                       [] (juce::MidiBuffer& m, int)
                       {
                           for (int note : { 120, 126, 127 })
                               add (m, { 0x90, note, 127 }, 1);
                           // 200 and 255 both lie above 127, the highest value a MIDI data byte
                           // may hold.
                           add (m, { 0x90, 200, 255 }, 2);
                           add (m, { 0xb0, 7, 300 }, 3);
                           for (int note : { 120, 126, 127 })
                               add (m, { 0x80, note, 0 }, 4);
                       } }),
    [] (const auto& testCase)
    { return std::string (testCase.param.name); });
} // namespace midioutputsbadinputtests
