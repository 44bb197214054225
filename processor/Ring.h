#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <cstring>
#include <type_traits>

// Inline room for N items that nothing writes before an item is stored in it. A new processor
// holds several large queues it may never fill; zeroing them would make the system hand over every
// page of them at construction, which is most of what making a processor costs. Items go in and
// out by copy, so they must be trivially copyable.
template <typename T, size_t N>
class UntouchedSlots
{
public:
    static_assert (std::is_trivially_copyable_v<T>, "slots are filled and read by copying bytes");

    void store (size_t index, const T& item) noexcept { std::memcpy (bytes + index * sizeof (T), &item, sizeof (T)); }

    T load (size_t index) const noexcept
    {
        T item;
        std::memcpy (&item, bytes + index * sizeof (T), sizeof (T));
        return item;
    }

private:
    alignas (T) unsigned char bytes[N * sizeof (T)];
};

// A single-producer, single-consumer ring of fixed capacity between the interface and the audio
// thread (or back). Storage is inline, so neither side ever allocates; a full ring drops the new
// item, and a ring of capacity N holds at most N - 1 items.
template <typename T, int Capacity>
class Ring
{
public:
    bool push (const T& item) noexcept
    {
        const auto scope = fifo.write (1);
        if (scope.blockSize1 + scope.blockSize2 < 1)
            return false;
        items.store ((size_t) (scope.blockSize1 > 0 ? scope.startIndex1 : scope.startIndex2), item);
        return true;
    }

    bool pop (T& item) noexcept
    {
        const auto scope = fifo.read (1);
        if (scope.blockSize1 + scope.blockSize2 < 1)
            return false;
        item = items.load ((size_t) (scope.blockSize1 > 0 ? scope.startIndex1 : scope.startIndex2));
        return true;
    }

    int size() const noexcept { return fifo.getNumReady(); }
    void clear() noexcept { fifo.reset(); }

    static constexpr int capacity = Capacity;

private:
    juce::AbstractFifo fifo { Capacity };
    UntouchedSlots<T, (size_t) Capacity> items;
};
