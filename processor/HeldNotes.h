#pragma once

// The held-note scheduler: every note the processor generates itself starts here, and the table
// remembers it until its note-off has been sent, so that no generated note is left hanging.

#include "core/NoteSink.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cstdint>

namespace playback
{

/** One remembered note. */
struct HeldNote
{
    int32_t channel = 1; // MIDI channel 1..16
    int32_t note = 0; // MIDI note 0..127
    int64_t release = 0; // running sample at which the note ends (used for negative tags)
    int32_t tag = 0; // owner: -1 pattern parts, -2 auditions, -3 melody, -4 drums, 0 and up held keys
};

/** The held-note table. Owned and used by one thread (the audio thread); fixed size, no
    allocation of its own (the MIDI buffer must have room reserved for the block's events). */
class HeldNotes
{
public:
    static constexpr int capacity = 256;

    /** Starts a note at `sample` of `buffer`. A note outside 0..127 is ignored. A still-held note
        of the same channel and pitch gets its note-off first, at the same sample (or, when that
        note started later in this block, both move to its start). When the table is full the
        oldest remembered note is ended to make room, so that every note sent can be released. */
    void playNote (juce::MidiBuffer& buffer, int channel, int note, int velocity, int sample,
                   int64_t release, int tag);

    /** The running sample at which the block being filled starts: a timed note whose release falls
        before a new start of the same note then ends at its release, as it would have in shorter
        blocks. */
    void beginBlock (int64_t blockStartSample) noexcept { blockStart = blockStartSample; }

    /** Note-offs for the entries with a negative tag whose release lies before the end of the
        block that starts at `sampleClock` and lasts `numSamples`; they are removed. */
    void expire (juce::MidiBuffer& buffer, int64_t sampleClock, int numSamples);

    /** Ends every entry with `tag` at `sample`. */
    void releaseTag (juce::MidiBuffer& buffer, int tag, int sample);

    /** Ends every entry at `sample`. */
    void releaseAll (juce::MidiBuffer& buffer, int sample);

    /** Forgets every entry without sending note-offs (preparation for playback). */
    void clear() noexcept { count = 0; }

    int size() const noexcept { return count; }
    const HeldNote& operator[] (int index) const noexcept { return entries[(size_t) index]; }

    /** The MIDI channel that a requested channel plays on: 1..16, above 16 gives 16, 0 or less 1. */
    static int midiChannel (int channel) noexcept { return channel > 16 ? 16 : (channel < 1 ? 1 : channel); }

private:
    /** The sample of the latest note-on of the channel and note in the buffer, or -1. */
    static int latestNoteOn (const juce::MidiBuffer& buffer, int channel, int note) noexcept;

    void remove (int index) noexcept;
    void sendOff (juce::MidiBuffer& buffer, int index, int sample);

    std::array<HeldNote, capacity> entries {};
    std::array<uint64_t, capacity> started {}; // order of arrival, to find the oldest entry
    int count = 0;
    uint64_t arrivals = 0;
    int64_t blockStart = 0;
};

/** The held-note table bound to one block's MIDI buffer: the players' note sink in the audio
    callback. Cheap to make on the stack for each block. */
class HeldNoteSink final : public NoteSink
{
public:
    HeldNoteSink (HeldNotes& table, juce::MidiBuffer& blockBuffer) noexcept
        : notes (table), buffer (blockBuffer) {}

    void playNote (int channel, int note, int velocity, int sampleOffset,
                   int64_t releaseSample, int tag) override
    {
        notes.playNote (buffer, channel, note, velocity, sampleOffset, releaseSample, tag);
    }

private:
    HeldNotes& notes;
    juce::MidiBuffer& buffer;
};

} // namespace playback
