#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>

namespace synth
{
// An object that exists at most once per process and is shared by everyone who holds it: the first
// to acquire it creates it, the last to let go destroys it, and the next one after that creates a new
// one. The holder keeps only a weak reference, so it never keeps the object alive by itself.
template <typename T>
struct ProcessShared
{
    static std::shared_ptr<T> acquire (const std::function<std::shared_ptr<T>()>& create)
    {
        static juce::SpinLock lock;
        static std::weak_ptr<T> holder;

        const juce::SpinLock::ScopedLockType guard (lock);
        if (auto living = holder.lock())
            return living;
        auto created = create();
        holder = created;
        return created;
    }
};

// The end of a loader thread (a bank's), told to whoever waits for it. JUCE's own wait for a thread
// looks every 2 ms, so ending a bank that way cost a few milliseconds even when its thread stopped
// at once. The thread's run() holds a `Finished` and signals through it on every way out.
class LoaderEnd
{
public:
    struct Finished
    {
        explicit Finished (LoaderEnd& e) noexcept : end (e) {}
        ~Finished() { end.done.signal(); }
        LoaderEnd& end;
    };

    // Asks the thread to stop, wakes it and waits until it has returned from run() and JUCE has let
    // it go; `patienceMs` first, then as long as it takes (a loader is never killed: it could hold a
    // lock or leave a half-built set).
    void stop (juce::Thread& thread, int patienceMs)
    {
        thread.signalThreadShouldExit();
        thread.notify();
        if (!thread.isThreadRunning())
            return;
        if (done.wait (patienceMs))
        {
            // run() has returned; what is left is JUCE closing the thread's handle, a few instructions.
            for (int spins = 0; spins < 10000 && thread.isThreadRunning(); ++spins)
                juce::Thread::yield();
        }
        if (!thread.waitForThreadToExit (patienceMs))
        {
            DBG (thread.getThreadName() << ": still busy after " << patienceMs << " ms, waiting on");
            thread.waitForThreadToExit (-1);
        }
    }

private:
    juce::WaitableEvent done { true };
};
} // namespace synth
