#pragma once

// Reading the JSON of user styles and melody rhythms. These texts come from shared files, presets
// and host projects, so the reader is our own: it accepts what the framework's JSON parser accepts
// (including single-quoted strings and the "\a" escape that the framework writes), but never
// overflows on long numbers and refuses nesting deeper than any of our files can hold instead of
// running out of stack.

#include <juce_core/juce_core.h>

#include <cstdint>

namespace userstyle
{

/** Nesting of arrays and objects beyond this refuses the text. */
inline constexpr int maxJsonDepth = 64;

/** Whole numbers are held to this magnitude when converted, so any sum or negation of them stays
    far inside 64 bits. */
inline constexpr int64_t jsonIntLimit = int64_t (1) << 40;

/** Parses the object or array at the start of the text (leading white space skipped, anything after
    it ignored). Gives a void var when the text holds no object or array or cannot be parsed.
    Integers that fit 32 bits become ints, wider ones int64s, those beyond 64 bits doubles. */
juce::var parseJson (const juce::String& text);

/** A JSON value as a whole number, held to +-jsonIntLimit: a number is truncated toward zero (NaN gives
    0), a string gives the integer at its start (after white space, an optional '-', then digits),
    true and false give 1 and 0, anything else 0. */
int64_t jsonInt (const juce::var& value) noexcept;

/** A JSON value as a name: strings as they are, numbers and bools as their text, anything else (null,
    arrays, objects) empty. */
juce::String jsonText (const juce::var& value);

} // namespace userstyle
