#include "processor/TonvexProcessor.h"

#include <benchmark/benchmark.h>

#include <chrono>

// Real-time playback of the MIDI-only plug-in: ten minutes of a dense 32-slot chain with the
// composed melody in the busiest style, timed block by block. The figures are shares of each
// block's duration (goal: average below 0.5 %, worst below 5 %).

namespace
{
std::unique_ptr<TonvexProcessor> makePluginProcessor()
{
    juce::PluginHostType::jucePlugInClientCurrentWrapperType = juce::AudioProcessor::wrapperType_VST3;
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_VST3);
    auto p = std::make_unique<TonvexProcessor>();
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    return p;
}

void setParameter (TonvexProcessor& p, const char* id, float value)
{
    auto* parameter = p.parameters.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

constexpr double rate = 48000.0;

std::unique_ptr<TonvexProcessor> densePlayer (int style, int blockSize)
{
    auto p = makePluginProcessor();
    {
        const juce::SpinLock::ScopedLockType sl (p->progressionLock);
        p->progression.count = theory::maxSlots;
        for (int i = 0; i < theory::maxSlots; ++i)
        {
            theory::Slot s;
            s.degree = (i * 3) % 7;
            s.type = i % 5;
            p->progression.slots[(size_t) i] = s;
        }
    }
    setParameter (*p, "style", (float) style);
    setParameter (*p, "autoMelody", 1.0f);
    setParameter (*p, "underMelody", 1.0f);
    setParameter (*p, "melIntensity", 1.0f);
    setParameter (*p, "melComplexity", 1.0f);
    setParameter (*p, "humanize", 0.5f);
    setParameter (*p, "humanizeVel", 0.5f);
    setParameter (*p, "sync", 0.0f);
    p->regenerateMelody();
    p->prepareToPlay (rate, blockSize);
    p->ownPlaying.store (true);
    return p;
}

// The style whose eight seconds carry the most events.
int busiestStyle()
{
    static const int busiest = []
    {
        int best = 0;
        size_t most = 0;
        for (int style = 0; style < (int) theory::builtinStyles().size(); ++style)
        {
            auto p = densePlayer (style, 512);
            juce::AudioBuffer<float> audio (0, 512);
            juce::MidiBuffer midi;
            size_t events = 0;
            for (int i = 0; i < (int) (8.0 * rate / 512); ++i)
            {
                midi.clear();
                p->processBlock (audio, midi);
                events += (size_t) midi.getNumEvents();
            }
            if (events > most)
            {
                most = events;
                best = style;
            }
        }
        return best;
    }();
    return busiest;
}

void BM_PluginPlaysTenMinutes (benchmark::State& state)
{
    const int blockSize = (int) state.range (0);
    const int style = busiestStyle();
    const double blockSeconds = blockSize / rate;
    double average = 0.0, worst = 0.0;

    for (auto _ : state)
    {
        auto p = densePlayer (style, blockSize);
        juce::AudioBuffer<float> audio (0, blockSize);
        juce::MidiBuffer midi;
        midi.ensureSize (1 << 16);
        const int blocks = (int) (600.0 * rate / blockSize);
        double total = 0.0;
        worst = 0.0;
        for (int i = 0; i < blocks; ++i)
        {
            midi.clear();
            const auto start = std::chrono::steady_clock::now();
            p->processBlock (audio, midi);
            const double seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
            total += seconds;
            worst = std::max (worst, seconds);
        }
        average = total / blocks;
    }

    state.counters["avg_%"] = 100.0 * average / blockSeconds;
    state.counters["worst_%"] = 100.0 * worst / blockSeconds;
    state.SetLabel (theory::builtinStyles()[(size_t) style].name.toStdString());
}
BENCHMARK (BM_PluginPlaysTenMinutes)->Arg (512)->Arg (64)->Iterations (1)->Unit (benchmark::kMillisecond);
} // namespace
