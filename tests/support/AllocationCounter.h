#pragma once

// Counts heap allocations made by the current thread, for tests that check real-time code.
//
// The test program replaces the global operator new (in AllocationCounter.cpp, the only place
// that does so); the replacement counts only while an AllocationCounter is alive on the calling
// thread, so other threads and other tests are unaffected.
//
//     warmUp();
//     testsupport::AllocationCounter counter;
//     playOneBlock();
//     EXPECT_EQ (counter.count(), 0);

#include <cstdint>

namespace testsupport
{

class AllocationCounter
{
public:
    AllocationCounter() noexcept;
    ~AllocationCounter();

    AllocationCounter (const AllocationCounter&) = delete;
    AllocationCounter& operator= (const AllocationCounter&) = delete;

    /** Allocations made on this thread since this counter was created. */
    int64_t count() const noexcept;

private:
    int64_t startCount = 0;
};

} // namespace testsupport
