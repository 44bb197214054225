#pragma once

#include "instruments/InstrumentTable.h"
#include "instruments/ProcessShared.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace synth
{

class SamplePack;

// One decoded sound: one note of one velocity layer, stored as int16 scaled to its own peak.
struct SampleZone
{
    std::vector<int16_t> data[2]; // channel 1 empty for a mono sound
    int32_t channelCount = 0; // 0 = no sound
    int32_t length = 0; // samples per channel
    float scale = 0.0f; // int16 value * scale = the level the sample had before conversion
};

// The sounds of one sampled table row. Immutable once published to the voices.
struct SampleSet
{
    int32_t lowestNote = 0;
    int32_t zoneCount = 0;
    int32_t layers = 1;
    SampleZone zones[maxLayers][maxZones];
    int32_t loopStart[maxLayers][maxZones] = {}; // 0 without a loop
    int32_t loopEnd[maxLayers][maxZones] = {}; // exclusive: playback jumps back on reaching it; 0 without a loop
    double sampleRate = 44100.0;
    float gain = 1.0f;
};

// Number of leading samples to drop so that at most 32 samples stay ahead of the first one whose
// magnitude reaches 0.002 (nothing is dropped when that sample lies at position 32 or earlier).
int leadingSilenceToDrop (const float* channel0, int length) noexcept;

struct LoopPoints
{
    int32_t start = 0;
    int32_t end = 0;
    int32_t newLength = 0; // length of the sound after looping (unchanged when no loop was made)
};

// Gives a sustained sound of `length` samples its seamless loop: an equal-power cross-fade of the
// material before the loop start into the end of the loop, the sound cut two samples after the
// loop end. Returns start = end = 0 (and the sound untouched) when the sound is too short.
LoopPoints makeSeamlessLoop (float* const* channels, int channelCount, int length, double sampleRate) noexcept;

// The process-wide loader of the sampled instruments ("Quellory samples"). Processors add providers
// that name the table rows they use; the thread decodes the rows' sounds from the samples pack and
// publishes each finished set in a slot that voices read without locking. Sets are never unloaded
// while the bank lives. The thread asks the providers when a client comes and when woken through
// notify(), which an owner calls whenever its providers may answer differently; in between it
// sleeps without waking.
class SampleBank : public juce::Thread
{
public:
    using Provider = std::function<int()>;

    static constexpr int slotCount = 64;

    // Starts the loader thread at once. `pack` replaces the process-wide samples pack (tests and
    // tools); it must outlive the bank. With null the process-wide pack is loaded on first need.
    explicit SampleBank (const SamplePack* pack = nullptr);

    // The pack this bank decodes its sounds from: the one given, or the process-wide pack as it
    // was when the bank first needed one. It never changes after that, so every set of one bank
    // comes from the same pack. May find and map the pack (first call of the process).
    const SamplePack& samplePack();

    // Stops the thread without ever killing it (it checks for the request between zones), then
    // frees every set.
    ~SampleBank() override;

    // Appends the owner's providers and wakes the thread. Message thread.
    void addClient (const void* owner, std::vector<Provider> providers);

    // Removes every entry of the owner. No provider of the owner runs after this returns.
    void removeClient (const void* owner);

    // The published set of a table row, or null. Lock-free; safe on the audio thread.
    const SampleSet* loadedSet (int index) const noexcept
    {
        if (index < 0 || index >= slotCount)
            return nullptr;

        return slots[(size_t) index].load (std::memory_order_acquire);
    }

    // Builds the set of one row from `pack`. `shouldStop` is asked between zones; when it answers
    // true the half-built set is dropped and null returned.
    static std::unique_ptr<SampleSet> buildSet (const InstrumentDef& row, const SamplePack& pack,
                                                const std::function<bool()>& shouldStop);

    // Tries the 4000 ms the loader is granted to stop, then keeps waiting rather than killing it.
    static constexpr int stopWaitMs = 4000;

private:
    void run() override;
    void loadRow (int index);

    struct Client
    {
        const void* owner = nullptr;
        std::vector<Provider> providers;
    };

    std::vector<Client> clients;
    juce::CriticalSection clientLock;
    std::array<std::atomic<SampleSet*>, slotCount> slots;
    std::vector<std::unique_ptr<SampleSet>> ownedSets;
    juce::CriticalSection loadLock;

    std::atomic<const SamplePack*> chosenPack;
    LoaderEnd end;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SampleBank)
};

// The process-wide bank: shared while anyone holds it (its thread running), created again with a
// new thread after the last holder let it go.
std::shared_ptr<SampleBank> acquireSampleBank();

} // namespace synth
