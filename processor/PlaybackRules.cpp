/*
 * Computes the metre and maps played notes onto a scale or chord, keeping no state between calls.
 * A played note enters through correctPlayedNote, which lets correctUnlimited choose the pitch by
 * snap mode and then limits it to the MIDI range. Both tonal searches and the white-key layouts
 * work on pitch-class masks and floor division, so notes below middle C follow the same pattern as
 * those above. Folding, triad building and slot comparison stand apart from that path.
 */
#include "processor/PlaybackRules.h"

#include <algorithm>
#include <cmath>

namespace playback
{

namespace
{
// Rounds towards minus infinity where plain division rounds towards zero: -1 / 12 gives -1 here,
// not 0. White-key rows below middle C are negative and rely on this to land in the octave below.
int floorDiv (int a, int b) noexcept
{
    const int q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

int floorMod (int a, int b) noexcept
{
    return a - b * floorDiv (a, b);
}

// Bit n of the mask stands for pitch class n, with C as bit 0.
bool inMask (uint16_t mask, int note) noexcept
{
    return (((unsigned) mask >> theory::pitchClass (note)) & 1u) != 0;
}

// Nearest note of the scale mask, ties resolved towards a chord tone, else downwards.
int nearestInScale (int x, uint16_t scale, uint16_t tones) noexcept
{
    // Distances 0 to 11 reach every pitch class, so the loop runs out only for an empty mask, and
    // x then comes back unchanged.
    for (int d = 0; d < 12; ++d)
    {
        const bool below = inMask (scale, x - d), above = inMask (scale, x + d);

        if (below && above)
            return (inMask (tones, x + d) && !inMask (tones, x - d)) ? x + d : x - d;
        if (below)
            return x - d;
        if (above)
            return x + d;
    }

    return x;
}

int nearestChordTone (int x, uint16_t tones) noexcept
{
    for (int d = 0; d < 12; ++d)
    {
        // The lower side is tested first, so a tie between two chord tones goes down.
        if (inMask (tones, x - d))
            return x - d;
        if (inMask (tones, x + d))
            return x + d;
    }

    return x;
}

// Expects a white key, since a black one would add -1 as its degree. B below middle C (59) gives 6
// + 28 - 35 = -1.
int whiteKeyRow (int x) noexcept
{
    // Middle C (60) is row 0; one row per white key.
    return whiteKeyDegree (theory::pitchClass (x)) + 7 * floorDiv (x, 12) - 35;
}

int correctUnlimited (int x, int snapMode, int key, int mode, const theory::Chord& chord) noexcept
{
    const uint16_t scale = theory::scaleChordMask (chord, key, mode);
    const uint16_t tones = theory::chordMask (chord);
    const bool white = whiteKeyDegree (theory::pitchClass (x)) >= 0;

    switch ((SnapMode) snapMode)
    {
        case SnapMode::scale:
            return nearestInScale (x, scale, tones);

        case SnapMode::chordTones:
            return nearestChordTone (x, tones);

        case SnapMode::whiteScale:
        case SnapMode::whiteChord:
        {
            // The note below a black key is white, so the recursion goes one level deep. The
            // upward search starts from what that white key sounds, not from x, and uses the mask
            // the white keys of this mode do not play.
            if (!white)
            {
                // A black key always has a white key below it.
                const int below = correctUnlimited (x - 1, snapMode, key, mode, chord);
                return theory::nearestAllowedAbove (below, (SnapMode) snapMode == SnapMode::whiteScale ? tones : scale);
            }

            const int l = whiteKeyRow (x);

            if ((SnapMode) snapMode == SnapMode::whiteScale)
            {
                const auto& intervals = theory::modeTable[(size_t) std::clamp (mode, 0, theory::numModes - 1)].intervals;
                const int k = theory::pitchClass (key);
                // Row 0 sounds the tonic nearest middle C, between 55 and 66: key 7 starts at 55,
                // key 6 at 66. Every seven rows add an octave.
                int y = k + 60 - (k >= 7 ? 12 : 0) + intervals[(size_t) floorMod (l, 7)] + 12 * floorDiv (l, 7);
                // The mask also depends on the chord, so a plain mode note can be missing from it
                // and moves to the nearest note that is allowed.
                if (!inMask (scale, y))
                    y = nearestInScale (y, scale, tones);
                return y;
            }

            // The chord's distinct pitch classes above its root, ascending; the root is always one.
            bool present[12] {};
            // Marking the root unconditionally keeps g at 1 or more, so the divisions by g below
            // are defined even for a chord with no tones.
            present[0] = true;
            for (int i = 0; i < std::clamp ((int) chord.count, 0, theory::maxChordTones); ++i)
                present[theory::pitchClass (chord.intervals[(size_t) i])] = true;
            int relative[12] {};
            int g = 0;
            for (int pc = 0; pc < 12; ++pc)
                if (present[pc])
                    relative[g++] = pc;

            const int root = theory::pitchClass (chord.root);
            // With root 0 and tones 0, 4, 7, row 1 gives 64, row 3 wraps to 72, and row -1 takes
            // the last tone an octave down, 55.
            return root + 60 - (root >= 7 ? 12 : 0) + relative[floorMod (l, g)] + 12 * floorDiv (l, g);
        }

        case SnapMode::off:
        default:
            return x;
    }
}
} // namespace

Metre metreFor (int timeSigChoice, int hostNumerator, int hostDenominator) noexcept
{
    if (timeSigChoice <= 0)
    {
        if (hostNumerator > 0 && hostDenominator > 0)
        {
            const double bar = hostNumerator * 4.0 / hostDenominator;
            // Eighth metres with a numerator divisible by 3 count in dotted quarters: 6/8 has a
            // bar of 3 and a beat of 1.5, while 7/8 has a bar of 3.5 and a beat of 0.5.
            const double beat = (hostNumerator % 3 == 0 && hostDenominator == 8) ? 1.5 : 4.0 / hostDenominator;
            return { std::clamp (bar, 0.25, longestBar), std::clamp (beat, shortestBeat, longestBeat) };
        }

        return {};
    }

    const auto& row = theory::timeSignatureTable[(size_t) std::min (timeSigChoice - 1, theory::numTimeSignatures - 1)];
    return { row.barLength, row.beatLength };
}

int whiteKeyDegree (int pitchClass) noexcept
{
    constexpr int degrees[12] { 0, -1, 1, -1, 2, 3, -1, 4, -1, 5, -1, 6 };
    return degrees[theory::pitchClass (pitchClass)];
}

int correctPlayedNote (int x, int snapMode, int key, int mode, const theory::Chord& chord) noexcept
{
    // Chord rows climb faster than the keys do, so high keys can pass 127 before this limit.
    return std::clamp (correctUnlimited (x, snapMode, key, mode, chord), 0, 127);
}

int foldIntoMelodyRange (int x, int lo, int hi) noexcept
{
    // Adding 11 rounds the octave count up: 90 with hi 84 drops one octave to 78. In a range
    // narrower than an octave the upward step has the last word, so the result can lie above hi.
    if (x > hi)
        x -= 12 * ((x - hi + 11) / 12);
    if (x < lo)
        x += 12 * ((lo - x + 11) / 12);
    return std::clamp (x, 0, 127);
}

theory::Chord whiteKeyTriad (int key, int mode, int degree) noexcept
{
    const auto& intervals = theory::modeTable[(size_t) std::clamp (mode, 0, theory::numModes - 1)].intervals;
    const int d = std::clamp (degree, 0, 6);
    const auto step = [&intervals, d] (int by)
    {
        // Degrees past the seventh wrap into the next octave: from degree 4, a step of 4 reads
        // interval 1 and adds 12.
        const int to = d + by;
        return intervals[(size_t) (to % 7)] - intervals[(size_t) d] + (to >= 7 ? 12 : 0);
    };

    theory::Chord chord;
    chord.root = theory::pitchClass (key + intervals[(size_t) d]);
    chord.count = 3;
    chord.intervals[1] = step (2);
    chord.intervals[2] = step (4);
    chord.quality = -1;
    chord.bass = -1;
    return chord;
}

bool soundsAlike (const theory::Progression& a, int i, const theory::Progression& b, int j, int key, int mode, bool voiceLead) noexcept
{
    if (i < 0 || i >= a.count || j < 0 || j >= b.count)
        return false;
    const auto& x = a.slots[(size_t) i];
    const auto& y = b.slots[(size_t) j];
    // Two rests match whatever else their slots hold, and a rest never matches a chord.
    if (x.rest || y.rest)
        return x.rest && y.rest;
    if (!voiceLead && x.inversion != y.inversion)
        return false;
    // The chord row of a chromatic slot does not matter, only the tones it gives.
    const auto one = theory::slotChord (a, i, key, mode);
    const auto other = theory::slotChord (b, j, key, mode);
    return one.root == other.root && one.count == other.count && one.intervals == other.intervals && one.bass == other.bass;
}

} // namespace playback
