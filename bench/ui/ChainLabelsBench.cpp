#include "ui/palettes/ChordLabels.h"
#include "ui/chain/ModulationRoutes.h"
#include "ui/chain/ProgressionEdits.h"

#include <benchmark/benchmark.h>

namespace chainlabelsbench
{
namespace
{
// A full chain of diatonic and chromatic chords with a key change every eight slots: what the
// palettes and the chain view label on every paint.
theory::Progression fullChainWithKeyChanges()
{
    theory::Progression p;
    for (int i = 0; i < theory::maxSlots; ++i)
    {
        theory::Slot s;
        s.degree = (i * 3) % 7;
        s.type = i % 5;
        s.chromatic = i % 4 == 3;
        s.rootSemi = (i * 5) % 12;
        s.quality = (i * 7) % 27;
        s.bassSemi = i % 6 == 0 ? 4 : -1;
        if (i % 8 == 4)
        {
            s.keyTo = (i * 7) % 12;
            s.keyMode = i % 9;
        }
        p.slots[(size_t) p.count++] = s;
    }
    return p;
}
} // namespace

// Every slot's key and chord symbol, as one paint of the chain view needs them (target: under 50 µs).
static void BM_LabelAllSlotsOfAFullChain (benchmark::State& state)
{
    const auto chain = fullChainWithKeyChanges();
    for (auto _ : state)
    {
        for (int i = 0; i < chain.count; ++i)
        {
            auto key = chords::keyInEffect (chain, i, 2, 1);
            auto label = chords::chordLabelInKey (chain, i, 2, 1);
            benchmark::DoNotOptimize (key);
            benchmark::DoNotOptimize (label);
        }
    }
}
BENCHMARK (BM_LabelAllSlotsOfAFullChain)->Unit (benchmark::kMicrosecond);

static void BM_KeyInEffectAllSlots (benchmark::State& state)
{
    const auto chain = fullChainWithKeyChanges();
    for (auto _ : state)
        for (int i = 0; i < chain.count; ++i)
        {
            auto key = chords::keyInEffect (chain, i, 2, 1);
            benchmark::DoNotOptimize (key);
        }
}
BENCHMARK (BM_KeyInEffectAllSlots)->Unit (benchmark::kMicrosecond);

// A key change at the start of a full chain: every slot up to the next change is rewritten.
static void BM_KeyChangeOnAFullChain (benchmark::State& state)
{
    const auto chain = fullChainWithKeyChanges();
    for (auto _ : state)
    {
        auto copy = chain;
        chords::setKeyChange (copy, 0, 2, 1, 7, 4);
        benchmark::DoNotOptimize (copy);
    }
}
BENCHMARK (BM_KeyChangeOnAFullChain)->Unit (benchmark::kMicrosecond);

static void BM_AllRoutesFromOneKey (benchmark::State& state)
{
    for (auto _ : state)
        for (int to = 0; to < 12 * theory::numModes; ++to)
        {
            auto routes = chords::modulationRoutes (0, 0, to % 12, to / 12);
            benchmark::DoNotOptimize (routes);
        }
}
BENCHMARK (BM_AllRoutesFromOneKey)->Unit (benchmark::kMicrosecond);
} // namespace chainlabelsbench
