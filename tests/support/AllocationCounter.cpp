#include "tests/support/AllocationCounter.h"

#include <cstdlib>
#include <new>

// Every heap allocation of the test program is counted at the C allocator, so that malloc, calloc
// and realloc (the framework's containers grow with realloc) count as well as operator new. With
// AddressSanitizer or ThreadSanitizer, whose allocator serves every one of them, its allocation hook
// counts (replacing malloc under them breaks their start-up); without
// it, the program's own malloc, calloc and realloc count and hand over to the C library's. The
// replaced operator new allocates with malloc, so it is counted there. Only allocations made while
// a counter is active on the calling thread count.

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define QL_COUNT_IN_SANITIZER_HOOK 1
// From the sanitizer runtime's allocator interface (its header is not installed with every compiler).
extern "C" int __sanitizer_install_malloc_and_free_hooks (void (*) (const volatile void*, std::size_t),
                                                          void (*) (const volatile void*));
extern "C" void __sanitizer_print_stack_trace();
#else
#define QL_COUNT_IN_SANITIZER_HOOK 0
#endif

namespace
{
thread_local int activeCounters = 0; // plain ints: no dynamic initialisation on new threads
thread_local int64_t allocationsHere = 0;
thread_local bool tracing = false;

// With QL_TRACE_COUNTED_ALLOCATIONS set (and the sanitizer's runtime), every counted allocation
// prints where it was made: the quickest way to find what allocates on the audio thread.
[[maybe_unused]] bool traceWanted() noexcept
{
    static const bool wanted = std::getenv ("QL_TRACE_COUNTED_ALLOCATIONS") != nullptr;
    return wanted;
}

void countAllocation() noexcept
{
    if (activeCounters <= 0 || tracing)
        return;
    ++allocationsHere;
#if defined(__SANITIZE_ADDRESS__)
    if (traceWanted())
    {
        tracing = true;
        __sanitizer_print_stack_trace();
        tracing = false;
    }
#endif
}

#if QL_COUNT_IN_SANITIZER_HOOK
void onMalloc (const volatile void*, std::size_t)
{
    countAllocation();
}
void onFree (const volatile void*) {}

[[maybe_unused]] const bool hooksInstalled = __sanitizer_install_malloc_and_free_hooks (onMalloc, onFree) != 0;
#endif

void* allocate (std::size_t size)
{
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
    // posix_memalign is not replaced below; with the sanitizer its hook counts it.
    if (!QL_COUNT_IN_SANITIZER_HOOK)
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

#if !QL_COUNT_IN_SANITIZER_HOOK
extern "C"
{
    void* __libc_malloc (std::size_t);
    void* __libc_calloc (std::size_t, std::size_t);
    void* __libc_realloc (void*, std::size_t);

    void* malloc (std::size_t size) __THROW
    {
        countAllocation();
        return __libc_malloc (size);
    }

    void* calloc (std::size_t count, std::size_t size) __THROW
    {
        countAllocation();
        return __libc_calloc (count, size);
    }

    void* realloc (void* p, std::size_t size) __THROW
    {
        countAllocation();
        return __libc_realloc (p, size);
    }
}
#endif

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
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    return allocateNoThrow ([size]
                            { return allocate (size); });
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    return allocateNoThrow ([size]
                            { return allocate (size); });
}
void* operator new (std::size_t size, std::align_val_t a) { return allocateAligned (size, a); }
void* operator new[] (std::size_t size, std::align_val_t a) { return allocateAligned (size, a); }
void* operator new (std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
    return allocateNoThrow ([size, a]
                            { return allocateAligned (size, a); });
}
void* operator new[] (std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
    return allocateNoThrow ([size, a]
                            { return allocateAligned (size, a); });
}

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
