#pragma once

#include <juce_events/juce_events.h>

#include <string>

namespace testsupport
{
// How many threads the process runs now, as the kernel counts them (a thread that has left its code
// but not yet ended still counts).
int processThreadCount();

// Waits until the process runs no more than `count` threads, pumping the message loop meanwhile (a
// plug-in's teardown may post to it). False if they are still there after `timeoutMs`.
bool waitForThreadCountAtMost (int count, int timeoutMs);
// The same without a message loop (after the framework has shut down).
bool waitForThreadsToEnd (int count, int timeoutMs);

// The names of the process's threads, for a message.
std::string threadNames();
} // namespace testsupport
