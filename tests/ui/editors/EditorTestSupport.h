#pragma once

// Mouse gestures, message boxes and the user's files for the style and rhythm editor tests.

#include "tests/support/Snapshot.h"
#include "tests/ui/look/LookTestSupport.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace editortest
{
enum class Button
{
    left,
    right
};

// A mouse event at a point with its press at another, as the framework delivers a drag.
inline juce::MouseEvent mouseEvent (juce::Component& c, juce::Point<float> at, juce::Point<float> pressedAt, Button button = Button::left,
                                    juce::ModifierKeys extra = {})
{
    auto& source = *juce::Desktop::getInstance().getMouseSource (0);
    const auto now = juce::Time::getCurrentTime();
    const auto mods = extra.withFlags (button == Button::left ? juce::ModifierKeys::leftButtonModifier : juce::ModifierKeys::rightButtonModifier);
    return juce::MouseEvent (source, at, mods, juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX, juce::MouseInputSource::defaultTiltY,
                             &c, &c, now, pressedAt, now, 1, at != pressedAt);
}

// A press, drags through the given points and a release, as one gesture.
inline void gesture (juce::Component& c, juce::Point<float> from, std::initializer_list<juce::Point<float>> through = {},
                     Button button = Button::left)
{
    c.mouseDown (mouseEvent (c, from, from, button));
    auto last = from;
    for (auto p : through)
    {
        c.mouseDrag (mouseEvent (c, p, from, button));
        last = p;
    }
    c.mouseUp (mouseEvent (c, last, from, button));
}

// The message boxes open now (the framework's alert windows on the desktop).
inline juce::Array<juce::AlertWindow*> openAlerts()
{
    juce::Array<juce::AlertWindow*> found;
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* alert = dynamic_cast<juce::AlertWindow*> (desktop.getComponent (i)))
            if (alert->isVisible())
                found.add (alert);
    return found;
}

// Waits for a message box to open (up to a second) and returns it, or null.
inline juce::AlertWindow* waitForAlert()
{
    for (int i = 0; i < 100; ++i)
    {
        testsupport::runMessageLoop (10);
        if (auto alerts = openAlerts(); !alerts.isEmpty())
            return alerts.getLast();
    }
    return nullptr;
}

// Answers the open message box as its button with this result would.
inline void answer (juce::AlertWindow* alert, int result)
{
    if (alert != nullptr)
        alert->exitModalState (result);
    testsupport::runMessageLoop (50);
}

inline void closeAllAlerts()
{
    for (auto* alert : openAlerts())
        alert->exitModalState (0);
    testsupport::runMessageLoop (50);
}
} // namespace editortest
