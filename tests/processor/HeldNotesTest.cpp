/*
 * Checks the table of sounding notes from two sides: small hand-made cases with exact expected
 * MIDI, and whole styles played through it block by block. Starting a note writes its note-on into
 * the block's buffer and remembers an absolute release sample and a tag; expiring a block,
 * releasing by tag or releasing everything turns those entries into note-offs. The first group
 * decodes the buffer into plain events and compares the complete list, so order and sample offsets
 * count as much as content. The second group lets the pattern players write through a sink bound
 * to the table and the same buffer, then expires the block and feeds the result to a running tally
 * of on and off pairs.
 */
#include "processor/HeldNotes.h"
#include "tests/core/PlayerDriver.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <map>
#include <utility>
#include <vector>

namespace heldnotestest
{
namespace
{
using playback::HeldNotes;

// A decoded note message. The sample is an offset inside the block, not a position on the running
// clock.
struct Event
{
    int sample;
    bool on;
    int channel;
    int note;
    int velocity;

    // Velocity is compared for note-offs too, so an expected off matches only a message whose
    // release velocity is 0.
    bool operator== (const Event& o) const
    {
        return sample == o.sample && on == o.on && channel == o.channel && note == o.note && velocity == o.velocity;
    }
};

// Lets a failed comparison print readable events, such as "on 1/60 v100 @10", instead of raw
// bytes.
std::ostream& operator<< (std::ostream& os, const Event& e)
{
    return os << (e.on ? "on " : "off ") << e.channel << "/" << e.note << " v" << e.velocity << " @" << e.sample;
}

// Keeps the buffer's order, which is by sample and, at equal samples, by insertion. That is what
// lets a test tell "off then on" from "on then off" at one offset. A note-on with velocity 0 would
// be read here as a note-off.
std::vector<Event> eventsOf (const juce::MidiBuffer& buffer)
{
    std::vector<Event> events;
    for (const auto meta : buffer)
    {
        const auto m = meta.getMessage();
        if (m.isNoteOn())
            events.push_back ({ meta.samplePosition, true, m.getChannel(), m.getNoteNumber(), m.getVelocity() });
        else if (m.isNoteOff())
            events.push_back ({ meta.samplePosition, false, m.getChannel(), m.getNoteNumber(), m.getVelocity() });
        else
            ADD_FAILURE() << "unexpected MIDI message";
    }
    return events;
}

Event on (int sample, int channel, int note, int velocity) { return { sample, true, channel, note, velocity }; }
Event off (int sample, int channel, int note) { return { sample, false, channel, note, 0 }; }

//==============================================================================
TEST (HeldNotes, SameNoteStartedTwiceEndsTheFirstBeforeTheSecond)
{
    HeldNotes held;
    juce::MidiBuffer buffer;
    // The arguments after the buffer are channel, note, velocity, start offset in the block,
    // absolute release sample and tag.
    held.playNote (buffer, 1, 60, 100, 10, 5000, -1);
    held.playNote (buffer, 1, 60, 80, 50, 9000, -2);

    // Both messages share offset 50, and the off must come first: a receiver that got it after the
    // second note-on would silence the new note. The entry is replaced rather than doubled, so the
    // release and tag are the second note's.
    EXPECT_EQ (eventsOf (buffer), (std::vector<Event> { on (10, 1, 60, 100), off (50, 1, 60), on (50, 1, 60, 80) }));
    ASSERT_EQ (held.size(), 1);
    EXPECT_EQ (held[0].release, 9000);
    EXPECT_EQ (held[0].tag, -2);
}

TEST (HeldNotes, RestartEarlierInTheBlockWaitsForTheNoteItReplaces)
{
    // Humanising can start a note before the still-held note of the same pitch that was added
    // to this block earlier; its note-off may not come before that note's note-on.
    HeldNotes held;
    juce::MidiBuffer buffer;
    held.playNote (buffer, 1, 64, 90, 300, 5000, -1);
    held.playNote (buffer, 1, 64, 70, 100, 6000, -1);
    held.playNote (buffer, 2, 64, 70, 50, 6000, -1); // another channel is another note

    // The second note asked for offset 100 but is moved to 300, where the first one starts, and
    // the old note ends there just before it. The channel 2 note keeps its own offset of 50 and
    // sorts to the front although it was added last.
    EXPECT_EQ (eventsOf (buffer), (std::vector<Event> { on (50, 2, 64, 70), on (300, 1, 64, 90), off (300, 1, 64), on (300, 1, 64, 70) }));
    EXPECT_EQ (held.size(), 2);

    // A note of an earlier block is ended where the new one starts.
    buffer.clear();
    // Nothing but the emptied buffer separates this block from the last one. The offset 300 no
    // longer holds the restart back, so both messages land at the requested 10.
    held.playNote (buffer, 1, 64, 80, 10, 7000, -1);
    EXPECT_EQ (eventsOf (buffer), (std::vector<Event> { off (10, 1, 64), on (10, 1, 64, 80) }));
}

TEST (HeldNotes, SamePitchOnTwoChannelsIsTwoNotes)
{
    HeldNotes held;
    juce::MidiBuffer buffer;
    held.playNote (buffer, 1, 48, 90, 0, 100, -1);
    held.playNote (buffer, 2, 48, 90, 0, 300, -1);
    EXPECT_EQ (held.size(), 2);

    buffer.clear();
    // Takes the block's start on the running clock and its length. Release 100 lies in 0 to 255;
    // release 300 does not and stays held.
    held.expire (buffer, 0, 256);
    EXPECT_EQ (eventsOf (buffer), (std::vector<Event> { off (100, 1, 48) }));

    buffer.clear();
    // The offset is release minus block start: 300 - 256 = 44.
    held.expire (buffer, 256, 256);
    EXPECT_EQ (eventsOf (buffer), (std::vector<Event> { off (44, 2, 48) }));
    EXPECT_EQ (held.size(), 0);
}

TEST (HeldNotes, ExpiryPlacesNoteOffsInTheBlock)
{
    HeldNotes held;
    juce::MidiBuffer buffer;
    held.playNote (buffer, 10, 36, 90, 0, 1000 + 4410, -4); // a 100 ms drum hit at 44.1 kHz
    held.playNote (buffer, 1, 60, 90, 0, 500, -1); // release already passed
    held.playNote (buffer, 1, 62, 90, 0, 1512, -1); // exactly at the block's end: next block
    held.playNote (buffer, 1, 64, 90, 0, 0, 5); // a held key: never expires
    buffer.clear();

    // The block covers samples 1000 to 2511 - 1000, that is up to 1511. Release 500 is overdue and
    // is clamped to offset 0 instead of going negative; 1512 is the first sample outside.
    held.expire (buffer, 1000, 512);
    EXPECT_EQ (eventsOf (buffer), (std::vector<Event> { off (0, 1, 60) }));

    buffer.clear();
    held.expire (buffer, 1512, 512);
    EXPECT_EQ (eventsOf (buffer), (std::vector<Event> { off (0, 1, 62) }));

    // 5410 lies in the block that starts at 5096.
    for (int64_t clock = 2024; clock < 5096; clock += 512)
    {
        // Six blocks, starting at 2024 up to 4584, must stay empty: an early note-off would cut
        // the drum hit short.
        buffer.clear();
        held.expire (buffer, clock, 512);
        EXPECT_TRUE (buffer.isEmpty()) << clock;
    }
    buffer.clear();
    held.expire (buffer, 5096, 512);
    EXPECT_EQ (eventsOf (buffer), (std::vector<Event> { off (314, 10, 36) }));

    // The held key's release of 0 was overdue in every block above, yet the entry is still there.
    ASSERT_EQ (held.size(), 1);
    EXPECT_EQ (held[0].tag, 5);
}

TEST (HeldNotes, NoteChannelAndVelocityLimits)
{
    HeldNotes held;
    juce::MidiBuffer buffer;
    // Pitches outside 0 to 127 are dropped whole. Nothing is sent and nothing is held, so no
    // note-off can follow for a note that never sounded.
    held.playNote (buffer, 1, 128, 90, 0, 10, -1);
    held.playNote (buffer, 1, -1, 90, 0, 10, -1);
    EXPECT_TRUE (buffer.isEmpty());
    EXPECT_EQ (held.size(), 0);

    // Channel and velocity are clamped instead: channel 0 becomes 1, and velocity 0 becomes 1,
    // because a note-on with velocity 0 means note-off in MIDI.
    held.playNote (buffer, 0, 0, 0, 1, 10, -1);
    held.playNote (buffer, 17, 127, 300, 2, 10, -1);
    held.playNote (buffer, 16, 127, 64, 3, 10, -1); // the same note as channel 17's
    EXPECT_EQ (eventsOf (buffer), (std::vector<Event> { on (1, 1, 0, 1), on (2, 16, 127, 127), off (3, 16, 127), on (3, 16, 127, 64) }));
    EXPECT_EQ (held.size(), 2);
}

TEST (HeldNotes, ReleasingByTagAllAndClearing)
{
    HeldNotes held;
    juce::MidiBuffer buffer;
    held.playNote (buffer, 1, 60, 90, 0, 100, -1);
    held.playNote (buffer, 2, 40, 90, 0, 100, -1);
    held.playNote (buffer, 1, 72, 90, 0, 100, -2);
    held.playNote (buffer, 3, 80, 90, 0, 100, 7);
    buffer.clear();

    // The tag alone selects the notes, across channels, and their release samples are ignored. The
    // last argument is the offset for the note-offs.
    held.releaseTag (buffer, -1, 5);
    EXPECT_EQ (eventsOf (buffer), (std::vector<Event> { off (5, 1, 60), off (5, 2, 40) }));
    EXPECT_EQ (held.size(), 2);

    buffer.clear();
    held.releaseAll (buffer, 9);
    // Only the number is checked, so the order in which the remaining notes end is left open.
    EXPECT_EQ (eventsOf (buffer).size(), 2u);
    EXPECT_EQ (held.size(), 0);

    held.playNote (buffer, 1, 60, 90, 0, 100, -1);
    buffer.clear();
    // Forgets the notes without writing note-offs, which is why the release that follows has
    // nothing to send.
    held.clear();
    EXPECT_EQ (held.size(), 0);
    held.releaseAll (buffer, 0);
    EXPECT_TRUE (buffer.isEmpty());
}

TEST (HeldNotes, FullTableEndsItsOldestNoteInsteadOfLeavingOneStuck)
{
    HeldNotes held;
    juce::MidiBuffer buffer;

    // 256 distinct notes: channels 1 and 2, all 128 pitches each.
    for (int i = 0; i < HeldNotes::capacity; ++i)
        held.playNote (buffer, 1 + i / 128, i % 128, 90, 0, 100000, -1);
    ASSERT_EQ (held.size(), HeldNotes::capacity);

    // Restarting channel 1 note 0 makes it the newest; channel 1 note 1 is now the oldest.
    held.playNote (buffer, 1, 0, 90, 1, 100000, -1);
    ASSERT_EQ (held.size(), HeldNotes::capacity);

    buffer.clear();
    held.playNote (buffer, 3, 0, 100, 7, 100000, -1);
    // The evicted note ends at the newcomer's own offset, before its note-on, so the receiver
    // never has more notes sounding than the table can hold.
    EXPECT_EQ (eventsOf (buffer), (std::vector<Event> { off (7, 1, 1), on (7, 3, 0, 100) }));
    EXPECT_EQ (held.size(), HeldNotes::capacity);

    // Every note that was sent can still be released.
    buffer.clear();
    held.releaseAll (buffer, 0);
    const auto offs = eventsOf (buffer);
    EXPECT_EQ (offs.size(), (size_t) HeldNotes::capacity);
    bool newestReleased = false;
    for (const auto& e : offs)
    {
        EXPECT_FALSE (e.on);
        // Channel 1 note 1 already got its note-off when it was evicted; a second one would be a
        // stray.
        EXPECT_FALSE (e.channel == 1 && e.note == 1);
        newestReleased = newestReleased || (e.channel == 3 && e.note == 0);
    }
    EXPECT_TRUE (newestReleased);
}

//==============================================================================
// The players through the held-note table, block by block as the audio callback does: every
// note-on gets its note-off, whatever the style, metre and humanising.

struct StreamCheck
{
    // Keyed by channel and note, and kept across blocks, since a note often ends in a later block
    // than it starts.
    std::map<std::pair<int, int>, bool> sounding;
    int noteOns = 0;
    int problems = 0;

