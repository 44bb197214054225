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
} // namespace synth
