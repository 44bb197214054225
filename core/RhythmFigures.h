#pragma once

// The bass rhythm figures that can replace a style's own bass part, and the parsed figure that
// suits the metre in effect.
//
// The parsed lists are built once per process (initStyleTables() in Styles.h builds them before
// any audio block); afterwards rhythmForMeter() is a few comparisons and an index.

#include "core/Pattern.h"

#include <array>
#include <cstdint>
#include <vector>

namespace theory
{

/** One row of the figure table, as written. */
struct RhythmFigure
{
    const char* name; // shown as written; a choice of the bass-figure parameter
    const char* group; // Russian source text of the menu heading, UTF-8
    const char* kind; // as the kind of a PatternSpec
    const char* text; // as the text of a PatternSpec; empty for the fixed kinds
    int32_t bars; // with stepCount, in whole notes of four quarters whatever the metre
    int32_t stepCount;
    int32_t swung; // -1 as the style; 0 straight; 1 swung
    int32_t sustainMode; // -1 as the style; else the figure's own
};

inline constexpr int numRhythmFigures = 36;

/** The 36 figures in table order; figure k is choice k + 1 of the bass-figure parameter. */
const std::array<RhythmFigure, numRhythmFigures>& rhythmFigures() noexcept;

/** Every figure parsed for one metre text ("4/4", "3/4", "6/8"), in table order. Allocates. */
std::vector<Pattern> buildRhythmTables (const char* meter);

/** The parsed figure `index` (held to 0..35) for a bar and beat length in quarter notes:
    the "6/8" list when the beat is above 1.2, else "3/4" when the bar is below 3.5, else "4/4".
    The pattern lives until the process ends. */
const Pattern& rhythmForMeter (int index, double barLength, double beatLength);

} // namespace theory
