/*
 * Checks that allocations through operator new and the C allocator are counted once each while a
 * counter lives on the calling thread. Each counter starts from zero at its creation, and freeing
 * memory takes nothing off.
 */
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <thread>
#include <vector>

namespace
{
TEST (AllocationCounter, CountsOnlyThisThreadWhileAlive)
{
    auto before = std::make_unique<int> (1); // not counted: no counter yet

    testsupport::AllocationCounter counter;
    EXPECT_EQ (counter.count(), 0);

    auto one = std::make_unique<int> (2);
    EXPECT_EQ (counter.count(), 1);

    std::vector<double> values;
    values.reserve (100);
    EXPECT_EQ (counter.count(), 2);

    {
        testsupport::AllocationCounter inner;
        auto array = std::make_unique<int[]> (10);
        EXPECT_EQ (inner.count(), 1);
    }
    // The inner counter's allocation counts for the outer one too: 2 + 1 = 3.
    EXPECT_EQ (counter.count(), 3);

    // Another thread's allocations are its own business (the thread object itself is counted here).
    const auto beforeThread = counter.count();
    std::thread other ([]
                       { for (int i = 0; i < 10; ++i) std::make_unique<int> (i); });
    other.join();
    // What std::thread allocates for itself depends on the library, so this is a limit; the other
    // thread's ten would exceed it.
    EXPECT_LE (counter.count() - beforeThread, 2);
}

TEST (AllocationCounter, AlignedAndNoThrowFormsAreCountedAndFreed)
{
    struct alignas (64) Wide
    {
        double values[8];
    };

    testsupport::AllocationCounter counter;
    auto wide = std::make_unique<Wide>();
    EXPECT_EQ (reinterpret_cast<std::uintptr_t> (wide.get()) % 64, 0u);

    int* plain = new (std::nothrow) int (3);
    ASSERT_NE (plain, nullptr);
    delete plain;

    EXPECT_EQ (counter.count(), 2);
}
} // namespace

TEST (AllocationCounter, CountsTheCAllocatorToo)
{
    // The framework's containers grow with realloc; such growth must not go unseen.
    testsupport::AllocationCounter counter;
    // The volatile pointers keep the compiler from removing allocations whose memory is never
    // used.
    void* volatile a = std::malloc (16);
    void* volatile b = std::calloc (4, 8);
    void* volatile c = std::realloc (a, 4096);
    const auto counted = counter.count();
    std::free (c);
    std::free (b);
    EXPECT_EQ (counted, 3);
}
