#pragma once

#include <juce_core/juce_core.h>

namespace panel
{
// Whether a published version is newer than another: both are split at "." and compared part by
// part as the numbers their leading digits spell, of any length (a missing, empty or non-numeric
// part counts as 0); equal is not newer.
bool isNewerThan (const juce::String& candidate, const juce::String& installed);
// The version the update check found when it is newer than this program, else "".
juce::String newerVersion();
// The version whose notice the user asked not to see again ("" when none), read afresh from disk so
// that a skip stored by another window counts at once.
juce::String skippedUpdateVersion();
} // namespace panel
