// The main panel's own mouse and key input: clicks on the logo and on the card headers, the
// shortcuts, and the application's computer keyboard.

#include "ui/panel/PanelKeys.h"

#include "processor/Preferences.h"
#include "processor/TonvexProcessor.h"
#include "ui/look/Drawing.h"
#include "ui/panel/MainPanel.h"

namespace panel
{
namespace
{
// A card's header takes clicks on this strip at its top-left corner.
constexpr int foldStripWidth = 300, foldStripHeight = 40;

constexpr juce::uint8 keyboardVelocity = 100;
constexpr int keyboardChannel = 1;

// The X server's symbols for the small Cyrillic letters run in this order from 0x6c0; a capital's
// symbol is 0x20 above its small letter's.
constexpr int cyrillicSymbolBase = 0x6c0, cyrillicCapitalSymbolStep = 0x20;
// A letter's place here is its distance from the base: "ф" stands at index 6, so its symbol is
// 0x6c6, and "Ф" has 0x6e6. Reordering the string would break every lookup in keyStateCodes.
const char* const cyrillicSymbolOrder = "юабцдефгхийклмнопярстужвьызшэщчъ";

// Lower case as the panel matches keys, Cyrillic capitals included.
juce::juce_wchar lowerKey (juce::juce_wchar c) noexcept
{
    return look::toLowerCharacter (c);
}

bool isOneOf (juce::juce_wchar c, const char* utf8Characters)
{
    return juce::String::fromUTF8 (utf8Characters).containsChar (c);
}

// Expects a character already put through lowerKey, since the table holds small letters only.
bool isPlayingCharacter (juce::juce_wchar c) noexcept
{
    for (const auto& key : playingKeys)
        if (c == key.latin || c == key.cyrillic)
            return true;
    return false;
}

// The card headers that fold, in the order a click tests them.
struct FoldableCard
{
    // A pointer to member, so the table stays constant while each test reads the area the last
    // layout set.
    juce::Rectangle<int> MainPanel::*area;
    // The same bit values as the folded-card bits of the panel's layout, and they are saved in the
    // preferences, so a changed value would fold another card.
    int bit;
};
constexpr FoldableCard foldableCards[] = { { &MainPanel::soundArea, 1 }, { &MainPanel::drumsArea, 2 }, { &MainPanel::melodyArea, 4 }, { &MainPanel::keyboardArea, 8 } };
} // namespace

// Both the key press and the key state read this table, so a key added here is taken and sounds.
// Offsets 0 to 16 reach past one octave: at octave 0, "a" is note 60, "k" is 72 and ";" is 76.
const std::array<PlayingKey, 17> playingKeys { {
    { 0, 'a', 0x444 }, // ф
    { 1, 'w', 0x446 }, // ц
    { 2, 's', 0x44b }, // ы
    { 3, 'e', 0x443 }, // у
    { 4, 'd', 0x432 }, // в
    { 5, 'f', 0x430 }, // а
    { 6, 't', 0x435 }, // е
    { 7, 'g', 0x43f }, // п
    { 8, 'y', 0x43d }, // н
    { 9, 'h', 0x440 }, // р
    { 10, 'u', 0x433 }, // г
    { 11, 'j', 0x43e }, // о
    { 12, 'k', 0x43b }, // л
    { 13, 'o', 0x449 }, // щ
    { 14, 'l', 0x434 }, // д
    { 15, 'p', 0x437 }, // з
    { 16, ';', 0x436 }, // ж
} };

PanelKey panelKeyFor (const juce::KeyPress& key, bool standalone)
{
    const auto mods = key.getModifiers();
    const auto code = lowerKey ((juce::juce_wchar) key.getKeyCode());
    const auto typed = lowerKey (key.getTextCharacter());

    if (mods.isCommandDown())
    {
        // The Latin letter is compared with the key code and the Cyrillic one with the typed
        // character, so one match is enough on either layout.
        auto is = [code, typed] (juce::juce_wchar latin, const char* cyrillic)
        { return code == latin || isOneOf (typed, cyrillic); };
        // Undo and redo are tested before the build is, because both builds take them. Shift
        // reaches this test too, as both characters are lower-cased first.
        if (is ('z', "я"))
            return mods.isShiftDown() ? PanelKey::redo : PanelKey::undo;
        if (is ('y', "н"))
            return PanelKey::redo;
        // The plug-in leaves every other shortcut to its host.
        if (!standalone)
            return PanelKey::none;
        if (is ('s', "ы"))
            return PanelKey::savePreset;
        if (is ('o', "щ"))
            return PanelKey::openPreset;
        if (is ('e', "у"))
            return PanelKey::saveChain;
        if (is ('r', "к"))
            return PanelKey::toggleRecording;
        if (is (',', "б"))
            return PanelKey::audioSettings;
        if (is ('q', "й"))
            return PanelKey::quit;
        return PanelKey::none;
    }

    // The computer keyboard plays only in the application; in a host the letters are the host's.
    if (!standalone)
        return PanelKey::none;
    if (key.getKeyCode() == juce::KeyPress::spaceKey)
        return mods.isAnyModifierKeyDown() ? PanelKey::none : PanelKey::play;
    if (typed == 'x' || isOneOf (typed, "ч"))
        return PanelKey::octaveUp;
    if (typed == 'z' || isOneOf (typed, "я"))
        return PanelKey::octaveDown;
    // Tested after the octave keys, none of which is in the table. The answer only claims the key
    // press; keyStateChanged starts the note.
    if (isPlayingCharacter (typed))
        return PanelKey::playingKey;
    return PanelKey::none;
}

int shiftedKeyboardOctave (int octave, int step) noexcept
{
    // Only the sign of the step counts, and zero goes down. At octave 3 a step up stays at 3.
    return juce::jlimit (lowestKeyboardOctave, highestKeyboardOctave, octave + (step > 0 ? 1 : -1));
}

int computerKeyNote (int octave, int offset) noexcept
{
    // Within the panel's octaves the result runs from 24 (octave -3, offset 0) to 112 (octave 3,
    // offset 16), so the limits matter only for other arguments.
    return juce::jlimit (0, 127, 60 + 12 * octave + offset);
}

std::vector<int> keyStateCodes (juce::juce_wchar c)
{
    std::vector<int> codes { (int) c };
    const auto order = juce::String::fromUTF8 (cyrillicSymbolOrder);
    // The search uses the small letter, so both cases find the same place. A character outside the
    // order gives -1 and keeps its own code alone: "a" yields one code, "ф" yields 0x444 and
    // 0x6c6.
    const int small = order.indexOfChar (lowerKey (c));
    if (small >= 0)
        codes.push_back (cyrillicSymbolBase + small + (lowerKey (c) == c ? 0 : cyrillicCapitalSymbolStep));
    return codes;
}

KeyboardState frameworkKeyboardState()
{
    return { [] (int symbol)
             { return keyCodeOnLayout (symbol); },
             [] (int symbol)
             { return juce::KeyPress::isKeyCurrentlyDown (symbol); } };
}

std::set<int> computerKeyNotes (int octave, const KeyboardState& keys)
{
    std::set<int> notes;
    for (const auto& key : playingKeys)
    {
        // One pressed symbol is enough. The layout is asked before the key state, and once a
        // symbol is found down the rest are not asked.
        bool down = false;
        for (auto c : { key.latin, look::toUpperText (juce::String::charToString (key.latin))[0], key.cyrillic,
                        look::toUpperText (juce::String::charToString (key.cyrillic))[0] })
            for (int symbol : keyStateCodes (c))
                down = down || (keys.keyCodeOf (symbol) != 0 && keys.isDown (symbol));
        if (down)
            notes.insert (computerKeyNote (octave, key.offset));
    }
    return notes;
}

//==============================================================================
// Mouse

int MainPanel::foldBitAt (juce::Point<int> position) const noexcept
{
    for (const auto& card : foldableCards)
    {
        // The strip has a fixed size, so a card without an area needs its own test. In the plug-in
        // the drums area is empty, and its strip would otherwise take clicks at the panel's
        // top-left corner.
        const auto& area = this->*(card.area);
        if (area.getWidth() > 0 && area.getHeight() > 0 && juce::Rectangle<int> (area.getX(), area.getY(), foldStripWidth, foldStripHeight).contains (position))
            return card.bit;
    }
    return 0;
}

void MainPanel::toggleFolded (int bit)
{
    // Flips this card's bit and leaves the others: 5 with bit 4 becomes 1. It must come before
    // applyPanelHeight, which works out visibility, height and places from it.
    folded ^= bit;
    prefs::setAndSave ("folded", folded);
    applyPanelHeight();
}

void MainPanel::mouseMove (const juce::MouseEvent& e)
{
    // The same two tests as in mouseUp, so the hand shows just where a click acts.
    const bool clickable = isOnLogo (e.getPosition()) || foldBitAt (e.getPosition()) != 0;
    setMouseCursor (clickable ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
}

void MainPanel::mouseUp (const juce::MouseEvent& e)
{
    if (e.mouseWasDraggedSinceMouseDown())
        return;
    if (isOnLogo (e.getPosition()))
    {
        // Set at each opening, because folding a card can change the panel's height.
        aboutOverlay.setBounds (getLocalBounds());
        aboutOverlay.setVisible (true);
        aboutOverlay.toFront (false);
        return;
    }
    if (const int bit = foldBitAt (e.getPosition()); bit != 0)
        toggleFolded (bit);
}

//==============================================================================
// Keys

bool MainPanel::keyPressed (const juce::KeyPress& key)
{
    // What a text field does not use of a key (a shortcut, a letter it refuses) goes to no action.
    if (textFieldHasFocus())
        return false;
    // An action nobody has set is skipped, yet the key still counts as used.
    auto run = [] (const std::function<void()>& action)
    {
        if (action)
            action();
    };
    switch (panelKeyFor (key, standalone))
    {
        case PanelKey::none:
            return false;
        case PanelKey::undo:
            undoOrRedo (false);
            break;
        case PanelKey::redo:
            undoOrRedo (true);
            break;
        case PanelKey::savePreset:
            run (actions.chooseSavePreset);
            break;
        case PanelKey::openPreset:
            run (actions.chooseOpenPreset);
            break;
        case PanelKey::saveChain:
            run (actions.chooseSaveChain);
            break;
        case PanelKey::toggleRecording:
            run (actions.toggleRecording);
            break;
        case PanelKey::audioSettings:
            if (actions.handleFileMenu)
                actions.handleFileMenu (audioSettingsItem);
            break;
        case PanelKey::quit:
            if (actions.handleFileMenu)
                actions.handleFileMenu (quitItem);
            break;
        case PanelKey::play:
            playButton.triggerClick();
            break;
        case PanelKey::octaveUp:
            // Held notes are not touched here. At the next key state change a held "a" moves from
            // 60 to 72: its old note is released and the new one starts.
            keyboardOctave = shiftedKeyboardOctave (keyboardOctave, 1);
            break;
        case PanelKey::octaveDown:
            keyboardOctave = shiftedKeyboardOctave (keyboardOctave, -1);
            break;
        case PanelKey::playingKey:
            break;
    }
    return true;
}

bool MainPanel::keyStateChanged (bool)
{
    if (!standalone)
        return false;
    // Keys typed into a text field (Ctrl+A in the tempo's box) play nothing.
    if (textFieldHasFocus())
    {
        // Ends the notes that were sounding when the field took the focus, as their key releases
        // would no longer reach playComputerKeys.
        releaseComputerKeys();
        return false;
    }
    return playComputerKeys (computerKeyNotes (keyboardOctave, keyboardState));
}

// Sends only the difference from the last call. With 60 and 64 held and 64 and 67 wanted, 60 is
// released, 67 starts and 64 sounds on, so a repeating key does not strike again. Returns whether
// anything was sent.
bool MainPanel::playComputerKeys (const std::set<int>& now)
{
    bool sent = false;
    for (int note : heldKeyNotes)
        if (now.count (note) == 0)
        {
            processor.pushLiveMidi (juce::MidiMessage::noteOff (keyboardChannel, note, (juce::uint8) 0));
            sent = true;
        }
    for (int note : now)
        if (heldKeyNotes.count (note) == 0)
        {
            processor.pushLiveMidi (juce::MidiMessage::noteOn (keyboardChannel, note, keyboardVelocity));
            sent = true;
        }
    // Stored after both loops, since each compares with the previous set.
    heldKeyNotes = now;
    return sent;
}

void MainPanel::releaseComputerKeys()
{
    // An empty set releases every held note; a second call in a row sends nothing.
    playComputerKeys ({});
}

bool MainPanel::textFieldHasFocus()
{
    // With no focused component the cast gives null, so the answer is false.
    return dynamic_cast<juce::TextEditor*> (juce::Component::getCurrentlyFocusedComponent()) != nullptr;
}

void MainPanel::focusOfChildComponentChanged (FocusChangeType)
{
    // The focus may move between the panel's own controls without cutting notes. Once it leaves
    // the panel, key releases may no longer arrive and the notes would hang.
    if (!hasKeyboardFocus (true))
        releaseComputerKeys();
}
} // namespace panel
