#include "ui/panel/UpdateNotice.h"

#include "processor/Preferences.h"
#include "ui/look/AboutOverlay.h"
#include "ui/look/UpdateCheck.h"

namespace panel
{
namespace
{
int leadingNumber (const juce::StringArray& parts, int i)
{
    if (i >= parts.size())
        return 0;
    const auto& part = parts[i];
    if (part.isEmpty() || !juce::CharacterFunctions::isDigit (part[0]))
        return 0;
    return part.getIntValue();
}
} // namespace

bool isNewerThan (const juce::String& candidate, const juce::String& installed)
{
    if (candidate.isEmpty())
        return false;
    const auto a = juce::StringArray::fromTokens (candidate, ".", "");
    const auto b = juce::StringArray::fromTokens (installed, ".", "");
    for (int i = 0; i < juce::jmax (a.size(), b.size()); ++i)
    {
        const int x = leadingNumber (a, i), y = leadingNumber (b, i);
        if (x != y)
            return x > y;
    }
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
