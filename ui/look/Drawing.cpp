#include "ui/look/Drawing.h"

#include "ui/look/FittingText.h"
#include "ui/look/Fonts.h"
#include "ui/look/MessageBox.h"
#include "ui/look/Skin.h"

#include <cmath>
#include <vector>

namespace look
{
namespace
{
constexpr float glassRimMinimumSide = 14.0f;
constexpr float sketchPieceLength = 5.0f;
constexpr float flatteningTolerance = 0.5f;
// How far sketchPath moves a point off the box, at most.
constexpr float sketchWobble = 1.3f;

bool isNone (juce::Colour c) { return c.getAlpha() == 0; }

void drawGlassRim (juce::Graphics& g, juce::Rectangle<float> a, float corner)
{
    const float fadeEnd = a.getY() + juce::jmin (0.6f * a.getHeight(), 60.0f);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xb2ffffff), a.getX(), a.getY(), juce::Colour (0x00ffffff), a.getX(), fadeEnd, false));
    g.drawRoundedRectangle (a.getX() + 0.9f, a.getY() + 0.9f, juce::jmax (a.getWidth() - 1.8f, 0.0f),
                            juce::jmax (a.getHeight() - 1.8f, 0.0f), corner, 1.3f);
}
} // namespace

juce::Path sketchPath (juce::Rectangle<float> area, float corner, float stroke)
{
    const float x = area.getX() + stroke / 2, y = area.getY() + stroke / 2;
    const float w = juce::jmax (area.getWidth() - stroke, 0.0f), h = juce::jmax (area.getHeight() - stroke, 0.0f);

    juce::Path box;
    box.addRoundedRectangle (x, y, w, h, corner);

    // The wobble is a function of the box's place and size only, so it is the same on every paint.
    const double p = 0.13 * w + 0.37 * x + 0.71 * y;
    const double q = 1.7 * p;
    const juce::Point<double> centre (x + w / 2.0, y + h / 2.0);
    double t = 0;

    juce::Path wobbly;
    bool started = false;
    for (juce::PathFlatteningIterator it (box, juce::AffineTransform(), flatteningTolerance); it.next();)
    {
        const juce::Point<double> a (it.x1, it.y1), b (it.x2, it.y2);
        const double length = a.getDistanceFrom (b);
        const int pieces = juce::jmax (1, (int) (length / sketchPieceLength));
        const double step = length / pieces;
        for (int k = 0; k < pieces; ++k)
        {
            t += step;
            const auto point = a + (b - a) * ((double) k / pieces);
            const double d = 1.3 * (0.6 * std::sin (0.045 * t + p) + 0.4 * std::sin (0.11 * t + q));
            const auto fromCentre = point - centre;
            const auto moved = point + fromCentre * (d / juce::jmax (fromCentre.getDistanceFromOrigin(), 1.0));
            if (!started)
                wobbly.startNewSubPath (moved.toFloat());
            else
                wobbly.lineTo (moved.toFloat());
            started = true;
        }
    }
    if (started)
        wobbly.closeSubPath();
    return wobbly;
}

bool paintsWholePixelRows (juce::Graphics& g)
{
    // JUCE 7 keeps the renderer's transform in a protected member; a pointer to it, taken through a
    // type derived from the renderer, reads it without touching anything else. Any other context
    // counts as scaled.
    struct Peek : juce::LowLevelGraphicsSoftwareRenderer
    {
        static bool onlyTranslated (juce::LowLevelGraphicsSoftwareRenderer& renderer)
        {
            const auto stackOf = &Peek::stack;
            return (renderer.*stackOf)->transform.isOnlyTranslated;
        }
    };
    auto* renderer = dynamic_cast<juce::LowLevelGraphicsSoftwareRenderer*> (&g.getInternalContext());
    return renderer != nullptr && Peek::onlyTranslated (*renderer);
}

