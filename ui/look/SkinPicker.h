#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <vector>

namespace look
{
// What a small live preview of one skin needs, taken while that skin was applied.
struct SkinSwatch
{
    juce::Colour background, cardFillTop, cardFillBottom, barFill, card, text, border, cardOutline, accent, solidFill;
    std::array<juce::Colour, 4> partColours;
    float strokeWidth = 0.0f;
    int backgroundStyle = 0;
};

// The appearance panel: a preview of every skin, the six colours of the custom skin and the window
// sizes. It paints everything itself and reports choices through its callbacks; applying a skin or a
// scale is the owner's business. The owner sizes it to the whole main panel and shows it on demand.
class SkinPicker : public juce::Component
{
public:
    static constexpr int panelWidth = 908;
    static constexpr int swatchWidth = 156;
    static constexpr int swatchHeight = 96;
    static constexpr int previewHeight = 74;
    static constexpr int sizeCount = 7; // fit to the screen, then 70 % .. 120 %

    // Takes the previews by applying each skin in turn, then puts the current skin back as it was.
    SkinPicker();

    std::function<void (int)> onSkinChosen;
    // Role 0-5 and that colour row in screen coordinates.
    std::function<void (int, juce::Rectangle<int>)> onCustomColour;
    // 0 = fit to the screen, else 0.7 .. 1.2.
    std::function<void (float)> onScaleChosen;

    float currentScale = 1.0f; // marked window size; 0 = fit to the screen
    // The largest window scale the screen takes: a larger size would only give this one, so it is
    // greyed and does nothing.
    float largestScale = 1.3f;
    std::vector<SkinSwatch> swatches;

    // The swatch of the skin that is applied now.
    static SkinSwatch swatchOfCurrentSkin();
    // The scale of size button j: 0 for the fit button, else 0.6 + 0.1 j.
    static float scaleOfSize (int j) noexcept;

    // Geometry, in the picker's coordinates.
    int panelHeight() const noexcept;
    juce::Rectangle<int> panelBounds() const noexcept;
    juce::Rectangle<int> swatchBounds (int index) const noexcept;
    juce::Rectangle<int> colourRowBounds (int role) const noexcept;
    juce::Rectangle<int> sizeButtonBounds (int j) const noexcept;
    juce::Rectangle<int> closeBounds() const noexcept;

    int swatchAt (juce::Point<int> p) const noexcept;
    int colourRowAt (juce::Point<int> p) const noexcept;
    int sizeButtonAt (juce::Point<int> p) const noexcept;
    bool isSizeSelected (int j) const noexcept;
    bool isSizeOffered (int j) const noexcept;

    int hoveredSwatchIndex() const noexcept { return hoveredSwatch; }
    int hoveredSizeIndex() const noexcept { return hoveredSize; }
    int hoveredColourIndex() const noexcept { return hoveredColour; }
    bool isCloseHovered() const noexcept { return closeHovered; }

    void paint (juce::Graphics&) override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void visibilityChanged() override;

private:
    void paintCustomColours (juce::Graphics&);
    void paintSwatch (juce::Graphics&, int index);
    void paintSizes (juce::Graphics&);

    std::array<juce::String, 16> names;
    int hoveredColour = -1;
    int hoveredSwatch = -1;
    int hoveredSize = -1;
    bool closeHovered = false;
};
} // namespace look
