/*
 * Draws a laid-out score, either grand staves or guitar staves with tablature, and the scroll bar
 * beside it. drawScore finds the systems that are in view and passes each to drawSystem, which
 * first computes a SystemFrame with the screen places and tick range that the drawing steps share.
 * The steps then paint in a fixed order, from the staff lines up to the cursor, so later ones lie
 * on top. Horizontal places come from the bar and onset positions stored in the system, partly
 * through slotX and interpolatedX, and many sizes scale with the staff space sp.
 */
#include "ui/results/ScoreDrawing.h"

#include "ui/results/TabStrip.h"

#include <algorithm>
#include <cmath>
#include <tuple>

namespace score
{
namespace
{
// Staff steps of the key signature's accidentals, in the order they are written.
constexpr std::array<int, 7> trebleSharpSteps { 38, 35, 39, 36, 33, 37, 34 };
constexpr std::array<int, 7> trebleFlatSteps { 34, 37, 33, 36, 32, 35, 31 };
// The bass rows are the treble rows lowered by 14 steps, two octaves. The bass staff's bottom line
// is only 12 steps lower, so the same signature sits one staff space lower there.
constexpr std::array<int, 7> bassSharpSteps { 24, 21, 25, 22, 19, 23, 20 };
constexpr std::array<int, 7> bassFlatSteps { 20, 23, 19, 22, 18, 21, 17 };
// The steps of each staff's bottom line, from which the accidentals are measured. The first treble
// sharp is 38 - 30 = 8 steps up, which is four spaces and so the top line.
constexpr int trebleBottomStep = 30, bassBottomStep = 18;
constexpr float labelHeight = 19.0f;

void fillGlyph (juce::Graphics& g, int codePoint, float sp, float x, float y)
{
    g.fillPath (musicGlyph (codePoint), juce::AffineTransform::scale (sp).translated (x, y));
}

// The vertical places of one system on screen.
struct Staves
{
    float top1 = 0.0f, bottom1 = 0.0f, top2 = 0.0f, bottom2 = 0.0f, tabTop = 0.0f, last = 0.0f;
};

Staves stavesOf (const ScoreSystem& system, const ScorePicture& picture, float screenTop) noexcept
{
    const float sp = picture.metrics.sp;
    Staves s;
    s.top1 = screenTop + system.staffTop;
    s.bottom1 = s.top1 + 4.0f * sp;
    s.top2 = s.bottom1 + system.pianoGap;
    s.bottom2 = s.top2 + 4.0f * sp;
    s.tabTop = s.bottom1 + system.tabGap;
    s.last = picture.metrics.guitar ? s.tabTop + 5.0f * picture.metrics.ts : s.bottom2;
    return s;
}

void drawStaffLines (juce::Graphics& g, float top, float from, float to, float sp)
{
    const float thickness = std::max (0.13f * sp, 1.0f);
    for (int k = 0; k < 5; ++k)
        g.fillRect (juce::Rectangle<float> (from, top + (float) k * sp - thickness / 2.0f, to - from, thickness));
}

void drawKeySignature (juce::Graphics& g, const ScorePicture& picture, float bottom, bool treble)
{
    const float sp = picture.metrics.sp;
    const bool sharps = picture.key.sharpKey;
    const auto& steps = treble ? (sharps ? trebleSharpSteps : trebleFlatSteps) : (sharps ? bassSharpSteps : bassFlatSteps);
    const int bottomStep = treble ? trebleBottomStep : bassBottomStep;
    // The tables hold seven entries, so the count is capped at 7 whatever its sign. The choice
    // between sharps and flats comes from sharpKey, not from the sign.
    for (int i = 0; i < std::min (std::abs (picture.key.count), 7); ++i)
        fillGlyph (g, picture.header.accidentalGlyph, sp, picture.header.keySigX + (float) i * picture.header.accStep,
                   bottom - (float) (steps[(size_t) i] - bottomStep) * sp / 2.0f);
}

// One system's places on screen, which all its passes share.
struct SystemFrame
{
    Staves s;
    float screenTop = 0.0f;
    float end = 0.0f; // where the staff lines end
    bool piano = true, firstLine = false, lastLine = false;
    float barThickness = 0.0f, lineTop = 0.0f, lineBottom = 0.0f; // bar lines run from the top staff's line to the bottom one's
    // The range is half-open: a slot or cursor at the end tick is left to the next system.
    int32_t from = 0, to = 0; // the system's ticks
};

SystemFrame frameOf (const ScorePicture& picture, const ScoreSystem& system, float screenTop) noexcept
{
    const float sp = picture.metrics.sp;
    SystemFrame f;
    f.s = stavesOf (system, picture, screenTop);
    f.screenTop = screenTop;
    f.end = lineEnd (system, picture);
    f.piano = !picture.metrics.guitar;
    f.lastLine = system.endBar >= barCount (picture.timing);
    f.firstLine = system.firstBar == 0;
    const float lineThickness = std::max (0.13f * sp, 1.0f);
    f.barThickness = std::max (0.16f * sp, 1.0f);
    // Half a staff line is added at both ends, so the bar lines cover the full thickness of the
    // outer lines and leave no notch at the corners.
    f.lineTop = f.s.top1 - lineThickness / 2.0f;
    f.lineBottom = f.s.last + lineThickness / 2.0f;
    std::tie (f.from, f.to) = systemTicks (system, picture.timing);
    return f;
}

void fillBarLine (juce::Graphics& g, const SystemFrame& f, float rightEdge, float width)
{
    g.fillRect (juce::Rectangle<float> (rightEdge - width, f.lineTop, width, f.lineBottom - f.lineTop));
}

// The staff lines: the grand staff's two staves, or the guitar staff and its tablature.
void drawStaves (juce::Graphics& g, const ScorePicture& picture, const SystemFrame& f)
{
    const auto& m = picture.metrics;
    g.setColour (colours::grey);
    drawStaffLines (g, f.s.top1, m.leftMargin, f.end, m.sp);
    if (f.piano)
        drawStaffLines (g, f.s.top2, 1.7f * m.sp + 12.0f, f.end, m.sp);
    else
        drawTabLines (g, f.s.tabTop, m.sp, f.end);
}

// The system's opening: its first bar line, the brace and clefs (or the guitar clef and "TAB"), the
// key signatures and, on the first line, the time signatures.
void drawOpening (juce::Graphics& g, const ScorePicture& picture, const SystemFrame& f)
{
    const auto& m = picture.metrics;
    const float sp = m.sp;
    const auto& s = f.s;
    g.setColour (colours::ink);
    fillBarLine (g, f, m.leftMargin + f.barThickness, f.barThickness);

    if (f.piano)
    {
        const float h = s.bottom2 - s.top1;
        const auto& brace = musicGlyph (smufl::brace);
        // The width grows with the height up to a cap: a system 8 spaces high gives 0.64 + 0.9 =
        // 1.54, while one 12 spaces high would give 1.86 and gets 1.6. The height is scaled
        // separately by h / 4, which treats the outline as four units tall.
        const float sx = sp * std::min (h * 0.08f / sp + 0.9f, 1.6f);
        // Subtracting the scaled right edge of the outline makes the brace end 0.35 spaces left of
        // the lower staff's start, however wide it is.
        const float x = (1.7f * sp + 12.0f) - brace.getBounds().getRight() * sx - 0.35f * sp;
        g.fillPath (brace, juce::AffineTransform::scale (sx, h / 4.0f).translated (x, s.bottom2));
        // The clefs are anchored on the lines they name: G on the second line from the bottom, F
        // on the fourth.
        fillGlyph (g, smufl::gClef, sp, picture.header.clefX, s.bottom1 - sp);
        fillGlyph (g, smufl::fClef, sp, picture.header.clefX, s.bottom2 - 3.0f * sp);
    }
    else
    {
        fillGlyph (g, smufl::gClef8vb, sp, picture.header.clefX, s.bottom1 - sp);
        drawTabLetters (g, picture.header.clefX, s.tabTop, sp);
    }

    drawKeySignature (g, picture, s.bottom1, true);
    if (f.piano)
        drawKeySignature (g, picture, s.bottom2, false);

    if (f.firstLine)
        for (const float top : f.piano ? std::vector<float> { s.top1, s.top2 } : std::vector<float> { s.top1 })
        {
            drawGlyphText (g, picture.header.timeSigX, picture.header.timeSigWidth, sp, picture.header.numerator, top + sp);
            drawGlyphText (g, picture.header.timeSigX, picture.header.timeSigWidth, sp, picture.header.denominator, top + 3.0f * sp);
        }
}

// The bar lines inside the system and its closing one: a repeat sign at the right margin on the last
// line, since the chain loops.
void drawBarLines (juce::Graphics& g, const ScorePicture& picture, const ScoreSystem& system, const SystemFrame& f)
{
    const auto& m = picture.metrics;
    const float sp = m.sp, barThickness = f.barThickness;
    g.setColour (colours::ink);
    // The first and last entries are skipped because the opening and closing lines are drawn
    // separately, so five entries give three lines here. Comparing b + 1 with the size also avoids
    // an unsigned wrap when the list is empty.
    for (size_t b = 1; b + 1 < system.barXs.size(); ++b)
        fillBarLine (g, f, system.barXs[b] + barThickness / 2.0f, barThickness);

    if (f.lastLine)
    {
        // The sign is built leftward from the margin: thick bar, gap, thin bar, gap, dots. With sp
        // 10 and right 500, the thick bar covers 495 to 500, the thin one 489.4 to 491, and the
        // dots start at 483.4.
        const float right = m.right;
        g.fillRect (juce::Rectangle<float> (right - 0.5f * sp, f.lineTop, 0.5f * sp, f.lineBottom - f.lineTop));
        const float thinRight = right - 0.5f * sp - 0.4f * sp;
        fillBarLine (g, f, thinRight, barThickness);
        const float dot = 0.44f * sp;
        const float dotX = thinRight - barThickness - 0.16f * sp - dot;
        auto dots = [&] (float top, float first, float second)
        {
            g.fillEllipse (dotX, top + first - dot / 2.0f, dot, dot);
            g.fillEllipse (dotX, top + second - dot / 2.0f, dot, dot);
        };
        // The dots sit in the spaces on either side of the middle line. On the six-line tablature
        // they take the second and fourth gaps.
        dots (f.s.top1, 1.5f * sp, 2.5f * sp);
        if (f.piano)
            dots (f.s.top2, 1.5f * sp, 2.5f * sp);
        else
            dots (f.s.tabTop, 1.5f * m.ts, 3.5f * m.ts);
    }
    else
    {
        fillBarLine (g, f, system.endX + barThickness / 2.0f, barThickness);
    }
}

// Slots: the playing one's tint and each slot's symbol where it starts.
void drawSlotSymbols (juce::Graphics& g, const ScorePicture& picture, const ScoreSystem& system, const SystemFrame& f)
{
    const auto& m = picture.metrics;
    const float sp = m.sp;
    for (size_t i = 0; i < picture.slots.size(); ++i)
    {
        const auto& slot = picture.slots[i];
        // Slots that merely touch the system's range are skipped, so one that ends exactly at a
        // line break leaves no tint on the next line.
        if (slot.end <= f.from || slot.start >= f.to)
            continue;
        const float startX = slot.start <= f.from ? system.barXs.front() : slotX (system, slot.start, picture);
        const float endX = slot.end < f.to ? slotX (system, slot.end, picture) : f.end;
        const bool playing = (int) i == picture.playingSlot;
        if (playing)
        {
            g.setColour (colours::highlight.withAlpha ((juce::uint8) 0x14));
            g.fillRect (juce::Rectangle<float>::leftTopRightBottom (startX, f.screenTop - 2.0f, std::max (endX, startX), f.s.last + 0.8f * sp));
        }
        // A slot that spans a line break is labelled where it starts; on the following lines it
        // gets the tint at most.
        if (slot.start >= f.from)
        {
            const auto exact = system.onsetXMap.find (slot.start);
            const float onset = exact != system.onsetXMap.end() ? exact->second : system.onsetX (slot.start);
            const float x = std::max (onset - 0.6f * m.noteheadWidth, startX);
            // The floor of four spaces keeps a short slot's label from being squeezed to nothing,
            // even if it then reaches past the slot's end.
            const float width = std::max (endX - x - 4.0f, 4.0f * sp);
            g.setColour (slot.rest ? colours::grey : (playing ? colours::highlight : colours::chordSymbol));
            g.setFont (picture.labelFont);
            g.drawFittedText (slot.label, juce::Rectangle<float> (x, f.screenTop, width, labelHeight).toNearestInt(),
                              juce::Justification::centredLeft, 1, 0.7f);
        }
    }
}

void drawSwingMark (juce::Graphics& g, const ScorePicture& picture, const ScoreSystem& system, const SystemFrame& f)
{
    const auto& m = picture.metrics;
    g.setColour (colours::ink);
    g.setFont (juce::Font (1.3f * m.sp, juce::Font::bold | juce::Font::italic));
    g.drawText ("Swing", juce::Rectangle<float> (m.leftMargin + 2.0f, f.screenTop, system.startX - m.leftMargin - 6.0f, labelHeight),
                juce::Justification::centredLeft, true);
}

// The notes of every voice on their staves.
void drawVoices (juce::Graphics& g, const ScorePicture& picture, const ScoreSystem& system, const SystemFrame& f)
{
    StaffContext context;
    context.trebleTopY = f.s.top1;
    context.trebleBottomY = f.s.bottom1;
    context.bassTopY = f.s.top2;
    context.bassBottomY = f.s.bottom2;
    context.sp = picture.metrics.sp;
    context.ticksPerBar = picture.timing.ticksPerBar;
    context.beatTicks = picture.timing.beatTicks;
    context.chordSpans = picture.spans;
    context.keySignature = picture.key.signature;
    context.preferFlats = picture.key.preferFlats;
    context.highlight = colours::highlight;
    context.ink = colours::ink;
    context.staffLine = colours::grey;
    context.system = &system;
    context.noteheadWidth = picture.metrics.noteheadWidth;
    for (const auto& voice : *picture.voices)
    {
        const auto [events, count] = eventsIn (voice.events, f.from, f.to);
        drawStaffSystem (context, g, events, count, voice.treble, voice.stemDirection, voice.restOffset);
    }
}

// The play cursor: a line over the staves with a triangle on top.
void drawCursor (juce::Graphics& g, const ScorePicture& picture, const ScoreSystem& system, const SystemFrame& f)
{
    const float x = interpolatedX (system, picture.cursorTicks);
    g.setColour (colours::highlight);
    g.fillRect (juce::Rectangle<float>::leftTopRightBottom (x - 1.0f, f.screenTop + 19.0f, x + 1.0f, f.s.last + 0.8f * picture.metrics.sp));
    juce::Path triangle;
    triangle.addTriangle (x - 5.0f, f.screenTop + 13.0f, x + 5.0f, f.screenTop + 13.0f, x, f.screenTop + 21.0f);
    g.fillPath (triangle);
}

void drawSystem (juce::Graphics& g, const ScorePicture& picture, const ScoreSystem& system, float screenTop)
{
    const auto f = frameOf (picture, system, screenTop);
    drawStaves (g, picture, f);
    drawOpening (g, picture, f);
    drawBarLines (g, picture, system, f);
    // The translucent tint has to come after the staff lines and before the voices, so that it
    // colours the lines but leaves the notes at full strength.
    drawSlotSymbols (g, picture, system, f);
    if (f.firstLine && picture.swing)
        drawSwingMark (g, picture, system, f);
    if (picture.voices != nullptr)
        drawVoices (g, picture, system, f);

    // Rounding down keeps the cursor on its line until the next one starts: with a break at 3840,
    // tick 3839.6 counts as 3839. A plain cast would turn -0.5 into 0 and show a cursor on the
    // first line too early.
    const auto cursorTick = (int32_t) std::floor (picture.cursorTicks);
    if (!f.piano && picture.tabNotes != nullptr)
        drawTabFrets (g, *picture.tabNotes, system, picture.timing.ticksPerBar, f.s.tabTop, picture.metrics.sp,
                      picture.cursor ? std::optional<int32_t> (cursorTick) : std::nullopt);
    if (picture.cursor && cursorTick >= f.from && cursorTick < f.to)
        drawCursor (g, picture, system, f);
}
} // namespace

// The last system runs to the right margin, where its repeat sign stands, even if its own endX
// lies elsewhere.
float lineEnd (const ScoreSystem& system, const ScorePicture& picture) noexcept
{
    return system.endBar >= barCount (picture.timing) ? picture.metrics.right : system.endX;
}

// Maps a tick to an x by linear interpolation between neighbouring onsets, which must be sorted by
// tick. Ticks outside the list stick to the first or last onset, and an empty list gives the
// system's start.
float interpolatedX (const ScoreSystem& system, double tick) noexcept
{
    const auto& xs = system.onsetXs;
    if (xs.empty())
        return system.startX;
    if (tick <= xs.front().first)
        return xs.front().second;
    if (tick >= xs.back().first)
        return xs.back().second;
    const auto after = std::upper_bound (xs.begin(), xs.end(), tick, [] (double t, const std::pair<int32_t, float>& e)
                                         { return t < (double) e.first; });
    // The two returns above guarantee an onset on each side of the tick, so stepping back is
    // valid. With onsets 0 and 480 at x 100 and 140, tick 120 gives 110.
    const auto before = after - 1;
    const double span = std::max<int32_t> (after->first - before->first, 1);
    return before->second + (after->second - before->second) * (float) ((tick - before->first) / span);
}

// A bar boundary after the system's first tick maps to its bar line, so tints meet there; other
// ticks map to a point just left of the note. With 1920 ticks per bar and firstBar 4, tick 9600 is
// bar 5 and takes the second entry of barXs.
float slotX (const ScoreSystem& system, int32_t tick, const ScorePicture& picture) noexcept
{
    const int32_t tpb = std::max (1, picture.timing.ticksPerBar);
    const int32_t first = std::min (system.firstBar * tpb, picture.timing.totalTicks);
    if (tick > first && tick % tpb == 0)
    {
        const int32_t bar = tick / tpb;
        if (bar >= system.firstBar && bar <= system.endBar && (size_t) (bar - system.firstBar) < system.barXs.size())
            return system.barXs[(size_t) (bar - system.firstBar)];
    }
    return interpolatedX (system, tick) - 0.9f * picture.metrics.noteheadWidth;
}

void drawScore (juce::Graphics& g, const ScorePicture& picture)
{
    if (picture.systems == nullptr)
        return;
    juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (juce::Rectangle<float> (0.0f, 0.0f, picture.metrics.right + 14.0f, picture.areaHeight).getSmallestIntegerContainer());
    const auto& systems = *picture.systems;
    const auto clip = g.getClipBounds();
    for (size_t i = 0; i < systems.size(); ++i)
    {
        if (picture.shownFirst >= 0 && ((int) i < picture.shownFirst || (int) i > picture.shownLast))
            continue;
        const float top = systems[i].top - picture.offsetY;
        if (top > picture.areaHeight || top + systems[i].height < 0.0f)
            continue;
        // The export draws its picture in bands: a line outside the band is not drawn at all.
        const float margin = 2.0f * picture.metrics.sp;
        // The margin keeps ink that reaches outside a system's box, such as the tint that begins 2
        // pixels above it, from being lost at a band's edge.
        if (top - margin > (float) clip.getBottom() || top + systems[i].height + margin < (float) clip.getY())
            continue;
        drawSystem (g, picture, systems[i], top);
    }
}

void drawScrollBar (juce::Graphics& g, float viewWidth, float areaHeight, float contentHeight, float scrollY)
{
    if (contentHeight <= areaHeight + 1.0f)
        return;
    // The thumb takes the same share of the track as the visible part takes of the content, but at
    // least 24 pixels so that it stays noticeable in a long score.
    const float thumb = std::max (areaHeight * areaHeight / contentHeight, 24.0f);
    // With an area of 400, content of 1600 and scrollY 600, the thumb is 100 and its top is 300 *
    // 0.5 = 150. The clamp holds it inside the track when scrollY overshoots.
    const float top = (areaHeight - thumb) * std::clamp (scrollY / (contentHeight - areaHeight), 0.0f, 1.0f);
    g.setColour (colours::grey.withAlpha ((juce::uint8) 0x59));
    g.fillRoundedRectangle (viewWidth - 6.0f, top + 3.0f, 3.0f, thumb - 6.0f, 1.5f);
}

} // namespace score
