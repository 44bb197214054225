#include "tests/support/AllocationCounter.h"

#include <cstdlib>
#include <new>

// The replaced global allocation functions of the test program. They allocate with malloc (or
// aligned_alloc) as usual and, while a counter is active on the calling thread, count each call.

namespace
{
thread_local int activeCounters = 0;      // plain ints: no dynamic initialisation on new threads
thread_local int64_t allocationsHere = 0;

void countAllocation() noexcept
{
    if (activeCounters > 0)
        ++allocationsHere;
}

void* allocate (std::size_t size)
{
    countAllocation();

    for (;;)
    {
        if (void* p = std::malloc (size == 0 ? 1 : size))
            return p;

        if (auto handler = std::get_new_handler())
            handler();
        else
            throw std::bad_alloc();
    }
}

void* allocateAligned (std::size_t size, std::align_val_t alignment)
{
    countAllocation();

    const auto align = static_cast<std::size_t> (alignment) < sizeof (void*) ? sizeof (void*)
                                                                              : static_cast<std::size_t> (alignment);
    for (;;)
    {
        void* p = nullptr;

        if (posix_memalign (&p, align, size == 0 ? 1 : size) == 0)
            return p;

        if (auto handler = std::get_new_handler())
            handler();
        else
            throw std::bad_alloc();
    }
}

template <typename Allocator>
void* allocateNoThrow (Allocator&& allocator) noexcept
{
    try
    {
        return allocator();
    }
    catch (...)
    {
        return nullptr;
    }
}
} // namespace

namespace testsupport
{
AllocationCounter::AllocationCounter() noexcept
{
    ++activeCounters;
    startCount = allocationsHere;
}

AllocationCounter::~AllocationCounter()
{
    --activeCounters;
}

int64_t AllocationCounter::count() const noexcept
{
    return allocationsHere - startCount;
}
} // namespace testsupport

void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept { return allocateNoThrow ([size] { return allocate (size); }); }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept { return allocateNoThrow ([size] { return allocate (size); }); }
void* operator new (std::size_t size, std::align_val_t a) { return allocateAligned (size, a); }
void* operator new[] (std::size_t size, std::align_val_t a) { return allocateAligned (size, a); }
void* operator new (std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept { return allocateNoThrow ([size, a] { return allocateAligned (size, a); }); }
void* operator new[] (std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept { return allocateNoThrow ([size, a] { return allocateAligned (size, a); }); }

void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
void operator delete (void* p, const std::nothrow_t&) noexcept { std::free (p); }
void operator delete[] (void* p, const std::nothrow_t&) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free (p); }
