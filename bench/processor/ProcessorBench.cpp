#include "processor/TonvexProcessor.h"

#include <benchmark/benchmark.h>

namespace
{
std::unique_ptr<TonvexProcessor> makeApplicationProcessor()
{
    juce::PluginHostType::jucePlugInClientCurrentWrapperType = juce::AudioProcessor::wrapperType_Standalone;
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
    auto p = std::make_unique<TonvexProcessor>();
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    return p;
}

// Constructing a processor while another keeps the shared banks alive: what a host pays per instance.
void BM_ProcessorConstruct (benchmark::State& state)
{
    auto keeper = makeApplicationProcessor();
    for (auto _ : state)
    {
        auto p = makeApplicationProcessor();
        benchmark::DoNotOptimize (p.get());
        state.PauseTiming();
        p.reset();
        state.ResumeTiming();
    }
}
BENCHMARK (BM_ProcessorConstruct)->Unit (benchmark::kMillisecond);

void BM_ProcessorDestroy (benchmark::State& state)
{
    auto keeper = makeApplicationProcessor();
    for (auto _ : state)
    {
        state.PauseTiming();
        auto p = makeApplicationProcessor();
        state.ResumeTiming();
        p.reset();
    }
}
BENCHMARK (BM_ProcessorDestroy)->Unit (benchmark::kMillisecond);

// The first processor of a process also creates both banks and starts their threads.
void BM_FirstProcessorWithBanks (benchmark::State& state)
{
    for (auto _ : state)
    {
        auto p = makeApplicationProcessor();
        benchmark::DoNotOptimize (p.get());
    }
}
BENCHMARK (BM_FirstProcessorWithBanks)->Unit (benchmark::kMillisecond);
} // namespace
