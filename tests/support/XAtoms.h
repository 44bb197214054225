#pragma once

namespace testsupport
{
// A fresh virtual X server without a window manager lacks the window-manager atoms that JUCE 7 only
// looks up (never creates), and it then sends atom 0 and dies with BadAtom. Creating them first, as any
// window manager would, lets tests open real windows. Does nothing without a display.
void createWindowManagerAtoms();
} // namespace testsupport
