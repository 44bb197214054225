#include "core/RhythmFigures.h"
#include "core/Styles.h"

#include <benchmark/benchmark.h>

namespace stylesbench
{
// Parsing every built-in style the way the one-time build does.
static void BM_ParseAllBuiltinStyles (benchmark::State& state)
{
    for (auto _ : state)
    {
        for (const auto& row : theory::builtinStyleRows())
        {
            auto chords = theory::parsePattern (row.chords, row.meter);
            auto bass = theory::parsePattern (row.bass, row.meter);
            benchmark::DoNotOptimize (chords);
            benchmark::DoNotOptimize (bass);
        }
    }
}
BENCHMARK (BM_ParseAllBuiltinStyles)->Unit (benchmark::kMicrosecond);

// The three figure lists that rhythmForMeter hands out.
static void BM_BuildRhythmLists (benchmark::State& state)
{
    for (auto _ : state)
    {
        for (const char* meter : { "4/4", "3/4", "6/8" })
        {
            auto list = theory::buildRhythmTables (meter);
            benchmark::DoNotOptimize (list);
        }
    }
}
BENCHMARK (BM_BuildRhythmLists)->Unit (benchmark::kMicrosecond);

// What the audio callback does at the start of every block once the tables exist.
static void BM_PerBlockLookups (benchmark::State& state)
{
    theory::initStyleTables();
    float styleValue = 0.0f;
    int figure = 0;
    for (auto _ : state)
    {
        const auto& style = theory::currentStyle (styleValue, nullptr);
        const auto& bass = theory::rhythmForMeter (figure, 4.0, 1.0);
        benchmark::DoNotOptimize (&style);
        benchmark::DoNotOptimize (&bass);
        styleValue = styleValue >= 61.0f ? 0.0f : styleValue + 1.0f;
        figure = (figure + 1) % theory::numRhythmFigures;
    }
}
BENCHMARK (BM_PerBlockLookups);
} // namespace stylesbench
