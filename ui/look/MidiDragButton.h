#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The button from which the chain is dragged out of the window as a MIDI file: onto a host's track
// or into a file manager. It knows nothing of MIDI: its owner installs the callbacks that write the
// file, name the caption and open the menu of what is dragged.
namespace look
{
class MidiDragButton : public juce::Component, public juce::SettableTooltipClient
{
public:
    MidiDragButton();
    ~MidiDragButton() override;

    std::function<juce::File()> fileProvider; // writes the file to drag; empty = no drag
    std::function<juce::String()> captionProvider; // asked at every paint; empty = no caption
    std::function<bool()> available; // whether a file can be offered now; never empty
    std::function<void()> onMenu; // the arrow area or a popup click; empty = no arrow
    std::function<void()> onClick; // a plain click, and an external drag the system refused
    bool dragStarted = false; // a drag was attempted during the current press

    /** Width of the arrow area at the right end. */
    static constexpr int arrowWidth = 28;

    /** The tooltip texts the owner sets (translated): the plug-in's, and the application's. */
    static juce::String pluginTooltip();
    static juce::String applicationTooltip();

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    // The colour of the caption and the arrow, readable on the face where what lies under a
    // translucent face is known (look::setSurface).
    juce::Colour textColour() const;

protected:
    /** Starts the system's drag of one file; false when it cannot start. */
    virtual bool startFileDrag (const juce::File& file);

private:
    JUCE_DECLARE_NON_COPYABLE (MidiDragButton)
};
} // namespace look
