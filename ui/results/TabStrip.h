#pragma once

// The tablature staff under the guitar staff (six lines, "T A B", a fret number on every note) and the
// fretboard strip at the foot of the score view that shows where the current slot's notes lie on the
// neck. Plain painting functions: the score view calls them with its geometry while it paints, and
// tests paint them into images. The score keeps its own colours whatever the skin.

#include "ui/results/GuitarArrangement.h"
#include "ui/results/StaffSystem.h"
#include "ui/results/TabSolver.h"

#include <juce_graphics/juce_graphics.h>

#include <optional>
#include <vector>

namespace score
{

namespace tabcolours
{
inline const juce::Colour paper { 0xfffbfaf6 };
inline const juce::Colour ink { 0xff1d1e22 };
inline const juce::Colour grey { 0xff8a8c93 };
inline const juce::Colour highlight { 0xff1f9d45 };
inline const juce::Colour wood { 0xfff0eadf };
} // namespace tabcolours

/** The height the strip takes at the foot of the view (outside export). */
inline constexpr float fretboardStripHeight = 70.0f;

/** Distance between the tablature's lines. */
inline float tabLineSpacing (float sp) noexcept { return 1.1f * sp; }

/** The y of a string's line: string 5 (high E) on the top line, string 0 on the bottom one. */
inline float tabStringY (float tabTop, float sp, int string) noexcept { return tabTop + (float) (5 - string) * tabLineSpacing (sp); }

/** The six lines, in the staff lines' grey and thickness, from x = 12 to lineEnd. */
void drawTabLines (juce::Graphics& g, float tabTop, float sp, float lineEnd);

/** "T", "A", "B" stacked after the clef. */
void drawTabLetters (juce::Graphics& g, float clefX, float tabTop, float sp);

/** The fret number of every note that starts in [firstTick, endTick), on a paper mask over its line,
    in the highlight colour while it sounds at the cursor. */
void drawTabFrets (juce::Graphics& g, const std::vector<guitartab::TabNote>& tabNotes, const ScoreSystem& system,
                   int32_t firstTick, int32_t endTick, float tabTop, float sp, std::optional<int32_t> cursorTick);

/** The same for the notes that start in the system's bars. */
inline void drawTabFrets (juce::Graphics& g, const std::vector<guitartab::TabNote>& tabNotes, const ScoreSystem& system,
                          int32_t ticksPerBar, float tabTop, float sp, std::optional<int32_t> cursorTick)
{
    drawTabFrets (g, tabNotes, system, system.firstBar * ticksPerBar, system.endBar * ticksPerBar, tabTop, sp, cursorTick);
}

/** The tablature's top line under a guitar staff whose bottom line is at staffBottomY. */
inline float tabTopOf (const ScoreSystem& system, float staffBottomY) noexcept { return staffBottomY + system.tabGap; }

/** The mask width over a fret number: wider for two digits. */
inline float tabMaskWidth (float sp, int fret) noexcept { return (fret >= 10 ? 1.45f : 0.85f) * tabLineSpacing (sp); }

/** One string and fret the strip marks. */
struct FretboardMarker
{
    int32_t string = 0, fret = 0;
    bool sounding = false;
};

/** How many frets the strip shows: 12 while the highest fret is 11 or less, up to 15. */
int fretboardFretCount (const std::vector<guitartab::TabNote>& tabNotes) noexcept;

/** The slot the strip shows: the playing slot, else the first slot that is not a rest; -1 for none. */
int fretboardSlot (const std::vector<GuitarSlot>& slots, int playingSlot) noexcept;

/** Every distinct string and fret among the notes that start in [start, end), by string then fret. */
std::vector<FretboardMarker> fretboardMarkers (const std::vector<guitartab::TabNote>& tabNotes, int32_t start, int32_t end,
                                               std::optional<int32_t> cursorTick);

/** Where the strip's neck lies in a view of the given size. */
struct FretboardGeometry
{
    float scoreHeight = 0.0f; // the score area above the strip
    float y0 = 0.0f; // centre of the high E string
    float boardX = 0.0f, boardWidth = 0.0f;
    float nutX = 0.0f, fretWidth = 0.0f;
    int frets = 12;

    float markerX (int fret) const noexcept { return fret > 0 ? nutX + ((float) fret - 0.5f) * fretWidth : boardX + 9.9f; }
    float stringY (int string) const noexcept { return y0 + 8.0f * (float) (5 - string); }
};

FretboardGeometry fretboardGeometry (float viewWidth, float viewHeight, int frets, float leftMargin = 12.0f) noexcept;

/** The strip in the bottom 70 pixels of a view: neck, nut, frets, strings with their names, fret
    numbers, and the markers of the shown slot's notes (cursorTick empty while the cursor is hidden). */
void drawFretboardStrip (juce::Graphics& g, float viewWidth, float viewHeight, const std::vector<guitartab::TabNote>& tabNotes,
                         const std::vector<GuitarSlot>& slots, int playingSlot, std::optional<int32_t> cursorTick,
                         float leftMargin = 12.0f);

} // namespace score
