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

// Kills and reaps every child of this process that is still this program: forked, but never on to
// the program it was forked to start. The framework forks to ask gsettings for the display scale;
// under the sanitizers a child forked while another thread held the sanitizer's allocator lock waits
// on that lock for ever, spinning, and outlived its test process by hours. Returns how many it ended.
int endForkedChildren();
} // namespace testsupport
