/*
 * Paints a guitar tablature staff and a fretboard strip from notes whose string and fret are
 * already settled. On the staff, lines are drawn first and fret numbers afterwards, because each
 * number blanks the line beneath it before its text goes on. For the strip, the note list fixes
 * the fret count, the count and view size fix the geometry, and one slot's tick range selects the
 * notes that become markers. Both parts ask the same question of the cursor tick to decide which
 * notes light up. Nothing is kept between calls, so every repaint works from its arguments alone.
 */
#include "ui/results/TabStrip.h"

#include "ui/look/Fonts.h"

#include <algorithm>
#include <map>
#include <utility>

namespace score
{
namespace
{
bool soundsAt (const guitartab::TabNote& note, std::optional<int32_t> cursorTick) noexcept
{
    // Half-open range: with a note from 0 to 480, tick 479 lights it and tick 480 does not, so
    // back-to-back notes on a string never light together. An empty cursor lights nothing.
    return cursorTick.has_value() && note.start <= *cursorTick && *cursorTick < note.end;
}

juce::Font boldDefault (float height) { return juce::Font (height, juce::Font::bold); }

// Indexed by string number, so the order must stay low to high, as in TabNote::string.
constexpr std::array<const char*, 6> stringNames { "E", "A", "D", "G", "B", "e" };
} // namespace

void drawTabLines (juce::Graphics& g, float tabTop, float sp, float lineEnd)
{
    const float ts = tabLineSpacing (sp);
    const float thickness = std::max (0.13f * sp, 1.0f);
    g.setColour (tabcolours::grey);
    for (int k = 0; k < 6; ++k)
        g.fillRect (juce::Rectangle<float> (12.0f, tabTop + (float) k * ts - thickness / 2.0f, std::max (lineEnd - 12.0f, 0.0f), thickness));
}

void drawTabLetters (juce::Graphics& g, float clefX, float tabTop, float sp)
{
    const float ts = tabLineSpacing (sp);
    g.setColour (tabcolours::ink);
    g.setFont (boldDefault (1.45f * ts));
    // Offsets are in line spacings. The boxes are 1.6 spacings tall and 1.6 apart, so they stack
    // without gaps from 0.25 to 5.05 on a staff five spacings high.
    const std::array<std::pair<const char*, float>, 3> letters { { { "T", 0.25f }, { "A", 1.85f }, { "B", 3.45f } } };
    for (const auto& [letter, offset] : letters)
        g.drawText (letter, juce::Rectangle<float> (clefX, tabTop + offset * ts, 2.4f * sp, 1.6f * ts), juce::Justification::centred, false);
}

void drawTabFrets (juce::Graphics& g, const std::vector<guitartab::TabNote>& tabNotes, const ScoreSystem& system,
                   int32_t firstTick, int32_t endTick, float tabTop, float sp, std::optional<int32_t> cursorTick)
{
    const float ts = tabLineSpacing (sp);
    g.setFont (boldDefault (1.25f * ts));
    for (const auto& note : tabNotes)
    {
        // Notes still holding the default string or fret of -1 are skipped here, before the string
        // is turned into a y position.
        if (note.start < firstTick || note.start >= endTick || note.string < 0 || note.string > 5 || note.fret < 0)
            continue;
        const float x = system.onsetX (note.start);
        const float y = tabStringY (tabTop, sp, note.string);
        const float w = tabMaskWidth (sp, note.fret);
        g.setColour (tabcolours::paper);
        // Must follow the tablature lines and precede the text: it wipes out the line behind the
        // digits, with one extra pixel on either side.
        g.fillRect (juce::Rectangle<float> (x - w / 2.0f - 1.0f, y - 0.55f * ts, w + 2.0f, 1.1f * ts));
        g.setColour (soundsAt (note, cursorTick) ? tabcolours::highlight : tabcolours::ink);
        g.drawText (juce::String (note.fret), juce::Rectangle<float> (x - ts, y - 0.7f * ts, 2.0f * ts, 1.4f * ts), juce::Justification::centred,
                    false);
    }
}

int fretboardFretCount (const std::vector<guitartab::TabNote>& tabNotes) noexcept
{
    int highest = 0;
    for (const auto& note : tabNotes)
        highest = std::max (highest, (int) note.fret);
    // Leaves one empty fret past the highest note where the cap allows: highest 11 gives 12, 12
    // gives 13, while 14 and 15 both give 15.
    return std::min (std::max (12, highest + 1), 15);
}

int fretboardSlot (const std::vector<GuitarSlot>& slots, int playingSlot) noexcept
{
    // A playing slot is returned even when it is a rest. An index outside the list falls through
    // to the search.
    if (playingSlot >= 0 && playingSlot < (int) slots.size())
        return playingSlot;
    for (size_t i = 0; i < slots.size(); ++i)
        if (!slots[i].rest)
            return (int) i;
    return -1;
}

std::vector<FretboardMarker> fretboardMarkers (const std::vector<guitartab::TabNote>& tabNotes, int32_t start, int32_t end,
                                               std::optional<int32_t> cursorTick)
{
    // The ordered key merges repeated positions and yields the string-then-fret order of the
    // result.
    std::map<std::pair<int32_t, int32_t>, bool> marks;
    for (const auto& note : tabNotes)
    {
        if (note.start < start || note.start >= end || note.string < 0 || note.string > 5 || note.fret < 0)
            continue;
        auto& sounding = marks[{ note.string, note.fret }];
        // One sounding note is enough to light a shared position, whatever order the notes come
        // in.
        sounding = sounding || soundsAt (note, cursorTick);
    }
    std::vector<FretboardMarker> markers;
    for (const auto& [place, sounding] : marks)
        markers.push_back ({ place.first, place.second, sounding });
    return markers;
}

FretboardGeometry fretboardGeometry (float viewWidth, float viewHeight, int frets, float leftMargin) noexcept
{
    FretboardGeometry geo;
    const float W = viewWidth - 14.0f;
    const float L = leftMargin;
    geo.scoreHeight = viewHeight - fretboardStripHeight;
    geo.y0 = geo.scoreHeight + 10.0f;
    // With a view 800 wide and a left margin of 12, W is 786 and the board 714 wide, starting at x
    // = 52 with the nut at 74. A narrow view can make the width negative, so callers must check it
    // before drawing.
    geo.boardWidth = std::min (W - L - 60.0f, 940.0f);
    geo.boardX = (W + L) / 2.0f - geo.boardWidth / 2.0f + 10.0f;
    geo.nutX = geo.boardX + 22.0f;
    geo.frets = std::max (frets, 1);
    geo.fretWidth = (geo.boardWidth - 22.0f) / (float) geo.frets;
    return geo;
}

void drawFretboardStrip (juce::Graphics& g, float viewWidth, float viewHeight, const std::vector<guitartab::TabNote>& tabNotes,
                         const std::vector<GuitarSlot>& slots, int playingSlot, std::optional<int32_t> cursorTick, float leftMargin)
{
    const int n = fretboardFretCount (tabNotes);
    const auto geo = fretboardGeometry (viewWidth, viewHeight, n, leftMargin);
    const float W = viewWidth - 14.0f;
    const float A = geo.scoreHeight;
    const float y0 = geo.y0, B = geo.boardWidth, bx = geo.boardX, N = geo.nutX, F = geo.fretWidth;
    // The first 22 pixels lie left of the nut, so at this width or below no room remains for
    // frets.
    if (B <= 22.0f)
        return;

    g.setColour (tabcolours::grey.withAlpha ((juce::uint8) 0x40));
    g.fillRect (juce::Rectangle<float> (leftMargin, A, W - leftMargin, 1.0f));

    g.setColour (tabcolours::wood);
    g.fillRect (juce::Rectangle<float> (N, y0 - 5.0f, B - 22.0f, 50.0f));

    g.setColour (tabcolours::grey.withAlpha ((juce::uint8) 0x47));
    for (int f : { 3, 5, 7, 9, 15 })
        if (f <= n && (f != 15 || n > 14))
            g.fillEllipse (N + ((float) f - 0.5f) * F - 3.0f, y0 + 20.0f - 3.0f, 6.0f, 6.0f);
    if (n >= 12)
        for (float dy : { 12.0f, 28.0f })
            g.fillEllipse (N + 11.5f * F - 3.0f, y0 + dy - 3.0f, 6.0f, 6.0f);

    g.setColour (tabcolours::ink);
    g.fillRect (juce::Rectangle<float> (N - 1.5f, y0 - 5.0f, 3.0f, 50.0f));
    g.setColour (tabcolours::grey.withAlpha ((juce::uint8) 0xbf));
    for (int f = 1; f <= n; ++f)
        g.fillRect (juce::Rectangle<float> (N + (float) f * F - 0.5f, y0 - 5.0f, 1.0f, 50.0f));

    const auto stringColour = tabcolours::grey.darker (0.3f);
    g.setFont (boldDefault (7.6f));
    for (int s = 0; s < 6; ++s)
    {
        // Counts down from the top string: low E gets d = 5, which places it 40 pixels below y0
        // and makes it 2.05 pixels thick, against 0.8 for high E.
        const float d = (float) (5 - s);
        const float y = y0 + 8.0f * d;
        g.setColour (stringColour);
        g.fillRect (juce::Rectangle<float> (bx + 2.0f, y - 0.12f * d - 0.4f, B - 2.0f, 0.25f * d + 0.8f));
        g.drawText (stringNames[(size_t) s], juce::Rectangle<float> (bx - 16.0f, y - 4.0f, 13.0f, 8.0f), juce::Justification::centredRight, false);
    }

    g.setColour (tabcolours::grey);
    g.setFont (look::skinFont (10.5f, false));
    for (int f = 1; f <= n; ++f)
        g.drawText (juce::String (f), juce::Rectangle<float> (N + ((float) f - 0.5f) * F - 10.0f, y0 + 47.0f, 20.0f, 11.0f),
                    juce::Justification::centred, false);

    const int slot = fretboardSlot (slots, playingSlot);
    // The bare neck stays visible when there is no slot to show.
    if (slot < 0)
        return;
    // Markers come last so they cover strings and frets. Strings are 8 pixels apart and markers at
    // least 11 across, so neighbours in one fret overlap, the higher string on top.
    for (const auto& marker : fretboardMarkers (tabNotes, slots[(size_t) slot].start, slots[(size_t) slot].end, cursorTick))
    {
        const float radius = marker.sounding ? 7.0f : 5.5f;
        const float cx = geo.markerX (marker.fret), cy = geo.stringY (marker.string);
        const auto square = juce::Rectangle<float> (cx - radius, cy - radius, 2.0f * radius, 2.0f * radius);
        g.setColour (marker.sounding ? tabcolours::highlight : tabcolours::grey.withAlpha ((juce::uint8) 0x99));
        g.fillEllipse (square);
        g.setColour (juce::Colours::white);
        g.setFont (boldDefault (marker.sounding ? 10.0f : 8.5f));
        g.drawText (juce::String (marker.fret), square, juce::Justification::centred, false);
    }
}

} // namespace score
