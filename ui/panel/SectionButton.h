#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace panel
{
// The button of one song section (A, B or C). A context click (right button, or Ctrl with the left)
// goes to onContextClick and never presses, toggles or clicks the button. Once its section holds a
// chain, the button's own text is empty and it shows `letter` large and `caption` small instead.
class SectionButton : public juce::TextButton
{
public:
    SectionButton() = default;
    ~SectionButton() override;

    std::function<void (const juce::MouseEvent&)> onContextClick;
    juce::String caption;
    juce::String letter;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paintOverChildren (juce::Graphics&) override;

    // The colours of the letter and the caption, each readable on the button's face.
    juce::Colour letterColour();
    juce::Colour captionColour();

    static bool isContextClick (const juce::MouseEvent&) noexcept;

    // Whether the caption as last laid out (at its last paint) shows whole, however small.
    bool captionFits() const noexcept { return captionWhole; }

private:
    // The letter and caption laid out for a size, texts, skin and fonts (`glyphsKey`); laying them out
    // draws them to find their ink, so it is done only when one of those changed.
    void layOutGlyphs (int width, int height, const juce::Font& letterFont, const juce::Font& captionFont);
    juce::String glyphsKey;
    juce::GlyphArrangement letterGlyphs, captionGlyphs;
    bool captionWhole = true;

    JUCE_DECLARE_NON_COPYABLE (SectionButton)
};
} // namespace panel
