#pragma once

#include "instruments/DrumKits.h"
#include "instruments/ProcessShared.h"

#include <juce_core/juce_core.h>

#include <pthread.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace drums
{

// A recursive mutex with priority inheritance: a processor's constructor or destructor waiting on the
// bank thread lends it its priority instead of being held up by anything in between.
class PriorityMutex
{
public:
    PriorityMutex();
    ~PriorityMutex();

    PriorityMutex (const PriorityMutex&) = delete;
    PriorityMutex& operator= (const PriorityMutex&) = delete;

    void lock() noexcept;
    void unlock() noexcept;
    bool try_lock() noexcept;

private:
    pthread_mutex_t mutex;
};

// What one processor wants loaded: the kit index it needs now, or -1 for none.
struct Provider
{
    const void* owner; // only compared
    std::function<int()> fn;
};

inline constexpr int kitSlotCount = 8;

// The one drum-kit loader of the process: its thread asks the providers which kits are wanted and
// builds those not loaded yet, when a provider comes and when woken through notify(), which an
// owner calls whenever its provider may answer differently; in between it sleeps without waking. Finished kits are published through atomic slots
// that the audio thread reads without locking; a slot is filled once and kits are never unloaded,
// so a pointer read from a slot stays valid for as long as the bank lives.
class Bank final : public juce::Thread
{
public:
    // `packSource` names the samples pack the sampled kits read (the process-wide pack by default).
    explicit Bank (PackSource packSource = processSamplePack);

    // Stops the thread without ever killing it: a load in progress stops at its next sound.
    ~Bank() override;

    void addProvider (const void* owner, std::function<int()> fn);
    void removeProviders (const void* owner);

    // Audio thread: the published kit of index k, or null while it is not loaded (or k is outside
    // the slots). Lock-free.
    const Kit* kit (int k) const noexcept
    {
        return k >= 0 && k < kitSlotCount ? slots[(size_t) k].load (std::memory_order_acquire) : nullptr;
    }

    // The pack this bank's sampled kits read: what its source gave when first asked, kept for the
    // bank's life so that all its kits come from one pack. Null for none.
    const synth::SamplePack* samplePack();

    // Kit indexes in the order they were loaded (the contents of `kits`).
    std::vector<int> loadedKits() const;

    void run() override;

    std::vector<Provider> providers;
    mutable PriorityMutex providerLock;
    std::array<std::atomic<Kit*>, kitSlotCount> slots;
    std::vector<std::unique_ptr<Kit>> kits;
    mutable PriorityMutex loadLock;

private:
    // Only the destructor stops the thread: juce::Thread::stopThread with a time-out kills a thread
    // that is late, which could leave loadLock held and a kit half written.
    using juce::Thread::stopThread;

    friend void loadKit (Bank& bank, int kitIndex);
    const PackSource packSource;
    std::atomic<const synth::SamplePack*> chosenPack { nullptr };
    std::atomic<bool> packChosen { false };
    std::mutex packChoiceLock;
    synth::LoaderEnd end;
};

// Bank thread only: builds kit `kitIndex` and publishes it in its slot, unless the slot is already
// filled or the thread is asked to stop before the kit is complete.
void loadKit (Bank& bank, int kitIndex);

// The process-wide bank: shared while anyone holds it (its thread running), created again with a
// new thread after the last holder let it go.
std::shared_ptr<Bank> acquireBank();

} // namespace drums
