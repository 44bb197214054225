#pragma once

// What the main panel's parameter-bound controls show, apart from the controls themselves: the
// instrument groups of the sound lists, the favourite keys of the searchable lists, the texts of the
// level sliders and of the tempo slider, and the caption style. Plain functions, so tests read them
// without a window.

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace panel
{
// One heading of the sound lists and the built-in sounds under it, in list order.
struct InstrumentGroup
{
    const char* heading; // Russian source text, shown translated
    std::vector<int> sounds; // indices into the 62 built-in sounds
};

// The eight groups. Six sounds belong to none, so the lists never offer them.
const std::vector<InstrumentGroup>& instrumentGroups();

// Favourite keys by item id; an empty key means the item can never be a favourite. The three sound
// lists give one sound the same key, so a favourite in one is a favourite in all.
juce::String soundFavouriteKey (int itemId); // chords and melody: id = sound + 1
juce::String bassSoundFavouriteKey (int itemId); // 1 "Как у аккордов", then sound + 2
juce::String styleFavouriteKey (int itemId, int builtinStyleCount); // built-in styles only
juce::String bassRhythmFavouriteKey (int itemId); // 1 "Как в стиле", then figure + 2
juce::String drumRhythmFavouriteKey (int itemId); // 1 "Как в стиле", then groove + 2

// Nearest integer, halves to the even neighbour: how numbers are shown.
double roundHalfEven (double value) noexcept;

// A 0..1 level as "40%", and a typed text's leading number read as a percentage.
juce::String percentText (double value);
double percentValue (const juce::String& text);
// A 0..maximum value as a percentage of the maximum, and a typed percentage back to the nearest
// whole value (halves away from zero).
juce::String percentOfMaximumText (double value, double maximum);
double percentOfMaximumValue (const juce::String& text, double maximum);

// The tempo slider's "120 BPM", and the typed tempo's leading whole number.
juce::String tempoText (double bpm);
double tempoValue (const juce::String& text);

// A caption as the skin shows it: translated, and upper-cased on skins with capital captions.
juce::String captionText (const char* russianText);
// The captions' font: 11 pt with wider spacing on skins with capital captions, else 12 pt.
juce::Font captionFont();
} // namespace panel
