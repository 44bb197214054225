#include "bench/processor/BlockTimes.h"
#include "bench/processor/DenseChain.h"
#include "tests/support/AllocationCounter.h"

#include <benchmark/benchmark.h>

#include <cstdio>

namespace playbackbench
{
// Real-time playback without sound of its own: ten minutes of a dense 32-slot chain with the
// composed melody in the busiest style, timed block by block, in the MIDI-only plug-in and in the
// application with its output mode set to "MIDI only" (drums on, reverb at half). The figures are
// shares of each block's duration (goals: average below 0.5 % for the plug-in and 0.1 % for the
// application in MIDI-only mode, worst below 5 %), in the thread's CPU time and on the wall clock,
// with every allocation the blocks make counted (goal: none).

namespace
{
using benchchain::Build;
using benchchain::rate;

void playTenMinutes (benchmark::State& state, Build build)
{
    const int blockSize = (int) state.range (0);
    const int style = benchchain::busiestStyle();
    const int blocks = (int) (600.0 * rate / blockSize);
    benchblocks::BlockTimes times ((size_t) blocks, blockSize / rate);
    int64_t allocations = 0;

    for (auto _ : state)
    {
        auto p = benchchain::densePlayer (build, style);
        if (build == Build::application)
        {
            benchchain::setParameter (*p, "midiOut", 2.0f);
            benchchain::setParameter (*p, "drumsOn", 1.0f);
            benchchain::setParameter (*p, "reverb", 0.5f);
        }
        p->prepareToPlay (rate, blockSize);
        p->ownPlaying.store (true);
        juce::AudioBuffer<float> audio (build == Build::plugin ? 0 : 2, blockSize);
        juce::MidiBuffer midi;
        midi.ensureSize (1 << 16);

        testsupport::AllocationCounter counter;
        for (int i = 0; i < blocks; ++i)
        {
            midi.clear();
            times.time ([&]
                        { p->processBlock (audio, midi); });
        }
        allocations = counter.count();
    }

    state.counters["avg_cpu_%"] = times.averageCpu();
    state.counters["p99.9_cpu_%"] = times.cpuPercentile (0.999);
    state.counters["worst_cpu_%"] = times.worstCpu();
    state.counters["worst_wall_%"] = times.worstWall();
    state.counters["allocations"] = (double) allocations;
    state.SetLabel (benchchain::styleName (style));
    std::printf ("\n%s, %d-sample blocks, ten minutes of %s:\n  %s\n  allocations by the blocks: %lld\n",
                 build == Build::plugin ? "Plug-in" : "Application in MIDI-only mode", blockSize,
                 benchchain::styleName (style), times.summary().c_str(), (long long) allocations);
}

void BM_PluginPlaysTenMinutes (benchmark::State& state) { playTenMinutes (state, Build::plugin); }
BENCHMARK (BM_PluginPlaysTenMinutes)->Arg (512)->Arg (64)->Iterations (1)->Unit (benchmark::kMillisecond);

void BM_ApplicationMidiOnlyPlaysTenMinutes (benchmark::State& state) { playTenMinutes (state, Build::application); }
BENCHMARK (BM_ApplicationMidiOnlyPlaysTenMinutes)->Arg (512)->Iterations (1)->Unit (benchmark::kMillisecond);
} // namespace
} // namespace playbackbench
