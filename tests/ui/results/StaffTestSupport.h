#pragma once

// Lays out a few bars of one treble or bass staff for engraving tests: onsets spaced by their length
// (with room for short values), bar lines, and a paper image with staff lines and a clef to draw on.

#include "ui/results/StaffSystem.h"

#include <juce_graphics/juce_graphics.h>

namespace stafftest
{
inline constexpr float sp = 10.0f;
inline const juce::Colour paper { 0xfffbfaf6 };
inline const juce::Colour ink { 0xff202020 };
inline const juce::Colour lines { 0xff8c8c8c };
inline const juce::Colour highlight { 0xff1f9d45 };

struct Layout
{
    score::ScoreSystem system;
    score::StaffContext context;
    score::StaffGeometry geometry;
    int width = 0, height = 0;
};

/** A system holding `bars` bars from `firstBar`, with the events' onsets spaced in it. */
inline Layout layOut (const std::vector<score::ScoreEvent>& events, int bars, int32_t ticksPerBar = 96,
                      int32_t beatTicks = 24, int firstBar = 0)
{
    Layout layout;
    auto& system = layout.system;
    system.firstBar = firstBar;
    system.endBar = firstBar + bars;
    system.startX = 6.0f * sp;
    const float minimumGap = 2.6f * sp, pixelsPerTick = 0.55f * sp / 6.0f * 1.6f;
    std::vector<int32_t> ticks;
    for (int b = 0; b <= bars; ++b)
        ticks.push_back ((firstBar + b) * ticksPerBar);
    for (const auto& e : events)
        ticks.push_back (e.start);
    std::sort (ticks.begin(), ticks.end());
    ticks.erase (std::unique (ticks.begin(), ticks.end()), ticks.end());
    float x = system.startX + 1.5f * sp;
    for (size_t n = 0; n < ticks.size(); ++n)
    {
        const int32_t tick = ticks[n];
        if (n > 0)
            x += std::max (minimumGap, (float) (tick - ticks[n - 1]) * pixelsPerTick);
        if (n == 0)
            system.barXs.push_back (system.startX);
        else if (n + 1 == ticks.size())
            system.barXs.push_back (x);
        else if (tick % ticksPerBar == 0)
        {
            system.barXs.push_back (x);
            x += 1.5f * sp;
        }
        system.onsetXs.push_back ({ tick, x });
        system.onsetXMap[tick] = x;
    }
    system.endX = x;

    auto& c = layout.context;
    c.sp = sp;
    c.trebleTopY = 8.0f * sp;
    c.trebleBottomY = c.trebleTopY + 4.0f * sp;
    c.bassTopY = c.trebleTopY;
    c.bassBottomY = c.trebleBottomY;
    c.ticksPerBar = ticksPerBar;
    c.beatTicks = beatTicks;
    c.ink = ink;
    c.highlight = highlight;
    c.staffLine = lines;
    c.system = &layout.system;
    c.noteheadWidth = score::musicGlyph (smufl::noteheadBlack).getBounds().getRight() * sp;
    c.geometry = &layout.geometry;
    layout.width = (int) std::ceil (system.endX + 3.0f * sp);
    layout.height = (int) (20.0f * sp);
    return layout;
}

/** Paper with five staff lines, a clef and bar lines; then the voice's events engraved on it. */
inline juce::Image engrave (Layout& layout, const std::vector<score::ScoreEvent>& events, bool treble = true,
                            int stemDirection = 0, float restOffset = 0.0f, float zoom = 1.0f)
{
    layout.context.system = &layout.system;
    layout.context.geometry = &layout.geometry;
    juce::Image image (juce::Image::RGB, juce::roundToInt ((float) layout.width * zoom),
                       juce::roundToInt ((float) layout.height * zoom), true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (zoom));
    g.fillAll (paper);
    const auto& c = layout.context;
    g.setColour (lines);
    for (int line = 0; line < 5; ++line)
        g.fillRect (juce::Rectangle<float> (c.system->startX - 5.0f * sp, c.trebleTopY + (float) line * sp - 0.5f,
                                            c.system->endX - c.system->startX + 5.0f * sp, 1.0f));
    for (const float x : c.system->barXs)
        g.fillRect (juce::Rectangle<float> (x - 0.5f, c.trebleTopY, 1.2f, 4.0f * sp));
    g.setColour (ink);
    const int clef = treble ? smufl::gClef : smufl::fClef;
    const float clefLine = treble ? c.trebleBottomY - sp : c.trebleTopY + sp;
    g.fillPath (score::musicGlyph (clef),
                juce::AffineTransform::scale (sp).translated (c.system->startX - 4.5f * sp, clefLine));
    score::drawStaffSystem (layout.context, g, events, treble, stemDirection, restOffset);
    return image;
}

/** Whether the pixel at (x, y) is clearly darker than the paper. */
inline bool inked (const juce::Image& image, float x, float y)
{
    const int px = (int) std::floor (x), py = (int) std::floor (y); // the pixel that holds the point
    if (px < 0 || py < 0 || px >= image.getWidth() || py >= image.getHeight())
        return false;
    return image.getPixelAt (px, py).getBrightness() < 0.75f;
}

inline score::ScoreEvent note (int32_t start, int row, std::vector<int32_t> pitches, bool tie = false)
{
    score::ScoreEvent e;
    e.start = start;
    e.value = &score::noteValues[(size_t) row];
    e.length = e.value->ticks;
    e.pitches = std::move (pitches);
    e.tieToNext = tie;
    return e;
}

inline score::ScoreEvent rest (int32_t start, int row)
{
    return note (start, row, {});
}

// Rows of the value table, by name.
inline constexpr int whole = 0, dottedHalf = 1, half = 2, dottedQuarter = 3, quarter = 4, dottedEighth = 5,
                     quarterTriplet = 6, eighth = 7, dottedSixteenth = 8, eighthTriplet = 9, sixteenth = 10,
                     sixteenthTriplet = 11, thirtySecond = 12;
} // namespace stafftest