    void feed (const juce::MidiBuffer& buffer)
    {
        for (const auto meta : buffer)
        {
            const auto m = meta.getMessage();
            // A pair seen for the first time is created as not sounding, so a note-off without any
            // earlier note-on counts as a problem.
            auto& isOn = sounding[{ m.getChannel(), m.getNoteNumber() }];
            if (m.isNoteOn())
            {
                // A second note-on while the pair sounds is an error, because the table should
                // have ended the first.
                problems += isOn ? 1 : 0;
                isOn = true;
                ++noteOns;
            }
            else if (m.isNoteOff())
            {
                problems += isOn ? 0 : 1;
                isOn = false;
            }
        }
    }

    int stillSounding() const
    {
        int n = 0;
        for (const auto& s : sounding)
            n += s.second ? 1 : 0;
        return n;
    }
};

// Mixes plain, chromatic, rest and slash-bass slots, some with fractional lengths, so that chord
// changes also fall inside a bar.
theory::Progression testChain()
{
    using playertest::degreeSlot;
    theory::Slot seventh = degreeSlot (5, 0.5);
    seventh.type = 3;
    theory::Slot chromatic;
    chromatic.chromatic = true;
    chromatic.rootSemi = 3;
    chromatic.quality = 24;
    chromatic.bars = 1.5;
    theory::Slot rest = degreeSlot (2, 0.25);
    rest.rest = true;
    theory::Slot slash = degreeSlot (4);
    slash.bassSemi = 11;
    return playertest::chainOf ({ degreeSlot (0), seventh, chromatic, rest, slash });
}

/** Plays [0, beats) and then silence until the table is empty, as the processor would. */
void playThroughTable (HeldNotes& held, theory::PlayerState& state, const theory::PlayContext& context,
                       double beats, int blockSize, StreamCheck& check, juce::MidiBuffer& buffer)
{
    playback::HeldNoteSink sink (held, buffer);
    const theory::Pattern& bass = context.bassFigure != nullptr ? *context.bassFigure : context.style->bass;
    const double samplesPerBeat = 441.0; // 120 bpm at 44.1 kHz: not a whole fraction of a step
    const int64_t playSamples = (int64_t) (beats * samplesPerBeat);

    // Runs on after the playing time until the table is empty, so notes that ring past the end
    // still reach the tally.
    for (int64_t clock = 0; clock < playSamples || held.size() > 0; clock += blockSize)
    {
        buffer.clear();
        if (clock < playSamples)
        {
            playback::BlockTiming timing;
            timing.numSamples = blockSize;
            timing.blockStartBeat = (double) clock / samplesPerBeat;
            timing.beatsPerSample = 1.0 / samplesPerBeat;
            timing.samplePosition = clock;
            timing.sink = &sink;
            // Worked out from the integer clock by the same formula as the next block's start, so
            // neighbouring blocks meet exactly. With 300 samples per block, the first ends and the
            // second starts at 300 / 441 beats.
            const double end = (double) (clock + blockSize) / samplesPerBeat;
            theory::playPatternStep (state, context, context.style->chords, theory::chordsPart, clock == 0, timing,
                                     timing.blockStartBeat, end);
            theory::playPatternStep (state, context, bass, theory::bassPart, clock == 0, timing,
                                     timing.blockStartBeat, end);
        }
        // Expiry follows both players so that a note which starts and ends inside this block gets
        // its note-off here, not a block late.
        held.expire (buffer, clock, blockSize);
        check.feed (buffer);
        // Stops an endless loop if a note is never released. It leaves only this function; the
        // caller's checks still run.
        ASSERT_LT (clock, playSamples + 100 * 44100) << "notes never released";
    }
}

TEST (HeldNotesWithPlayers, EveryNoteOnOfEveryStyleGetsItsNoteOff)
{
    theory::initStyleTables();
    const theory::Progression chain = testChain();
    const double chainBars = theory::progressionBars (chain);
    juce::MidiBuffer buffer;
    // Reserves room up front; clearing the buffer keeps its storage for the next block.
    buffer.ensureSize (1 << 16);

    for (int metre = 0; metre < theory::numTimeSignatures; ++metre)
    {
        const auto& sig = theory::timeSignatureTable[(size_t) metre];

        for (const auto& style : theory::builtinStyles())
        {
            theory::PlayContext context = playertest::contextOf (chain, style);
            context.barBeats = sig.barLength;
            context.beatLength = sig.beatLength;
            context.humanize = 1.0f;
            context.humanizeVel = 1.0f;
            context.swing = 0.6f;
            context.voicing = static_cast<theory::VoicingChoice> (metre % 4);

            // Fresh for each style and metre, so a note stuck in one run cannot show up as a fault
            // of the next.
            HeldNotes held;
            theory::PlayerState state (31);
            StreamCheck check;
            // Twice the chain's length in beats. Blocks of 300 samples are shorter than a beat of
            // 441, so notes cross block borders.
            playThroughTable (held, state, context, 2.0 * chainBars * sig.barLength, 300, check, buffer);

            const juce::String what = style.name + " in " + sig.name;
            // Without this, a style that plays nothing would pass the two checks below.
            EXPECT_GT (check.noteOns, 0) << what;
            EXPECT_EQ (check.problems, 0) << what;
            EXPECT_EQ (check.stillSounding(), 0) << what;
        }
    }
}

TEST (HeldNotesWithPlayers, PlayingABlockAllocatesNothingAfterWarmUp)
{
    theory::initStyleTables();
    const theory::Progression chain = testChain();
    juce::MidiBuffer buffer;
    buffer.ensureSize (1 << 16);

    for (int row : { 0, 9, 20, 41, 61 })
    {
        const auto& style = theory::builtinStyles()[(size_t) row];
        theory::PlayContext context = playertest::contextOf (chain, style);
        context.humanize = 0.3f;
        context.humanizeVel = 0.3f;
        context.swing = 0.5f;

        HeldNotes held;
        theory::PlayerState state (8);
        playback::HeldNoteSink sink (held, buffer);

        const auto playBlock = [&] (int64_t clock)
        {
            buffer.clear();
            playback::BlockTiming timing;
            timing.numSamples = 512;
            timing.blockStartBeat = (double) clock / 441.0;
            timing.beatsPerSample = 1.0 / 441.0;
            timing.samplePosition = clock;
            timing.sink = &sink;
            const double end = (double) (clock + 512) / 441.0;
            theory::playPatternStep (state, context, style.chords, theory::chordsPart, false, timing, timing.blockStartBeat, end);
            theory::playPatternStep (state, context, style.bass, theory::bassPart, false, timing, timing.blockStartBeat, end);
            held.expire (buffer, clock, 512);
        };

        // Four blocks, at 0, 512, 1024 and 1536, may still allocate while storage reaches its
        // working size.
        int64_t clock = 0;
        for (; clock < 4 * 441; clock += 512)
            playBlock (clock); // warm-up

        // Created after the warm-up so that only the blocks from sample 2048 on are counted.
        testsupport::AllocationCounter counter;
        for (; clock < 40 * 441; clock += 512)
            playBlock (clock);
        EXPECT_EQ (counter.count(), 0) << style.name;
    }
}
} // namespace
} // namespace heldnotestest
