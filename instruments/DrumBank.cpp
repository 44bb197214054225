/*
 * Builds drum kits on one background thread and publishes them to other threads as plain pointers.
 * The thread asks the registered providers what they want, loads each wanted kit whose slot is
 * still empty, then sleeps until notified. A kit joins the owning list before its pointer enters a
 * slot, and the slots are emptied before the kits are freed. One lock guards the providers and
 * another guards loading and the kit list, so registering a provider does not wait for a build.
 */
#include "instruments/DrumBank.h"

#include "instruments/ProcessShared.h"

#include <algorithm>
#include <mutex>

namespace drums
{

PriorityMutex::PriorityMutex()
{
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init (&attributes);
    // The owning thread may lock again, and must then unlock as many times.
    pthread_mutexattr_settype (&attributes, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutexattr_setprotocol (&attributes, PTHREAD_PRIO_INHERIT);
    pthread_mutex_init (&mutex, &attributes);
    pthread_mutexattr_destroy (&attributes);
}

PriorityMutex::~PriorityMutex()
{
    pthread_mutex_destroy (&mutex);
}

void PriorityMutex::lock() noexcept
{
    pthread_mutex_lock (&mutex);
}

void PriorityMutex::unlock() noexcept
{
    pthread_mutex_unlock (&mutex);
}

bool PriorityMutex::try_lock() noexcept
{
    // Any non-zero result, a mutex held by another thread included, means not acquired.
    return pthread_mutex_trylock (&mutex) == 0;
}

//==============================================================================================

Bank::Bank (PackSource source)
    : juce::Thread ("Quellory drums"), packSource (std::move (source))
{
    for (auto& slot : slots)
        slot.store (nullptr, std::memory_order_release);
}

Bank::~Bank()
{
    // Never killed (see stopThread in the header): loads check for the stop request between sounds,
    // so waiting for the thread to finish by itself is short.
    end.stop (*this, 4000);

    // Emptied first, so that kit() answers null before the kits themselves are freed.
    for (auto& slot : slots)
        slot.store (nullptr, std::memory_order_release);

    {
        const std::lock_guard<PriorityMutex> guard (loadLock);

        while (!kits.empty()) // last loaded first
            kits.pop_back();
    }
}

const synth::SamplePack* Bank::samplePack()
{
    // A separate flag is needed because null is a valid choice. Its acquire load pairs with the
    // release store below, which makes the chosen pointer visible too.
    if (packChosen.load (std::memory_order_acquire))
        return chosenPack.load (std::memory_order_acquire);
    const std::lock_guard<std::mutex> guard (packChoiceLock);
    // Another thread may have chosen while this one waited for the lock.
    if (!packChosen.load (std::memory_order_relaxed))
    {
        chosenPack.store (packSource ? packSource() : nullptr, std::memory_order_release);
        packChosen.store (true, std::memory_order_release);
    }
    return chosenPack.load (std::memory_order_acquire);
}

void Bank::addProvider (const void* owner, std::function<int()> fn)
{
    {
        const std::lock_guard<PriorityMutex> guard (providerLock);
        providers.push_back ({ owner, std::move (fn) });
    }

    // The signal stays set until the thread waits, so a provider added during a load is not
    // missed.
    notify();
}

void Bank::removeProviders (const void* owner)
{
    // run() calls the providers under this same lock, so once another thread returns from here,
    // none of the callbacks removed is still running.
    const std::lock_guard<PriorityMutex> guard (providerLock);
    providers.erase (std::remove_if (providers.begin(), providers.end(),
                                     [owner] (const Provider& p)
                                     { return p.owner == owner; }),
                     providers.end());
}

std::vector<int> Bank::loadedKits() const
{
    const std::lock_guard<PriorityMutex> guard (loadLock);
    std::vector<int> order;

    for (const auto& k : kits)
        order.push_back (k->kitIndex);

    return order;
}

void Bank::run()
{
    const synth::LoaderEnd::Finished finished (end);
    std::vector<int> wanted;

    while (!threadShouldExit())
    {
        wanted.clear();

        {
            const std::lock_guard<PriorityMutex> guard (providerLock);

            for (const auto& provider : providers)
                wanted.push_back (provider.fn ? provider.fn() : -1);
        }

        for (const int k : wanted)
        {
            // The bounds come first because kit() also answers null for an index outside the
            // slots. A kit wanted twice is loaded once, as the second request finds its slot
            // filled.
            if (k >= 0 && k < (int) buildKitTable().size() && kit (k) == nullptr)
                loadKit (*this, k);

            if (threadShouldExit())
                return;
        }

        // Until a provider comes or an owner's wish changes (notify()), or the bank ends.
        wait (-1);
    }
}

void loadKit (Bank& bank, int kitIndex)
{
    // Held through the whole build, so loadedKits() waits for a load in progress.
    const std::lock_guard<PriorityMutex> guard (bank.loadLock);

    if (kitIndex < 0 || kitIndex >= kitSlotCount || bank.slots[(size_t) kitIndex].load (std::memory_order_acquire) != nullptr)
        return;

    auto built = buildKit (
        kitIndex, [&bank]
        { return bank.samplePack(); },
        [&bank]
        { return bank.threadShouldExit(); });

    if (built == nullptr)
        return; // stopping, or no such kit

    // Taken before the move, which leaves `built` empty.
    Kit* published = built.get();
    bank.kits.push_back (std::move (built));
    // The release store pairs with the acquire load in kit(): whoever sees the pointer also sees
    // finished buffers.
    bank.slots[(size_t) kitIndex].store (published, std::memory_order_release);
}

std::shared_ptr<Bank> acquireBank()
{
    return synth::ProcessShared<Bank>::acquire ([]
                                                {
        std::shared_ptr<Bank> created (new Bank());
        created->startThread();
        return created; });
}

} // namespace drums
