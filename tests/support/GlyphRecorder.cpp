/*
 * Passes painting, clipping and state calls on to a software renderer and keeps its own copy of
 * the transform and fill beside it, since drawGlyph needs both to tell where a glyph falls and in
 * what colour. Calls that change either must therefore update the copy and the renderer together.
 * Drawing calls other than glyphs close the open run first, so text drawn after them starts a new
 * entry in `runs`.
 */
#include "tests/support/GlyphRecorder.h"

#include <cmath>

namespace testsupport
{
GlyphRecorder::GlyphRecorder (const juce::Image& image) : renderer (std::make_unique<juce::LowLevelGraphicsSoftwareRenderer> (image)) {}

GlyphRecorder::~GlyphRecorder() = default;

// As a printer is: a painter that keeps pictures of what it drew (look::PictureCache) draws afresh
// into it, so its glyphs are recorded too.
bool GlyphRecorder::isVectorDevice() const { return true; }

void GlyphRecorder::setOrigin (juce::Point<int> origin)
{
    // The new origin is in the painter's current coordinates, so it is applied before the older
    // transform: under a scale of 2, origin (10, 5) lands on pixel (20, 10).
    transform = juce::AffineTransform::translation ((float) origin.x, (float) origin.y).followedBy (transform);
    renderer->setOrigin (origin);
}

void GlyphRecorder::addTransform (const juce::AffineTransform& t)
{
    transform = t.followedBy (transform);
    renderer->addTransform (t);
}

float GlyphRecorder::getPhysicalPixelScaleFactor() { return renderer->getPhysicalPixelScaleFactor(); }
// The clip calls neither end a run nor affect recording: drawGlyph does not look at the clip, so a
// glyph outside it is still recorded.
bool GlyphRecorder::clipToRectangle (const juce::Rectangle<int>& r) { return renderer->clipToRectangle (r); }
bool GlyphRecorder::clipToRectangleList (const juce::RectangleList<int>& r) { return renderer->clipToRectangleList (r); }
void GlyphRecorder::excludeClipRectangle (const juce::Rectangle<int>& r) { renderer->excludeClipRectangle (r); }
void GlyphRecorder::clipToPath (const juce::Path& p, const juce::AffineTransform& t) { renderer->clipToPath (p, t); }
void GlyphRecorder::clipToImageAlpha (const juce::Image& i, const juce::AffineTransform& t) { renderer->clipToImageAlpha (i, t); }
bool GlyphRecorder::clipRegionIntersects (const juce::Rectangle<int>& r) { return renderer->clipRegionIntersects (r); }
juce::Rectangle<int> GlyphRecorder::getClipBounds() const { return renderer->getClipBounds(); }
bool GlyphRecorder::isClipEmpty() const { return renderer->isClipEmpty(); }

void GlyphRecorder::saveState()
{
    saved.emplace_back (transform, fill);
    renderer->saveState();
}

void GlyphRecorder::restoreState()
{
    // An unmatched restore keeps the current transform and fill, as back() on an empty vector is
    // undefined.
    if (!saved.empty())
    {
        transform = saved.back().first;
        fill = saved.back().second;
        saved.pop_back();
    }
    renderer->restoreState();
}

void GlyphRecorder::beginTransparencyLayer (float opacity)
{
    endRun();
    renderer->beginTransparencyLayer (opacity);
}

void GlyphRecorder::endTransparencyLayer() { renderer->endTransparencyLayer(); }

void GlyphRecorder::setFill (const juce::FillType& f)
{
    fill = f;
    renderer->setFill (f);
}

void GlyphRecorder::setOpacity (float opacity)
{
    // Changes the kept fill too, so that a recorded colour carries the opacity set after its fill.
    fill.setOpacity (opacity);
    renderer->setOpacity (opacity);
}

void GlyphRecorder::setInterpolationQuality (juce::Graphics::ResamplingQuality q) { renderer->setInterpolationQuality (q); }

void GlyphRecorder::fillRect (const juce::Rectangle<int>& r, bool replace)
{
    endRun();
    renderer->fillRect (r, replace);
}

void GlyphRecorder::fillRect (const juce::Rectangle<float>& r)
{
    endRun();
    renderer->fillRect (r);
}

void GlyphRecorder::fillRectList (const juce::RectangleList<float>& r)
{
    endRun();
    renderer->fillRectList (r);
}

void GlyphRecorder::fillPath (const juce::Path& p, const juce::AffineTransform& t)
{
    endRun();
    renderer->fillPath (p, t);
}

void GlyphRecorder::drawImage (const juce::Image& i, const juce::AffineTransform& t)
{
    endRun();
    renderer->drawImage (i, t);
}

void GlyphRecorder::drawLine (const juce::Line<float>& l)
{
    endRun();
    renderer->drawLine (l);
}

void GlyphRecorder::setFont (const juce::Font& f) { renderer->setFont (f); }

const juce::Font& GlyphRecorder::getFont() { return renderer->getFont(); }

void GlyphRecorder::drawGlyph (int glyphNumber, const juce::AffineTransform& t)
{
    const auto& font = renderer->getFont();
    juce::Path outline;
    font.getTypefacePtr()->getOutlineForGlyph (glyphNumber, outline);
    // Returning here leaves the run open, so the words on both sides of a space stay in one run.
    if (outline.isEmpty())
        return; // a space
    // The software renderer's own placing of a glyph: its outline is one unit high.
    const float height = font.getHeight();
    const auto placed = juce::AffineTransform::scale (height * font.getHorizontalScale(), height).followedBy (t).followedBy (transform);
    // The glyph's own width on the font's whole line, from its ascent to its descent.
    const auto bounds = outline.getBounds();
    // Ascent and descent are divided by the height because `placed` multiplies by it again: with
    // height 20, ascent 15 and descent 5, the line runs from -0.75 to 0.25 and becomes -15 to 5
    // around the baseline.
    const auto line = juce::Rectangle<float>::leftTopRightBottom (bounds.getX(), -font.getAscent() / height, bounds.getRight(), font.getDescent() / height);
    const auto area = line.transformedBy (placed).getSmallestIntegerContainer();
    float baselineX = 0.0f, baseline = 0.0f;
    t.followedBy (transform).transformPoint (baselineX, baseline);

    // A gradient or image fill has no single colour and is recorded as transparent black.
    const auto colour = fill.isColour() ? fill.colour : juce::Colours::transparentBlack;
    // A glyph joins the run if its baseline is less than half the font height from the last
    // glyph's: at height 20, 9 away joins and 10 away starts a new run. The empty check matters
    // because `runs` is public and may be cleared while a run is open.
    if (runOpen && !runs.empty() && runs.back().colour == colour && std::abs (baseline - runBaseline) < 0.5f * height)
    {
        runs.back().area = runs.back().area.getUnion (area);
        ++runs.back().glyphs;
    }
    else
        runs.push_back ({ colour, area, 1 });
    runOpen = true;
    runBaseline = baseline;
}
} // namespace testsupport
