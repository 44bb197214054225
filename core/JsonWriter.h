#pragma once

// A JSON writer for the files other people open: one line, ", " and ": " between items, and strings
// kept as raw UTF-8 with only the quote, the backslash and the control characters escaped. The
// framework's own writer escapes every non-ASCII character and writes an escape ("\a") that other
// JSON readers refuse, so files meant to be shared are written here instead.

#include <juce_core/juce_core.h>

namespace json
{

/** The text of a value: objects (DynamicObject, members in their stored order), arrays, strings,
    ints, int64s, doubles (non-finite ones as null), bools, and null for void or undefined. */
juce::String write (const juce::var& value);

/** Appends the quoted, escaped form of a text to `out`. */
void appendQuoted (juce::String& out, const juce::String& text);

} // namespace json
