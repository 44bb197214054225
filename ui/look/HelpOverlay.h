#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace look
{
// The in-window manual: a dimmed layer over the whole main panel with the list of topics on the left
// and the chosen topic's text on the right. The texts are taken in the language current when it is
// built (a language change rebuilds the panel and with it this overlay). The owner sizes it to the
// whole main panel, shows it and brings it to the front; it hides itself.
class HelpOverlay : public juce::Component
{
public:
    HelpOverlay();

    // Shows a topic; the index is clamped to the topics there are.
    void showTopic (int index);

    int shownTopic() const noexcept { return currentTopic; }
    int hoveredTopicIndex() const noexcept { return hoveredTopic; }
    const juce::StringArray& topicTitles() const noexcept { return titles; }
    const juce::StringArray& topicTexts() const noexcept { return texts; }
    juce::TextEditor& textEditor();
    juce::TextButton& closeButtonComponent() noexcept { return closeButton; }

    // Geometry, in the overlay's coordinates.
    juce::Rectangle<int> panelBounds() const noexcept;
    int rowHeight() const noexcept;
    juce::Rectangle<int> rowBounds (int index) const noexcept;
    // The topic row under a point (x from 118 to 387), or -1.
    int topicAt (juce::Point<int> p) const noexcept;

    void paint (juce::Graphics&) override;
    void resized() override;
    void visibilityChanged() override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;

private:
    juce::TextEditor textView;
    juce::TextButton closeButton;
    juce::StringArray titles;
    juce::StringArray texts;
    int currentTopic = 0;
    int hoveredTopic = -1;
    // The first topic's text is laid out when the overlay is first shown, not with every new
    // window: most windows never open the manual.
    bool textPending = true;
};
} // namespace look
