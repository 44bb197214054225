#pragma once

#include "tests/i18n/LanguageGuard.h"
#include "ui/look/Skin.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <string>

namespace testsupport
{
// Puts the skin records back as they were, so a test that applies skins leaves nothing behind.
class SkinGuard
{
public:
    SkinGuard() : colours (look::SkinColours), style (look::currentSkin) {}
    ~SkinGuard()
    {
        look::SkinColours = colours;
        look::currentSkin = style;
    }
    SkinGuard (const SkinGuard&) = delete;
    SkinGuard& operator= (const SkinGuard&) = delete;

private:
    look::SkinColourRoles colours;
    look::SkinStyle style;
};

inline std::string skinTestName (int skin)
{
    static const char* const names[] = { "Graphite", "Notebook", "Studio", "Crimson", "Yams", "Sakura", "DeepOcean",
                                         "Obsidian", "OldSchool", "Universal", "Metalic", "LiquidGlass", "Custom" };
    return "Skin" + std::to_string (skin) + "_" + names[skin];
}

// Colours equal within a small rounding tolerance per channel.
inline ::testing::AssertionResult coloursNear (juce::Colour actual, juce::Colour expected, int tolerance = 3)
{
    auto near = [tolerance] (int a, int b)
    { return std::abs (a - b) <= tolerance; };
    if (near (actual.getRed(), expected.getRed()) && near (actual.getGreen(), expected.getGreen()) && near (actual.getBlue(), expected.getBlue()) && near (actual.getAlpha(), expected.getAlpha()))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel " << actual.toString() << " expected " << expected.toString();
}

// A mouse press or release at a point of a component, as the framework would deliver it.
inline juce::MouseEvent mouseAt (juce::Component& c, float x, float y, bool down = true)
{
    auto& source = *juce::Desktop::getInstance().getMouseSource (0);
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (source, { x, y }, down ? juce::ModifierKeys::leftButtonModifier : juce::ModifierKeys(),
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, &c, &c, now, { x, y }, now, 1, false);
}

inline void runMessageLoop (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

// Runs the message loop until `arrived` holds, up to `timeoutMs`: on a busy machine a synthetic
// click or key can take far longer to arrive than on an idle one. Returns whether it arrived.
template <typename Condition>
bool runMessageLoopUntil (Condition&& arrived, int timeoutMs = 3000)
{
    for (int waited = 0; !arrived(); waited += 50)
    {
        if (waited >= timeoutMs)
            return false;
        runMessageLoop (50);
    }
    return true;
}
} // namespace testsupport
