/*
 * Shared behaviour of an editor card drawn as a panel over a dimmed background. Showing the card
 * starts a timer, and closing it hides the card before stopping the timer and telling the owner.
 * The play button mirrors the processor's `ownPlaying` flag, which stays the single source of the
 * playing state. Saving reports its result on the save button or in a message box.
 */
#include "ui/editors/EditorCard.h"

#include "i18n/Translate.h"
#include "processor/TonvexProcessor.h"
#include "ui/editors/UserFiles.h"
#include "ui/look/Drawing.h"
#include "ui/look/MessageBox.h"
#include "ui/look/Fonts.h"
#include "ui/look/Skin.h"
#include "ui/look/FittingText.h"

namespace chords
{
namespace
{
constexpr int editorCursorTickMs = 33;
constexpr int savedLabelShownMs = 1500;
constexpr float editorCardCorner = 14.0f;
constexpr juce::uint8 editorDimAlpha = 0x8c;
} // namespace

EditorCard::EditorCard (TonvexProcessor& p) : processor (p) {}

EditorCard::~EditorCard() { stopTimer(); }

void EditorCard::addButton (juce::TextButton& button, const char* russianText, std::function<void()> action)
{
    button.setButtonText (i18n::translate (russianText));
    // A click must not flip the toggle state itself: `followPlayback` sets the play button's from
    // the processor.
    button.setClickingTogglesState (false);
    button.onClick = std::move (action);
    addAndMakeVisible (button);
}

void EditorCard::showCard()
{
    setVisible (true);
    toFront (true);
    startTimer (editorCursorTickMs);
}

void EditorCard::play()
{
    processor.ownPlaying.store (!processor.ownPlaying.load());
    // Runs a tick at once instead of waiting up to 33 ms for the timer.
    timerCallback();
}

void EditorCard::done()
{
    setVisible (false);
    stopTimer();
    if (onClose)
        onClose();
}

// Returns false after a failed write, leaving the button's label unchanged; success shows the
// confirmation for 1500 ms.
bool EditorCard::writeAndConfirm (const juce::File& file, const juce::String& text)
{
    if (!writeUserFile (file, text))
    {
        look::showFileFailure (i18n::translate ("Не получилось сохранить файл."), file);
        return false;
    }
    saveButton.setButtonText (i18n::translate ("Сохранено ✓"));
    savedLabelReset.callAfter (savedLabelShownMs, [this]
                               { saveButton.setButtonText (i18n::translate ("Сохранить")); });
    return true;
}

// Returns false once the card is hidden, also when it was hidden without `done`, and the timer
// then stops itself.
bool EditorCard::followPlayback()
{
    if (!isVisible())
    {
        stopTimer();
        return false;
    }
    const bool playing = processor.ownPlaying.load();
    playButton.setButtonText (i18n::translate (playing ? "■  Стоп" : "▶  Играть"));
    // Sent without notification, so updating the state can't count as a click.
    playButton.setToggleState (playing, juce::dontSendNotification);
    return true;
}

void EditorCard::paintCard (juce::Graphics& g, const juce::String& title, int titleWidth)
{
    const auto& colours = look::SkinColours;
    g.fillAll (juce::Colours::black.withAlpha (editorDimAlpha));
    const auto card = panelBounds.toFloat();
    g.setColour (colours.panel);
    g.fillRoundedRectangle (card, editorCardCorner);
    g.setColour (colours.border);
    // The 1 px stroke is centred on its path, so the half-pixel inset keeps it inside the panel.
    g.drawRoundedRectangle (card.reduced (0.5f), editorCardCorner, 1.0f);

    g.setColour (colours.accent);
    look::drawFittingText (g, title, juce::Rectangle<int> (panelBounds.getX() + 20, panelBounds.getY() + 14, titleWidth, 28),
                           juce::Justification::centredLeft, look::skinFont (20.0f, true));
}

void EditorCard::paintHelp (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> box, int lines)
{
    g.setColour (look::SkinColours.textDim);
    look::drawFittingText (g, text, box, juce::Justification::centredLeft, look::skinFont (13.0f, false), lines, 0.85f);
}
} // namespace chords
