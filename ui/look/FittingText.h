#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

// Texts in boxes that were sized for one language and must hold eight: a text that is too wide first
// gets a smaller font, down to a floor, then narrower glyphs, and only what still does not fit is
// shortened with an ellipsis. Every view, button, label and combo box of the interface draws its
// texts through here, so a test can watch them all.
namespace look
{
// How far a text's font may shrink to fit, as a share of its size.
constexpr float textFloorRatio = 0.75f;

// The font drawFittingText draws a text in: the given one when the text fits, else the largest size
// down to floorRatio of it at which the text fits with its glyphs at full width, else the floor size.
// `fits` (when given) tells whether the text fits at that size, its glyphs narrowed no further than
// minimumHorizontalScale (0 means the framework's default); when it does not, the drawing shortens it.
juce::Font fittingFont (const juce::String& text, juce::Rectangle<int> box, const juce::Font& font, int maximumLines = 1,
                        float minimumHorizontalScale = 0.0f, float floorRatio = textFloorRatio, bool* fits = nullptr);

// Draws a text in the graphics' current colour, in the font fittingFont chooses, on at most
// maximumLines lines, justified in the box.
void drawFittingText (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> box, juce::Justification justification,
                      const juce::Font& font, int maximumLines = 1, float minimumHorizontalScale = 0.0f,
                      float floorRatio = textFloorRatio);

// The same in the graphics' current font.
void drawFittingText (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> box, juce::Justification justification,
                      int maximumLines = 1, float minimumHorizontalScale = 0.0f, float floorRatio = textFloorRatio);
// The same in a box of fractional pixels, rounded to the nearest whole ones.
void drawFittingText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> box, juce::Justification justification,
                      int maximumLines = 1, float minimumHorizontalScale = 0.0f, float floorRatio = textFloorRatio);

// One text as drawFittingText drew it.
struct DrawnText
{
    juce::String text;
    juce::Rectangle<int> box;
    float nominalHeight = 0.0f, drawnHeight = 0.0f;
    bool fits = true;
};

// While one exists (on the message thread), every text drawn through drawFittingText is recorded in
// it: what a test reads to find texts that are cut short or mis-decoded in some language.
class TextWatch
{
public:
    TextWatch();
    ~TextWatch();

    std::vector<DrawnText> texts;

    JUCE_DECLARE_NON_COPYABLE (TextWatch)
};
} // namespace look
