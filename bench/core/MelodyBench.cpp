#include "core/Melody.h"

#include <benchmark/benchmark.h>

namespace melodybench
{
namespace
{

// A full chain: 32 slots of one bar, with a key change, a chromatic chord and a rest, as the
// processor hands it over when the user has filled the chain.
theory::Progression fullChain (double barsPerSlot)
{
    theory::Progression chain;
    chain.count = theory::maxSlots;
    for (int i = 0; i < theory::maxSlots; ++i)
    {
        auto& slot = chain.slots[(size_t) i];
        slot.degree = (i * 4) % 7;
        slot.type = i % 4 == 3 ? 3 : 0;
        slot.bars = barsPerSlot;
        slot.rest = i == 13;
        slot.chromatic = i == 22;
        slot.rootSemi = 10;
        slot.quality = 7;
    }
    chain.slots[16].keyTo = 7;
    chain.slots[16].keyMode = 1;
    return chain;
}

// The busiest free settings: sixteenths, wide range, one candidate draw per allowed pitch.
void composeMelody32Slots (benchmark::State& state)
{
    const auto chain = fullChain (1.0);
    theory::MelodySettings settings;
    settings.melIntensity = 0.9f;
    settings.melComplexity = 1.0f;
    settings.melRhythm = (int32_t) state.range (0);

    for (auto _ : state)
    {
        auto notes = theory::composeMelody (chain, settings);
        benchmark::DoNotOptimize (notes.data());
        state.counters["notes"] = (double) notes.size();
    }
}
BENCHMARK (composeMelody32Slots)->DenseRange (0, 5)->Unit (benchmark::kMicrosecond);

// The default parameters over the longest chain: 32 slots of 8 bars, capped at the melody limit.
void composeMelody32LongSlots (benchmark::State& state)
{
    const auto chain = fullChain (8.0);
    theory::MelodySettings settings;

    for (auto _ : state)
    {
        auto notes = theory::composeMelody (chain, settings);
        benchmark::DoNotOptimize (notes.data());
        state.counters["notes"] = (double) notes.size();
    }
}
BENCHMARK (composeMelody32LongSlots)->Unit (benchmark::kMicrosecond);

// A user rhythm of sixteenths with a fixed degree on every other step over 32 bars.
void composeMelody32SlotsUserRhythm (benchmark::State& state)
{
    const auto chain = fullChain (1.0);
    theory::MelodySettings settings;
    settings.userSteps = { 1, 1, 2, 0, 1, 1, 2, 0, 1, 1, 1, 1, 4, 0, 0, 0 };
    settings.userDegrees = { 0, 99, 2, 99, -1, 99, 1, 99, 0, 99, 3, 99, -2, 99, 99, 99 };

    for (auto _ : state)
    {
        auto notes = theory::composeMelody (chain, settings);
        benchmark::DoNotOptimize (notes.data());
        state.counters["notes"] = (double) notes.size();
    }
}
BENCHMARK (composeMelody32SlotsUserRhythm)->Unit (benchmark::kMicrosecond);

} // namespace
} // namespace melodybench
