#pragma once

#include "tests/support/ProcessorFixture.h"
#include "ui/chain/ProgressionView.h"

#include <juce_gui_basics/juce_gui_basics.h>

// Pointer and key events for the chain view, as the framework would deliver them.
namespace chaintest
{
inline const juce::ModifierKeys leftButton { juce::ModifierKeys::leftButtonModifier };
inline const juce::ModifierKeys rightButton { juce::ModifierKeys::rightButtonModifier };
inline const juce::ModifierKeys shiftLeft { juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier };
inline const juce::ModifierKeys ctrlLeft { juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier };

inline juce::MouseEvent pointerAt (juce::Component& c, juce::Point<float> at, juce::ModifierKeys mods,
                                   juce::Point<float> downAt, bool dragged = false)
{
    auto& source = *juce::Desktop::getInstance().getMouseSource (0);
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (source, at, mods, juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, &c, &c, now, downAt, now, 1, dragged);
}

// A press, optional drags through points, and a release, each at view coordinates.
inline void press (juce::Component& c, juce::Point<float> at, juce::ModifierKeys mods = leftButton)
{
    c.mouseDown (pointerAt (c, at, mods, at));
}

inline void drag (juce::Component& c, juce::Point<float> from, juce::Point<float> to, juce::ModifierKeys mods = leftButton)
{
    c.mouseDrag (pointerAt (c, to, mods, from, true));
}

inline void release (juce::Component& c, juce::Point<float> from, juce::Point<float> to, juce::ModifierKeys mods = leftButton)
{
    c.mouseUp (pointerAt (c, to, mods, from, from != to));
}

inline void click (juce::Component& c, juce::Point<float> at, juce::ModifierKeys mods = leftButton)
{
    press (c, at, mods);
    release (c, at, at, mods);
}

// A view 416 x 126 px: with a chain of at most three bars every bar is 100 px wide, slot rows are
// 100 px high from y 22, and bar b starts at x 8 + 100 b.
inline constexpr int viewWidth = 416, viewHeight = 126;

inline juce::Point<float> inBar (double bar, float y = 80.0f) { return { 8.0f + (float) bar * 100.0f, y }; }

inline int auditionCount (TonvexProcessor& p)
{
    return p.auditionFifo.size();
}
} // namespace chaintest
