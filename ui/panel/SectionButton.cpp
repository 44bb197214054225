#include "ui/panel/SectionButton.h"

#include "ui/look/FittingText.h"
#include "ui/look/Fonts.h"
#include "ui/look/Skin.h"
#include "ui/look/TNLookAndFeel.h"

#include <cmath>
#include <utility>

namespace panel
{
namespace
{
constexpr float letterFontSize = 14.0f;
constexpr float captionFontSize = 10.0f;
constexpr int captionHeight = 11;
constexpr int smallestLetterHeight = 6;
constexpr float captionNarrowest = 0.75f; // the narrowest glyphs of a caption, as a share of their width

// A line of glyphs moved so that its baseline lies on a whole pixel row.
juce::GlyphArrangement onWholeRow (juce::GlyphArrangement glyphs)
{
    if (glyphs.getNumGlyphs() > 0)
    {
        const float baseline = glyphs.getGlyph (0).getBaselineY();
        glyphs.moveRangeOfGlyphs (0, -1, 0.0f, std::round (baseline) - baseline);
    }
    return glyphs;
}

// A line of text laid out as juce::Graphics::drawText lays it out, its baseline on a whole pixel row.
juce::GlyphArrangement lineOf (const juce::Font& font, const juce::String& text, juce::Rectangle<float> area, juce::Justification justification)
{
    juce::GlyphArrangement glyphs;
    glyphs.addCurtailedLineOfText (font, text, 0.0f, 0.0f, area.getWidth(), true);
    glyphs.justifyGlyphs (0, glyphs.getNumGlyphs(), area.getX(), area.getY(), area.getWidth(), area.getHeight(), justification);
    return onWholeRow (std::move (glyphs));
}

// The same, narrowing the glyphs down to captionNarrowest where the line is still too wide.
juce::GlyphArrangement fittedLineOf (const juce::Font& font, const juce::String& text, juce::Rectangle<float> area, juce::Justification justification)
{
    juce::GlyphArrangement glyphs;
    glyphs.addFittedText (font, text, area.getX(), area.getY(), area.getWidth(), area.getHeight(), justification, 1, captionNarrowest);
    return onWholeRow (std::move (glyphs));
}

// The pixel rows a line of glyphs inks (as the glyphs are drawn, marks raised off their letters
// included), in an area of the given size; empty when it inks none.
juce::Range<int> inkRows (const juce::GlyphArrangement& glyphs, int width, int height)
{
    juce::Image image (juce::Image::SingleChannel, juce::jmax (1, width), juce::jmax (1, height), true, juce::SoftwareImageType());
    {
        juce::Graphics g (image);
        g.setColour (juce::Colours::white);
        glyphs.draw (g);
    }
    int first = -1, last = -1;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() != 0)
            {
                first = first < 0 ? y : first;
                last = y;
                break;
            }
    return first < 0 ? juce::Range<int>() : juce::Range<int> (first, last + 1);
}
} // namespace

SectionButton::~SectionButton() = default;

bool SectionButton::isContextClick (const juce::MouseEvent& e) noexcept
{
    return e.mods.isPopupMenu() || e.mods.isCtrlDown();
}

void SectionButton::mouseDown (const juce::MouseEvent& e)
{
    if (isContextClick (e))
    {
        if (onContextClick)
            onContextClick (e);
        return;
    }
    juce::TextButton::mouseDown (e);
}

void SectionButton::mouseUp (const juce::MouseEvent& e)
{
    if (isContextClick (e))
        return;
    juce::TextButton::mouseUp (e);
}

juce::Colour SectionButton::letterColour()
{
    if (auto* lf = dynamic_cast<look::TNLookAndFeel*> (&getLookAndFeel()))
        return lf->buttonTextColour (*this, isOver());
    return findColour (getToggleState() ? juce::TextButton::textColourOnId : juce::TextButton::textColourOffId);
}