// The renderer builds one edge table per fill over the whole clip, and every row of it is as wide as
// the row with the most edges: the wobbly top and bottom lines put thousands of edges on their few
// rows, so one table for a panel card runs to megabytes. Filled a band at a time, only the top and
// bottom bands hold those wide rows; each reaches past the corner's curve, the wobble on either side
// and the stroke. The renderer works out each row's coverage from the path alone, within the clip's
// left and right sides, so where logical rows are device rows and every band has the same sides the
// bands give the very pixels of one fill. Under a scale a band's edge would fall inside a device row,
// which would then be painted twice, so there the box is one band.
std::vector<juce::Rectangle<int>> sketchBands (juce::Graphics& g, juce::Rectangle<int> box, float corner, float stroke, SketchFill how)
{
    const int edge = (int) std::ceil (corner + 2 * sketchWobble + stroke) + 2;
    if (how == SketchFill::whole || box.getHeight() <= 3 * edge || !paintsWholePixelRows (g))
        return { box };

    std::vector<juce::Rectangle<int>> bands { box.withHeight (edge), box.withTrimmedTop (edge).withTrimmedBottom (edge),
                                              box.withTop (box.getBottom() - edge) };
    // A clip that is not one rectangle can be narrower in some band than over the whole box; the
    // renderer clamps edges to the clip's sides, so such a band could differ at its sides.
    auto clipSides = [&g] (juce::Rectangle<int> r)
    {
        const juce::Graphics::ScopedSaveState state (g);
        const auto clip = g.reduceClipRegion (r) ? g.getClipBounds() : juce::Rectangle<int>();
        return juce::Range<int> (clip.getX(), clip.getRight());
    };
    const auto whole = clipSides (box);
    for (const auto& band : bands)
    {
        const auto sides = clipSides (band);
        if (!sides.isEmpty() && sides != whole)
            return { box };
    }
    return bands;
}

void drawSketchBox (juce::Graphics& g, juce::Colour fill, juce::Colour outline, juce::Rectangle<float> area, float corner, float stroke, SketchFill how)
{
    if (currentSkin.handDrawn)
    {
        const auto path = sketchPath (area, corner, stroke);
        const bool filled = !isNone (fill), outlined = stroke > 0 && !isNone (outline);
        if (!filled && !outlined)
            return;
        juce::Path outlinePath;
        if (outlined)
            juce::PathStrokeType (stroke, juce::PathStrokeType::curved, juce::PathStrokeType::rounded)
                .createStrokedPath (outlinePath, path, {}, g.getInternalContext().getPhysicalPixelScaleFactor());

        // Clipped to the box, the renderer's tables are the box's height rather than the whole clip's.
        const auto box = (outlined ? outlinePath.getBounds() : path.getBounds()).getSmallestIntegerContainer().expanded (1);
        for (const auto& band : sketchBands (g, box, corner, stroke, how))
        {
            const juce::Graphics::ScopedSaveState state (g);
            if (!g.reduceClipRegion (band))
                continue;
            if (filled)
            {
                g.setColour (fill);
                g.fillPath (path);
            }
            if (outlined)
            {
                g.setColour (outline);
                g.fillPath (outlinePath);
            }
        }
        return;
    }

    if (!isNone (fill))
    {
        g.setColour (fill);
        g.fillRoundedRectangle (area, corner);
    }
    if (stroke > 0 && !isNone (outline))
    {
        g.setColour (outline);
        g.drawRoundedRectangle (area.getX() + stroke / 2, area.getY() + stroke / 2, juce::jmax (area.getWidth() - stroke, 0.0f),
                                juce::jmax (area.getHeight() - stroke, 0.0f), corner, stroke);
    }
    if (currentSkin.backgroundStyle == 3 && area.getWidth() > glassRimMinimumSide && area.getHeight() > glassRimMinimumSide)
        drawGlassRim (g, area, corner);
}

float fittedLabelNeed (const juce::Font& font, const juce::String& text)
{
    return (textWidth (font, text) * 1.06f + 2.0f) * 0.8f;
}

float fittedLabelSize (float neededWidth, float areaWidth, float size, float minimumSize) noexcept
{
    if (neededWidth <= areaWidth || neededWidth <= 0)
        return size;
    return juce::jmax (areaWidth * size / neededWidth, minimumSize);
}

