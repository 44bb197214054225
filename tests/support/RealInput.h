#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace testsupport
{
// Clicks, pointer moves and keys sent through the X server by xdotool, arriving as a user's would: for
// the tests ("InAWindow") of what only a real window does (the input focus, call-out boxes that close
// without it, drags the system's mouse makes).

// Runs xdotool with the given commands; true when it ran them all.
bool xdotool (const juce::String& commands);

// What this machine lacks to send real input ("needs a display", "needs xdotool"), or nullptr.
const char* missingForRealInput();

// The command that gives the component's window the server's input focus, followed by a space, to go
// before the clicks and keys meant for it: other windows on the display could take them otherwise.
// Nothing while the component has no window.
juce::String focusCommand (const juce::Component& window);

// A screen point as xdotool takes it.
juce::String xdotoolPoint (juce::Point<int> screen);

// Sends the commands to the component's window, focusing it first, and runs the message loop for
// settleMs; with `arrived`, up to three seconds more until it holds, since on a busy machine an event
// may take longer than the pause to arrive.
void sendToWindow (const juce::Component& window, const juce::String& commands, int settleMs = 400,
                   const std::function<bool()>& arrived = {});

// Where this process puts its test window: the window tests of other processes may share the display,
// so each takes its own place, in columns 620 pixels apart and rows `rowHeight` apart.
juce::Point<int> windowPlaceOfThisProcess (int rowHeight);

// Puts the component on the desktop as a window of its own at topLeft, in front, and lets it appear.
void showAsWindow (juce::Component& window, juce::Point<int> topLeft);

// Takes a test's window off the desktop, deletes it and lets its going pass.
void closeWindow (std::unique_ptr<juce::Component> window);

template <typename Window>
void closeWindow (std::unique_ptr<Window>& window)
{
    closeWindow (std::unique_ptr<juce::Component> (window.release()));
}
} // namespace testsupport
