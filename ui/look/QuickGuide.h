#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace look
{
// The first-run tour: a layer over the whole main panel that darkens everything but one highlighted
// area and shows a card with a step counter, a title, a short text and Back, Next (Start on the last
// step) and Skip. The owner fills the steps, shows it, brings it to the front and calls layoutStep.
class QuickGuide : public juce::Component
{
public:
    static constexpr int cardWidth = 470;
    static constexpr int cardHeight = 184;

    struct Step
    {
        const char* title; // Russian source text, translated when painted
        const char* text; // Russian source text, translated when painted
        std::function<juce::Rectangle<int>()> highlight; // in the guide's coordinates; empty = none
    };

    QuickGuide();

    std::vector<Step> steps;
    int currentStep = 0;

    // Places the card and the buttons for currentStep.
    void layoutStep();
    // Sets guideSeen in the preferences.
    static void markGuideSeen();

    juce::Rectangle<int> highlightArea() const noexcept { return highlight; }
    juce::Rectangle<int> cardArea() const noexcept { return card; }
    juce::TextButton& backButtonComponent() noexcept { return backButton; }
    juce::TextButton& nextButtonComponent() noexcept { return nextButton; }
    juce::TextButton& skipButtonComponent() noexcept { return skipButton; }

    void paint (juce::Graphics&) override;
    void resized() override;
    // Every click outside the three buttons is swallowed while the tour is shown.
    void mouseDown (const juce::MouseEvent&) override {}

private:
    void finish();

    juce::Rectangle<int> highlight;
    juce::Rectangle<int> card { 0, 0, cardWidth, cardHeight };
    juce::TextButton backButton;
    juce::TextButton nextButton;
    juce::TextButton skipButton;
};
} // namespace look
