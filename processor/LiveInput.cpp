#include "processor/PlaybackBlock.h"

#include <algorithm>
#include <cmath>

// What the user plays: chord auditions from the interface, and every incoming MIDI event of the
// block (loop probes, chords on the white keys, played notes corrected to the scale or chord).

namespace
{
void addShort (juce::MidiBuffer& buffer, int status, int data1, int data2, int sample)
{
    const juce::uint8 bytes[3] { (juce::uint8) status, (juce::uint8) (data1 & 0x7f), (juce::uint8) (data2 & 0x7f) };
    buffer.addEvent (bytes, 3, sample);
}

// The chord of a slot alone, in a key and mode, with the key change given (keyTo < 0: none).
theory::Chord chordOfSlot (const theory::Slot& slot, int keyTo, int keyMode, int key, int mode) noexcept
{
    theory::Progression one;
    one.count = 1;
    one.slots[0] = slot;
    one.slots[0].keyTo = keyTo;
    one.slots[0].keyMode = keyMode;
    return theory::slotChord (one, 0, key, mode);
}
} // namespace

void TonvexProcessor::playAuditions (const Block& b)
{
    AuditionRequest request;
    while (auditionFifo.pop (request))
        auditionChord (request, b);
}

void TonvexProcessor::auditionChord (const AuditionRequest& request, const Block& b)
{
    heldNotes.releaseTag (generatedMidi, playback::notetag::audition, 0);
    if (request.rest)
        return;

    // The request's own key change is not used: it sounds in the key in force.
    const auto chord = chordOfSlot (request, -1, 0, b.keyInForce, b.modeInForce);
    theory::Voicing voicing;
    theory::voiceChord (voicing, chord, request.inversion, b.chordLo, b.chordHi, b.bassLo);

    const auto release = sampleClock + (juce::int64) (sampleRate * 1.2);
    heldNotes.playNote (generatedMidi, 2, voicing.bass, (int) (b.velocity * 0.9), 0, release, playback::notetag::audition);
    for (int i = 0; i < voicing.count; ++i)
        heldNotes.playNote (generatedMidi, 1, voicing.notes[(size_t) i], b.velocity, 0, release, playback::notetag::audition);

    shownSlot = request;
    shownSlotKeyTo = b.keyToInForce;
    shownSlotKeyMode = b.keyModeInForce;
}

void TonvexProcessor::playWhiteKeyChord (const Block& b, int channel, int key, int velocity, int sample)
{
    const int tag = (channel - 1) * 128 + key;
    heldNotes.releaseTag (generatedMidi, tag, sample);

    const int v = std::clamp ((int) std::round ((velocity / 127.0 * 0.65 + 0.35) * b.velocity), 1, 127);
    const int degree = playback::whiteKeyDegree (theory::pitchClass (key));
    const auto chord = playback::whiteKeyTriad (b.keyInForce, b.modeInForce, degree);

    theory::Voicing voicing;
    theory::voiceChord (voicing, chord, 0, b.chordLo, b.chordHi, b.bassLo);

    // These notes end with the key, not at a time.
    heldNotes.playNote (generatedMidi, 2, voicing.bass, (int) (v * 0.9), sample, 0, tag);
    for (int i = 0; i < voicing.count; ++i)
        heldNotes.playNote (generatedMidi, 1, voicing.notes[(size_t) i], v, sample, 0, tag);

    theory::Slot slot;
    slot.degree = degree;
    shownSlot = slot;
    shownSlotKeyTo = b.keyToInForce;
    shownSlotKeyMode = b.keyModeInForce;
    whiteChordFifo.push (slot);
}

// One incoming event as the input stage reads it.
struct TonvexProcessor::InputEvent
{
    InputEvent (const juce::MidiMessageMetadata& meta, int numSamples) noexcept
        : data (meta.data), size (meta.numBytes), sample (std::clamp (meta.samplePosition, 0, numSamples - 1))
    {
        const int status = size > 0 ? data[0] : 0;
        channelMessage = status >= 0x80 && status < 0xf0;
        type = status & 0xf0;
        channel = channelMessage ? (status & 0x0f) + 1 : 1; // system messages count as channel 1
        d1 = size > 1 ? data[1] & 0x7f : 0;
        d2 = size > 2 ? data[2] & 0x7f : 0;
        noteOn = channelMessage && type == 0x90 && size >= 3 && d2 > 0;
        noteOff = channelMessage && size >= 3 && (type == 0x80 || (type == 0x90 && d2 == 0));
    }

    bool isController (int number) const noexcept { return channelMessage && type == 0xb0 && d1 == number; }

    const juce::uint8* data;
    int size, sample;
    bool channelMessage = false, noteOn = false, noteOff = false;
    int type = 0, channel = 1, d1 = 0, d2 = 0;
};

