#pragma once

#include <juce_core/juce_core.h>

// A second instance of the application for the tests of take folders: the test binary started again
// with `takeInstanceFlag` and a mode makes an application processor, starts a take whose files reach
// the disk, prints its take folder on a line and then either keeps running until it is killed
// ("running") or kills itself at once without any clean-up, as a crash would ("crash").
namespace testsupport
{
inline constexpr const char* takeInstanceFlag = "--take-instance";

// The child's side, called from the test binary's main. Returns the exit code when it fails.
int runTakeInstance (const juce::String& mode);

// The parent's side: starts the child and returns the take folder it printed (none when it failed,
// with what it said in `output`). A "running" child is left running in `child`.
juce::File startTakeInstance (juce::ChildProcess& child, const juce::String& mode, juce::String& output);
} // namespace testsupport
