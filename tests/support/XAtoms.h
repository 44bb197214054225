#pragma once

namespace testsupport
{
// A fresh virtual X server without a window manager lacks the window-manager atoms that JUCE 7 only
// looks up (never creates), and it then sends atom 0 and dies with BadAtom. Creating them first, as any
// window manager would, lets tests open real windows. Does nothing without a display.
// Also sets the X error handler: an error is written to the error output and counted, and the test
// goes on, as in the application, whose framework ignores X errors.
void createWindowManagerAtoms();

// The X errors the handler has seen in this process.
int xErrorsReported();

// Asks the kept connection about a window no client owns, which the server answers with BadWindow.
// False without a display.
bool provokeBadWindowError();

/** Closes the connection createWindowManagerAtoms() kept open, once nothing else uses the display:
    Xlib's memory then goes with it and the leak check at exit has nothing of it to match. */
void closeWindowManagerAtomsConnection();
} // namespace testsupport
