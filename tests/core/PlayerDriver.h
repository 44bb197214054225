#pragma once

// Test helpers for the pattern players: a note sink that records what it is given, styles made
// from pattern texts, small chains, and a driver that plays a time span block by block the way the
// processor's audio callback does (chords part, then bass part, per block).

#include "core/Players.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <vector>

namespace playertest
{

inline constexpr double samplesPerBeat = 480.0;

struct Played
{
    int channel = 0;
    int note = 0;
    int velocity = 0;
    int onSample = 0; // within its block
    int64_t release = 0; // on the running sample count
    int tag = 0;
    double startBeat = 0.0; // as the players computed it, humanising included
    double endBeat = 0.0;
    int64_t blockStart = 0; // running sample count at its block's start
};

/** Records every note; its storage is reserved up front so recording does not allocate. */
class RecordingSink : public playback::NoteSink
{
public:
    RecordingSink() { notes.reserve (1 << 16); }

    void playTimedNote (const playback::BlockTiming& timing, int channel, int note, int velocity,
                        double startBeat, double endBeat, int tag) override
    {
        pendingStart = startBeat;
        pendingEnd = endBeat;
        pendingBlock = timing.samplePosition;
        NoteSink::playTimedNote (timing, channel, note, velocity, startBeat, endBeat, tag);
    }

    void playNote (int channel, int note, int velocity, int sampleOffset, int64_t releaseSample, int tag) override
    {
        if (notes.size() < notes.capacity())
            notes.push_back ({ channel, note, velocity, sampleOffset, releaseSample, tag, pendingStart, pendingEnd, pendingBlock });
    }

    std::vector<Played> on (int channel) const
    {
        std::vector<Played> result;
        for (const auto& n : notes)
            if (n.channel == channel)
                result.push_back (n);
        return result;
    }

    std::vector<Played> notes;

private:
    double pendingStart = 0.0, pendingEnd = 0.0;
    int64_t pendingBlock = 0;
};

inline theory::Pattern patternOf (const char* text, const char* meter = "4/4", int bars = 0, int steps = 0,
                                  const char* kind = "arpeggio")
{
    theory::PatternSpec spec;
    spec.kind = kind;
    spec.text = text;
    spec.bars = bars;
    spec.stepCount = steps;
    return theory::parsePattern (spec, meter);
}

inline theory::Style styleOf (const char* chords, const char* bass = "", bool swung = false,
                              int sustainMode = 0, float gate = 1.0f)
{
    theory::Style style;
    style.name = "Test";
    style.swung = swung;
    style.sustainMode = static_cast<theory::SustainMode> (sustainMode);
    style.gate = gate;
    style.chords = patternOf (chords);
    style.bass = patternOf (bass);
    return style;
}

inline theory::Slot degreeSlot (int degree, double bars = 1.0)
{
    theory::Slot slot;
    slot.degree = degree;
    slot.bars = bars;
    return slot;
}

inline theory::Progression chainOf (std::initializer_list<theory::Slot> slots)
{
    theory::Progression p;
    for (const auto& s : slots)
        p.slots[(size_t) p.count++] = s;
    return p;
}

inline theory::PlayContext contextOf (const theory::Progression& progression, const theory::Style& style)
{
    theory::PlayContext context;
    context.progression = &progression;
    context.style = &style;
    context.barBeats = 4.0;
    context.beatLength = 1.0;
    return context;
}

/** Plays [fromBeat, toBeat) in blocks of `blockSize` samples (the last one shortened) at 480 samples per beat, sample 0 at
    beat 0: per block the chords part, then the bass part (the figure when the context has one).
    catchUp is set for the first block only. */
inline void play (theory::PlayerState& state, const theory::PlayContext& context, playback::NoteSink& sink,
                  double fromBeat, double toBeat, int blockSize, bool catchUp = false)
{
    const theory::Pattern& bass = context.bassFigure != nullptr ? *context.bassFigure : context.style->bass;
    int64_t sample = (int64_t) std::llround (fromBeat * samplesPerBeat);
    const int64_t endSample = (int64_t) std::llround (toBeat * samplesPerBeat);
    bool first = true;

    while (sample < endSample)
    {
        const int length = (int) std::min ((int64_t) blockSize, endSample - sample);
        playback::BlockTiming timing;
        timing.numSamples = length;
        timing.blockStartBeat = (double) sample / samplesPerBeat;
        timing.beatsPerSample = 1.0 / samplesPerBeat;
        timing.samplePosition = sample;
        timing.sink = &sink;

        const double windowEnd = (double) (sample + length) / samplesPerBeat;
        theory::playPatternStep (state, context, context.style->chords, theory::chordsPart, catchUp && first, timing,
                                 timing.blockStartBeat, windowEnd);
        theory::playPatternStep (state, context, bass, theory::bassPart, catchUp && first, timing,
                                 timing.blockStartBeat, windowEnd);
        sample += length;
        first = false;
    }
}

} // namespace playertest
