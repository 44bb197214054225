#include "tests/processor/StateTestSupport.h"

#include <benchmark/benchmark.h>

namespace statebench
{
namespace
{
// A full state: 32 slots, three sections, a user style and rhythm, a kept melody.
void BM_StateSaveFull (benchmark::State& state)
{
    auto p = statetest::makeProcessor();
    statetest::fillEverything (*p);
    for (auto _ : state)
    {
        juce::MemoryBlock block;
        p->getStateInformation (block);
        benchmark::DoNotOptimize (block.getData());
    }
}
BENCHMARK (BM_StateSaveFull)->Unit (benchmark::kMillisecond);

void BM_StateRestoreFull (benchmark::State& state)
{
    auto p = statetest::makeProcessor();
    statetest::fillEverything (*p);
    const auto saved = statetest::stateOf (*p);
    for (auto _ : state)
        p->setStateInformation (saved.getData(), (int) saved.getSize());
}
BENCHMARK (BM_StateRestoreFull)->Unit (benchmark::kMillisecond);

// One undo sample of an unchanged state: a save, a reduction and a comparison.
void BM_UndoTickUnchanged (benchmark::State& state)
{
    auto p = statetest::makeProcessor();
    statetest::fillEverything (*p);
    p->undoTick();
    for (auto _ : state)
        p->undoTick();
}
BENCHMARK (BM_UndoTickUnchanged)->Unit (benchmark::kMillisecond);

void BM_VariantSwitch (benchmark::State& state)
{
    auto p = statetest::makeProcessor();
    statetest::fillEverything (*p);
    int next = 1;
    for (auto _ : state)
    {
        p->switchVariant (next);
        next = (next + 1) % 3;
    }
}
BENCHMARK (BM_VariantSwitch)->Unit (benchmark::kMillisecond);
} // namespace
} // namespace statebench
