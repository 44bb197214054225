#pragma once

// The notes that chords, bass and the composed melody play during one pass of the chain, for the
// result view and the score view. Computed on the message thread from copies of the processor's
// state by the sequencer's own players, so the views show what is heard.

#include <cstdint>
#include <vector>

class TonvexProcessor;

namespace offline
{

struct ArrangementNote
{
    double start = 0.0; // bars from the start of the pass, 0 or more
    double end = 0.0; // bars from the start of the pass, at most the length of the pass
    int32_t pitch = 0; // MIDI note 0..127
    uint8_t part = 0; // 0 chords, 1 bass (0 for melody notes)
    bool melody = false; // a note of the composed melody

    bool operator== (const ArrangementNote& other) const noexcept
    {
        return start == other.start && end == other.end && pitch == other.pitch && part == other.part && melody == other.melody;
    }
};

/** The notes of one pass: first the chord and bass notes in the order the players give them
    (window by window, chords before bass), then the melody in its own order.
    straight: no swing delay. barPos: the bar position whose pass is wanted (while playing), or a
    negative number for the first pass from time 0. Identical state gives identical lists. */
std::vector<ArrangementNote> renderArrangement (const TonvexProcessor& processor, bool straight, double barPos);

} // namespace offline
