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

void TonvexProcessor::handleIncomingMidi (const Block& b)
{
    // Played notes are corrected against the chord on show, in the key of the parameters.
    const auto shown = chordOfSlot (shownSlot, shownSlotKeyTo, shownSlotKeyMode, b.key, b.mode);

    for (const auto meta : inputMidi)
    {
        const auto* data = meta.data;
        const int size = meta.numBytes;
        if (size < 1)
            continue;

        const int sample = std::clamp (meta.samplePosition, 0, b.numSamples - 1);
        const int status = data[0];
        const bool channelMessage = status >= 0x80 && status < 0xf0;
        const int type = status & 0xf0;
        const int c = channelMessage ? (status & 0x0f) + 1 : 1;
        const int d1 = size > 1 ? data[1] & 0x7f : 0;
        const int d2 = size > 2 ? data[2] & 0x7f : 0;

        // 1. Loop probes coming back from the virtual source.
        if (channelMessage && c == 16 && type == 0xb0)
        {
            if (d1 == 118)
            {
                loopProbeHigh = d2;
                continue;
            }
            if (d1 == 119 && loopProbeHigh >= 0)
            {
                const int id = loopProbeHigh * 128 + d2;
                loopProbeHigh = -1;
                for (const auto& probe : loopProbes)
                    if (probe.id == id && b.nowMs - probe.sentMs < 1500.0)
                        loopEchoTime = b.nowMs;
                continue;
            }
        }

        const bool noteOn = channelMessage && type == 0x90 && size >= 3 && d2 > 0;
        const bool noteOff = channelMessage && size >= 3 && (type == 0x80 || (type == 0x90 && d2 == 0));

        // 2. The channels of the virtual source carry notes only.
        if (channelMessage && c >= 13 && !noteOn && !noteOff)
            continue;

        // 3. A chord on a white key.
        if (noteOn && b.whiteChords && playback::whiteKeyDegree (theory::pitchClass (d1)) >= 0)
        {
            playWhiteKeyChord (b, c, d1, d2, sample);
            continue;
        }

        auto& map = playedMap[(size_t) (c - 1)];
        auto& counts = playedCounts[(size_t) (c - 1)];

        if (noteOff)
        {
            // 4. The end of a white-key chord.
            const int tag = (c - 1) * 128 + d1;
            bool held = false;
            for (int i = 0; i < heldNotes.size() && !held; ++i)
                held = heldNotes[i].tag == tag;
            if (held)
            {
                heldNotes.releaseTag (generatedMidi, tag, sample);
                continue;
            }

            // 6. The end of a played note.
            const int y = map[(size_t) d1];
            if (y >= 0)
            {
                map[(size_t) d1] = -1;
                if (--counts[(size_t) y] <= 0)
                {
                    counts[(size_t) y] = 0;
                    addShort (playedMidi, 0x80 | (c - 1), y, type == 0x80 ? d2 : 0, sample);
                }
            }
            else
            {
                playedMidi.addEvent (data, size, sample);
            }
            continue;
        }

        if (noteOn)
        {
            // 5. A played note, corrected and folded into the melody range.
            int x = b.snapMode != 0 ? playback::correctPlayedNote (d1, b.snapMode, b.keyInForce, b.modeInForce, shown) : d1;
            x = playback::foldIntoMelodyRange (x, b.melLo, b.melHi);

            const int y = map[(size_t) d1];
            if (y >= 0 && --counts[(size_t) y] <= 0)
            {
                counts[(size_t) y] = 0;
                addShort (playedMidi, 0x80 | (c - 1), y, 0, sample);
            }

            map[(size_t) d1] = x;
            if (counts[(size_t) x] > 0)
                addShort (playedMidi, 0x80 | (c - 1), x, 0, sample);
            ++counts[(size_t) x];
            addShort (playedMidi, 0x90 | (c - 1), x, d2, sample);
            continue;
        }

        // 7. All notes off or all sound off.
        if (channelMessage && type == 0xb0 && (d1 == 123 || d1 == 120) && c <= 12)
        {
            heldNotes.releaseAll (generatedMidi, sample);
            for (auto& row : playedMap)
                row.fill (-1);
            for (auto& row : playedCounts)
                row.fill (0);
            generatedMidi.addEvent (data, size, sample);
            playedMidi.addEvent (data, size, sample);
            continue;
        }

        // 8. Everything else passes.
        playedMidi.addEvent (data, size, sample);
    }
}
