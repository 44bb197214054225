// A processor destroyed on a host's thread while its timers work on the message thread, and the
// guarded timer that makes that safe. These tests cross threads: they also run under ThreadSanitizer.

#include "processor/GuardedTimer.h"
#include "tests/processor/StateTestSupport.h"
#include "tests/support/WaitFor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

namespace processorlifetimetests
{
using namespace statetest;

namespace
{
struct Probe : lifetime::GuardedTimer
{
    std::function<void()> onTick;
    void timerCallback() override { onTick(); }
    ~Probe() override { releaseTimer(); }
};

// Runs the message loop, where the timers are called, until `done`.
void runMessagesUntil (const std::function<bool()>& done)
{
    auto* mm = juce::MessageManager::getInstance();
    const auto until = juce::Time::getMillisecondCounter() + 20000;
    while (!done() && juce::Time::getMillisecondCounter() < until)
        mm->runDispatchLoopUntil (2);
}
} // namespace

TEST (GuardedTimer, ReleaseWaitsForARunningCallbackAndNoneRunsAfterIt)
{
    Probe probe;
    std::atomic<int> calls { 0 };
    std::atomic<bool> inside { false }, releasing { false }, released { false }, releasedWhileInside { false };
    probe.onTick = [&]
    {
        if (++calls != 1)
            return;
        inside = true;
        testsupport::waitFor ([&]
                              { return releasing.load(); });
        // The releasing thread has had time to return, if it did not wait.
        juce::Thread::sleep (50);
        releasedWhileInside = released.load();
    };
    probe.startTimer (1);

    std::thread host ([&]
                      {
        testsupport::waitFor ([&] { return inside.load(); });
        releasing = true;
        probe.releaseTimer();
        released = true; });
    runMessagesUntil ([&]
                      { return released.load(); });
    host.join();

    EXPECT_TRUE (inside.load());
    EXPECT_FALSE (releasedWhileInside.load()) << "the release returned while the callback still ran";
    const int after = calls.load();
    probe.startTimer (1); // nothing starts once released
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (calls.load(), after);
    EXPECT_FALSE (probe.isTimerRunning());
}

TEST (GuardedTimer, TheCallbackMayStopItsOwnTimer)
{
    Probe probe;
    int calls = 0;
    probe.onTick = [&]
    {
        ++calls;
        probe.stopTimer();
    };
    probe.startTimer (1);
    runMessagesUntil ([&]
                      { return calls > 0; });
    juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
    EXPECT_EQ (calls, 1);
    EXPECT_FALSE (probe.isTimerRunning());
}

//==============================================================================
namespace
{
// A long kept melody over a long chain: every tick that composes walks and rebuilds a thousand
// notes, and the section switch writes and reads them all.
void keepALongMelody (TonvexProcessor& p)
{
    theory::Progression chain;
    for (int i = 0; i < theory::maxSlots; ++i)
    {
        theory::Slot s;
        s.degree = i % 7;
        s.bars = 8.0;
        chain.slots[(size_t) chain.count++] = s;
    }
    {
        const juce::SpinLock::ScopedLockType sl (p.progressionLock);
        p.progression = chain;
    }
    p.keptMelody.lockedBars = 0xFFFFFFFFu;
    for (int i = 0; i < savedstate::maxKeptNotes; ++i)
        p.keptMelody.notes.push_back ({ i * 0.125, 0.125, 48 + i % 36, 90 });
}

struct TimerCase
{
    const char* name;
    // Readies the processor before the host holds the chain.
    std::function<void (TonvexProcessor&)> prepare;
    // Sets the timer to work; it then waits, inside its callback, for the chain the host holds.
    std::function<void (TonvexProcessor&)> arm;
};

void PrintTo (const TimerCase& c, std::ostream* os) { *os << c.name; }

class DestroyedOnAHostThread : public ::testing::TestWithParam<TimerCase>
{
};
} // namespace

TEST_P (DestroyedOnAHostThread, WhileATimerWorksNothingIsReadAfterItIsFreed)
{
    // An LV2 host deletes the plug-in on its own thread while the plug-in's message thread runs its
    // timers. The host holds the chain's lock long enough for a timer callback to start and wait for
    // it, then deletes the processor at once: the callback carries on through the kept melody while
    // the destructor runs. AddressSanitizer and ThreadSanitizer watch what the callback reads.
    for (int round = 0; round < 3; ++round)
    {
        auto owned = makeProcessor (juce::AudioProcessor::wrapperType_LV2);
        keepALongMelody (*owned);
        GetParam().prepare (*owned);
        auto* p = owned.release();

        std::atomic<bool> holding { false }, destroyed { false };
        std::thread host ([&]
                          {
            {
                const juce::SpinLock::ScopedLockType hold (p->progressionLock);
                holding = true;
                setParam (*p, "melSeed", (float) (100 + round)); // the next tick composes
                juce::Thread::sleep (400); // longer than the 250 ms period
            }
            delete p;
            destroyed = true; });

        // Armed once the chain is held, so the timer cannot finish its work before.
        testsupport::waitFor ([&]
                              { return holding.load(); });
        GetParam().arm (*p);
        runMessagesUntil ([&]
                          { return destroyed.load(); });
        host.join();
        ASSERT_TRUE (destroyed.load());
        // What the timers leave for the message thread to free.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    }
}

INSTANTIATE_TEST_SUITE_P (
    Timers, DestroyedOnAHostThread,
    ::testing::Values (TimerCase { "MelodyRecomposing", [] (TonvexProcessor&) {}, [] (TonvexProcessor&) {} },
                       TimerCase { "SectionSwitchAtTheBarLine", [] (TonvexProcessor& p)
                                   {
                                       // Section B composes with another seed: the switch recomposes.
                                       p.switchVariant (1);
                                       setParam (p, "melSeed", 7.0f);
                                       p.switchVariant (0); },
                                   [] (TonvexProcessor& p)
                                   {
                                       // Playing, at the bar line: the 4 ms step switches at once.
                                       p.transportPlaying = true;
                                       p.requestVariant (1);
                                       p.barBoundaryFlag = 1;
                                   } }),
    [] (const auto& testInfo)
    { return std::string (testInfo.param.name); });

TEST (ParameterTree, NoFlushTimerOutlivesTheProcessorAndSavedStateHoldsTheLatestValues)
{
    // The tree's own flush timer is what a host thread's delete could free under its callback: it
    // never runs, and the state saved at once, with no message loop between, still has the value.
    auto p = makeProcessor (juce::AudioProcessor::wrapperType_LV2);
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-cstyle-cast,google-readability-casting)
    EXPECT_FALSE (((juce::Timer*) &p->parameters)->isTimerRunning());
    setParam (*p, "tempo", 133.0f);
    const auto block = stateOf (*p);
    auto restored = makeProcessor (juce::AudioProcessor::wrapperType_LV2);
    restore (*restored, block);
    EXPECT_FLOAT_EQ (restored->parameters.getRawParameterValue ("tempo")->load(), 133.0f);
}
} // namespace processorlifetimetests
