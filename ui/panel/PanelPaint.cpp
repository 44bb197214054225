// The main panel's own surface: background, cards, captions, legend, preset strip, status lines and
// the notices over the chain card. Everything here is recomputed on each repaint from the skin and
// the panel's state; the decorations come from fixed seeds, so partial repaints match the rest.

#include "ui/panel/PanelPaint.h"

#include "i18n/Translate.h"
#include "processor/TonvexProcessor.h"
#include "ui/look/AboutOverlay.h"
#include "ui/look/Drawing.h"
#include "ui/look/FittingText.h"
#include "ui/look/Fonts.h"
#include "ui/look/Skin.h"
#include "ui/look/TNLookAndFeel.h"
#include "ui/panel/MainPanel.h"
#include "ui/results/MusicFont.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace panel
{
namespace
{
constexpr juce::uint32 inkColour = 0xff1d1b1a;
// The values of the skin's backgroundStyle that get a decorated background. Any other value keeps
// the flat background colour, so a new style has to be added in two places: the early return of
// paintBackground and the switch in paintDecoratedBackground.
constexpr int notebookStyle = 1, woodStyle = 2, glassStyle = 3;
constexpr int woodStripWidth = 12;
constexpr int doodleSeed = 1234, dashSeed = 77;
// Raising a count leaves the earlier marks where they are and appends new ones, because the
// generators are drawn from in sequence. Changing a seed moves every mark.
constexpr int doodleCount = 26, dashCount = 14;
// Limits in pixels for the square the music doodle is scaled to: below the first there is no
// doodle, above the second it stops growing, and between them its side equals the free height.
constexpr float doodleMinimumSide = 70.0f, doodleLargestSide = 170.0f;

// The colour fades linearly from the centre to nothing at `radius`, while the ellipse only clips
// that fade. The notebook passes a width of twice the radius and a height of one and a half: with
// 240, 480 and 360 the fade ends exactly at the left and right tips, but is cut 180 pixels above
// and below the centre, where a quarter of the alpha is left.
void fillSoftEllipse (juce::Graphics& g, juce::Point<float> centre, juce::Colour colour, float radius, float width, float height)
{
    g.setGradientFill (juce::ColourGradient (colour, centre, colour.withAlpha ((juce::uint8) 0), centre.translated (radius, 0.0f), true));
    g.fillEllipse (centre.x - width / 2.0f, centre.y - height / 2.0f, width, height);
}

// A strip over the full height with a left-to-right gradient and seven grain lines. The lines
// start 1.5 pixels in and stand 1.5 apart, so they run from left + 1.5 to left + 10.5; with a
// control point at most 1.2 to the side they stay inside the 12-pixel strip.
void paintWoodStrip (juce::Graphics& g, float left, juce::Colour leftColour, juce::Colour rightColour, float h)
{
    g.setGradientFill (juce::ColourGradient (leftColour, left, 0.0f, rightColour, left + (float) woodStripWidth, 0.0f, false));
    g.fillRect (left, 0.0f, (float) woodStripWidth, h);
    g.setColour (juce::Colour (0x2a3b1d0c));
    for (int k = 0; k < 7; ++k)
    {
        const float x = left + 1.5f + 1.5f * (float) k;
        juce::Path grain;
        // Each piece of a grain line covers 40 pixels of height and ends back on x; only its
        // control point swings sideways, by a sine of the height. Adding k shifts the phase from
        // line to line, so neighbours don't bend in step. The last piece may run past h, where the
        // picture's edge clips it.
        grain.startNewSubPath (x, 0.0f);
        for (float y = 0.0f; y < h; y += 40.0f)
            grain.quadraticTo (x + 1.2f * std::sin (0.013f * y + (float) k), y + 20.0f, x, y + 40.0f);
        g.strokePath (grain, juce::PathStrokeType (0.8f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    }
}

void drawSparkle (juce::Graphics& g, float x, float y, float s)
{
    // Four curves join the tips at the top, right, bottom and left. All of them use the centre as
    // control point, which pulls the sides inwards and gives a slim four-pointed star instead of a
    // diamond.
    juce::Path p;
    p.startNewSubPath (x, y - s);
    p.quadraticTo (x, y, x + s, y);
    p.quadraticTo (x, y, x, y + s);
    p.quadraticTo (x, y, x - s, y);
    p.quadraticTo (x, y, x, y - s);
    g.setColour (juce::Colour (0x4c1d1b1a));
    g.strokePath (p, juce::PathStrokeType (1.4f));
}

void fillMusicGlyph (juce::Graphics& g, int codePoint, float scale, float x, float y)
{
    // The order matters: the glyph is scaled about its own origin first and then moved, so x and y
    // are where that origin lands in panel pixels and are not scaled themselves.
    g.fillPath (score::musicGlyph (codePoint), juce::AffineTransform::scale (scale).translated (x, y));
}

// A cubic from `from` to `to` that rises and dips like a melodic line.
juce::Path melodyCurve (juce::Point<float> from, juce::Point<float> to, float o, float lift)
{
    // Only the x of `to` counts: the end height is derived from the start as from.y - 0.3 * lift *
    // o. With o = 100 and lift = 1 the curve ends 30 pixels above its start, pulled 28 up by the
    // first control point and 22 down by the second. A smaller lift gives a flatter line over the
    // same width.
    const float d = to.x - from.x;
    juce::Path p;
    p.startNewSubPath (from);
    p.cubicTo (from.x + 0.3f * d, from.y - lift * 0.28f * o, from.x + 0.55f * d, from.y + lift * 0.22f * o, to.x, from.y - lift * 0.3f * o);
    return p;
}

// The notebook's music doodle in the free space under the right-hand column: a clef, a highlighted
// melodic line with three eighth notes, coloured dashes and two stars.
void paintMusicDoodle (juce::Graphics& g, const MainPanel& panel, float h)
{
    const auto& sound = panel.soundArea;
    const auto& melody = panel.melodyArea;
    // The free space begins under the melody card, or under the sound card when the melody card
    // has no area. Eight pixels are kept at both ends: with h = 700 and a card ending at 560, free
    // is 692 - 568 = 124, so the doodle is 124 high and its top is at 568.
    const float above = (float) (melody.getWidth() > 0 && melody.getHeight() > 0 ? melody.getBottom() : sound.getBottom());
    const float free = (h - 8.0f) - (above + 8.0f);
    if (free < doodleMinimumSide)
        return;
    const float o = juce::jmin (free, doodleLargestSide);
    const float top = h - 8.0f - o;
    const float x0 = (float) sound.getX(), x1 = (float) sound.getRight();
    const float cx = x0 + 0.5f * o;
    // The right end of the melodic line. All positions and most sizes below are fractions of o
    // measured from this point or from cx, so the drawing keeps its shape as the space shrinks;
    // stroke widths, note size and stem length are fixed pixels.
    const juce::Point<float> q (x1 - 0.32f * o, top + 0.55f * o);
    const auto ink = juce::Colour (inkColour);

    g.setColour (ink);
    fillMusicGlyph (g, 0xE050, o / 7.4f, x0 + 0.08f * o, q.y);

    // The highlighter stroke and the first ink stroke share this path, and the wide yellow one has
    // to come first or it would cover the ink. The second ink line starts 8 pixels lower and rises
    // less, so the two spread apart to the right.
    const auto line = melodyCurve ({ cx, q.y - 4.0f }, { q.x, q.y - 4.0f }, o, 1.0f);
    g.setColour (juce::Colour (0xaaf2c400));
    g.strokePath (line, juce::PathStrokeType (7.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    g.setColour (ink);
    const juce::PathStrokeType inkStroke (1.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    g.strokePath (line, inkStroke);
    g.strokePath (melodyCurve ({ cx, q.y + 4.0f }, { q.x, q.y + 4.0f }, o, 0.6f), inkStroke);

    // Three eighth notes along the line, each a notehead, a stem at its right edge and a flag.
    const auto guide = melodyCurve ({ cx, q.y }, q, o, 1.0f);
    // The length and the points along it are computed with the same flattening tolerance, so a
    // fraction such as 0.45 means the same place in both calls. The guide starts midway between
    // the two ink lines and is itself not drawn.
    const float length = guide.getLength (juce::AffineTransform(), 0.36f);
    const auto head = score::musicGlyph (0xE0A4).getBounds();
    for (float at : { 0.22f, 0.45f, 0.68f })
    {
        const auto p = guide.getPointAlongPath (at * length, juce::AffineTransform(), 0.36f);
        const float headWidth = head.getWidth() * 8.0f;
        const float left = p.x - headWidth / 2.0f;
        // A glyph's outline need not begin at its origin, so the scaled left edge of its bounds is
        // taken off. That puts the visible notehead centred on p.x, and the stem, placed from
        // `left` and headWidth, meets its right edge.
        fillMusicGlyph (g, 0xE0A4, 8.0f, left - head.getX() * 8.0f, p.y);
        const float stemX = left + headWidth - 1.0f;
        g.fillRect (stemX, p.y - 28.0f, 1.2f, 28.0f);
        fillMusicGlyph (g, 0xE240, 8.0f, stemX, p.y - 28.0f);
    }

    // Coloured dashes scattered under the line.
    static constexpr juce::uint32 dashColours[] = { 0xffe23b30, 0xff3fb83a, 0xffa53fd0, 0xff3772e0 };
    juce::Random dashes (dashSeed);
    const float spread = q.x - cx;
    for (int i = 0; i < dashCount; ++i)
    {
        // Three numbers are drawn per dash, in separate declarators so that their order is fixed;
        // as arguments of one call their order would be up to the compiler. r1 gives a width of 10
        // to 36 pixels, r2 the left edge between cx and q.x, and r3 the height, from 0.12 to 0.42
        // of o below q.y.
        const float r1 = dashes.nextFloat(), r2 = dashes.nextFloat(), r3 = dashes.nextFloat();
        g.setColour (juce::Colour (dashColours[i % 4]).withAlpha ((juce::uint8) 0xcc));
        g.fillRoundedRectangle (cx + r2 * spread, q.y + 0.12f * o + 0.3f * r3 * o, 26.0f * r1 + 10.0f, 4.5f, 2.2f);
    }

    drawStar (g, juce::Colour (0xffffe27a), ink, { q.x + 0.12f * o, q.y - 0.36f * o }, 0.2f * o, 2.2f);
    drawStar (g, juce::Colour (0xffffe27a), ink, { cx - 0.08f * o, q.y - 0.3f * o }, 0.07f * o, 1.6f);
}

// Paints from back to front: soft colour patches, the squared paper's lines every 14 pixels, the
// scattered marks, then the large doodle. The flat background must already be there, since all the
// patches and lines are translucent.
void paintNotebook (juce::Graphics& g, const MainPanel& panel, float w, float h)
{
    fillSoftEllipse (g, { 0.06f * w, 0.94f * h }, juce::Colour (0x66be8cdc), 240.0f, 480.0f, 360.0f);
    fillSoftEllipse (g, { 0.97f * w, 0.05f * h }, juce::Colour (0x55f096be), 220.0f, 440.0f, 330.0f);
    fillSoftEllipse (g, { 0.97f * w, 0.95f * h }, juce::Colour (0x5582a0eb), 230.0f, 460.0f, 345.0f);
    fillSoftEllipse (g, { 0.45f * w, 0.5f * h }, juce::Colour (0x18f2c94c), 300.0f, 600.0f, 450.0f);

    g.setColour (juce::Colour (0x24466aaa));
    for (float x = 0.0f; x < w; x += 14.0f)
        g.fillRect (x, 0.0f, 1.0f, h);
    for (float y = 0.0f; y < h; y += 14.0f)
        g.fillRect (0.0f, y, w, 1.0f);

    juce::Random doodles (doodleSeed);
    for (int i = 0; i < doodleCount; ++i)
    {
        // The positions are fractions of the panel, so the marks spread with its size and keep
        // their pattern. Every mark draws exactly three numbers whichever shape it becomes; a
        // branch that drew more or fewer would shift all the marks after it. Nine of the 26 are
        // stars (i = 0, 3 ... 24), the rest sparkles.
        const float x = doodles.nextFloat() * w, y = doodles.nextFloat() * h, r = doodles.nextFloat();
        if (i % 3 == 0)
            drawStar (g, juce::Colour (0x40ffe27a), juce::Colour (0x591d1b1a), { x, y }, 4.0f * r + 6.0f, 1.2f);
        else
            drawSparkle (g, x, y, 4.0f * r + 4.0f);
    }

    paintMusicDoodle (g, panel, h);
}

void paintGlass (PaintContext& context, float w, float h)
{
    auto& g = context.g;
    // The opaque diagonal gradient is the base. The second one is clear at the top, reaches its
    // full tint at 55 % of the height and keeps it from there down. The glow blobs come last
    // because they are translucent and should tint both.
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff0f1f6b), 0.0f, 0.0f, juce::Colour (0xff0a5a78), w, h, false));
    g.fillRect (0.0f, 0.0f, w, h);
    g.setGradientFill (juce::ColourGradient (juce::Colours::transparentBlack, w / 2.0f, 0.0f, juce::Colour (0x665a2aa0), w / 2.0f, 0.55f * h, false));
    g.fillRect (0.0f, 0.0f, w, h);
    paintGlowBlob (context, juce::Colour (0x77ff5fa8), 0.06f, 0.1f, 480.0f);
    paintGlowBlob (context, juce::Colour (0x6633d1ff), 0.94f, 0.16f, 440.0f);
    paintGlowBlob (context, juce::Colour (0x66ffa13d), 0.8f, 0.98f, 480.0f);
    paintGlowBlob (context, juce::Colour (0x667a5cff), 0.28f, 0.92f, 420.0f);
}

// Rounds the two top corners only. The bar then follows the outline of a card with the same corner
// radius and ends in a straight edge across it.
juce::Path topRoundedBar (juce::Rectangle<float> r, float corner)
{
    juce::Path p;
    p.addRoundedRectangle (r.getX(), r.getY(), r.getWidth(), r.getHeight(), corner, corner, true, true, false, false);
    return p;
}

// Where a text's glyphs lie when it is drawn on one line in its box: from the left of its first glyph
// to the right of its last, over the font's height, placed as the justification places the line
// (no wider nor taller than the box). That is what the text is read against.
juce::Rectangle<int> textArea (const juce::String& text, const juce::Font& font, juce::Rectangle<int> box, juce::Justification justification)
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, text, 0.0f, 0.0f);
    // The line's box decides the placing, as it includes the blank space at the ends; the outlines
    // decide what is returned. For a 60-wide line centred in a 100-wide box at 0, placed starts at
    // 20; ink that begins 2 pixels into the line and is 55 wide gives 22 to 77. A text of blanks
    // alone has no outlines and falls back to the line's box.
    const auto line = glyphs.getBoundingBox (0, -1, true);
    juce::Path outlines;
    glyphs.createPath (outlines);
    const auto ink = outlines.isEmpty() ? line : outlines.getBounds();
    const auto placed = justification.appliedToRectangle (juce::Rectangle<float> (juce::jmin ((float) box.getWidth(), line.getWidth()),
                                                                                  juce::jmin ((float) box.getHeight(), font.getHeight())),
                                                          box.toFloat());
    const float left = placed.getX() + ink.getX() - line.getX();
    return juce::Rectangle<float>::leftTopRightBottom (left, placed.getY(), juce::jmin (placed.getRight(), left + ink.getWidth()), placed.getBottom())
        .getSmallestIntegerContainer();
}

constexpr int toggleTextLeft = 39; // where the look-and-feel starts a switch's text
constexpr int surfaceShrink = 4; // the panel's surfaces are measured at a quarter of its size
constexpr int surfaceMargin = 2; // around a text's own surface
constexpr size_t textSurfacesKept = 64; // far more than the panel's texts at once

// The middle value of each channel over an area: the colour a text there is drawn on, whatever
// lines, dots or gradients run through it.
juce::Colour middleColour (const juce::Image& image, juce::Rectangle<int> area)
{
    // Clipping comes first, so that getPixelAt is asked only for pixels of the image and an area
    // outside it gives transparent black instead of an access to an empty vector further down.
    area = area.getIntersection (image.getBounds());
    if (area.isEmpty())
        return juce::Colours::transparentBlack;
    std::vector<juce::uint8> channels[3];
    for (auto& values : channels)
        values.reserve ((size_t) (area.getWidth() * area.getHeight()));
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto pixel = image.getPixelAt (x, y);
            channels[0].push_back (pixel.getRed());
            channels[1].push_back (pixel.getGreen());
            channels[2].push_back (pixel.getBlue());
        }
    juce::uint8 middle[3] {};
    for (int i = 0; i < 3; ++i)
    {
        auto& values = channels[i];
        // The median ignores a minority of odd pixels where an average would be tinted by them:
        // one-pixel lines every 14 pixels both ways cover 27 of 196 pixels, so the paper's own
        // value wins. nth_element sorts no more than needed to place that one value. The channels
        // are taken separately, so the result may be a colour that no single pixel has.
        const auto at = values.begin() + (long) values.size() / 2;
        std::nth_element (values.begin(), at, values.end());
        middle[i] = *at;
    }
    return juce::Colour (middle[0], middle[1], middle[2]);
}
} // namespace

