#pragma once

// User styles: accompaniment the user draws on a grid instead of choosing a built-in style.
//
// Nine rows (six chord rows, three bass rows) of sixteenth-note steps over one or two bars. Each
// entry is the length in steps of the hit starting there. The grid turns into the pattern text of
// the pattern language and so into an ordinary Style that the players cannot tell from a built-in
// one. Its JSON form is the content of ".qlstyle" files and of the processor's `userStyle` state.

#include "core/Styles.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace userstyle
{

inline constexpr int numGridRows = 9;
inline constexpr int gridStepsPerBar = 16;
inline constexpr int maxGridBars = 2;
inline constexpr int gridFormatVersion = 2;

enum class GridPart
{
    chords,
    bass
};

/** One row of the grid as the editor shows it and the pattern text writes it. */
struct GridRow
{
    GridPart part;
    const char* label; // Russian source text, shown through the translation lookup
    const char* token; // what a hit of the row writes into the pattern text
};

/** The nine rows in index order. */
inline constexpr std::array<GridRow, numGridRows> gridRows { {
    /* 0 */ { GridPart::chords, "Аккорд целиком", "x" }, // the whole chord
    /* 1 */ { GridPart::chords, "Нота 4", "4" }, // fourth chord tone from the bottom
    /* 2 */ { GridPart::chords, "Нота 3", "3" },
    /* 3 */ { GridPart::chords, "Нота 2", "2" },
    /* 4 */ { GridPart::chords, "Нота 1", "1" }, // lowest chord tone
    /* 5 */ { GridPart::chords, "Нота 3 ↓ окт.", "3-" }, // third chord tone an octave lower
    /* 6 */ { GridPart::bass, "Бас: октава", "1+" }, // bass root an octave higher
    /* 7 */ { GridPart::bass, "Бас: квинта", "1f" }, // bass fifth
    /* 8 */ { GridPart::bass, "Бас: тоника", "1" }, // bass root
} };

/** The drawing of a user style. A fresh grid is not sized yet: apply resizeGrid() before anything
    else reads it. Sized, every row and flag sequence holds bars x 16 entries and no hit runs past
    the end of the grid. */
struct Grid
{
    juce::String name; // may be empty
    int32_t bars = 1; // 1 or 2
    std::array<std::vector<int32_t>, numGridRows> rows; // per step: length in steps of the hit starting there, 0 none
    std::array<std::vector<bool>, numGridRows> quiet; // per step: that hit plays quieter
};

/** Fills the grid from JSON text. False, with the grid untouched, when the text is not a JSON object
    with an array "rows"; every other fault is mended. */
bool readGrid (const juce::String& text, Grid& grid);

/** The JSON text of a sized grid, on one line. */
juce::String writeGrid (const Grid& grid);

/** Sets the bar count (held to 1..2) and re-lays every row: added bars repeat the old ones (without
    their quiet flags), removed bars are dropped and hits are cut at the new end. */
void resizeGrid (Grid& grid, int bars);

/** The pattern text of one part: one token per step, the listed rows' tokens joined in list order,
    "m" after a quiet hit, `endText` on a step where only a hit ends, "." elsewhere. */
juce::String gridPatternText (const Grid& grid, const std::vector<int>& rows, const juce::String& endText,
                              const std::function<juce::String (int)>& token);

/** The style the grid describes, in four-four time with sixteenth-note steps. Never fails. */
theory::Style build (const Grid& grid);

} // namespace userstyle
