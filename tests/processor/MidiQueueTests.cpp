// The timed queue that feeds the MIDI sender threads, and the sender itself.
#include "tests/processor/FakeMidiPorts.h"
#include "tests/support/WaitFor.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace midiqueuetests
{
using midiout::TimedMessage;
using midiout::TimedQueue;
using midiout::timed;

namespace
{
// Takes channels as 1 to 16 and puts them in the low four status bits as 0 to 15, so on (2, 50)
// has status 0x91. With the default due of 0.0, tests that only look at admission need not think
// about time.
TimedMessage on (int channel, int note, double due = 0.0) { return timed (0x90 | (channel - 1), note, 100, due); }
TimedMessage off (int channel, int note, double due = 0.0) { return timed (0x80 | (channel - 1), note, 0, due); }
TimedMessage allOff (int channel) { return timed (0xb0 | (channel - 1), 123, 0, 0.0); }

// Empties the queue from the front. peek only copies the message out, so without the pop the loop
// would read the same one for ever. Due times are not looked at.
std::vector<TimedMessage> drain (TimedQueue& queue)
{
    std::vector<TimedMessage> out;
    TimedMessage m;
    while (queue.peek (m))
    {
        out.push_back (m);
        queue.pop();
    }
    return out;
}

// Per channel and note: note-ons minus note-offs of what left the queue; All Notes Off ends a channel.
std::map<std::pair<int, int>, int> stillSounding (const std::vector<TimedMessage>& messages)
{
    std::map<std::pair<int, int>, int> on;
    for (const auto& m : messages)
    {
        // The channel here is the zero-based one from the status byte. A 0x90 with velocity 0
        // fails the first test below and is counted by the second as a note-off.
        const int type = m.bytes[0] & 0xf0, channel = m.bytes[0] & 0x0f;
        if (type == 0x90 && m.bytes[2] > 0)
            ++on[{ channel, m.bytes[1] }];
        else if (type == 0x80 || type == 0x90)
            --on[{ channel, m.bytes[1] }];
        else if (type == 0xb0 && m.bytes[1] == 123)
            for (auto& [key, count] : on)
                if (key.first == channel)
                    count = 0;
    }
    // Balanced notes are erased so that an empty map means every note was paired. A count below
    // zero stays in as well, so a note-off without its note-on, at -1, also shows up.
    for (auto it = on.begin(); it != on.end();)
        it = it->second == 0 ? on.erase (it) : std::next (it);
    return on;
}
} // namespace

// The queue is not drained between the two loops, so the note-offs can only fit if push kept a
// place for each one when it let the note-on in.
TEST (MidiQueue, NoteOffsOfEveryAdmittedNoteFitWhenTheQueueIsFull)
{
    TimedQueue queue;
    std::vector<std::pair<int, int>> admitted;
    int refused = 0;
    // Far more note-ons than fit, spread over channels and notes, with repeats of the same note.
    for (int i = 0; i < 3 * TimedQueue::capacity; ++i)
    {
        // Channel and note both depend on i modulo 128, so the same pair returns every 128 pushes:
        // i = 0 and i = 128 both give channel 1, note 0.
        const int channel = 1 + i % 16, note = (i * 7) % 128;
        if (queue.push (on (channel, note)))
            admitted.emplace_back (channel, note);
        else
            ++refused;
    }
    // Without a refusal the queue was never full, and the rest of the test would prove nothing.
    ASSERT_GT (refused, 0) << "the queue never filled";
    ASSERT_FALSE (admitted.empty());
    // Repeats of one note count separately, so the number of sounding notes equals the number of
    // admitted pushes, not of distinct notes.
    EXPECT_EQ (queue.soundingNotes(), (int) admitted.size());

    for (const auto& [channel, note] : admitted)
        EXPECT_TRUE (queue.push (off (channel, note))) << "note-off refused: channel " << channel << " note " << note;
    EXPECT_EQ (queue.soundingNotes(), 0);

    const auto sent = drain (queue);
    // One note-on and one note-off for each admitted note: nothing accepted was dropped or
    // overwritten to make room.
    EXPECT_EQ (sent.size(), admitted.size() * 2);
    EXPECT_TRUE (stillSounding (sent).empty());
}

TEST (MidiQueue, EndingAllNotesPairsEveryAdmittedNoteOnAFullQueue)
{
    TimedQueue queue;
    // Refused pushes are ignored on purpose, as the count of sounding notes covers only what got
    // in. Three channels and fifty notes repeat a pair every 150 pushes, so endAllNotes has to
    // cope with stacked notes too.
    for (int i = 0; i < TimedQueue::capacity; ++i)
        queue.push (on (1 + i % 3, 40 + i % 50));
    // Something other than notes fills what is left.
    while (queue.push (timed (0xb0, 7, 100, 0.0)))
    {
    }
    ASSERT_GT (queue.soundingNotes(), 0);
    queue.endAllNotes (5.0);
    EXPECT_EQ (queue.soundingNotes(), 0);
    EXPECT_TRUE (stillSounding (drain (queue)).empty());
}

// One row of the admission table. admitted[i] is what push must return for messages[i], given
// everything pushed before it, so both vectors need the same length. The name also becomes part of
// the test's name, so it must be unique and hold only letters, digits or underscores.
struct AdmissionCase
{
    const char* name;
    std::vector<TimedMessage> messages;
    std::vector<bool> admitted;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// AdmissionCase. Without it a failing case would be printed as raw bytes.
void PrintTo (const AdmissionCase& c, std::ostream* os) { *os << c.name; }

class MidiQueueAdmission : public ::testing::TestWithParam<AdmissionCase>
{
};

TEST_P (MidiQueueAdmission, LetsInWhatTheReceiverNeeds)
{
    TimedQueue queue;
    const auto& c = GetParam();
    // Stops here on a mistyped row, as the loop below would otherwise index past the end of
    // admitted.
    ASSERT_EQ (c.messages.size(), c.admitted.size());
    for (size_t i = 0; i < c.messages.size(); ++i)
        EXPECT_EQ (queue.push (c.messages[i]), c.admitted[i]) << "message " << i;
    // What the queue counts as sounding is what a receiver of its messages holds.
    int held = 0;
    // Only admitted messages reach this sum. In the case with off (2, 60) after on (1, 60), the
    // refused note-off must not be in the queue, or it would add -1 here and the totals would
    // differ.
    for (const auto& [key, count] : stillSounding (drain (queue)))
        held += count;
    EXPECT_EQ (held, queue.soundingNotes());
}

namespace
{
// Changes only the size of its own copy. The bytes remain those of a valid note-on, so the size is
// the one reason left for a refusal.
TimedMessage withSize (TimedMessage m, int size)
{
    m.size = (juce::uint8) size;
    return m;
}
} // namespace

// Order within a row matters. Two note-ons of note 60 raise its count to 2, two note-offs bring it
// back to 0, and the third finds nothing to end and is refused. After allOff (1), the note-off for
// channel 1 is refused while the one for channel 2 still passes.
INSTANTIATE_TEST_SUITE_P (
    Cases, MidiQueueAdmission,
    ::testing::Values (
        AdmissionCase { "noteOffOfANoteNeverLetInIsDropped", { off (1, 60) }, { false } },
        AdmissionCase { "repeatedNoteOnTakesTwoNoteOffs", { on (1, 60), on (1, 60), off (1, 60), off (1, 60), off (1, 60) }, { true, true, true, true, false } },
        AdmissionCase { "noteOnWithVelocityZeroEndsTheNote", { on (1, 60), timed (0x90, 60, 0, 0.0), off (1, 60) }, { true, true, false } },
        AdmissionCase { "allNotesOffEndsItsChannelOnly",
                        { on (1, 60), on (2, 60), allOff (1), off (1, 60), off (2, 60) },
                        { true, true, true, false, true } },
        AdmissionCase { "sameNoteOnAnotherChannelIsAnotherNote", { on (1, 60), off (2, 60), off (1, 60) }, { true, false, true } },
        AdmissionCase { "emptyAndOverlongMessagesAreRefused", { withSize (on (1, 60), 0), withSize (on (1, 60), 4) }, { false, false } },
        AdmissionCase { "controllersAndProgramChangesPass", { timed (0xb3, 7, 90, 0.0), timed (0xc0, 5, 0, 0.0) }, { true, true } }),
    [] (const auto& testCase)
    { return std::string (testCase.param.name); });

TEST (MidiQueue, DataBytesAreKeptToSevenBits)
{
    // Both values are past the 7-bit range: 200 becomes 72 and 255 becomes 127. A set top bit
    // would make a data byte look like a status byte.
    const auto m = timed (0x90, 200, 255, 0.0);
    EXPECT_EQ (m.size, 3);
    EXPECT_EQ (m.bytes[1], 200 & 0x7f);
    EXPECT_EQ (m.bytes[2], 255 & 0x7f);
    EXPECT_EQ (timed (0xc2, 9, 0, 0.0).size, 2);
}

//==============================================================================
TEST (MidiSender, SendsEachMessageWhenDueAndInQueueOrder)
{
    auto log = std::make_shared<playtest::PortLog>();
    // Declared before the sender, so it is destroyed after it and outlives the thread that sends
    // to it.
    playtest::FakePort port (log);
    midiout::Sender sender;
    sender.startSending (port);
    ASSERT_TRUE (sender.isThreadRunning());

    // Due times are absolute milliseconds on this counter, and the logged atMs values are compared
    // with the same base.
    const double now = juce::Time::getMillisecondCounterHiRes();
    ASSERT_TRUE (sender.push (on (1, 60, now + 40.0)));
    ASSERT_TRUE (sender.push (off (1, 60, now + 80.0)));
    ASSERT_TRUE (sender.push (on (2, 50, now))); // due at once, but waits for the ones before it

    ASSERT_TRUE (testsupport::waitFor ([&]
                                       { return log->all().size() == 3; },
                                       5000));
    const auto sent = log->all();
    EXPECT_EQ (sent[0].status, 0x90);
    EXPECT_EQ (sent[1].status, 0x80);
    EXPECT_EQ (sent[2].status, 0x91);
    // Never early (the counter's resolution allows a millisecond).
    EXPECT_GE (sent[0].atMs, now + 39.0);
    EXPECT_GE (sent[1].atMs, now + 79.0);
    // The third message was due 80 ms before the second, yet must not overtake it: queue order
    // wins over due time.
    EXPECT_GE (sent[2].atMs, sent[1].atMs);

    sender.stopSending();
    EXPECT_FALSE (sender.isThreadRunning());
    EXPECT_FALSE (sender.isSending());
    EXPECT_EQ (sender.queue().size(), 0);
}

TEST (MidiSender, StopsWhileMessagesWaitAndStartsAgainEmpty)
{
    auto log = std::make_shared<playtest::PortLog>();
    playtest::FakePort port (log);
    midiout::Sender sender;
    sender.startSending (port);
    // A minute ahead, so none of the hundred notes can fall due while the test runs, and anything
    // in the log would have been sent by stopping.
    const double later = juce::Time::getMillisecondCounterHiRes() + 60000.0;
    for (int note = 0; note < 100; ++note)
        sender.push (on (1, note, later));

    sender.stopSending(); // joins; nothing is killed
    EXPECT_FALSE (sender.isThreadRunning());
    EXPECT_TRUE (log->all().empty());

    // The same sender is used again. Neither the waiting messages nor their count of sounding
    // notes may carry over, or the new run would begin with notes the port never received.
    sender.startSending (port);
    EXPECT_EQ (sender.queue().size(), 0);
    EXPECT_EQ (sender.queue().soundingNotes(), 0);
    // A due time of 0.0 has long passed on the counter, so this goes out at once. The wait below
    // asks for exactly one message, so leftovers from the first run would show.
    sender.push (on (3, 64, 0.0));
    EXPECT_TRUE (testsupport::waitFor ([&]
                                       { return log->all().size() == 1; },
                                       5000));
    sender.stopSending();
}
} // namespace midiqueuetests
