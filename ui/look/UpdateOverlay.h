#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace look
{
// The update notice: a dimmed layer with a 500 × 262 panel that offers the site's download page and
// its release notes and can remember a skipped version. The owner sizes it to the whole main panel
// and shows it through offerVersion.
class UpdateOverlay : public juce::Component
{
public:
    static constexpr int panelWidth = 500;
    static constexpr int panelHeight = 262;

    UpdateOverlay();

    juce::String offeredVersion;

    // Shows the notice for a version: marks the notice as shown for this process, switches the skip
    // toggle off, makes the overlay visible and brings it to the front without taking the focus.
    void offerVersion (const juce::String& version);

    // Stores the version as the one whose notice the user does not want again.
    static void skipVersion (const juce::String& version);

    // Where the browser goes; a test replaces it to see the address instead of opening a browser.
    std::function<void (const juce::URL&)> openInBrowser = [] (const juce::URL& url)
    { url.launchInDefaultBrowser(); };

    juce::Rectangle<int> panelBounds() const noexcept;
    juce::TextButton& closeButtonComponent() noexcept { return closeButton; }
    juce::TextButton& downloadButtonComponent() noexcept { return downloadButton; }
    juce::TextButton& whatsNewButtonComponent() noexcept { return whatsNewButton; }
    juce::ToggleButton& skipToggleComponent() noexcept { return skipToggle; }

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;

private:
    // Remembers the version when the toggle is on, then hides the notice.
    void dismiss();

    juce::TextButton closeButton;
    juce::TextButton downloadButton;
    juce::TextButton whatsNewButton;
    juce::ToggleButton skipToggle;
};
} // namespace look
