/*
 * Measures what making and destroying a processor costs, both in a process that is already warm
 * and in a fresh one. The warm benchmarks time one half of the life cycle by pausing the clock
 * around the other, or time both together. For the fresh case, two scenarios are registered by
 * name, and the benchmarks at the end ask for the median figures of several processes running that
 * scenario, then publish and print them.
 */
#include "bench/FirstOfProcess.h"
#include "bench/processor/DenseChain.h"

#include <benchmark/benchmark.h>

#include <cstdio>

namespace processorbench
{
namespace
{
using benchchain::Build;
using benchchain::makeProcessor;

// Constructing a processor while another keeps the shared banks alive: what a host pays per instance.
void BM_ProcessorConstruct (benchmark::State& state)
{
    auto keeper = makeProcessor (Build::application);
    for (auto _ : state)
    {
        auto p = makeProcessor (Build::application);
        benchmark::DoNotOptimize (p.get());
        // Destruction is kept out of the figure by resetting inside the pause; left to the end of
        // the scope, it would run with the clock going again.
        state.PauseTiming();
        p.reset();
        state.ResumeTiming();
    }
}
BENCHMARK (BM_ProcessorConstruct)->Unit (benchmark::kMillisecond);

// The counterpart of the construction benchmark: the keeper stays alive, so the timed reset never
// ends the last processor and the cost of shutting down the shared banks stays out.
void BM_ProcessorDestroy (benchmark::State& state)
{
    auto keeper = makeProcessor (Build::application);
    for (auto _ : state)
    {
        state.PauseTiming();
        auto p = makeProcessor (Build::application);
        state.ResumeTiming();
        p.reset();
    }
}
BENCHMARK (BM_ProcessorDestroy)->Unit (benchmark::kMillisecond);

// The only processor of the process, made and destroyed again: it creates both banks and starts
// their threads, and its end stops them.
void BM_OnlyProcessorWithBanks (benchmark::State& state)
{
    // No keeper here, and p dies at the end of each pass with the clock running, so the time
    // covers construction and destruction together.
    for (auto _ : state)
    {
        auto p = makeProcessor (Build::application);
        benchmark::DoNotOptimize (p.get());
    }
}
BENCHMARK (BM_OnlyProcessorWithBanks)->Unit (benchmark::kMillisecond);

// The first processor of a fresh process, as a host loading the plug-in or the application starting
// meets it: the constant tables, the banks and their threads are all made now.
firstofprocess::Figures firstProcessor (Build build)
{
    const double faults0 = firstofprocess::threadPageFaults();
    const double wall0 = firstofprocess::wallMilliseconds(), cpu0 = firstofprocess::threadMilliseconds();
    auto p = makeProcessor (build);
    // These readings end the construction span and begin the destruction span, so one pair of
    // clocks serves both.
    const double wall1 = firstofprocess::wallMilliseconds(), cpu1 = firstofprocess::threadMilliseconds();
    const double faults1 = firstofprocess::threadPageFaults();
    p.reset();
    const double wall2 = firstofprocess::wallMilliseconds(), cpu2 = firstofprocess::threadMilliseconds();
    // The names are looked up again when the summary is printed, so a name changed here has to
    // change there too.
    return { { "construct_wall_ms", wall1 - wall0 }, { "construct_cpu_ms", cpu1 - cpu0 }, { "construct_page_faults", faults1 - faults0 }, { "destroy_wall_ms", wall2 - wall1 }, { "destroy_cpu_ms", cpu2 - cpu1 } };
}

// The scenario name is the only link to the benchmark that asks for it below, so both strings must
// stay equal.
const firstofprocess::Register firstPlugin ("processor-plugin", []
                                            { return firstProcessor (Build::plugin); });
const firstofprocess::Register firstApplication ("processor-application", []
                                                 { return firstProcessor (Build::application); });

// Works through fresh processes because this one can meet its first processor only once, and
// earlier benchmarks may have used that up. The benchmark's own time covers the whole set of runs;
// the counters hold the result.
void firstProcessorOfAProcess (benchmark::State& state, const char* scenario, const char* what)
{
    // With seven runs the median is the fourth value in order, so up to three slow starts cannot
    // push it above the slowest of the others.
    constexpr int runs = 7;
    firstofprocess::Figures figures;
    for (auto _ : state)
        figures = firstofprocess::medianFigures (scenario, runs);
    // Leaves before the counters and the summary, so a failed run is reported as an error and not
    // as zeros.
    if (figures.empty())
    {
        state.SkipWithError ("the fresh processes gave no figures");
        return;
    }
    for (const auto& [name, value] : figures)
        state.counters[name] = value;
    std::printf ("\nThe first %s of a process (median of %d fresh processes; goal: under 2 ms):\n"
                 "  construction %.2f ms wall, %.2f ms CPU, %.0f page faults; destruction %.2f ms wall, %.2f ms CPU\n",
                 what, runs, figures["construct_wall_ms"], figures["construct_cpu_ms"], figures["construct_page_faults"],
                 figures["destroy_wall_ms"], figures["destroy_cpu_ms"]);
}

void BM_FirstProcessorOfAProcess_Plugin (benchmark::State& state) { firstProcessorOfAProcess (state, "processor-plugin", "plug-in processor"); }
BENCHMARK (BM_FirstProcessorOfAProcess_Plugin)->Unit (benchmark::kMillisecond)->Iterations (1);

void BM_FirstProcessorOfAProcess_Application (benchmark::State& state) { firstProcessorOfAProcess (state, "processor-application", "application processor"); }
// A single iteration is enough, since each one already starts seven processes and replaces the
// figures of the one before.
BENCHMARK (BM_FirstProcessorOfAProcess_Application)->Unit (benchmark::kMillisecond)->Iterations (1);
} // namespace
} // namespace processorbench
