#pragma once

// A message-thread timer whose owner may be destroyed on any thread.
//
// The framework calls its timers on the message thread, and stopTimer() waits neither for a callback
// that is running nor for one the timer thread has already picked: a host that destroys a plug-in on
// its own thread (an LV2 host does) frees the owner under such a callback. Here the callback runs
// under a lock that releaseTimer() takes, so once releaseTimer() returns no callback runs or will
// run; and the framework's timer object lives on until the message thread frees it, after any call
// the framework was about to make into it.

#include <juce_events/juce_events.h>

#include <memory>

namespace lifetime
{
class GuardedTimer
{
public:
    GuardedTimer();
    /** Releases the timer if the owner has not. */
    virtual ~GuardedTimer();

    /** Runs on the message thread while the timer runs and until releaseTimer(). */
    virtual void timerCallback() = 0;

    /** As the framework's timer: start or restart (message thread), stop (any thread, also from the
        callback; it does not wait), and whether it runs. Nothing starts once released. */
    void startTimer (int intervalMs);
    void stopTimer() noexcept;
    bool isTimerRunning() const noexcept;

    /** Stops the timer for good and waits for a callback that is running; callable on any thread but
        never from the callback itself. Call it first in the owner's destructor, before the members
        the callback uses go. Calling it again does nothing. */
    void releaseTimer();

private:
    struct Ticker;
    std::shared_ptr<Ticker> ticker;

    JUCE_DECLARE_NON_COPYABLE (GuardedTimer)
};
} // namespace lifetime
