#pragma once

// What the main panel's keys mean: the shortcuts of both builds and the application's computer
// keyboard, which plays notes like a MIDI keyboard on the letter rows (Latin keys and the Cyrillic
// letters on the same keys of a Russian layout). Plain rules, so tests read them without a window.

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <set>
#include <vector>

namespace panel
{
enum class PanelKey
{
    none, // not the panel's: the host or the focused control may have it
    undo,
    redo,
    savePreset,
    openPreset,
    saveChain,
    toggleRecording,
    audioSettings,
    play,
    octaveUp,
    octaveDown,
    quit, // the application's Quit, as its window's close button
    playingKey // taken; the note itself starts with the key state
};

// What a key press does on the panel of a build. Ctrl is the command key here. Letters are matched
// lower-cased (Cyrillic capitals too); with Ctrl a shortcut is the Latin key's code or the Cyrillic
// letter typed on it.
PanelKey panelKeyFor (const juce::KeyPress& key, bool standalone);

// One key of the computer keyboard: semitones above the octave's C, the Latin key, and the Cyrillic
// letter on the same key of a Russian layout.
struct PlayingKey
{
    int offset;
    juce::juce_wchar latin, cyrillic;
};
extern const std::array<PlayingKey, 17> playingKeys;

inline constexpr int lowestKeyboardOctave = -3, highestKeyboardOctave = 3;

// The octave after "x" (up, +1) or "z" (down, -1), kept within -3..3.
int shiftedKeyboardOctave (int octave, int step) noexcept;

// The note a playing key sounds at an octave shift: 60 + 12 × octave + offset, within 0..127.
int computerKeyNote (int octave, int offset) noexcept;

// The key codes the framework's key state may know a character by: the character itself, and for
// a Cyrillic letter the symbol the X server gives it (the server's key state is asked by symbol).
std::vector<int> keyStateCodes (juce::juce_wchar c);

// How the panel reads which keys are down. The framework asks the server's key state by symbol: it
// looks up the key code the symbol is on in the layout in use and reads that code's bit. A symbol on
// no key of the layout (a Cyrillic letter on a Latin layout) gives key code 0, whose bit holds
// nothing true, so a symbol is asked only when it is on a key.
struct KeyboardState
{
    std::function<int (int symbol)> keyCodeOf; // the key code a symbol is on now; 0 for none
    std::function<bool (int symbol)> isDown; // the framework's key state of a symbol's key
};

// The key state of the display the framework runs on.
KeyboardState frameworkKeyboardState();

// The key code a key symbol is on in the display's layout now, 0 when it is on no key or there is no
// display.
int keyCodeOnLayout (int symbol);

// The notes the computer keyboard holds now. A key counts as down when a code of its Latin key or
// Cyrillic letter, or of their capitals, is on a key of the layout and that key is down.
std::set<int> computerKeyNotes (int octave, const KeyboardState& keys);
} // namespace panel
