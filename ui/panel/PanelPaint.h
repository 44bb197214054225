#pragma once

// The painters of the main panel's own surface: its background in the skin's style, the cards and
// their captions, and the small decorations they share. Each reads the current skin at paint time,
// so a change of skin needs only a repaint.

#include <juce_gui_basics/juce_gui_basics.h>

namespace panel
{
class MainPanel;

struct PaintContext
{
    juce::Graphics& g;
    int width = 0, height = 0; // the bounds the glow blobs are placed in
    MainPanel* panel = nullptr; // for captions: which cards are folded, and what they lie on
    bool surfacesOnly = false; // only what the controls stand on: no captions
};

// One card: shadow, body (gradient or flat sketch box) and outline, and the glass edge of the skins
// with raised controls. An empty rectangle draws nothing.
void paintCard (PaintContext& context, juce::Rectangle<int> r, bool header);

// A card's caption row: the band of the header style that has one, the fold triangle (foldBit 0: a
// card that cannot fold), the caption in the skin's header style, and its underline on the styles
// that have one; with surfacesOnly, the band alone. The caption ends 10 px before
// xLimit when that lies right of it (0: no limit).
void paintSectionHeader (PaintContext& context, juce::Rectangle<int> r, const char* caption, int foldBit, int xLimit);

// A soft round glow: the colour at the centre (fractions of the context's bounds) fading to nothing
// at the radius.
void paintGlowBlob (PaintContext& context, juce::Colour colour, float fx, float fy, float radius);

// A five-pointed star, outlined (and filled unless the fill is transparent).
void drawStar (juce::Graphics& g, juce::Colour fill, juce::Colour outline, juce::Point<float> centre, float outerRadius, float thickness);

// Perceived brightness 0..1 of a colour, as the wordmark and the preset caption weigh it.
float brightness (juce::Colour c) noexcept;
} // namespace panel
