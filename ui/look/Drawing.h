#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

// Small painting and text helpers that every painter shares.
namespace look
{
// How a hand-drawn box's path is laid down. The pixels are the same either way; in bands the renderer's
// tables stay small. Under a scaled or rotated paint the bands give way to one fill by themselves.
enum class SketchFill
{
    inBands,
    whole
};

// A filled and outlined rounded box: a wobbly hand-drawn outline on the hand-drawn skin, a glass rim
// on background style 3. A colour with alpha 0 counts as none.
void drawSketchBox (juce::Graphics& g, juce::Colour fill, juce::Colour outline, juce::Rectangle<float> area, float corner, float stroke,
                    SketchFill how = SketchFill::inBands);

// True when the context paints in whole device pixels: JUCE's software renderer with nothing but an
// integer offset, where a logical pixel row is a device row.
bool paintsWholePixelRows (juce::Graphics& g);

// The rows, as rectangles of the box in the context's coordinates, that drawSketchBox fills one after
// the other for a box whose outline lies within `box`: one rectangle where bands could change a pixel.
std::vector<juce::Rectangle<int>> sketchBands (juce::Graphics& g, juce::Rectangle<int> box, float corner, float stroke, SketchFill how);

// The wobbly outline of the hand-drawn style for a box inset by half the stroke. It depends only on
// the box's place and size, so a box keeps its shape from paint to paint.
juce::Path sketchPath (juce::Rectangle<float> area, float corner, float stroke);

// A magnifying glass, a ring with a handle to the lower right, filling a square of the given side
// from (0, 0): drawn as a shape, as no interface font has the magnifier emoji (U+1F50D).
juce::Path magnifierIcon (float side);

// One line of text, left-aligned and vertically centred, whose font shrinks until it fits.
void drawFittedLabel (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area, bool bold, float size, float minimumSize);

// The nominal size drawFittedLabel asks for, given how wide the text needs to be at the nominal size.
float fittedLabelSize (float neededWidth, float areaWidth, float size, float minimumSize) noexcept;
// How wide drawFittedLabel counts a text in a font.
float fittedLabelNeed (const juce::Font& font, const juce::String& text);

// Upper-cases Latin, Latin-1, Latin Extended-A and Cyrillic letters; everything else is copied.
juce::String toUpperText (const juce::String& text);
// Lower-cases the same letters. The framework's own follows the C locale, which leaves Cyrillic and
// accented capitals as they are.
juce::String toLowerText (const juce::String& text);
juce::juce_wchar toLowerCharacter (juce::juce_wchar c) noexcept;

// The program's information box titled "Quellory" with one "OK" button; returns at once. The text
// is shown as given (callers translate it).
void showMessage (const juce::String& text);
// The options showMessage shows.
juce::MessageBoxOptions messageOptions (const juce::String& text);
} // namespace look
