#pragma once

// A delayed call owned by a component: it dies with its owner, so nothing is left waiting in the
// message loop when the owner goes (a pending juce::Timer::callAfterDelay would be).

#include <juce_events/juce_events.h>

#include <functional>

namespace chords
{
class OneShotTimer : private juce::Timer
{
public:
    ~OneShotTimer() override { stopTimer(); }

    /** Calls `action` once after the delay; a new call replaces a waiting one. */
    void callAfter (int milliseconds, std::function<void()> action)
    {
        callback = std::move (action);
        startTimer (milliseconds);
    }

    /** The waiting call is not made. */
    void cancel() { stopTimer(); }

    bool isWaiting() const noexcept { return isTimerRunning(); }

private:
    void timerCallback() override
    {
        stopTimer();
        if (callback)
            callback();
    }

    std::function<void()> callback;
};
} // namespace chords
