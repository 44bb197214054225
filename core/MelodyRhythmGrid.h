#pragma once

// A user melody rhythm laid onto the sixteenth-note grid of the metre it is played in: the three
// step sequences the melody composer reads (MelodySettings::userSteps, userAccents, userDegrees).

#include "core/UserStyleRhythm.h"

#include <cstdint>
#include <vector>

namespace userstyle
{

struct RhythmOnGrid
{
    std::vector<int32_t> lengths; // per step: length in sixteenths of the note starting there, 0 none
    std::vector<bool> accents; // per step: that note is accented
    std::vector<int32_t> degrees; // per step: pitch row, or freeDegree
};

/** Bar b, step k of the rhythm goes to step b x S + k, where S is the number of sixteenths in a bar
    of `barLength` quarter notes (rounded, at least 1): steps beyond S of a source bar are dropped,
    steps of a target bar beyond the rhythm's bar are empty, and no note reaches past the end of the
    laid-out rhythm. */
RhythmOnGrid layRhythmOnBars (const MelodyRhythm& rhythm, double barLength);

} // namespace userstyle
