#include "processor/PlaybackBlock.h"

#include <algorithm>

// The parts of a block leave the processor here: split by channel for the built-in instruments,
// and routed to the host on the channel of each part. Parts are, in this order everywhere:
// Chords 0, Bass 1, Melody 2, Drums 3.

namespace
{
int channelOf (const juce::uint8* data, int size) noexcept
{
    return size > 0 && data[0] >= 0x80 && data[0] < 0xf0 ? (data[0] & 0x0f) + 1 : 0;
}

int partOfChannel (int channel) noexcept
{
    switch (channel)
    {
        case 2: return 1;
        case 3: return 2;
        case 10: return 3;
        default: return 0;
    }
}

void addOnChannel (juce::MidiBuffer& buffer, const juce::uint8* data, int size, int channel, int sample)
{
    // Data bytes without a status byte (running status cut from its message) mean nothing on
    // their own, and would be read against whatever the receiver got last.
    if (size < 1 || data[0] < 0x80)
        return;
    if (size <= 3 && data[0] < 0xf0)
    {
        juce::uint8 bytes[3] { (juce::uint8) ((data[0] & 0xf0) | (channel - 1)), 0, 0 };
        for (int i = 1; i < size; ++i)
            bytes[i] = (juce::uint8) (data[i] & 0x7f);
        buffer.addEvent (bytes, size, sample);
    }
    else
    {
        buffer.addEvent (data, size, sample);
    }
}
} // namespace

void TonvexProcessor::splitParts()
{
    chordsMidi.clear();
    bassMidi.clear();
    melodyMidi.clear();
    drumsMidi.clear();

    for (const auto meta : generatedMidi)
    {
        juce::MidiBuffer* target = &chordsMidi;
        switch (channelOf (meta.data, meta.numBytes))
        {
            case 10: target = &drumsMidi; break;
            case 3: target = &melodyMidi; break;
            case 2: target = &bassMidi; break;
            default: break;
        }
        target->addEvent (meta.data, meta.numBytes, meta.samplePosition);
    }
}

void TonvexProcessor::routeToHost (const Block&, int offset)
{
    // The plug-in only ever sends MIDI; the application follows its output mode.
    const int mode = deliverable::hasAudioOutput (kind) ? std::clamp ((int) param.midiOut->load(), 0, 2) : 2;

    std::array<int, 4> channels {};
    std::array<bool, 4> switches {};
    bool changed = mode != sentMidiOutMode;
    for (size_t part = 0; part < 4; ++part)
    {
        channels[part] = std::clamp ((int) param.midiChPart[part]->load(), 1, 16);
        switches[part] = param.midiOutPart[part]->load() > 0.5f;
        const int effective = switches[part] ? channels[part] : 0;
        const int previous = sentMidiSwitches[part] ? sentMidiChannels[part] : 0;
        changed = changed || effective != previous;
    }

    if (changed)
    {
        // Whatever sounded on the channels used so far is ended there.
        if (sentMidiOutMode != 0)
            for (size_t part = 0; part < 4; ++part)
            {
                const auto off = juce::MidiMessage::allNotesOff (sentMidiChannels[part]);
                hostMidiOut.addEvent (off, offset);
                deviceMidi[part].addEvent (off, offset);
            }
        sentMidiOutMode = mode;
        sentMidiChannels = channels;
        sentMidiSwitches = switches;
    }

    if (mode > 0)
    {
        for (const auto meta : generatedMidi)
        {
            const int part = partOfChannel (channelOf (meta.data, meta.numBytes));
            if (switches[(size_t) part])
            {
                addOnChannel (hostMidiOut, meta.data, meta.numBytes, channels[(size_t) part], offset + meta.samplePosition);
                addOnChannel (deviceMidi[(size_t) part], meta.data, meta.numBytes, channels[(size_t) part], offset + meta.samplePosition);
            }
        }

        // What the user plays goes out as the melody part, whatever its channel: the composed melody
        // has its own buffer, so nothing played on the melody's channel is lost.
        if (switches[2])
            for (const auto meta : playedMidi)
            {
                addOnChannel (hostMidiOut, meta.data, meta.numBytes, channels[2], offset + meta.samplePosition);
                addOnChannel (deviceMidi[2], meta.data, meta.numBytes, channels[2], offset + meta.samplePosition);
            }

        // MIDI only: the built-in instruments stay silent.
        if (mode == 2)
            for (auto* buffer : { &chordsMidi, &bassMidi, &melodyMidi, &drumsMidi, &playedMidi })
                buffer->clear();
    }
}
