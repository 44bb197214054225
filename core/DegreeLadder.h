#pragma once

// The seven-step ladder a drawn melody degree counts in over one chord. The melody rhythm grid's
// rows are its steps: 0 the chord's root, 2 its third, 4 its fifth, 6 its seventh when it has one,
// and between them tones of the scale in force, so that a figure drawn once follows every chord and
// row "3" is the third under each of them. Degree 7 is the root an octave up.
//
// Plain values and no allocation, like the rest of the vocabulary.

#include "core/Theory.h"

#include <array>
#include <cstdint>

namespace theory
{

inline constexpr int ladderSteps = 7;

/** Semitones above the chord's root, rising: entry 0 is 0 and entry 6 is below 12. */
using DegreeLadder = std::array<int32_t, ladderSteps>;

/** The ladder of a chord over a scale, given the pitch classes a melody may use there (see
    harmonyAtBeat). Of the rising sets of seven tones that start on the root, hold the chord's
    third, fifth and seventh at steps 2, 4 and 6 and hold every allowed tone, it takes the one with
    the fewest tones outside both scale and chord, then the one whose tones stand nearest the steps
    their intervals are named after (a second at 1, a fourth at 3, a sixth at 5), then the lowest.
    A chord without a third or fifth (sus2, sus4, a power chord) leaves that step to the scale. Only
    where no such set exists (a slash bass that crowds two tones onto one step) the chord's steps and
    then the allowed tones give way, chord tones last. */
DegreeLadder degreeLadder (const Chord& chord, const PitchClassFlags& scale, const PitchClassFlags& allowed) noexcept;

/** The ladder of the harmony at a beat. */
DegreeLadder degreeLadder (const HarmonyAtBeat& harmony) noexcept;

/** The pitch of a degree: degree d is step d mod 7 of the ladder, floor(d / 7) octaves from the
    reference pitch (the chord's root); clamped to 0..127. */
int pitchOfDegree (const DegreeLadder& ladder, int referencePitch, int degree) noexcept;

/** The degree whose pitch is `pitch`; for a pitch class off the ladder, the degree of the nearest
    step below it. */
int degreeOfPitch (const DegreeLadder& ladder, int referencePitch, int pitch) noexcept;

} // namespace theory
