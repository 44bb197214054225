#pragma once

// The narrow seam between the pattern players and whoever receives their notes.
//
// The players (core/Players.h) know nothing of the processor beyond this header: they place each
// note in the current block through a BlockTiming and hand it to a NoteSink. The processor's
// held-note table (processor/HeldNotes.h) is the real-time sink; a renderer of note lists or a
// MIDI file can be another, and tests use a recording fake. Header only and free of the framework,
// so that the music code can be built and tested without the processor.

#include <cstdint>

namespace playback
{

class NoteSink;

/** Who owns a held note. A live key's note carries the key's own tag (0 and above); the parts that
    generate notes use these, so a stop or a part switched off can release exactly its own notes. */
namespace notetag
{
inline constexpr int patterns = -1; // chords and bass from the pattern players
inline constexpr int audition = -2; // a chord auditioned from the palettes or the chain
inline constexpr int melody = -3;
inline constexpr int drums = -4;

/** True for the notes the player generates (released on their own), false for live keys. */
constexpr bool isGenerated (int tag) noexcept { return tag < 0; }
} // namespace notetag

/** What the players need to know about the audio block they are filling. */
struct BlockTiming
{
    int32_t numSamples = 0; // length of the block in samples
    double blockStartBeat = 0.0; // beat at the block's first sample
    double beatsPerSample = 0.0; // beats per sample at the current tempo
    int64_t samplePosition = 0; // running sample count before the block: release times count from it
    NoteSink* sink = nullptr; // receives every note; nothing is played while it is null
};

/** Receives the notes of the players. Called on the thread that plays (the audio thread for the
    processor), so implementations must not allocate, lock or wait. */
/** Added to a time in samples before it is truncated to a sample. */
inline constexpr double sampleRounding = 1.0e-6;

class NoteSink
{
public:
    virtual ~NoteSink() = default;

    /** One note-on at `sampleOffset` in the block, to be released at `releaseSample` on the
        running sample count. `tag` names the owner of the note (see notetag). */
    virtual void playNote (int channel, int note, int velocity, int sampleOffset,
                           int64_t releaseSample, int tag) = 0;

    /** The same note given in beats (humanising shift included). The default places it in the
        block and calls playNote(); a sink that wants the musical times overrides this. */
    virtual void playTimedNote (const BlockTiming& timing, int channel, int note, int velocity,
                                double startBeat, double endBeat, int tag)
    {
        int onSample = 0;
        int64_t offSample = 0;

        if (placeInBlock (timing, startBeat, endBeat, onSample, offSample))
            playNote (channel, note, velocity, onSample, timing.samplePosition + offSample, tag);
    }

    /** Sample of the note-on, held to the block, and of the note-off, at least one sample later.
        A note that starts after the block's end starts at its last sample, so no note is lost
        between blocks. False when the block cannot hold a note (no samples or no tempo). */
    static bool placeInBlock (const BlockTiming& timing, double startBeat, double endBeat,
                              int& onSample, int64_t& offSample) noexcept
    {
        if (timing.numSamples < 1 || !(timing.beatsPerSample > 0.0))
            return false;

        // Limits applied in double before truncating, so a far-off time cannot overflow.
        constexpr double farAway = 4.0e18;
        const auto clampTo = [] (double v, double lo, double hi)
        { return v < lo ? lo : (v > hi ? hi : v); };

        // A millionth of a sample absorbs the rounding of the division, so that a time exactly on a
        // sample is placed on it rather than one before.
        const double on = (startBeat - timing.blockStartBeat) / timing.beatsPerSample + sampleRounding;
        const double off = (endBeat - timing.blockStartBeat) / timing.beatsPerSample + sampleRounding;

        if (on != on || off != off) // NaN
            return false;

        onSample = (int) clampTo ((double) (int64_t) clampTo (on, -farAway, farAway),
                                  0.0, (double) (timing.numSamples - 1));
        offSample = (int64_t) clampTo (off, -farAway, farAway);

        if (offSample < (int64_t) onSample + 1)
            offSample = (int64_t) onSample + 1;

        return true;
    }
};

} // namespace playback