void drawFittedLabel (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area, bool bold, float size, float minimumSize)
{
    auto font = skinFont (size, bold);
    const float need = fittedLabelNeed (font, text);
    if (need > (float) area.getWidth())
        font = skinFont (fittedLabelSize (need, (float) area.getWidth(), size, minimumSize), bold);
    drawFittingText (g, text, area, juce::Justification::centredLeft, font, 1, 0.8f, 1.0f);
}

juce::String toUpperText (const juce::String& text)
{
    std::vector<juce::juce_wchar> result;
    result.reserve ((size_t) text.length() + 1);
    for (auto p = text.getCharPointer(); !p.isEmpty();)
    {
        auto c = p.getAndAdvance();
        if ((c >= 0x61 && c <= 0x7a) || (c >= 0xe0 && c <= 0xfe && c != 0xf7) || (c >= 0x430 && c <= 0x44f))
            c -= 0x20;
        else if (c >= 0x450 && c <= 0x45f)
            c -= 0x50;
        else if (((c >= 0x100 && c <= 0x137) || (c >= 0x14a && c <= 0x177)) && c != 0x131)
        {
            if ((c & 1) != 0)
                c -= 1;
        }
        else if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17e))
        {
            if ((c & 1) == 0)
                c -= 1;
        }
        result.push_back (c);
    }
    result.push_back (0);
    return juce::String (juce::CharPointer_UTF32 (reinterpret_cast<juce::CharPointer_UTF32::CharType*> (result.data())));
}

juce::juce_wchar toLowerCharacter (juce::juce_wchar c) noexcept
{
    if ((c >= 0x41 && c <= 0x5a) || (c >= 0xc0 && c <= 0xde && c != 0xd7) || (c >= 0x410 && c <= 0x42f))
        return c + 0x20;
    if (c >= 0x400 && c <= 0x40f)
        return c + 0x50;
    if (((c >= 0x100 && c <= 0x137) || (c >= 0x14a && c <= 0x177)) && c != 0x130)
        return (c & 1) == 0 ? c + 1 : c;
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17e))
        return (c & 1) != 0 ? c + 1 : c;
    if (c == 0x178) // Ÿ, whose small letter is in Latin-1
        return 0xff;
    return c;
}

juce::String toLowerText (const juce::String& text)
{
    std::vector<juce::juce_wchar> result;
    result.reserve ((size_t) text.length() + 1);
    for (auto p = text.getCharPointer(); !p.isEmpty();)
        result.push_back (toLowerCharacter (p.getAndAdvance()));
    result.push_back (0);
    return juce::String (juce::CharPointer_UTF32 (reinterpret_cast<juce::CharPointer_UTF32::CharType*> (result.data())));
}

juce::MessageBoxOptions messageOptions (const juce::String& text)
{
    return juce::MessageBoxOptions()
        .withIconType (juce::MessageBoxIconType::InfoIcon)
        .withTitle ("Quellory")
        .withMessage (text)
        .withButton ("OK");
}

void showMessage (const juce::String& text)
{
    // JUCE 7 crashes when it shows an alert with no display at all; there the message goes to the
    // log instead of being lost silently.
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
    {
        juce::Logger::writeToLog ("Quellory: " + text);
        return;
    }
    showMessageBox (messageOptions (text));
}
juce::Path magnifierIcon (float side)
{
    // Drawn on a grid of 14 and scaled: the ring's outline, and a thicker handle with a round end.
    const float unit = side / 14.0f;
    juce::Path ring, handle, icon;
    ring.addEllipse (1.0f * unit, 1.0f * unit, 9.0f * unit, 9.0f * unit);
    juce::PathStrokeType (1.7f * unit).createStrokedPath (icon, ring);
    handle.startNewSubPath (8.7f * unit, 8.7f * unit);
    handle.lineTo (12.6f * unit, 12.6f * unit);
    juce::Path stroke;
    juce::PathStrokeType (2.4f * unit, juce::PathStrokeType::curved, juce::PathStrokeType::rounded).createStrokedPath (stroke, handle);
    icon.addPath (stroke);
    return icon;
}
} // namespace look
