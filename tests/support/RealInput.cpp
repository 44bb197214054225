/*
 * Opens components as desktop windows and sends them pointer and key input by running xdotool in a
 * shell. The input comes back through the X server, so the functions that show, drive or close a
 * window run the message loop afterwards to let the events be handled. They therefore belong on
 * the message thread.
 */
#include "tests/support/RealInput.h"

#include "tests/support/Snapshot.h"

#include <cstdlib>

#include <unistd.h>

namespace testsupport
{
namespace
{
void runMessages (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}
} // namespace

bool xdotool (const juce::String& commands)
{
    // The shell also returns non-zero when xdotool is not installed, which is how
    // `missingForRealInput` detects that.
    return std::system (("xdotool " + commands + " >/dev/null 2>&1").toRawUTF8()) == 0;
}

const char* missingForRealInput()
{
    if (!hasDisplay())
        return "needs a display";
    if (!xdotool ("version"))
        return "needs xdotool";
    return nullptr;
}

juce::String focusCommand (const juce::Component& window)
{
    auto* peer = window.getPeer();
    if (peer == nullptr)
        return {};
    return "windowfocus " + juce::String ((juce::int64) (juce::pointer_sized_uint) peer->getNativeHandle()) + " ";
}

juce::String xdotoolPoint (juce::Point<int> screen)
{
    return juce::String (screen.x) + " " + juce::String (screen.y);
}

void sendToWindow (const juce::Component& window, const juce::String& commands, int settleMs, const std::function<bool()>& arrived)
{
    xdotool (focusCommand (window) + commands);
    runMessages (settleMs);
    // At most 60 further rounds of 50 ms; an empty `arrived` skips the loop.
    for (int waited = 0; arrived && waited < 3000 && !arrived(); waited += 50)
        runMessages (50);
}

juce::Point<int> windowPlaceOfThisProcess (int rowHeight)
{
    // Six places, three to a row: process id 10 gives slot 4, the middle of the second row, at x
    // 640 and y 20 + rowHeight.
    const int slot = (int) (getpid() % 6);
    return { 20 + (slot % 3) * 620, 20 + (slot / 3) * rowHeight };
}

void showAsWindow (juce::Component& window, juce::Point<int> topLeft)
{
    window.setTopLeftPosition (topLeft);
    window.addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
    window.setVisible (true);
    window.toFront (true);
    runMessages (300);
}

void closeWindow (std::unique_ptr<juce::Component> window)
{
    // Taken off the desktop while the component still exists; a null pointer is accepted.
    if (window != nullptr)
        window->removeFromDesktop();
    window.reset();
    runMessages (50);
}
} // namespace testsupport
