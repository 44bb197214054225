#pragma once

// What the style editor and the melody-rhythm editor share: an overlay that dims the main panel
// under a card with a title and a help text, the buttons both offer (play, clear, save, delete,
// done), the play button that follows the program's own playback, the "saved" confirmation, and
// closing. Each editor adds its grid and its own buttons.

#include "ui/look/OneShotTimer.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class TonvexProcessor;

namespace chords
{
class EditorCard : public juce::Component, protected juce::Timer
{
public:
    explicit EditorCard (TonvexProcessor& processor);
    ~EditorCard() override;

    /** Called when the editor closes itself (Done, or after a delete). */
    std::function<void()> onClose;

    /** Starts or stops the program's own playback and shows it on the play button at once. */
    void play();
    /** Hides the editor, stops its timer and tells the owner. */
    void done();

    TonvexProcessor& processor;
    juce::TextButton playButton, clearButton, saveButton, deleteButton, doneButton;
    juce::Rectangle<int> panelBounds; // the card, laid out by the editor

protected:
    /** Gives a button its translated text and its action, and shows it; the button shows a state
        only where the editor sets one (a click never toggles it). */
    void addButton (juce::TextButton& button, const char* russianText, std::function<void()> action);

    /** Shows the editor over the panel, brings it to the front and starts the cursor timer. */
    void showCard();

    /** Writes a style's or rhythm's text to its file. A failed write is reported with the file's
        path; a good one shows "Saved" on the save button for a moment. Returns whether it wrote. */
    bool writeAndConfirm (const juce::File& file, const juce::String& text);

    /** The timer's first step: false, with the timer stopped, once the editor is hidden; else the
        play button's caption and state are brought up to date and the caller moves its cursor. */
    bool followPlayback();

    /** The dimmed panel, the card and its title in the accent colour. */
    void paintCard (juce::Graphics&, const juce::String& title, int titleWidth);
    /** The help text at the card's foot, on at most `lines` lines. */
    void paintHelp (juce::Graphics&, const juce::String& text, juce::Rectangle<int> box, int lines);

private:
    OneShotTimer savedLabelReset; // puts "Save" back on the button after "Saved"

    JUCE_DECLARE_NON_COPYABLE (EditorCard)
};
} // namespace chords
