#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

namespace panel
{
// The application's main window: the editor under the menu bar, on 0xff141518, with the window
// system's own title bar. The window is the editor's size plus the menu bar, from the start as after
// every change of scale, so the editor keeps the size its scale gives it; a size made by hand keeps
// the editor's limits and shape.
class ApplicationWindow : public juce::DocumentWindow
{
public:
    // Shows `editor` (none: an empty window) under the menu bar of `menu`, centred on the screen.
    ApplicationWindow (std::unique_ptr<juce::AudioProcessorEditor> editor, juce::MenuBarModel& menu);
    ~ApplicationWindow() override;

    // Ends the application (it saves its state and quits); the application sets it.
    std::function<void()> onQuit;

    // A quit the user asked for: the close button, the Quit item and Ctrl+Q. A take that quitting
    // would throw away is offered for saving first (panel::askBeforeQuitting); then onQuit runs.
    void requestQuit();
    void closeButtonPressed() override;

private:
    // The window's size rules are the editor's, around the menu bar.
    struct EditorConstrainer : juce::ComponentBoundsConstrainer
    {
        explicit EditorConstrainer (ApplicationWindow& w) : window (w) {}
        void checkBounds (juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previous, const juce::Rectangle<int>& limits,
                          bool top, bool left, bool bottom, bool right) override;
        ApplicationWindow& window;
    };

    EditorConstrainer constrainer { *this };
};
} // namespace panel
