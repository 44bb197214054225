#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

// The program's message boxes, and what they say when a file could not be written.
namespace look
{
// The framework's look for message boxes with the icon drawn wholly inside the box: the framework's
// own sets it partly outside the top left corner, where the box cuts it off.
class MessageBoxLook : public juce::LookAndFeel_V4
{
public:
    // The box the framework makes, with this look set before its layout, so that the layout is this
    // look's.
    juce::AlertWindow* createAlertWindow (const juce::String& title, const juce::String& message, const juce::String& button1,
                                          const juce::String& button2, const juce::String& button3, juce::MessageBoxIconType iconType,
                                          int numButtons, juce::Component* associatedComponent) override;

    void drawAlertBox (juce::Graphics& g, juce::AlertWindow& alert, const juce::Rectangle<int>& textArea, juce::TextLayout& textLayout) override;

    // The default look's faces, which follow the interface language (Japanese and Chinese need
    // their own).
    juce::Typeface::Ptr getTypefaceForFont (const juce::Font& font) override;

    // Where the icon of a box of these bounds goes: in the column left of the text, clear of the edges.
    static juce::Rectangle<int> iconArea (juce::Rectangle<int> box) noexcept;
};

// A message box for the options, drawn with MessageBoxLook, not yet shown.
std::unique_ptr<juce::AlertWindow> makeMessageBox (const juce::MessageBoxOptions& options);

// Shows a message box and returns at once; `onClosed` (may be empty) gets the result of the button
// pressed, numbered as the framework numbers them: one button 0; two: the first 1, the second 0;
// three: 1, 2 and 0. Needs a display.
void showMessageBox (const juce::MessageBoxOptions& options, std::function<void (int)> onClosed = {});

// What the user is told when a file could not be written: `headline` (translated by the caller),
// the file's path, and what its folder shows now, in the user's language: that it does not exist,
// that it may not be written to, or that its disk has less room than `roomNeeded` (at least a
// megabyte). The writers' own reasons name system calls in English and are left out.
juce::String fileFailureText (const juce::String& headline, const juce::File& file, juce::int64 roomNeeded = 0);
// Shows that text in the program's information box.
void showFileFailure (const juce::String& headline, const juce::File& file, juce::int64 roomNeeded = 0);
} // namespace look
