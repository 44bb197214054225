#pragma once

#include <juce_graphics/juce_graphics.h>

#include <memory>
#include <vector>

namespace testsupport
{
// One run of glyphs drawn one after another in one colour on one line: a text as a painter drew it,
// whichever of the framework's text calls it went through.
struct GlyphRun
{
    juce::Colour colour; // the fill they were drawn in, its opacity included
    juce::Rectangle<int> area; // the line they lie on: their width, the font's height, in the image's pixels
    int glyphs = 0;
};

// A graphics context that paints into an image as the software renderer does, except that it leaves
// every glyph out and records it instead: the image then holds exactly what each text is drawn on,
// and `runs` the colour each was drawn in. Only a fill of one colour is expected under a text. It
// counts as a vector device, so that kept pictures are painted afresh into it, glyphs and all.
class GlyphRecorder : public juce::LowLevelGraphicsContext
{
public:
    explicit GlyphRecorder (const juce::Image& image);
    ~GlyphRecorder() override;

    std::vector<GlyphRun> runs;

    bool isVectorDevice() const override;
    void setOrigin (juce::Point<int>) override;
    void addTransform (const juce::AffineTransform&) override;
    float getPhysicalPixelScaleFactor() override;
    bool clipToRectangle (const juce::Rectangle<int>&) override;
    bool clipToRectangleList (const juce::RectangleList<int>&) override;
    void excludeClipRectangle (const juce::Rectangle<int>&) override;
    void clipToPath (const juce::Path&, const juce::AffineTransform&) override;
    void clipToImageAlpha (const juce::Image&, const juce::AffineTransform&) override;
    bool clipRegionIntersects (const juce::Rectangle<int>&) override;
    juce::Rectangle<int> getClipBounds() const override;
    bool isClipEmpty() const override;
    void saveState() override;
    void restoreState() override;
    void beginTransparencyLayer (float opacity) override;
    void endTransparencyLayer() override;
    void setFill (const juce::FillType&) override;
    void setOpacity (float) override;
    void setInterpolationQuality (juce::Graphics::ResamplingQuality) override;
    void fillRect (const juce::Rectangle<int>&, bool replaceExistingContents) override;
    void fillRect (const juce::Rectangle<float>&) override;
    void fillRectList (const juce::RectangleList<float>&) override;
    void fillPath (const juce::Path&, const juce::AffineTransform&) override;
    void drawImage (const juce::Image&, const juce::AffineTransform&) override;
    void drawLine (const juce::Line<float>&) override;
    void setFont (const juce::Font&) override;
    const juce::Font& getFont() override;
    void drawGlyph (int glyphNumber, const juce::AffineTransform&) override;

private:
    // Anything but a glyph ends the current run.
    void endRun() noexcept { runOpen = false; }

    std::unique_ptr<juce::LowLevelGraphicsSoftwareRenderer> renderer;
    juce::FillType fill;
    juce::AffineTransform transform; // from the painter's coordinates to the image's pixels
    std::vector<std::pair<juce::AffineTransform, juce::FillType>> saved;
    bool runOpen = false;
    float runBaseline = 0.0f;
};
} // namespace testsupport