// Perceived brightness from 0 to 1: the weights add up to 1, so white gives 1 and black 0. Green
// counts most and blue least: pure green is about 0.83, red 0.49 and blue 0.26. The callers
// compare it with 0.6 to tell light colours from dark ones; alpha plays no part.
float brightness (juce::Colour c) noexcept
{
    const float r = c.getFloatRed(), g = c.getFloatGreen(), b = c.getFloatBlue();
    return std::sqrt (0.241f * r * r + 0.691f * g * g + 0.068f * b * b);
}

void drawStar (juce::Graphics& g, juce::Colour fill, juce::Colour outline, juce::Point<float> centre, float outerRadius, float thickness)
{
    juce::Path star;
    for (int i = 0; i < 10; ++i)
    {
        // Ten corners 36 degrees apart, starting at -90, which is straight up because y grows
        // downwards. Even corners lie on the outer radius and odd ones at 0.45 of it, which makes
        // the five points.
        const float angle = juce::degreesToRadians (-90.0f + 36.0f * (float) i);
        const float radius = i % 2 == 0 ? outerRadius : 0.45f * outerRadius;
        const juce::Point<float> p (centre.x + radius * std::cos (angle), centre.y + radius * std::sin (angle));
        if (i == 0)
            star.startNewSubPath (p);
        else
            star.lineTo (p);
    }
    star.closeSubPath();
    // A fully transparent fill leaves only the outline.
    if (fill.getAlpha() != 0)
    {
        g.setColour (fill);
        g.fillPath (star);
    }
    g.setColour (outline);
    g.strokePath (star, juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

// fx and fy are fractions of the context's size, the radius is in pixels: a blob keeps its
// relative place when the panel is resized but not its relative size. The colour fades to nothing
// exactly at the circle's edge, so no rim shows.
void paintGlowBlob (PaintContext& context, juce::Colour colour, float fx, float fy, float radius)
{
    const juce::Point<float> c (fx * (float) context.width, fy * (float) context.height);
    context.g.setGradientFill (juce::ColourGradient (colour, c, colour.withAlpha ((juce::uint8) 0), c.translated (radius, 0.0f), true));
    context.g.fillEllipse (c.x - radius, c.y - radius, 2.0f * radius, 2.0f * radius);
}

void paintCard (PaintContext& context, juce::Rectangle<int> r, bool header)
{
    // Cards that the current layout leaves out can have an empty area; without this return their
    // shadow and outline would still be drawn around it.
    if (r.getWidth() < 1 || r.getHeight() < 1)
        return;
    auto& g = context.g;
    const auto& s = look::currentSkin;
    const auto area = r.toFloat();
    const float corner = s.panelRadius;

    // The shadow lies under the card, so it is painted first. Its faint outer layer reaches one
    // pixel out on each side and four below the card; the second layer is the card's shape moved
    // down by one, so the shadow darkens towards the edge.
    if (s.cardShadow)
    {
        g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x0d));
        g.fillRoundedRectangle (area.getX() - 1.0f, area.getY() + 2.0f, area.getWidth() + 2.0f, area.getHeight() + 2.0f, corner + 1.0f);
        g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x0f));
        g.fillRoundedRectangle (area.translated (0.0f, 1.0f), corner);
    }

    // A header card has its own flat colour. Other cards are flat when both card colours are
    // equal; otherwise the gradient is filled here first and drawSketchBox, which takes a single
    // fill colour, is called with a transparent one to add just the outline.
    const auto outline = s.styleColour (0);
    if (header)
        look::drawSketchBox (g, s.styleColour (3), outline, area, corner, s.strokeWidth);
    else if (s.styleColour (1) == s.styleColour (2))
        look::drawSketchBox (g, s.styleColour (1), outline, area, corner, s.strokeWidth);
    else
    {
        g.setGradientFill (juce::ColourGradient::vertical (s.styleColour (1), area.getY(), s.styleColour (2), area.getBottom()));
        g.fillRoundedRectangle (area, corner);
        look::drawSketchBox (g, juce::Colours::transparentBlack, outline, area, corner, s.strokeWidth);
    }

    // A glass edge along the top of the raised skins' cards.
    if (s.raisedControls())
    {
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x59));
        // The line is shortened by the corner radius at both ends so that it stays on the straight
        // part of the top edge; jmax keeps a card narrower than two radii from getting a negative
        // width.
        g.fillRect (area.getX() + corner, area.getY() + 1.0f, juce::jmax (0.0f, area.getWidth() - 2.0f * corner), 1.0f);
    }
}

