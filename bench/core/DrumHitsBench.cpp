#include "core/DrumHits.h"
#include "core/DrumStyles.h"

#include <benchmark/benchmark.h>

#include <array>

namespace drumhitsbench
{
namespace
{

// 32 bars asked for block by block, as the audio callback does at 120 BPM and 512 samples
// per block at 48 kHz (0.0213 quarter notes a block), over the busiest groove.
void drumHitsBlocksOver32Bars (benchmark::State& state)
{
    theory::initDrumTables();
    const auto& style = theory::drumStyles()[(size_t) theory::drumStyleByName ("IDM")];
    const double blockBeats = 512.0 / 48000.0 * 2.0;
    const double end = 32 * 4.0;
    std::array<theory::DrumHit, 64> hits {};

    for (auto _ : state)
    {
        int total = 0;
        for (double t = 0.0; t < end; t += blockBeats)
            total += theory::drumHits (style, t, t + blockBeats, 4.0, 1.0, 0.0, 0.0, 8.0, 0.9f, 0.3f,
                                       hits.data(), (int) hits.size());
        benchmark::DoNotOptimize (total);
        benchmark::DoNotOptimize (hits);
    }
}
BENCHMARK (drumHitsBlocksOver32Bars);

// 32 bars in one request, as the MIDI export asks for them.
void drumHitsWhole32Bars (benchmark::State& state)
{
    theory::initDrumTables();
    const auto& style = theory::drumStyles()[(size_t) theory::drumStyleByName ("IDM")];
    for (auto _ : state)
    {
        int total = 0;
        theory::drumHits (style, 0.0, 128.0, 4.0, 1.0, 0.0, 0.0, 8.0, 0.9f, 0.3f,
                          [&] (const theory::DrumHit& hit)
                          { total += hit.sound; });
        benchmark::DoNotOptimize (total);
    }
}
BENCHMARK (drumHitsWhole32Bars);

} // namespace
} // namespace drumhitsbench