juce::Colour SectionButton::captionColour()
{
    const bool on = getToggleState();
    const auto colour = on ? look::SkinColours.onAccent : look::SkinColours.highlight;
    auto* lf = dynamic_cast<look::TNLookAndFeel*> (&getLookAndFeel());
    const auto face = lf != nullptr ? lf->buttonTextBackground (*this, isOver()) : std::nullopt;
    if (!isEnabled() || !face.has_value())
        return colour;
    // Text on the accent gives way to the skin's text colour; the highlight keeps its tint.
    return look::readableOn (*face, colour, on ? std::optional<juce::Colour> (look::skinTextFor (*face)) : std::nullopt);
}

void SectionButton::paintOverChildren (juce::Graphics& g)
{
    if (caption.isEmpty())
        return;

    const auto letterFont = look::skinFont (letterFontSize, false);
    const auto captionFont = look::skinFont (captionFontSize, true);
    juce::String key;
    key << letter << '|' << caption << '|' << getWidth() << 'x' << getHeight() << '|' << look::currentSkin.index << '|' << look::currentSkin.strokeWidth << '|'
        << letterFont.toString() << '|' << captionFont.toString();
    if (key != glyphsKey)
    {
        layOutGlyphs (getWidth(), getHeight(), letterFont, captionFont);
        glyphsKey = key;
    }

    g.setColour (letterColour());
    letterGlyphs.draw (g);
    g.setColour (captionColour());
    captionGlyphs.draw (g);
}

void SectionButton::layOutGlyphs (int w, int h, const juce::Font& letterFontAsSet, const juce::Font& captionFontAsSet)
{
    // The caption keeps the bottom rows, its ink inside the outline (a large handwriting font
    // reached past it). A key too wide for the button ("F#mix", or "C#m" in a wide font) gets a
    // smaller font and then narrower glyphs, as every fitted text does, rather than losing its end.
    const int outline = (int) std::ceil (look::currentSkin.strokeWidth);
    const juce::Rectangle<int> captionBox (outline, h - captionHeight, juce::jmax (0, w - 2 - outline), captionHeight);
    const auto captionFont = look::fittingFont (caption, captionBox, captionFontAsSet, 1, captionNarrowest, look::textFloorRatio, &captionWhole);
    captionGlyphs = fittedLineOf (captionFont, caption, captionBox.toFloat(), juce::Justification::centredRight);
    auto captionInk = inkRows (captionGlyphs, w, 2 * h);
    const int lowest = h - outline;
    if (captionInk.getEnd() > lowest)
    {
        const int rise = captionInk.getEnd() - lowest;
        captionGlyphs.moveRangeOfGlyphs (0, -1, 0.0f, (float) -rise);
        captionInk -= rise;
    }
    // The letter stands in the rows between the outline and the caption's ink, with a free row
    // above the caption, centred there, and smaller when its font's letter is taller than that room.
    const int top = outline;
    const int room = (captionInk.isEmpty() ? lowest : captionInk.getStart()) - 1 - top;
    const juce::Rectangle<float> column (2.0f, 0.0f, (float) juce::jmax (2, 11 * w / 20) - 2.0f, (float) h);
    auto letterFont = letterFontAsSet;
    juce::Range<int> letterInk;
    for (int attempt = 0; attempt < 3; ++attempt)
    {
        // Laid out with its baseline on row h, so its ink above the baseline shows in rows 0 .. h.
        letterGlyphs = lineOf (letterFont, letter, column.withHeight ((float) (2 * h)), juce::Justification::centred);
        if (letterGlyphs.getNumGlyphs() > 0)
            letterGlyphs.moveRangeOfGlyphs (0, -1, 0.0f, (float) h - letterGlyphs.getGlyph (0).getBaselineY());
        letterInk = inkRows (letterGlyphs, w, 2 * h);
        if (letterInk.getLength() <= room || letterInk.getLength() <= smallestLetterHeight)
            break;
        letterFont = letterFont.withHeight (letterFont.getHeight() * (float) room / (float) letterInk.getLength());
    }
    if (!letterInk.isEmpty())
        letterGlyphs.moveRangeOfGlyphs (0, -1, 0.0f, (float) (top + (room - letterInk.getLength()) / 2 - letterInk.getStart()));
}
} // namespace panel