void TonvexProcessor::handleIncomingMidi (const Block& b)
{
    // Played notes are corrected against the chord on show, in the key of the parameters.
    const auto shown = chordOfSlot (shownSlot, shownSlotKeyTo, shownSlotKeyMode, b.key, b.mode);

    for (const auto meta : inputMidi)
    {
        if (meta.numBytes < 1)
            continue;
        const InputEvent e (meta, b.numSamples);

        // 1. Loop probes coming back from the virtual source.
        if (takeLoopProbe (b, e))
            continue;

        // 2. The channels of the virtual source carry notes only.
        if (e.channelMessage && e.channel >= 13 && !e.noteOn && !e.noteOff)
            continue;

        // 3. A chord on a white key.
        if (e.noteOn && b.whiteChords && playback::whiteKeyDegree (theory::pitchClass (e.d1)) >= 0)
        {
            playWhiteKeyChord (b, e.channel, e.d1, e.d2, e.sample);
            continue;
        }

        // 4. The end of a white-key chord, else 6. the end of a played note.
        if (e.noteOff)
        {
            if (!endWhiteKeyChord (e))
                endPlayedNote (e);
            continue;
        }

        // 5. A played note, corrected and folded into the melody range.
        if (e.noteOn)
        {
            startPlayedNote (b, e, shown);
            continue;
        }

        // 7. All notes off or all sound off.
        if ((e.isController (123) || e.isController (120)) && e.channel <= 12)
        {
            endEverything (e);
            continue;
        }

        // 8. Everything else passes.
        playedMidi.addEvent (e.data, e.size, e.sample);
    }
}

bool TonvexProcessor::takeLoopProbe (const Block& b, const InputEvent& e)
{
    if (!e.channelMessage || e.channel != 16 || e.type != 0xb0)
        return false;

    if (e.d1 == 118)
    {
        loopProbeHigh = e.d2;
        return true;
    }
    if (e.d1 == 119 && loopProbeHigh >= 0)
    {
        const int id = loopProbeHigh * 128 + e.d2;
        loopProbeHigh = -1;
        for (const auto& probe : loopProbes)
            if (probe.id == id && b.nowMs - probe.sentMs < 1500.0)
                loopEchoTime = b.nowMs;
        return true;
    }
    return false;
}

bool TonvexProcessor::endWhiteKeyChord (const InputEvent& e)
{
    const int tag = (e.channel - 1) * 128 + e.d1;
    for (int i = 0; i < heldNotes.size(); ++i)
    {
        if (heldNotes[i].tag == tag)
        {
            heldNotes.releaseTag (generatedMidi, tag, e.sample);
            return true;
        }
    }
    return false;
}

void TonvexProcessor::endPlayedNote (const InputEvent& e)
{
    auto& map = playedMap[(size_t) (e.channel - 1)];
    auto& counts = playedCounts[(size_t) (e.channel - 1)];

    const int y = map[(size_t) e.d1];
    if (y < 0)
    {
        // Nothing of ours sounds for this key: the note-off passes as it came.
        playedMidi.addEvent (e.data, e.size, e.sample);
        return;
    }

    map[(size_t) e.d1] = -1;
    if (--counts[(size_t) y] <= 0)
    {
        counts[(size_t) y] = 0;
        addShort (playedMidi, 0x80 | (e.channel - 1), y, e.type == 0x80 ? e.d2 : 0, e.sample);
    }
}

void TonvexProcessor::startPlayedNote (const Block& b, const InputEvent& e, const theory::Chord& shown)
{
    auto& map = playedMap[(size_t) (e.channel - 1)];
    auto& counts = playedCounts[(size_t) (e.channel - 1)];
    const int c = e.channel;

    int x = b.snapMode != 0 ? playback::correctPlayedNote (e.d1, b.snapMode, b.keyInForce, b.modeInForce, shown) : e.d1;
    x = playback::foldIntoMelodyRange (x, b.melLo, b.melHi);

    // The key's earlier note ends when no other key holds it.
    const int y = map[(size_t) e.d1];
    if (y >= 0 && --counts[(size_t) y] <= 0)
    {
        counts[(size_t) y] = 0;
        addShort (playedMidi, 0x80 | (c - 1), y, 0, e.sample);
    }

    // A note another key already sounds starts again.
    map[(size_t) e.d1] = x;
    if (counts[(size_t) x] > 0)
        addShort (playedMidi, 0x80 | (c - 1), x, 0, e.sample);
    ++counts[(size_t) x];
    addShort (playedMidi, 0x90 | (c - 1), x, e.d2, e.sample);
}

void TonvexProcessor::endEverything (const InputEvent& e)
{
    heldNotes.releaseAll (generatedMidi, e.sample);
    for (auto& row : playedMap)
        row.fill (-1);
    for (auto& row : playedCounts)
        row.fill (0);
    generatedMidi.addEvent (e.data, e.size, e.sample);
    playedMidi.addEvent (e.data, e.size, e.sample);
}
