#pragma once

#include <juce_core/juce_core.h>

#include <array>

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
        items[(size_t) (scope.blockSize1 > 0 ? scope.startIndex1 : scope.startIndex2)] = item;
        return true;
    }

    bool pop (T& item) noexcept
    {
        const auto scope = fifo.read (1);
        if (scope.blockSize1 + scope.blockSize2 < 1)
            return false;
        item = items[(size_t) (scope.blockSize1 > 0 ? scope.startIndex1 : scope.startIndex2)];
        return true;
    }

    int size() const noexcept { return fifo.getNumReady(); }
    void clear() noexcept { fifo.reset(); }

    static constexpr int capacity = Capacity;

private:
    juce::AbstractFifo fifo { Capacity };
    std::array<T, (size_t) Capacity> items {};
};
