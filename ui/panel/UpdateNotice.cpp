#include "ui/panel/UpdateNotice.h"

#include "processor/Preferences.h"
#include "ui/look/AboutOverlay.h"
#include "ui/look/UpdateCheck.h"

namespace panel
{
namespace
{
// The leading run of digits of part i without its leading zeros ("" for 0): a missing, empty or
// non-numeric part counts as 0. Kept as text, since a published part may be longer than any integer.
juce::String leadingDigits (const juce::StringArray& parts, int i)
{
    if (i >= parts.size())
        return {};
    const auto digits = parts[i].initialSectionContainingOnly ("0123456789");
    const int firstNonZero = digits.indexOfAnyOf ("123456789");
    return firstNonZero < 0 ? juce::String() : digits.substring (firstNonZero);
}

// The order of two numbers written as digit strings without leading zeros.
int compareNumbers (const juce::String& a, const juce::String& b)
{
    if (a.length() != b.length())
        return a.length() < b.length() ? -1 : 1;
    return a.compare (b);
}
} // namespace

bool isNewerThan (const juce::String& candidate, const juce::String& installed)
{
    if (candidate.isEmpty())
        return false;
    const auto a = juce::StringArray::fromTokens (candidate, ".", "");
    const auto b = juce::StringArray::fromTokens (installed, ".", "");
    for (int i = 0; i < juce::jmax (a.size(), b.size()); ++i)
        if (const int order = compareNumbers (leadingDigits (a, i), leadingDigits (b, i)); order != 0)
            return order > 0;
    return false;
}

juce::String newerVersion()
{
    const auto latest = updatecheck::readLatestVersion();
    return isNewerThan (latest, look::programVersion) ? latest : juce::String();
}

juce::String skippedUpdateVersion()
{
    return prefs::reload().getValue ("updateSkipped");
}
} // namespace panel