// Draws a card's caption row. `foldBit` is the card's bit in the panel's `folded` mask, 0 for a
// card without a fold triangle. `xLimit` is the x where the row's first control starts; a value
// not right of the caption's start, such as 0, means no limit and gives the caption 300 pixels.
void paintSectionHeader (PaintContext& context, juce::Rectangle<int> r, const char* caption, int foldBit, int xLimit)
{
    auto& g = context.g;
    const auto& s = look::currentSkin;
    const auto& c = look::SkinColours;
    const bool accentCaption = s.headerStyle < 2;
    const bool folded = foldBit != 0 && context.panel != nullptr && (context.panel->folded & foldBit) != 0;

    if (s.headerStyle == 3)
    {
        g.setColour (juce::Colour (0xff9aa2aa));
        g.fillPath (topRoundedBar (juce::Rectangle<float> ((float) r.getX(), (float) r.getY(), (float) r.getWidth(), 35.0f), s.panelRadius));
        g.setColour (juce::Colour (0xff7a828b));
        g.fillRect (r.getX(), r.getY() + 34, r.getWidth(), 1);
    }
    // The caption bar above is part of what captions stand on, so it is painted in a measuring run
    // too. Everything below is left out of it. This return also breaks a cycle: the caption's
    // colour comes from readableText, which paints the panel's surface through this very method.
    if (context.surfacesOnly)
        return;

    auto font = look::skinFont (s.headerStyle == 0 ? 17.0f : 14.5f, true);
    if (s.headerStyle != 0)
        font.setExtraKerningFactor (0.07f);
    if (s.headerStyle == 4)
        font.setItalic (true);

    // Translated before the capitals are applied, because the lookup goes by the caption as the
    // callers write it.
    auto text = i18n::translate (caption);
    if (s.headerStyle != 0)
        text = look::toUpperText (text);
    // A caption longer than its room (wide capitals, long languages) gets a smaller font, then
    // narrower glyphs, and never runs under the controls of its caption row.
    const int x = r.getX() + (foldBit != 0 ? 36 : 16);
    // Ten pixels stay free before the first control. For the open keyboard card of the
    // application, x is 36 and the limit 260 from the card's left edge, so the caption gets 260 -
    // 36 - 10 = 214 pixels.
    const int width = xLimit > x ? xLimit - x - 10 : 300;
    const juce::Rectangle<int> box (x, r.getY() + 10, width, 22);
    // The fold triangle takes the caption's colour, readable or not as the caption is.
    const auto skinColour = accentCaption ? c.accent : c.text;
    g.setColour (context.panel != nullptr ? context.panel->readableText (text, font, box, juce::Justification::centredLeft, skinColour, accentCaption)
                                          : skinColour);
    if (foldBit != 0)
    {
        // The triangle points right on a folded card and down on an open one. It is filled with
        // the colour set just before, so no setColour may come between.
        const juce::Point<float> p ((float) r.getX() + 22.0f, (float) r.getY() + 21.0f);
        juce::Path triangle;
        if (folded)
            triangle.addTriangle (p.translated (-3.5f, -6.0f), p.translated (-3.5f, 6.0f), p.translated (5.0f, 0.0f));
        else
            triangle.addTriangle (p.translated (-6.0f, -3.5f), p.translated (6.0f, -3.5f), p.translated (0.0f, 5.0f));
        g.fillPath (triangle);
    }
    look::drawFittingText (g, text, box, juce::Justification::centredLeft, font, 1, 0.7f);

    // The rule under the caption belongs to an open card's content, so a folded card or one under
    // 51 pixels high has none. Style 4 gets a straight line; style 2 a thin one whose ends bend
    // down, like the top of a frame.
    if (foldBit != 0 && !folded && r.getHeight() >= 51 && (s.headerStyle == 2 || s.headerStyle == 4))
    {
        if (s.headerStyle == 4)
        {
            g.setColour (s.styleColour (0));
            g.fillRect (r.getX() + 12, r.getY() + 33, r.getWidth() - 24, 1);
        }
        else
        {
            const float left = (float) r.getX(), right = (float) r.getRight(), y = (float) r.getY();
            juce::Path underline;
            underline.startNewSubPath (left + 8.0f, y + 37.0f);
            underline.quadraticTo (left + 8.0f, y + 33.0f, left + 13.0f, y + 33.0f);
            underline.lineTo (right - 13.0f, y + 33.0f);
            underline.quadraticTo (right - 8.0f, y + 33.0f, right - 8.0f, y + 37.0f);
            g.setColour (c.text.withAlpha ((juce::uint8) 0xb2));
            g.strokePath (underline, juce::PathStrokeType (1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
        }
    }
}

//==============================================================================
void MainPanel::paintBackground (juce::Graphics& g, bool forScreen)
{
    // The flat colour is all a skin without decoration needs, and it goes under the decorated
    // picture as well.
    g.fillAll (look::SkinColours.background);
    const int style = look::currentSkin.backgroundStyle;
    if (style != woodStyle && style != glassStyle && style != notebookStyle)
        return;
    // A measuring run paints straight into its small picture. Going through the cached image would
    // put the measuring scale into backgroundKey, so the cache would be rebuilt at the wrong
    // resolution and again on the next repaint, and readableText would read a wrong scale from the
    // image's width.
    if (!forScreen)
    {
        paintDecoratedBackground (g);
        return;
    }

    // The decorated backgrounds are large gradients and many strokes: they are drawn once per skin,
    // size, layout and pixel scale into an image at the screen's resolution, which every repaint,
    // partial ones included, then copies unchanged.
    const float scale = juce::jmax (0.1f, g.getInternalContext().getPhysicalPixelScaleFactor());
    juce::String key;
    // Everything the decorated painting depends on has to be in this key. The two card areas are
    // there because the notebook's doodle is placed by them; a decoration that reads another part
    // of the layout needs it added, or the old picture stays on screen.
    key << look::currentSkin.index << '|' << style << '|' << getWidth() << 'x' << getHeight() << '|' << soundArea.toString() << '|'
        << melodyArea.toString() << '|' << scale;
    if (key != backgroundKey)
    {
        backgroundKey = key;
        backgroundImage = juce::Image (juce::Image::ARGB, juce::roundToInt ((float) getWidth() * scale), juce::roundToInt ((float) getHeight() * scale), true,
                                       juce::SoftwareImageType());
        juce::Graphics ig (backgroundImage);
        ig.addTransform (juce::AffineTransform::scale (scale));
        paintDecoratedBackground (ig);
    }
    // The image holds physical pixels, so it is drawn back at the inverse scale: at 1.5 a
    // 1000-wide panel has a 1500-wide image, drawn at two thirds, and each image pixel meets one
    // screen pixel.
    g.drawImageTransformed (backgroundImage, juce::AffineTransform::scale (1.0f / scale));
}

void MainPanel::paintDecoratedBackground (juce::Graphics& g)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    // Filled again here because the target may be a new, fully transparent image or a measuring
    // picture, not a surface paintBackground has already covered.
    g.fillAll (look::SkinColours.background);
    switch (look::currentSkin.backgroundStyle)
    {
        case woodStyle:
            paintWoodStrip (g, 0.0f, juce::Colour (0xffb36d43), juce::Colour (0xff7c4426), h);
            // The right strip takes the two browns in reverse order, so the darker side of both
            // strips faces the panel's inside.
            paintWoodStrip (g, w - (float) woodStripWidth, juce::Colour (0xff7c4426), juce::Colour (0xffb36d43), h);
            break;
        case glassStyle:
        {
            PaintContext context { g, getWidth(), getHeight(), this };
            paintGlass (context, w, h);
            break;
        }
        case notebookStyle: paintNotebook (g, *this, w, h); break;
        default: break;
    }
}

void MainPanel::paint (juce::Graphics& g) { paintOwnSurface (g, true); }

// Paints the surface from back to front: background, cards, tab bar, then captions and status
// lines. With `withTexts` false it leaves the texts out but still paints whatever lies under them,
// which is how measureTextSurfaces and readableText learn what a text stands on. Anything new that
// calls readableText must therefore run only when withTexts is true, or the two would call each
// other without end; anything new that a text stands on must be painted in both cases.
void MainPanel::paintOwnSurface (juce::Graphics& g, bool withTexts)
{
    const auto& c = look::SkinColours;
    const auto& s = look::currentSkin;
    PaintContext context { g, getWidth(), getHeight(), this, !withTexts };

    paintBackground (g, withTexts);
    paintCard (context, headerArea, true);
    for (auto card : { pageArea, chainArea, soundArea, drumsArea, melodyArea, keyboardArea })
        paintCard (context, card, false);

    if (s.tabStyle == 2)
    {
        // The bar covers the top 44 pixels of the page card and must follow the card and precede
        // the separator, which lies on it.
        g.setColour (s.styleColour (3));
        g.fillPath (topRoundedBar (pageArea.toFloat().withHeight (44.0f), s.panelRadius));
    }

    if (withTexts)
        paintHeaderText (g);

    // A thin line between the chord pages and the result pages.
    const auto separator = (s.tabStyle == 2 ? s.styleColour (4) : c.text).withAlpha ((juce::uint8) 0x47);
    g.setColour (separator);
    g.fillRect ((float) pageButtons[4].getX() - 9.5f, (float) pageArea.getY() + 14.0f, 1.0f, 16.0f);

    if (withTexts && processor.page <= 1)
        paintLegend (g, separator);

    paintSectionHeader (context, chainArea, "Цепочка", 0, undoButton.getX());
    if (withTexts)
    {
        // Six pixels are left on both sides: the box starts at the redo button's right edge + 6,
        // and taking 12 off the gap's width ends it 6 before the first section button.
        const juce::Rectangle<int> sections (redoButton.getRight() + 6, redoButton.getY(), sectionButtons[0].getX() - redoButton.getRight() - 12,
                                             redoButton.getHeight());
        const auto text = i18n::translate ("Секции");
        g.setFont (look::skinFont (12.0f, false));
        g.setColour (readableText (text, g.getCurrentFont(), sections, juce::Justification::centredRight, c.textDim, false));
        g.drawFittedText (text, sections, juce::Justification::centredRight, 1, 0.7f);
    }
    paintPresetStrip (g, withTexts);

    // Without the application's instrument button the card has no control to stop at, so the limit
    // is 0 and the caption gets its default width.
    paintSectionHeader (context, soundArea, standalone ? "Звук" : "Исполнение", 1, standalone ? instrumentButton.getX() : 0);
    if (standalone)
        paintSectionHeader (context, drumsArea, "Ударные", 2, drumsOnToggle.getX());
    paintSectionHeader (context, melodyArea, "Авто-мелодия", 4, autoMelodyToggle.getX());
    // The application's open keyboard card writes its status line from x + 260: the caption ends
    // before it, also in the skins that set captions in wide capitals.
    const int keyboardLimit = standalone ? ((folded & 8) == 0 ? keyboardArea.getX() + 260 : 0) : whiteChordsToggle.getX();
    paintSectionHeader (context, keyboardArea, "Игра с клавиатуры", 8, keyboardLimit);
    // The status texts sit beside and below the caption on the open card, so a folded or empty
    // card draws none of them.
    if (withTexts && (folded & 8) == 0 && !keyboardArea.isEmpty())
        paintKeyboardStatus (g);
}

void MainPanel::paintHeaderText (juce::Graphics& g)
{
    const auto& c = look::SkinColours;
    const auto& s = look::currentSkin;

    look::drawLogo (g, juce::Rectangle<float> ((float) headerArea.getX() + 12.0f, (float) headerArea.getY() + 11.0f, 46.0f, 46.0f));
    const auto wordFont = look::skinFont (21.0f, true);
    g.setFont (wordFont);
    const juce::String first ("Quell"), second ("ory");
    // The name is drawn as two words in two colours. Rounding the first width up keeps the second
    // word off the first: a width of 58.3 becomes 59, so the second box starts 129 pixels from the
    // header's left edge.
    const int firstWidth = (int) std::ceil (look::textWidth (wordFont, first));
    const juce::Rectangle<int> firstBox (headerArea.getX() + 70, headerArea.getY() + 13, 200, 24);
    g.setColour (readableText (first, wordFont, firstBox, juce::Justification::centredLeft, s.styleColour (4), false));
    g.drawText (first, firstBox, juce::Justification::centredLeft, true);
    const juce::Rectangle<int> secondBox (headerArea.getX() + 70 + firstWidth, headerArea.getY() + 13, 120, 24);
    // The second word's gold follows the header's own colour: the darker one on a header brighter
    // than 0.6, the lighter one otherwise.
    g.setColour (readableText (second, wordFont, secondBox, juce::Justification::centredLeft,
                               juce::Colour (brightness (s.styleColour (3)) > 0.6f ? 0xffc99400 : 0xfff5c542), false));
    g.drawText (second, secondBox, juce::Justification::centredLeft, true);

    // The host's metre beside an Auto metre box, where only the plug-in follows a host.
    if (!standalone && advanced && timeSigNote.isNotEmpty())
    {
        const juce::Rectangle<int> metre (halveButton.getRight() + 12, timeSigBox.getY(), 110, timeSigBox.getHeight());
        g.setFont (look::skinFont (13.0f, true));
        g.setColour (readableText (timeSigNote, g.getCurrentFont(), metre, juce::Justification::centredLeft,
                                   s.styleColour (4) != c.text ? s.styleColour (13) : c.accent, true));
        g.drawText (timeSigNote, metre, juce::Justification::centredLeft, true);
    }
}

// Right-aligned in the space the page row leaves. The entries are measured first, then all four
// are shown if they fit, else the first two, else none, so a legend is not cut off in the middle.
// The order of the entries thus says which matter most: the two frame colours outlive the two
// bars.
void MainPanel::paintLegend (juce::Graphics& g, juce::Colour separator)
{
    const auto& c = look::SkinColours;
    const auto& s = look::currentSkin;
    struct Entry
    {
        bool bar;
        juce::Colour colour;
        juce::String text;
        float width = 0.0f;
    };
    const auto card = c.card;
    // Picks the amber for the first entry by the card's largest channel: above 153 the card counts
    // as light and gets the darker amber.
    const auto brightest = juce::jmax (card.getRed(), card.getGreen(), card.getBlue());
    Entry entries[] = { { false, juce::Colour (brightest > 0.6f * 255.0f ? 0xffe0a000 : 0xfff5c542), i18n::translate ("хорошо дальше") },
                        { false, c.accent, i18n::translate ("звучит сейчас") },
                        { true, s.partColours[0], i18n::translate ("мажор") },
                        { true, s.partColours[1], i18n::translate ("минор") } };

    const auto font = look::skinFont (12.0f, false);
    // 20 pixels hold the mark and its gap, and 14 separate an entry from the next.
    for (auto& entry : entries)
        entry.width = look::textWidth (font, entry.text) + 20.0f + 14.0f;
    const float right = (float) pageArea.getRight() - 16.0f;
    const float left = (float) (keyContextLabel.isVisible() ? keyContextLabel.getRight() : pageRowEnd);
    const float room = right - left - 14.0f;

    int shown = 4;
    auto total = [&entries] (int count)
    {
        // Starts at minus one gap, because the last entry needs none after it. With texts 60 wide
        // each entry is 94, so two take 174 and four 362.
        float sum = -14.0f;
        for (int i = 0; i < count; ++i)
            sum += entries[i].width;
        return sum;
    };
    if (total (shown) > room)
        shown = 2;
    if (total (shown) > room)
        return;

    g.setFont (font);
    float x = right - total (shown);
    const float top = (float) pageArea.getY();
    for (int i = 0; i < shown; ++i)
    {
        const auto& entry = entries[i];
        g.setColour (entry.colour);
        if (entry.bar)
            g.fillRoundedRectangle (x + 1.0f, top + 20.0f, 14.0f, 4.0f, 2.0f);
        else
            g.drawRoundedRectangle (x + 1.0f, top + 16.0f, 14.0f, 12.0f, 3.0f, 1.8f);
        const juce::Rectangle<float> box (x + 20.0f, top + 12.0f, entry.width - 20.0f, 20.0f);
        // The separator's colour is reused with a stronger alpha; withAlpha replaces the faint one
        // it came with. The text is measured in the same box it is drawn in, so the colour suits
        // that very spot.
        g.setColour (readableText (entry.text, font, box.getSmallestIntegerContainer(), juce::Justification::centredLeft,
                                   separator.withAlpha ((juce::uint8) 0x9e), false));
        g.drawText (entry.text, box, juce::Justification::centredLeft, true);
        x += entry.width;
    }
}

void MainPanel::paintPresetStrip (juce::Graphics& g, bool withCaption)
{
    const auto& c = look::SkinColours;
    const auto& s = look::currentSkin;
    if (presetStrip.isEmpty())
        return;
    // The tint is translucent, so what the caption stands on is a mix of this box and the card. It
    // is therefore painted in measuring runs too, before the return below.
    look::drawSketchBox (g, c.accent.withAlpha ((juce::uint8) (s.darkText ? 0x1f : 0x29)), c.accent.withAlpha ((juce::uint8) 0xb2),
                         presetStrip.toFloat(), juce::jmin (s.controlRadius + 1.0f, 8.0f), s.handDrawn ? 2.0f : 1.2f);

    if (!withCaption)
        return;

    auto caption = c.accent;
    // On skins with dark text a bright accent is darkened by multiplying each channel by about 1 /
    // 1.3, so 255 becomes 196 and 200 becomes 153; alpha is kept. The result is still only a wish,
    // which readableText may change.
    if (s.darkText && brightness (caption) > 0.6f)
        caption = juce::Colour ((juce::uint8) (caption.getRed() * 0.769231f), (juce::uint8) (caption.getGreen() * 0.769231f),
                                (juce::uint8) (caption.getBlue() * 0.769231f), caption.getAlpha());
    const auto text = juce::String::fromUTF8 ("♫  ") + i18n::translate ("ПРОГРЕССИИ И ПРЕСЕТЫ");
    g.setFont (look::skinFont (14.0f, true));
    g.setColour (readableText (text, g.getCurrentFont(), presetCaption, juce::Justification::centred, caption, true));
    g.drawFittedText (text, presetCaption, juce::Justification::centred, 1, 0.75f);
}

// Must be called for an open card only, as it does not look at the fold state itself. The
// application shows its key help; the plug-in shows the live port's state, or in advanced mode the
// reason why nothing is being sent, or else nothing. The hint about the range strips is added at
// the bottom in advanced mode whichever of these applies.
void MainPanel::paintKeyboardStatus (juce::Graphics& g)
{
    const auto& c = look::SkinColours;
    const auto& s = look::currentSkin;
    const auto& k = keyboardArea;

    if (standalone)
    {
        // Starts where the caption's room ends and stops 16 pixels before the card's right edge,
        // since 260 + width - 276 is width - 16.
        const juce::Rectangle<int> line (k.getX() + 260, k.getY() + 8, k.getWidth() - 276, 26);
        const auto text = i18n::translate ("клавиатура компьютера играет мелодию: A S D F G H J K — белые, W E T Y U O P — чёрные, Z / X — октава");
        g.setFont (look::skinFont (12.0f, false));
        g.setColour (readableText (text, g.getCurrentFont(), line, juce::Justification::centredLeft, c.textDim, false));
        g.drawText (text, line, juce::Justification::centredLeft, true);
    }
    else
    {
        const int x0 = whiteChordsAddToggle.getRight() + 12;
        const int w0 = k.getRight() - 16 - x0;
        if (processor.portLive.load())
        {
            const juce::Rectangle<int> lines (x0, k.getY() + 3, w0, 34);
            // Read once into a local, because another thread may change it during the painting:
            // text, weight and colour then describe the same state.
            const bool recording = processor.hostRecording.load();
            const auto text = i18n::translate (recording ? "●  идёт запись: аккорды (канал 15) и бас (канал 16) + твоя мелодия"
                                                         : "●  ноты идут на MIDI-вход «Quellory» — жми запись в DAW");
            g.setFont (look::skinFont (13.0f, recording));
            const auto colour = recording ? juce::Colour (s.darkText ? 0xffc8232a : (s.backgroundStyle == glassStyle ? 0xffffa8a0 : 0xffff5a5f))
                                          : c.text.withAlpha ((juce::uint8) 0xb8);
            g.setColour (readableText (text, g.getCurrentFont(), lines, juce::Justification::centredLeft, colour, false));
            g.drawFittedText (text, lines, juce::Justification::centredLeft, 2, 0.85f);
        }
        else if (advanced)
        {
            // A parameter pointer that is null counts as off; otherwise values above 0.5 are on.
            const bool on = [] (const std::atomic<float>* v)
            { return v != nullptr && v->load() > 0.5f; }(processor.param.autoMelody);
            // The melody switch counts only while the auto-melody itself is on, as there is no
            // melody to send otherwise. Chords and bass count by their switches alone. If nothing
            // is to be sent, that message comes first, whatever state the port is in.
            const bool sending = recordChordsToggle.getToggleState() || recordBassToggle.getToggleState() || (on && recordMelodyToggle.getToggleState());
            const auto text = i18n::translate (!sending                          ? "выключено: MIDI-вход «Quellory» скрыт и не мешает другим трекам"
                                                   : processor.portActive.load() ? "ноты уходят в DAW, только когда выбрана эта дорожка — выбери её и жми REC"
                                                                                 : "MIDI-порт недоступен — запись аккордов через REC не сработает");
            const juce::Rectangle<int> line (x0, k.getY() + 8, w0, 26);
            g.setFont (look::skinFont (12.0f, false));
            g.setColour (readableText (text, g.getCurrentFont(), line, juce::Justification::centredLeft, c.textDim, false));
            g.drawFittedText (text, line, juce::Justification::centredLeft, 1, 0.8f);
        }
    }

    if (advanced)
    {
        const juce::Rectangle<int> line (k.getX() + 16, k.getBottom() - 20, 600, 14);
        const auto text = i18n::translate ("полоски под клавишами — диапазоны: тяни полоску или её край");
        g.setFont (look::skinFont (11.5f, false));
        g.setColour (readableText (text, g.getCurrentFont(), line, juce::Justification::centredLeft, c.textDim, false));
        g.drawText (text, line, juce::Justification::centredLeft, true);
    }
}

// Tells each control the colour it stands on, so that it can choose readable text. There are two
// stores: measuredSurfaces keeps the results per skin and layout, so going back to a known one
// needs no painting, while textSurfaces holds the panel's own texts for the current key only. It
// has to run after the layout, since it works from the children's bounds.
void MainPanel::measureTextSurfaces()
{
    juce::String key;
    key << look::currentSkin.index << '|' << getWidth() << 'x' << getHeight() << '|' << soundArea.toString() << '|' << drumsArea.toString()
        << '|' << melodyArea.toString() << '|' << keyboardArea.toString();
    // An unchanged key means the controls already have their surfaces. Without a size nothing is
    // measured and the key is not stored, so the first call with a real size does the work.
    if (key == surfacesKey || getWidth() <= 0 || getHeight() <= 0)
        return;
    surfacesKey = key;

    // The keys of readableText name neither skin nor panel size, so its entries have to go when
    // either changes.
    textSurfaces.clear();
    auto& surfaces = measuredSurfaces[key];
    if (surfaces.empty())
    {
        // The panel's own painting without its texts, at a quarter of its size: surfaces are broad,
        // and a small picture costs a fraction of a full one.
        juce::Image own (juce::Image::RGB, juce::jmax (1, getWidth() / surfaceShrink), juce::jmax (1, getHeight() / surfaceShrink), false,
                         juce::SoftwareImageType());
        {
            juce::Graphics g (own);
            g.addTransform (juce::AffineTransform::scale (1.0f / (float) surfaceShrink));
            // Called without texts, or the letters would be measured as part of their own
            // background.
            paintOwnSurface (g, false);
        }
        auto measure = [&] (juce::Component* control, juce::Point<int> origin)
        {
            // A slider's text lies in its text box, a switch's right of the switch.
            auto area = control->getBounds() + origin;
            if (dynamic_cast<juce::Slider*> (control) != nullptr)
                for (auto* part : control->getChildren())
                    if (dynamic_cast<juce::Label*> (part) != nullptr)
                        area = part->getBounds() + control->getPosition() + origin;
            // At most half the width is trimmed, so a narrow switch still has an area to measure:
            // 120 wide loses 39, 60 wide loses 30.
            if (dynamic_cast<juce::ToggleButton*> (control) != nullptr)
                area = area.withTrimmedLeft (juce::jmin (area.getWidth() / 2, toggleTextLeft));
            // Dividing by 4 and rounding outwards keeps small controls from vanishing: 50 x 20 at
            // (10, 10) becomes 13 x 6 at (2, 2).
            const auto shrunk = (area.toFloat() / (float) surfaceShrink).getSmallestIntegerContainer().getIntersection (own.getBounds());
            if (shrunk.isEmpty())
                return; // not laid out yet: what it stands on is not known
            surfaces.emplace_back (control, middleColour (own, shrunk));
        };
        for (auto* child : getChildren())
        {
            if (child->getBounds().contains (getLocalBounds()))
                continue; // an overlay paints its own surface
            measure (child, {});
            // A palette's own controls lie on the panel's painting too, where the palette paints nothing under them.
            if (auto* palette = dynamic_cast<chords::ChordSourceView*> (child); palette != nullptr && !palette->paintsUnderControls())
                for (auto* control : palette->getChildren())
                    measure (control, palette->getPosition());
        }
    }
    for (const auto& [child, surface] : surfaces)
    {
        // Done for stored results as well as new ones, because the controls still carry the
        // colours of the previous skin or layout.
        look::setSurface (*child, surface);
        // Links are drawn by the framework in their own colour.
        if (auto* link = dynamic_cast<juce::HyperlinkButton*> (child))
            link->setColour (juce::HyperlinkButton::textColourId, look::readableOn (surface, link->findColour (juce::HyperlinkButton::textColourId)));
    }
}

// Returns `colour` or a replacement that look::readableOn picks for what lies under the glyphs.
// The surface under each text is measured once and remembered under its box, font height,
// justification and wording, so ordinary repaints only search the list. `cover` is a translucent
// layer painted over the panel before the text; `accentColoured` also hands readableOn the skin's
// text colour for that surface.
juce::Colour MainPanel::readableText (const juce::String& text, const juce::Font& font, juce::Rectangle<int> box, juce::Justification justification,
                                      juce::Colour colour, bool accentColoured, juce::Colour cover)
{
    juce::String key;
    key << box.toString() << '|' << font.getHeight() << '|' << justification.getFlags() << '|' << text;
    auto known = std::find_if (textSurfaces.begin(), textSurfaces.end(), [&key] (const auto& entry)
                               { return entry.first == key; });
    if (known == textSurfaces.end())
    {
        if (textSurfaces.size() >= textSurfacesKept)
            textSurfaces.clear(); // notices name files and metres change: old texts need not be kept
        // A text that lies wholly outside the panel, or has no room, has no surface: the wished
        // colour is returned as it is and nothing is remembered.
        const auto area = textArea (text, font, box, justification).getIntersection (getLocalBounds());
        if (area.isEmpty())
            return colour;
        // A text is small and its surface may be a glow or a gradient: what lies under its glyphs is
        // painted at the resolution the decorated background was last drawn in, for that area alone
        // (with a margin, as a picture's edge may be drawn apart).
        const float scale = backgroundImage.isValid() ? (float) backgroundImage.getWidth() / (float) juce::jmax (1, getWidth()) : 1.0f;
        const auto painted = area.expanded (surfaceMargin);
        juce::Image under (juce::Image::RGB, juce::jmax (1, juce::roundToInt ((float) painted.getWidth() * scale)),
                           juce::jmax (1, juce::roundToInt ((float) painted.getHeight() * scale)), false, juce::SoftwareImageType());
        {
            juce::Graphics g (under);
            // Moves the area's corner to the origin first and enlarges afterwards. With an area at
            // x = 100, a margin of 2 and scale 1.5, panel x 100 lands on (100 - 98) * 1.5 = 3, the
            // same pixel `inner` starts at below.
            g.addTransform (juce::AffineTransform::translation ((float) -painted.getX(), (float) -painted.getY()).scaled (scale));
            paintOwnSurface (g, false);
        }
        const auto inner = ((area - painted.getPosition()).toFloat() * scale).getSmallestIntegerContainer();
        // The iterator is taken from emplace because clearing or growing the list invalidates the
        // one found earlier.
        known = textSurfaces.emplace (textSurfaces.end(), key, middleColour (under, inner));
    }
    // The cover is applied after the lookup and is not part of the key: the remembered colour is
    // that of the bare panel and serves any cover.
    const auto surface = cover.isTransparent() ? known->second : known->second.overlaidWith (cover);
    return look::readableOn (surface, colour, accentColoured ? std::optional<juce::Colour> (look::skinTextFor (surface)) : std::nullopt);
}

juce::Colour MainPanel::overlayShade() const
{
    // Overlays cover the whole panel; each dims in its own way, so the shade is read from what the
    // topmost one paints at the panel's bottom-left pixel.
    for (int i = getNumChildComponents() - 1; i >= 0; --i)
    {
        auto* child = getChildComponent (i);
        // Only a visible child with exactly the panel's bounds counts as an overlay. The search
        // runs from the front, so the first match is the topmost.
        if (!child->isVisible() || child->getBounds() != getLocalBounds())
            continue;
        juce::Image pixel (juce::Image::ARGB, 1, 1, true, juce::SoftwareImageType());
        {
            juce::Graphics g (pixel);
            // Shifts the child up so that its last row falls on the single pixel: with a height of
            // 700 the origin is -699 and row 699 lands on 0. The image starts out clear, so the
            // pixel's alpha is the strength of the shade.
            g.setOrigin ({ 0, 1 - child->getHeight() });
            child->paintEntireComponent (g, false);
        }
        return pixel.getPixelAt (0, 0);
    }
    return juce::Colours::transparentBlack;
}

// The framework calls this after the children are painted, so the veil dims the chain card's
// controls too. It shows while an analysis has a name to display or a file hovers over the window.
void MainPanel::paintOverChildren (juce::Graphics& g)
{
    if (analysisBusyName.isEmpty() && !fileHover)
        return;
    const auto& c = look::SkinColours;
    const auto b = juce::Rectangle<float> ((float) chainArea.getX() + 2.0f, (float) chainArea.getY() + 2.0f,
                                           juce::jmax (0.0f, (float) chainArea.getWidth() - 4.0f), juce::jmax (0.0f, (float) chainArea.getHeight() - 4.0f));
    const auto veil = c.panel.withAlpha ((juce::uint8) 0xd1);
    g.setColour (veil);
    g.fillRoundedRectangle (b, 12.0f);
    g.setColour (c.accent);
    g.drawRoundedRectangle (b.getX() + 1.0f, b.getY() + 1.0f, juce::jmax (0.0f, b.getWidth() - 2.0f), juce::jmax (0.0f, b.getHeight() - 2.0f), 12.0f, 2.0f);

    // A running analysis keeps its notice even while another file is dragged over the window.
    const auto text = analysisBusyName.isNotEmpty()
        ? i18n::translate ("Слушаю") + juce::String::fromUTF8 (" «") + analysisBusyName + juce::String::fromUTF8 ("»…")
        : i18n::translate ("Отпусти файл — найду в нём тональность, темп и аккорды");
    const auto box = b.toNearestInt();
    const juce::Rectangle<int> lines (box.getX() + 20, box.getY(), juce::jmax (0, box.getWidth() - 40), juce::jmax (0, box.getHeight()));
    g.setFont (look::skinFont (18.0f, true));
    // The veil is handed over as the cover, because readableText measures the panel's own
    // painting, which does not contain it.
    g.setColour (readableText (text, g.getCurrentFont(), lines, juce::Justification::centred, c.accent, true, veil));
    g.drawFittedText (text, lines, juce::Justification::centred, 2);
}
} // namespace panel
