#include "instruments/DrumKits.h"
#include "instruments/DrumSynthesis.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace drumkitsbench
{
namespace
{
const drums::PackSource noPack = []
{ return static_cast<const synth::SamplePack*> (nullptr); };

// All 102 takes of the 808 machine: what a first switch to that kit costs the drum bank's thread.
void BM_Synthesise808Kit (benchmark::State& state)
{
    for (auto _ : state)
    {
        auto kit = drums::buildKit (2, noPack);
        benchmark::DoNotOptimize (kit.get());
    }
}
BENCHMARK (BM_Synthesise808Kit)->Unit (benchmark::kMillisecond);

// A sampled kit without its pack: the 909 stand-ins plus the heaviest processing variant (IDM).
void BM_IdmKitWithoutPack (benchmark::State& state)
{
    for (auto _ : state)
    {
        auto kit = drums::buildKit (6, noPack);
        benchmark::DoNotOptimize (kit.get());
    }
}
BENCHMARK (BM_IdmKitWithoutPack)->Unit (benchmark::kMillisecond);

// The longest single take (the crash, 2.2 s of metallic noise).
void BM_SynthesiseCrash (benchmark::State& state)
{
    std::vector<float> out;

    for (auto _ : state)
    {
        drums::synthesizeDrum (out, 808, 9, 2, 0);
        benchmark::DoNotOptimize (out.data());
    }
}
BENCHMARK (BM_SynthesiseCrash)->Unit (benchmark::kMillisecond);
} // namespace
} // namespace drumkitsbench
