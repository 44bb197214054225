#pragma once

// Extended chords from a MIDI file's own notes. The analysis hears a MIDI file only as rendered sines
// and knows no eleventh, thirteenth or sharp-eleventh chords; where the notes clearly form one of
// "11", "m11", "13", "maj13", "m13", "7#11" or "maj7#11" (chord-quality rows 20..26), the result's
// song parts and timed chords take that chord instead. Everything else the analysis found stays.

#include "analysis/ChordAnalysis.h"

#include <utility>
#include <vector>

namespace audiochords
{

/** One sounding note of a MIDI file. */
struct NoteSpan
{
    double start = 0.0; // seconds
    double end = 0.0; // seconds
    int pitch = 0; // MIDI note number 0..127
    float velocity = 0.0f; // note-on velocity / 127
};

/** What the notes sounding in [t0, t1) form: (root 0..11, kind 20..26) for an extended chord,
    (-1, -1) when notes sound but form none, (-2, -1) when no note sounds long enough. */
std::pair<int, int> extendedChordAt (const std::vector<NoteSpan>& notes, double t0, double t1);

inline constexpr std::pair<int, int> noExtendedChord { -1, -1 };
inline constexpr std::pair<int, int> nothingSounding { -2, -1 };

/** Rewrites the song parts (and with them the chain and its length) and the timed chords of a
    successful analysis of a MIDI file whose notes span `duration` seconds (at most 240). */
void refineWithNotes (Result& result, const std::vector<NoteSpan>& notes, double duration);

} // namespace audiochords
