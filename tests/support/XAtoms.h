#pragma once

namespace testsupport
{
// A fresh virtual X server without a window manager lacks the window-manager atoms that JUCE 7 only
// looks up (never creates), and it then sends atom 0 and dies with BadAtom. Creating them first, as any
// window manager would, lets tests open real windows. Does nothing without a display.
void createWindowManagerAtoms();

/** Closes the connection createWindowManagerAtoms() kept open, once nothing else uses the display:
    Xlib's memory then goes with it and the leak check at exit has nothing of it to match. */
void closeWindowManagerAtomsConnection();
} // namespace testsupport
