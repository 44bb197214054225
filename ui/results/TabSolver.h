#pragma once

// On which string and at which fret each note of a guitar passage is played. The passage is cut into
// chords (notes that start together); every chord lists its playable string assignments with a cost
// of their own, and dynamic programming over the whole passage picks one per chord, charging for hand
// movement and for striking or stopping strings that still ring. Costs are single-precision floats and
// only a strictly cheaper total replaces the best, so equal totals keep the first one met.

#include <cstdint>
#include <vector>

namespace guitartab
{

inline constexpr int highestFret = 15;

/** One note of the passage. */
struct TabNote
{
    int32_t start = 0; // in the caller's time unit
    int32_t end = 0; // the note sounds while time is below its end
    int32_t pitch = 0; // MIDI pitch; on return folded into 40..76
    int32_t voice = 0; // 0 chord or picking note, 1 bass, 2 melody (costlier to disturb while it rings)
    int32_t string = -1; // on return 0 (low E) .. 5 (high E)
    int32_t fret = -1; // on return 0 .. 15
    bool flag = false; // the caller's mark, carried through

    bool operator== (const TabNote& other) const noexcept
    {
        return start == other.start && end == other.end && pitch == other.pitch && voice == other.voice && string == other.string && fret == other.fret && flag == other.flag;
    }
};

/** One string assignment of a chord's notes. */
struct TabOption
{
    std::vector<int32_t> strings; // per note in chord order, strictly ascending
    float cost = 0.0f;
    float position = -1.0f; // (lowest + highest) / 2, or -1 with every note open
    int32_t lowest = 0; // lowest fretted fret, 0 when none
    int32_t highest = 0;
};

/** A pitch moved by whole octaves into 40..76, the range the solver plays. */
int32_t foldPitch (int32_t pitch) noexcept;

/** Replaces the notes by the placed ones, chord by chord in time order. Notes that collide with a
    note of the same folded pitch and start, and notes a chord had to give up to be playable, are left
    out. */
void layout (std::vector<TabNote>& notes);

namespace detail
{
/** The playable assignments of one chord's pitches (in its note order), cheapest first; none for
    more than six notes. */
std::vector<TabOption> candidates (const std::vector<int32_t>& pitches);
} // namespace detail

} // namespace guitartab
