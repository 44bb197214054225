#include "instruments/SamplesPack.h"
#include "instruments/SamplesPackWriter.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace samplespackbench
{
namespace
{
// The pack the build's set-up made beside the programs, or else a generated one of the same
// shape (about 1600 entries of a few kilobytes).
juce::File benchPack()
{
    const auto built = juce::File (QL_BINARY_DIR).getChildFile (synth::samplePackFileName);

    if (built.existsAsFile())
        return built;

    static const juce::File generated = []
    {
        auto file = juce::File::getSpecialLocation (juce::File::tempDirectory)
                        .getNonexistentChildFile ("bench-pack", ".samples");
        synth::SamplesPackWriter writer;
        juce::Random random (7);

        for (int i = 0; i < 1600; ++i)
        {
            juce::MemoryBlock data ((size_t) (2000 + random.nextInt (6000)));
            random.fillBitsRandomly (data.getData(), data.getSize());
            writer.add ("generated_" + std::to_string (i) + "_v" + std::to_string (i % 3) + "_ogg", std::move (data));
        }

        writer.writeToFile (file);
        return file;
    }();

    return generated;
}

// Mapping, validating and indexing the whole pack, as the first loader does once per process.
void BM_OpenAndValidatePack (benchmark::State& state)
{
    const auto file = benchPack();
    size_t keys = 0;

    for (auto _ : state)
    {
        synth::SamplePack pack;
        const bool ok = pack.open (file);
        benchmark::DoNotOptimize (ok);
        keys = pack.keyCount();
    }

    state.counters["keys"] = (double) keys;
    state.counters["MB"] = (double) file.getSize() / 1.0e6;
}
BENCHMARK (BM_OpenAndValidatePack)->Unit (benchmark::kMillisecond);

// Looking up every key of the pack, as the loaders do before each decode.
void BM_LookUpEveryKey (benchmark::State& state)
{
    synth::SamplePack pack;
    pack.open (benchPack());
    std::vector<std::string> keys;

    for (const auto& entry : pack.index)
        keys.push_back (entry.first);

    for (auto _ : state)
        for (const auto& key : keys)
            benchmark::DoNotOptimize (pack.find (key));

    state.SetItemsProcessed ((int64_t) state.iterations() * (int64_t) keys.size());
}
BENCHMARK (BM_LookUpEveryKey)->Unit (benchmark::kMicrosecond);
} // namespace
} // namespace samplespackbench
