#pragma once

// What an offline rendering of the chain reads from the processor, taken once at its start: copies of
// the chain and the composed melody, the metre in force and the players' context filled from the
// parameters. The display timeline and the MIDI files are built from it on the message thread, by the
// same players the audio thread uses, so what they show and write is what the sequencer plays.

#include "core/NoteSink.h"
#include "core/Players.h"
#include "core/Theory.h"

#include <memory>
#include <vector>

class TonvexProcessor;

namespace offline
{

/** The metre as the sequencer plays it, and the time signature that names it. */
struct Metre
{
    double barLen = 4.0; // quarter notes per bar
    double beatLen = 1.0; // quarter notes per beat; 1.5 marks a compound metre
    int numerator = 4; // the time signature as written in a MIDI file
    int denominator = 4; // a power of two
};

/** The metre for a `timeSig` choice (0 follows the host) and the host's last time signature
    (a number below 1: the host gave none). */
Metre metreFor (float timeSigChoice, int hostNumerator, int hostDenominator) noexcept;

/** The metre the processor plays in now. Reads parameters and published members without a lock. */
Metre currentMetre (const TonvexProcessor& processor) noexcept;

/** Microseconds per quarter note for a tempo, held to what a MIDI tempo event can carry. */
int microsecondsPerQuarter (double bpm) noexcept;

/** The copies and the context of one rendering. The context points into this object, so it is
    neither copied nor moved. */
struct ChainCopy
{
    ChainCopy (const TonvexProcessor& processor, bool straight, bool humanised);

    theory::Progression progression;
    std::vector<theory::MelodyNote> melody; // the composed melody, copied under its lock
    std::shared_ptr<const theory::Style> userStyle; // the user style in use, held while rendering
    Metre metre;
    theory::PlayContext context;
    const theory::Pattern* chordPattern = nullptr;
    const theory::Pattern* bassPattern = nullptr;
    double totalBars = 0.0; // bars of one pass
    double total = 0.0; // quarter notes of one pass
    bool melodyOn = false; // `autoMelody` is on: the melody sounds and is rendered
    int key = 0, mode = 0; // the main key and mode

    /** A style exists and the chain has bars: the chord and bass patterns can be walked. */
    bool walkable() const noexcept;

    /** Walks the chord pattern, then the bass pattern, over [from, to) into `sink`. With firstWindow a
        held chord that began before `from` starts at `from`. */
    void walkWindow (theory::PlayerState& state, double from, double to, bool firstWindow,
                     playback::NoteSink& sink) const;

    /** Walks [from, to) in windows of a quarter of a quarter note, chords before bass in each, as the
        audio thread walks its blocks: both parts ask for a slot's voicing while it is still cached,
        so a long chain is voiced as it is heard. Only the first window catches up held chords, and
        only with firstWindowCatchesUp. */
    void walkSpan (theory::PlayerState& state, double from, double to, bool firstWindowCatchesUp,
                   playback::NoteSink& sink) const;

    static constexpr double windowLength = 0.25;

    ChainCopy (const ChainCopy&) = delete;
    ChainCopy& operator= (const ChainCopy&) = delete;
};

/** A sink that hands every note of the players to a callable with its musical times (beats, the
    humanising shift included) instead of placing it in an audio block. */
template <typename OnNote>
class TimedNoteSink final : public playback::NoteSink
{
public:
    explicit TimedNoteSink (OnNote fn) : onNote (std::move (fn)) {}

    void playNote (int, int, int, int, int64_t, int) override {}

    void playTimedNote (const playback::BlockTiming&, int channel, int note, int velocity,
                        double startBeat, double endBeat, int) override
    {
        onNote (channel, note, velocity, startBeat, endBeat);
    }

private:
    OnNote onNote;
};

template <typename OnNote>
TimedNoteSink<OnNote> makeTimedSink (OnNote fn)
{
    return TimedNoteSink<OnNote> (std::move (fn));
}

} // namespace offline
