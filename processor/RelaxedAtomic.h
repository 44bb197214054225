#pragma once

#include <atomic>

// A value that one thread writes and others read with no order to keep against anything else (the
// selection the interface sets and the audio thread looks at every block, the interface settings a
// host's restore sets while the panel looks at them): every read and write is a relaxed atomic
// access, so it reads and assigns like a plain value.
template <typename T>
class RelaxedAtomic
{
public:
    constexpr RelaxedAtomic (T initial = T {}) noexcept : value (initial) {}
    RelaxedAtomic (const RelaxedAtomic&) = delete;

    T load() const noexcept { return value.load (std::memory_order_relaxed); }
    void store (T v) noexcept { value.store (v, std::memory_order_relaxed); }

    operator T() const noexcept { return load(); }
    RelaxedAtomic& operator= (T v) noexcept
    {
        store (v);
        return *this;
    }
    RelaxedAtomic& operator= (const RelaxedAtomic& other) noexcept
    {
        store (other.load());
        return *this;
    }

private:
    std::atomic<T> value;
    static_assert (std::atomic<T>::is_always_lock_free, "the audio thread reads it");
};
