#pragma once

// Accompaniment styles: the record the players read, the 62 built-in styles and the choice of
// the style a processor plays.
//
// The built-in list is built once per process. Call initStyleTables() before the first audio
// block (the processor's prepareToPlay does): afterwards every lookup here and in RhythmFigures.h
// is a read of finished data, without allocation and without waiting.

#include "core/Pattern.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>
#include <vector>

namespace theory
{

/** The parsed accompaniment of one built-in or user style. Never changed once built. */
struct Style
{
    juce::String name; // shown as written, never translated
    juce::String group; // Russian source text of the group ("User" for a user style)
    const char* groupText = ""; // the same group as static text: the key for translating the heading
    double barBeats = 4.0; // quarter notes in a bar of the metre the style was written in
    double beatLength = 1.0; // 1.5 for a compound metre
    bool swung = false; // swung unless a part overrides it
    SustainMode sustainMode = SustainMode::gate;
    float gate = 1.0f; // length factor of sustain mode 0
    Pattern chords;
    Pattern bass;
    bool chordsHaveVolumes = false; // chords.volumes is not empty (built-in styles only)
};

/** One row of the built-in style table, as written. */
struct StyleRow
{
    const char* name;
    const char* group; // Russian, UTF-8
    const char* meter; // "4/4", "3/4" or "6/8"
    bool swung;
    int32_t sustainMode; // a SustainMode, as written in the table
    float gate;
    PatternSpec chords;
    PatternSpec bass;
};

inline constexpr int numBuiltinStyles = 62;

/** The constant table the built-in styles are parsed from, in row order. */
const std::array<StyleRow, numBuiltinStyles>& builtinStyleRows() noexcept;

/** The 62 built-in styles in row order; the row index is the value of the style parameter. */
const std::vector<Style>& builtinStyles();

/** The built-in row a raw style-parameter value selects: truncated toward zero, held to 0..61. */
int styleIndex (float styleValue) noexcept;

/** The style a processor plays: its user style when one is in use, else the built-in row of the
    style parameter. Give it the parameter's raw value and the loaded user-style pointer. */
const Style& currentStyle (float styleValue, const Style* activeUserStyle);

/** Builds every constant table of styles and bass figures (the built-in styles, the figure rows
    and the figure patterns of all three metre families). Safe to call from several threads and
    more than once; call it before any audio block (the processor's prepareToPlay does). */
void initStyleTables();

/** How many of those tables have been built in this process so far (at most one build each).
    Lets a test see that no lookup builds anything after initStyleTables(). */
int styleTableBuildCount() noexcept;

namespace detail
{
void countStyleTableBuild() noexcept;
}

} // namespace theory
