#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace testsupport
{

// Polls a condition that another thread makes true (a sender's queue drained, a port's log filled),
// for at most timeoutMs: a loaded machine takes longer, a working one never waits the whole time. A
// condition that is costly to ask (another process's output) is asked less often.
inline bool waitFor (const std::function<bool()>& condition, int timeoutMs = 5000, int pollMs = 2)
{
    const auto until = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (!condition())
    {
        if (juce::Time::getMillisecondCounter() > until)
            return false;
        juce::Thread::sleep (pollMs);
    }
    return true;
}

} // namespace testsupport
