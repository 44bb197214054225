#pragma once

// The pattern step players: they turn a style's chord and bass patterns into timed, swung and
// humanised notes for one time window (the span of an audio block, in quarter-note beats).
//
// They keep nothing of their own: the voicing cache and the random generator live in the
// caller's PlayerState, and every note goes to the NoteSink named by the BlockTiming (the
// processor's held-note table in the audio callback). Audio-thread safe: no allocation, no locks.

#include "core/Pattern.h"
#include "core/Styles.h"
#include "core/Voicing.h"
#include "core/NoteSink.h"

namespace theory
{

using playback::BlockTiming;
using playback::NoteSink;

inline constexpr int chordsPart = 0; // chords and arpeggios, MIDI channel 1
inline constexpr int bassPart = 1; // bass, MIDI channel 2

/** Plays every step of `pattern` whose (swung) time lies in [windowStart, windowEnd) for the
    part (0 chords, 1 bass). With catchUp, a held chord (a `once` pattern) whose slot began before
    the window and is still running starts at the window's start. */
void playPatternStep (PlayerState& state, const PlayContext& context, const Pattern& pattern,
                      int part, bool catchUp, const BlockTiming& timing,
                      double windowStart, double windowEnd);

/** Plays one pattern note over the slot's voicing and chord from noteOn to noteOff (beats):
    pitches, suspension, range, humanising, and the note to the timing's sink. */
void playPatternNote (PlayerState& state, const PlayContext& context, const PatternNote& note,
                      int part, const Voicing& voicing, const Chord& chord,
                      double noteOn, double noteOff, int voices, bool fromTop,
                      const BlockTiming& timing);

} // namespace theory
