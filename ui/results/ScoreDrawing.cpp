#include "ui/results/ScoreDrawing.h"

#include "ui/results/TabStrip.h"

#include <algorithm>
#include <cmath>

namespace score
{
namespace
{
// Staff steps of the key signature's accidentals, in the order they are written.
constexpr std::array<int, 7> trebleSharpSteps { 38, 35, 39, 36, 33, 37, 34 };
constexpr std::array<int, 7> trebleFlatSteps { 34, 37, 33, 36, 32, 35, 31 };
constexpr std::array<int, 7> bassSharpSteps { 24, 21, 25, 22, 19, 23, 20 };
constexpr std::array<int, 7> bassFlatSteps { 20, 23, 19, 22, 18, 21, 17 };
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
    for (int i = 0; i < std::min (std::abs (picture.key.count), 7); ++i)
        fillGlyph (g, picture.header.accidentalGlyph, sp, picture.header.keySigX + (float) i * picture.header.accStep,
                   bottom - (float) (steps[(size_t) i] - bottomStep) * sp / 2.0f);
}

void drawSystem (juce::Graphics& g, const ScorePicture& picture, const ScoreSystem& system, float screenTop)
{
    const auto& m = picture.metrics;
    const float sp = m.sp;
    const auto s = stavesOf (system, picture, screenTop);
    const float end = lineEnd (system, picture);
    const bool piano = !m.guitar;
    const int32_t bars = barCount (picture.timing);
    const bool lastLine = system.endBar >= bars;
    const bool firstLine = system.firstBar == 0;
    const float lineThickness = std::max (0.13f * sp, 1.0f);
    const float barThickness = std::max (0.16f * sp, 1.0f);
    const float lineTop = s.top1 - lineThickness / 2.0f, lineBottom = s.last + lineThickness / 2.0f;
    auto barLine = [&] (float rightEdge, float width)
    { g.fillRect (juce::Rectangle<float> (rightEdge - width, lineTop, width, lineBottom - lineTop)); };

    g.setColour (colours::grey);
    drawStaffLines (g, s.top1, m.leftMargin, end, sp);
    if (piano)
        drawStaffLines (g, s.top2, 1.7f * sp + 12.0f, end, sp);
    else
        drawTabLines (g, s.tabTop, sp, end);

    g.setColour (colours::ink);
    barLine (m.leftMargin + barThickness, barThickness);

    if (piano)
    {
        const float h = s.bottom2 - s.top1;
        const auto& brace = musicGlyph (smufl::brace);
        const float sx = sp * std::min (h * 0.08f / sp + 0.9f, 1.6f);
        const float x = (1.7f * sp + 12.0f) - brace.getBounds().getRight() * sx - 0.35f * sp;
        g.fillPath (brace, juce::AffineTransform::scale (sx, h / 4.0f).translated (x, s.bottom2));
        fillGlyph (g, smufl::gClef, sp, picture.header.clefX, s.bottom1 - sp);
        fillGlyph (g, smufl::fClef, sp, picture.header.clefX, s.bottom2 - 3.0f * sp);
    }
    else
    {
        fillGlyph (g, smufl::gClef8vb, sp, picture.header.clefX, s.bottom1 - sp);
        drawTabLetters (g, picture.header.clefX, s.tabTop, sp);
    }

    drawKeySignature (g, picture, s.bottom1, true);
    if (piano)
        drawKeySignature (g, picture, s.bottom2, false);

    if (firstLine)
        for (const float top : piano ? std::vector<float> { s.top1, s.top2 } : std::vector<float> { s.top1 })
        {
            drawGlyphText (g, picture.header.timeSigX, picture.header.timeSigWidth, sp, picture.header.numerator, top + sp);
            drawGlyphText (g, picture.header.timeSigX, picture.header.timeSigWidth, sp, picture.header.denominator, top + 3.0f * sp);
        }

    for (size_t b = 1; b + 1 < system.barXs.size(); ++b)
        barLine (system.barXs[b] + barThickness / 2.0f, barThickness);

    if (lastLine)
    {
        // The chain loops: its last line closes with a repeat sign at the right margin.
        const float right = m.right;
        g.fillRect (juce::Rectangle<float> (right - 0.5f * sp, lineTop, 0.5f * sp, lineBottom - lineTop));
        const float thinRight = right - 0.5f * sp - 0.4f * sp;
        barLine (thinRight, barThickness);
        const float dot = 0.44f * sp;
        const float dotX = thinRight - barThickness - 0.16f * sp - dot;
        auto dots = [&] (float top, float first, float second)
        {
            g.fillEllipse (dotX, top + first - dot / 2.0f, dot, dot);
            g.fillEllipse (dotX, top + second - dot / 2.0f, dot, dot);
        };
        dots (s.top1, 1.5f * sp, 2.5f * sp);
        if (piano)
            dots (s.top2, 1.5f * sp, 2.5f * sp);
        else
            dots (s.tabTop, 1.5f * m.ts, 3.5f * m.ts);
    }
    else
    {
        barLine (system.endX + barThickness / 2.0f, barThickness);
    }

    // Slots: the playing one's tint and each slot's symbol where it starts.
    const auto [from, to] = systemTicks (system, picture.timing);
    for (size_t i = 0; i < picture.slots.size(); ++i)
    {
        const auto& slot = picture.slots[i];
        if (slot.end <= from || slot.start >= to)
            continue;
        const float startX = slot.start <= from ? system.barXs.front() : slotX (system, slot.start, picture);
        const float endX = slot.end < to ? slotX (system, slot.end, picture) : end;
        const bool playing = (int) i == picture.playingSlot;
        if (playing)
        {
            g.setColour (colours::highlight.withAlpha ((juce::uint8) 0x14));
            g.fillRect (juce::Rectangle<float>::leftTopRightBottom (startX, screenTop - 2.0f, std::max (endX, startX), s.last + 0.8f * sp));
        }
        if (slot.start >= from)
        {
            const auto exact = system.onsetXMap.find (slot.start);
            const float onset = exact != system.onsetXMap.end() ? exact->second : system.onsetX (slot.start);
            const float x = std::max (onset - 0.6f * m.noteheadWidth, startX);
            const float width = std::max (endX - x - 4.0f, 4.0f * sp);
            g.setColour (slot.rest ? colours::grey : (playing ? colours::highlight : colours::chordSymbol));
            g.setFont (picture.labelFont);
            g.drawFittedText (slot.label, juce::Rectangle<float> (x, screenTop, width, labelHeight).toNearestInt(),
                              juce::Justification::centredLeft, 1, 0.7f);
        }
    }

    if (firstLine && picture.swing)
    {
        g.setColour (colours::ink);
        g.setFont (juce::Font (1.3f * sp, juce::Font::bold | juce::Font::italic));
        g.drawText ("Swing", juce::Rectangle<float> (m.leftMargin + 2.0f, screenTop, system.startX - m.leftMargin - 6.0f, labelHeight),
                    juce::Justification::centredLeft, true);
    }

    if (picture.voices != nullptr)
    {
        StaffContext context;
        context.trebleTopY = s.top1;
        context.trebleBottomY = s.bottom1;
        context.bassTopY = s.top2;
        context.bassBottomY = s.bottom2;
        context.sp = sp;
        context.ticksPerBar = picture.timing.ticksPerBar;
        context.beatTicks = picture.timing.beatTicks;
        context.chordSpans = picture.spans;
        context.keySignature = picture.key.signature;
        context.preferFlats = picture.key.preferFlats;
        context.highlight = colours::highlight;
        context.ink = colours::ink;
        context.staffLine = colours::grey;
        context.system = &system;
        context.noteheadWidth = m.noteheadWidth;
        for (const auto& voice : *picture.voices)
        {
            const auto [events, count] = eventsIn (voice.events, from, to);
            drawStaffSystem (context, g, events, count, voice.treble, voice.stemDirection, voice.restOffset);
        }
    }

    const auto cursorTick = (int32_t) std::floor (picture.cursorTicks);
    if (!piano && picture.tabNotes != nullptr)
        drawTabFrets (g, *picture.tabNotes, system, picture.timing.ticksPerBar, s.tabTop, sp,
                      picture.cursor ? std::optional<int32_t> (cursorTick) : std::nullopt);

    if (picture.cursor && cursorTick >= from && cursorTick < to)
    {
        const float x = interpolatedX (system, picture.cursorTicks);
        g.setColour (colours::highlight);
        g.fillRect (juce::Rectangle<float>::leftTopRightBottom (x - 1.0f, screenTop + 19.0f, x + 1.0f, s.last + 0.8f * sp));
        juce::Path triangle;
        triangle.addTriangle (x - 5.0f, screenTop + 13.0f, x + 5.0f, screenTop + 13.0f, x, screenTop + 21.0f);
        g.fillPath (triangle);
    }
}
} // namespace

float lineEnd (const ScoreSystem& system, const ScorePicture& picture) noexcept
{
    return system.endBar >= barCount (picture.timing) ? picture.metrics.right : system.endX;
}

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
    const auto before = after - 1;
    const double span = std::max<int32_t> (after->first - before->first, 1);
    return before->second + (after->second - before->second) * (float) ((tick - before->first) / span);
}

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
        if (top - margin > (float) clip.getBottom() || top + systems[i].height + margin < (float) clip.getY())
            continue;
        drawSystem (g, picture, systems[i], top);
    }
}

void drawScrollBar (juce::Graphics& g, float viewWidth, float areaHeight, float contentHeight, float scrollY)
{
    if (contentHeight <= areaHeight + 1.0f)
        return;
    const float thumb = std::max (areaHeight * areaHeight / contentHeight, 24.0f);
    const float top = (areaHeight - thumb) * std::clamp (scrollY / (contentHeight - areaHeight), 0.0f, 1.0f);
    g.setColour (colours::grey.withAlpha ((juce::uint8) 0x59));
    g.fillRoundedRectangle (viewWidth - 6.0f, top + 3.0f, 3.0f, thumb - 6.0f, 1.5f);
}

} // namespace score
