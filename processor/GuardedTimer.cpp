#include "processor/GuardedTimer.h"

#include <mutex>

namespace lifetime
{
struct GuardedTimer::Ticker final : public juce::Timer
{
    explicit Ticker (GuardedTimer& o) : owner (&o) {}
    ~Ticker() override { stopTimer(); }

    void timerCallback() override
    {
        const std::lock_guard<std::mutex> hold (callbackLock);
        if (owner != nullptr)
            owner->timerCallback();
    }

    std::mutex callbackLock;
    GuardedTimer* owner; // null once released; read and written under callbackLock
};

GuardedTimer::GuardedTimer() : ticker (std::make_shared<Ticker> (*this)) {}

GuardedTimer::~GuardedTimer()
{
    // An owner that forgot has already lost its members, but not this object.
    releaseTimer();
}

void GuardedTimer::startTimer (int intervalMs)
{
    if (ticker != nullptr)
        ticker->startTimer (intervalMs);
}

void GuardedTimer::stopTimer() noexcept
{
    if (ticker != nullptr)
        ticker->stopTimer();
}

bool GuardedTimer::isTimerRunning() const noexcept
{
    return ticker != nullptr && ticker->isTimerRunning();
}

void GuardedTimer::releaseTimer()
{
    if (ticker == nullptr)
        return;

    ticker->stopTimer();
    {
        // Waits for a callback that is running; one that starts later finds no owner.
        const std::lock_guard<std::mutex> hold (ticker->callbackLock);
        ticker->owner = nullptr;
    }
    // A callback may have started the timer again before it ended.
    ticker->stopTimer();

    // The framework may still hold the ticker for a call it picked before the stop, so it is freed
    // by a message that runs after that call. Without a message loop nothing calls timers, and a
    // message that is never delivered frees it when the queue goes.
    auto released = std::move (ticker);
    if (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
        juce::MessageManager::callAsync ([keep = std::move (released)]() mutable
                                         { keep.reset(); });
}
} // namespace lifetime
