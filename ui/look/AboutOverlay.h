#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace look
{
// The program's version as the about box and the update notice show it.
extern const char* const programVersion;

// The logo, drawn on a 46-unit grid: only the width of the area sets the scale; the height sizes
// the background square.
void drawLogo (juce::Graphics& g, juce::Rectangle<float> area);

// The about box: a dimmed layer over the main panel with a centred 600 × 440 panel (logo, name,
// version, maker, links, credits of the sounds and the music font). The owner sizes it to the whole
// main panel and shows it; a click outside the panel or the close button hides it.
class AboutOverlay : public juce::Component
{
public:
    static constexpr int panelWidth = 600;
    static constexpr int panelHeight = 440;

    AboutOverlay();

    juce::Rectangle<int> panelBounds() const noexcept;
    // The four credit lines, in the display language, joined with line breaks.
    static juce::String soundCredits();

    juce::TextButton& closeButtonComponent() noexcept { return closeButton; }
    juce::HyperlinkButton& authorLinkComponent() noexcept { return authorLink; }
    juce::HyperlinkButton& siteLinkComponent() noexcept { return siteLink; }

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;

private:
    juce::TextButton closeButton;
    juce::HyperlinkButton authorLink;
    juce::HyperlinkButton siteLink;
};
} // namespace look
