#include "processor/HeldNotes.h"

#include <algorithm>

namespace playback
{

void HeldNotes::remove (int index) noexcept
{
    --count;
    entries[(size_t) index] = entries[(size_t) count];
    started[(size_t) index] = started[(size_t) count];
}

void HeldNotes::sendOff (juce::MidiBuffer& buffer, int index, int sample)
{
    const HeldNote& held = entries[(size_t) index];
    buffer.addEvent (juce::MidiMessage::noteOff (held.channel, held.note, (juce::uint8) 0), sample);
}

int HeldNotes::latestNoteOn (const juce::MidiBuffer& buffer, int channel, int note) noexcept
{
    int latest = -1;

    for (const auto meta : buffer)
    {
        const auto* data = meta.data;

        if (meta.numBytes == 3 && (data[0] & 0xf0) == 0x90 && (data[0] & 0x0f) == channel - 1 && data[1] == note && data[2] != 0)
            latest = std::max (latest, meta.samplePosition);
    }

    return latest;
}

void HeldNotes::playNote (juce::MidiBuffer& buffer, int channel, int note, int velocity, int sample,
                          int64_t release, int tag)
{
    if (note < 0 || note > 127)
        return;

    const int ch = midiChannel (channel);

    for (int i = 0; i < count; ++i)
    {
        if (entries[(size_t) i].channel == ch && entries[(size_t) i].note == note)
        {
            // A timed note whose release came before this start ends at its release.
            const auto& held = entries[(size_t) i];
            int offSample = sample;
            if (playback::notetag::isGenerated (held.tag) && held.release - blockStart < (int64_t) sample)
                offSample = (int) std::max ((int64_t) 0, held.release - blockStart);

            // Humanised timing can start a note earlier in the block than the same note that it
            // replaces. Its note-off must not come before that note's note-on (which would leave
            // it sounding for ever), so the restart waits for it.
            const int latestOn = latestNoteOn (buffer, ch, note);
            sample = std::max (sample, latestOn);
            sendOff (buffer, i, std::max (offSample, latestOn));
            remove (i);
            break;
        }
    }

    // A full table would leave the new note without a note-off: end the oldest note instead.
    if (count >= capacity)
    {
        int oldest = 0;

        for (int i = 1; i < count; ++i)
            if (started[(size_t) i] < started[(size_t) oldest])
                oldest = i;

        const HeldNote& evicted = entries[(size_t) oldest];
        sendOff (buffer, oldest, std::max (sample, latestNoteOn (buffer, evicted.channel, evicted.note)));
        remove (oldest);
    }

    buffer.addEvent (juce::MidiMessage::noteOn (ch, note, (juce::uint8) std::clamp (velocity, 1, 127)), sample);

    entries[(size_t) count] = HeldNote { ch, note, release, tag };
    started[(size_t) count] = arrivals++;
    ++count;
}

void HeldNotes::expire (juce::MidiBuffer& buffer, int64_t sampleClock, int numSamples)
{
    const int64_t blockEnd = sampleClock + numSamples;
    const int64_t lastSample = std::max (numSamples - 1, 0);

    for (int i = 0; i < count;)
    {
        const HeldNote& held = entries[(size_t) i];

        if (playback::notetag::isGenerated (held.tag) && held.release < blockEnd)
        {
            sendOff (buffer, i, (int) std::clamp (held.release - sampleClock, (int64_t) 0, lastSample));
            remove (i);
        }
        else
        {
            ++i;
        }
    }
}

void HeldNotes::releaseTag (juce::MidiBuffer& buffer, int tag, int sample)
{
    for (int i = 0; i < count;)
    {
        if (entries[(size_t) i].tag == tag)
        {
            sendOff (buffer, i, sample);
            remove (i);
        }
        else
        {
            ++i;
        }
    }
}

void HeldNotes::releaseAll (juce::MidiBuffer& buffer, int sample)
{
    for (int i = 0; i < count; ++i)
        sendOff (buffer, i, sample);

    count = 0;
}

} // namespace playback
