#pragma once

// XML property lists, the form Audio Unit hosts keep presets in. Only what such files hold is read and
// written: dictionaries, arrays, strings, integers, reals, booleans, dates (kept as their text) and
// data. The files come from anywhere, so the reader refuses rather than guesses.

#include <juce_core/juce_core.h>

#include <optional>

namespace plist
{
// Values are juce::var: a dictionary is a DynamicObject (keys in file order), an array an array, data
// a MemoryBlock, an integer an int64, a real a double, a boolean a bool, a string or a date a String.

/** The XML text of a property list whose root is `root`. Dictionaries are written with their keys in
    the order they hold them; void values are left out. */
juce::String write (const juce::var& root);

// Real lists are two levels deep; the parser recurses once per level.
inline constexpr int maxNesting = 32;

/** The root of an XML property list, or nothing when the text is not one: not well formed, nested
    deeper than `maxNesting`, declaring entities, or holding an element or a value out of place. */
std::optional<juce::var> read (const juce::String& text);
} // namespace plist
