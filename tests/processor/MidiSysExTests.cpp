// System exclusive messages on their way to the MIDI devices: whole, in order with the notes
// around them, without taking the room kept for note-offs, and without allocation on the audio
// thread.
#include "tests/processor/FakeMidiPorts.h"
#include "tests/processor/PlaybackHarness.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/WaitFor.h"

#include <gtest/gtest.h>

#include <functional>

namespace midisysextests
{
using midiout::TimedMessage;
using midiout::TimedQueue;
using midiout::timed;

namespace
{
constexpr double rate = 48000.0;

// Builds a message of exactly size bytes, with 0xf0 and 0xf7 included, so size must be at least 2.
// The bytes between are masked to 7 bits because a higher value would be a status byte. The seed
// shifts the pattern so that messages can be told apart: sysEx (6, 2) gives 0xf0, 9, 16, 23, 30,
// 0xf7.
std::vector<juce::uint8> sysEx (int size, int seed)
{
    std::vector<juce::uint8> bytes ((size_t) size);
    for (int i = 0; i < size; ++i)
        bytes[(size_t) i] = (juce::uint8) ((i * 7 + seed) & 0x7f);
    bytes.front() = 0xf0;
    bytes.back() = 0xf7;
    return bytes;
}

// What leaves the queue, each message as its bytes.
std::vector<std::vector<juce::uint8>> drain (TimedQueue& queue)
{
    std::vector<std::vector<juce::uint8>> out;
    // As large as the queue's whole byte store, so the longest message that can be admitted fits.
    // It is reused for each message, which is why the bytes are copied into out.
    std::vector<juce::uint8> store ((size_t) TimedQueue::longCapacity);
    TimedMessage m;
    while (queue.peek (m))
    {
        // A longSize above zero marks a message whose bytes lie in the queue's separate store;
        // short ones carry theirs in the message itself.
        if (m.longSize > 0)
        {
            // Has to come before the pop, since readLong takes no argument and reads the message
            // now at the front.
            const int size = queue.readLong (store.data());
            out.emplace_back (store.begin(), store.begin() + size);
        }
        else
        {
            out.emplace_back (m.bytes.begin(), m.bytes.begin() + m.size);
        }
        queue.pop();
    }
    return out;
}

} // namespace

TEST (MidiQueueSysEx, KeepsItsBytesAndItsPlaceBetweenTheNotes)
{
    TimedQueue queue;
    // Sizes that do not divide the byte store, so the messages wrap around its end many times.
    for (int round = 0; round < 60; ++round)
    {
        // The size runs 1000, 4777, 8554, 12331, then 1108, and never passes 15999. The round is
        // also the seed, so bytes left over from an earlier round would not compare equal.
        const auto message = sysEx (1000 + (round * 3777) % 15000, round);
        ASSERT_TRUE (queue.push (timed (0x90, 60, 100, 0.0)));
        ASSERT_TRUE (queue.pushLong (message.data(), (int) message.size(), 0.0)) << "round " << round;
        ASSERT_TRUE (queue.push (timed (0x80, 60, 0, 0.0)));
        const auto out = drain (queue);
        ASSERT_EQ (out.size(), 3u);
        EXPECT_EQ (out[0], (std::vector<juce::uint8> { 0x90, 60, 100 }));
        EXPECT_EQ (out[1], message) << "round " << round;
        EXPECT_EQ (out[2], (std::vector<juce::uint8> { 0x80, 60, 0 }));
    }
}

TEST (MidiQueueSysEx, RefusesWhatIsMalformedOrTooLongAndWaitsForRoomInTheStore)
{
    TimedQueue queue;
    // The two sizes sit on either side of the limit: exactly longCapacity bytes are accepted, one
    // more is refused even by an empty queue.
    const auto longest = sysEx (TimedQueue::longCapacity, 1);
    const auto tooLong = sysEx (TimedQueue::longCapacity + 1, 1);
    const juce::uint8 unterminated[] { 0xf0, 0x7e, 0x01 };
    const juce::uint8 noStart[] { 0x7e, 0x01, 0xf7 };
    EXPECT_FALSE (queue.pushLong (tooLong.data(), (int) tooLong.size(), 0.0));
    EXPECT_FALSE (queue.pushLong (unterminated, 3, 0.0));
    EXPECT_FALSE (queue.pushLong (noStart, 3, 0.0));
    EXPECT_FALSE (queue.pushLong (nullptr, 0, 0.0));
    // A refused message must leave nothing behind, not even an entry without bytes.
    EXPECT_EQ (queue.size(), 0);

    // Takes up every byte of the store, so even the six-byte message that follows finds no room.
    ASSERT_TRUE (queue.pushLong (longest.data(), (int) longest.size(), 0.0));
    const auto small = sysEx (6, 2);
    EXPECT_FALSE (queue.pushLong (small.data(), (int) small.size(), 0.0)) << "the store is full";
    // A short message needs a place in the queue but no bytes in the store, so a full store does
    // not hold it back.
    EXPECT_TRUE (queue.push (timed (0x90, 61, 100, 0.0))) << "short messages still pass";
    const auto out = drain (queue);
    ASSERT_EQ (out.size(), 2u);
    EXPECT_EQ (out[0], longest);
    // Popping the long message in drain is what gives its bytes back.
    EXPECT_TRUE (queue.pushLong (small.data(), (int) small.size(), 0.0)) << "room again once sent";
}

TEST (MidiQueueSysEx, NeverTakesTheRoomKeptForNoteOffs)
{
    TimedQueue queue;
    int admitted = 0;
    // The note moves on only after all 16 channels have had it, so i = 17 is the second channel
    // with note 1, and a pair returns only after 2048 pushes.
    for (int i = 0; i < TimedQueue::capacity; ++i)
        admitted += queue.push (timed (0x90 | (i % 16), (i / 16) % 128, 100, 0.0)) ? 1 : 0;
    ASSERT_GT (admitted, 0);
    // At most the one place left beside the note-offs' goes to system exclusive.
    const auto message = sysEx (64, 3);
    int longOnes = 0;
    for (int i = 0; i < 10; ++i)
        longOnes += queue.pushLong (message.data(), (int) message.size(), 0.0) ? 1 : 0;
    EXPECT_LE (longOnes, 1);

    // Needs one free place for each admitted note, on a queue that has just been offered ten long
    // messages as well.
    queue.endAllNotes (0.0);
    EXPECT_EQ (queue.soundingNotes(), 0);
    int ons = 0, offs = 0;
    for (const auto& m : drain (queue))
    {
        // The size is checked first, so the first byte is read only from three-byte messages and a
        // 64-byte system exclusive one is never counted as a note.
        ons += m.size() == 3 && (m[0] & 0xf0) == 0x90 ? 1 : 0;
        offs += m.size() == 3 && (m[0] & 0xf0) == 0x80 ? 1 : 0;
    }
    EXPECT_EQ (ons, admitted);
    EXPECT_EQ (offs, admitted) << "every admitted note still ends";
}

TEST (MidiDevicesSysEx, ReachesTheMelodyDeviceWholeAndInOrderWithoutAllocating)
{
    playtest::Harness h (deliverable::Kind::application, 512, rate);
    auto& p = h.processor();
    auto& ports = playtest::useFakePorts (p);
    ports.presentDevices.insert ("melody");
    p.openMidiDevice (2, "melody");
    h.set ("sync", 0.0f);
    h.set ("melody", 0.0f); // played notes as they are

    const auto dump = sysEx (3000, 4);
    juce::AudioBuffer<float> audio (p.getTotalNumOutputChannels(), 512);
    juce::MidiBuffer midi;
    // Reserves more than the 3006 message bytes and their event headers need, so that filling the
    // buffer in playBlock does not allocate and spoil the count below.
    midi.ensureSize (8192);
    const auto playBlock = [&]
    {
        // The buffer comes back from processBlock with that block's output, so it is emptied and
        // filled anew each time. The sample positions 10, 20 and 30 set the order the device must
        // see.
        midi.clear();
        const juce::uint8 noteOn[] { 0x90, 60, 100 }, noteOff[] { 0x80, 60, 0 };
        midi.addEvent (noteOn, 3, 10);
        midi.addEvent (dump.data(), (int) dump.size(), 20);
        midi.addEvent (noteOff, 3, 30);
        p.processBlock (audio, midi);
    };
    playBlock(); // the first block may size what it keeps

    bool hostGotIt = false;
    // Looks through the buffer after processBlock, so the message has to be still there, byte for
    // byte, and not just copied to the device.
    for (const auto meta : midi)
        hostGotIt = hostGotIt || std::vector<juce::uint8> (meta.data, meta.data + meta.numBytes) == dump;
    EXPECT_TRUE (hostGotIt) << "the host gets it too";

    {
        // Lives only around the second block, leaving out what the first block and the setup
        // allocate.
        testsupport::AllocationCounter counter;
        playBlock();
        EXPECT_EQ (counter.count(), 0) << "the audio thread allocated while queueing system exclusive";
    }

    // Lets the sender thread work through both blocks before the device is changed and its log is
    // read.
    ASSERT_TRUE (testsupport::waitFor ([&]
                                       { return p.deviceSenders[2]->queue().size() == 0; }));
    p.openMidiDevice (2, {});
    const auto sent = ports.deviceLogs["melody"]->all();
    std::vector<std::vector<juce::uint8>> expected;
    // playBlock ran twice, so the sequence is expected twice. The notes went in as 0x90 and 0x80
    // and are expected on the melody device's channel, as 0x92 and 0x82, while the dump must
    // arrive unchanged.
    for (int round = 0; round < 2; ++round)
        expected.insert (expected.end(), { { 0x92, 60, 100 }, dump, { 0x82, 60, 0 } });
    std::vector<std::vector<juce::uint8>> received;
    // Keeps long messages, note-ons and note-offs. Other short messages in the log, such as
    // controllers, are left out of the comparison.
    for (const auto& m : sent)
        if (m.size > 3 || (m.status & 0xf0) == 0x80 || (m.status & 0xf0) == 0x90)
            received.push_back (m.bytes);
    EXPECT_EQ (received, expected);
}
} // namespace midisysextests
