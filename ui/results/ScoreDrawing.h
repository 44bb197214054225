#pragma once

// Drawing the laid-out score: staves, brace, clefs, key and time signatures, bar lines and the
// closing repeat sign (the chain loops), the playing slot's tint, chord symbols, the "Swing" mark,
// the notes of every staff voice, the tablature under a guitar staff, the play cursor and the scroll
// bar. The score is always dark ink
// on paper, whatever the skin.
//
// Everything it draws comes in one record, so the drawing can be tested without a processor.

#include "ui/results/ScoreLayout.h"
#include "ui/results/TabSolver.h"

#include <juce_graphics/juce_graphics.h>

namespace score
{

namespace colours
{
inline const juce::Colour paper { 0xfffbfaf6 };
inline const juce::Colour ink { 0xff1d1e22 };
inline const juce::Colour grey { 0xff8a8c93 };
inline const juce::Colour highlight { 0xff1f9d45 };
inline const juce::Colour chordSymbol { 0xff8a5a00 };
} // namespace colours

/** One slot of the chain as the score marks it. */
struct SlotMark
{
    int32_t start = 0, end = 0; // ticks
    bool rest = false;
    juce::String label; // the chord symbol, or the translated rest text
};

/** What one paint of the score draws. */
struct ScorePicture
{
    const std::vector<ScoreSystem>* systems = nullptr;
    const std::vector<StaffVoice>* voices = nullptr;
    const std::vector<ChordSpan>* spans = nullptr;
    const std::vector<guitartab::TabNote>* tabNotes = nullptr; // the guitar layouts' strings and frets
    ScoreTiming timing;
    ScoreMetrics metrics;
    ScoreHeader header;
    ScoreKey key;
    std::vector<SlotMark> slots;
    int playingSlot = -1;
    bool cursor = false;
    double cursorTicks = 0.0; // the exact play position in ticks, so the cursor glides
    bool swing = false;
    float offsetY = 0.0f; // everything is drawn this much higher
    float areaHeight = 0.0f; // the score area: systems below it are not drawn
    int shownFirst = -1, shownLast = -1; // when set, only these systems are drawn
    juce::Font labelFont;
};

/** The staff lines end here: at the right edge on the chain's last line, else at the system's end. */
float lineEnd (const ScoreSystem& system, const ScorePicture& picture) noexcept;

/** The x of a tick on a system, as the slot marks use it: a bar line when the tick falls on one,
    else between the onsets, a notehead's width to the left. */
float slotX (const ScoreSystem& system, int32_t tick, const ScorePicture& picture) noexcept;

/** The x of an exact position in ticks between the onsets of a system. */
float interpolatedX (const ScoreSystem& system, double tick) noexcept;

/** Draws every system that shows in the score area, clipped to it. */
void drawScore (juce::Graphics& g, const ScorePicture& picture);

/** The thin scroll bar at the right edge, when the score is taller than its area. */
void drawScrollBar (juce::Graphics& g, float viewWidth, float areaHeight, float contentHeight, float scrollY);

} // namespace score
