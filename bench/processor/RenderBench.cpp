// What the application's own sound costs: one minute of a dense arrangement (chords, bass, melody,
// drums, reverb) at 48 kHz in 512-sample blocks, then the quiet reverb tail after it.

#include "instruments/DrumBank.h"
#include "instruments/SampleBank.h"
#include "instruments/SamplesPack.h"
#include "processor/TonvexProcessor.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <thread>
#include <vector>

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;
constexpr double bpm = 120.0;

struct Event
{
    juce::int64 sample;
    juce::MidiMessage message;
};

void setParameter (TonvexProcessor& p, const juce::String& id, float value)
{
    auto* parameter = p.parameters.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

// A busy minute at 120 bpm: four-note chords on every eighth, bass on eighths, melody on
// sixteenths, kick, snare and sixteenth hi-hats with an open hi-hat per bar.
std::vector<Event> denseMinute (double seconds)
{
    std::vector<Event> events;
    const double sixteenth = 60.0 / bpm / 4.0;
    auto note = [&] (int channel, int n, int velocity, double at, double length)
    {
        events.push_back ({ (juce::int64) (at * rate), juce::MidiMessage::noteOn (channel, n, (juce::uint8) velocity) });
        events.push_back ({ (juce::int64) ((at + length) * rate), juce::MidiMessage::noteOff (channel, n) });
    };
    const int chordRoots[] { 60, 57, 53, 55 };
    for (int step = 0; step * sixteenth < seconds - 1.0; ++step)
    {
        const double t = step * sixteenth;
        const int root = chordRoots[(step / 16) % 4];
        if (step % 2 == 0)
        {
            for (int offset : { 0, 4, 7, 11 })
                note (1, root + offset, 80 + (step % 4) * 5, t, 2 * sixteenth * 0.9);
            note (2, root - 24 + (step % 4 == 2 ? 7 : 0), 100, t, 2 * sixteenth * 0.8);
        }
        note (3, root + 12 + (step * 5) % 12, 90, t, sixteenth * 0.9);
        note (10, 42, 60 + (step % 4) * 15, t, 0.05);
        if (step % 4 == 0)
            note (10, 36, 120, t, 0.05);
        if (step % 8 == 4)
            note (10, 38, 110, t, 0.05);
        if (step % 16 == 14)
            note (10, 46, 100, t, 0.05);
    }
    std::stable_sort (events.begin(), events.end(), [] (const auto& a, const auto& b)
                      { return a.sample < b.sample; });
    return events;
}

struct Figures
{
    double seconds = 0.0; // time spent rendering
    double worstBlock = 0.0;
    mixing::StageTimes stages;
};

// The machine running the benchmarks is shared, so time is counted as this thread's CPU time:
// what the rendering costs, not how long it waited for a core.
juce::int64 threadNanoseconds() noexcept
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (juce::int64) t.tv_sec * 1000000000 + t.tv_nsec;
}

Figures renderSpan (TonvexProcessor& p, const std::vector<Event>& events, size_t& next, juce::int64& position, double audioSeconds)
{
    Figures f;
    f.stages.clock = threadNanoseconds;
    p.renderStageTimes = &f.stages;
    juce::AudioBuffer<float> block (2, blockSize);
    const auto end = position + (juce::int64) (audioSeconds * rate);

    for (; position < end; position += blockSize)
    {
        // As the sequencer does at the start of every block.
        p.generatedMidi.clear();
        p.playedMidi.clear();
        while (next < events.size() && events[next].sample < position + blockSize)
        {
            p.generatedMidi.addEvent (events[next].message, (int) std::max<juce::int64> (0, events[next].sample - position));
            ++next;
        }
        const auto start = threadNanoseconds();
        block.clear();
        p.splitParts();
        p.renderParts (block);
        const double spent = (double) (threadNanoseconds() - start) * 1.0e-9;
        f.seconds += spent;
        f.worstBlock = std::max (f.worstBlock, spent);
    }
    p.renderStageTimes = nullptr;
    return f;
}

std::unique_ptr<TonvexProcessor> makeApplicationProcessor()
{
    juce::PluginHostType::jucePlugInClientCurrentWrapperType = juce::AudioProcessor::wrapperType_Standalone;
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
    auto p = std::make_unique<TonvexProcessor>();
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    return p;
}

void BM_RenderDenseMinute (benchmark::State& state)
{
    const auto pack = juce::File (QL_BINARY_DIR).getChildFile (synth::samplePackFileName);
    if (pack.existsAsFile())
        synth::setSamplePackFile (pack);
    const bool sampled = synth::loadSamplePack().isMapped();

    auto p = makeApplicationProcessor();
    setParameter (*p, "chordSound", 0.0f); // grand piano
    setParameter (*p, "bassSound", 17.0f); // double bass pizzicato
    setParameter (*p, "melodySound", 10.0f); // flute
    setParameter (*p, "drumKit", 0.0f);
    setParameter (*p, "drumsOn", 1.0f);
    setParameter (*p, "reverb", 0.5f);

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (120);
    auto loaded = [&]
    {
        return p->drumBank->kit (0) != nullptr && (!sampled || (p->sampleBank->loadedSet (0) != nullptr && p->sampleBank->loadedSet (16) != nullptr && p->sampleBank->loadedSet (10) != nullptr));
    };
    while (!loaded() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for (std::chrono::milliseconds (50));

    const double minute = 60.0, tail = 20.0;
    const auto events = denseMinute (minute);
    Figures loud, quiet;

    for (auto _ : state)
    {
        p->prepareToPlay (rate, blockSize);
        size_t next = 0;
        juce::int64 position = 0;
        loud = renderSpan (*p, events, next, position, minute);
        quiet = renderSpan (*p, events, next, position, tail);
    }

    auto activeVoices = [] (juce::Synthesiser& synth)
    {
        int n = 0;
        for (int i = 0; i < synth.getNumVoices(); ++i)
            n += synth.getVoice (i)->isVoiceActive() ? 1 : 0;
        return n;
    };
    std::printf ("\nvoices still active after the tail: chords %d, bass %d, melody %d\n", activeVoices (p->chordSynth),
                 activeVoices (p->bassSynth), activeVoices (p->melodySynth));
    const double blockSeconds = blockSize / rate;
    const double total = (double) std::max<juce::int64> (1, [&]
                                                         { juce::int64 t = 0; for (auto x : loud.stages.ticks) t += x; return t; }());
    auto share = [&] (mixing::StageTimes::Stage s)
    { return 100.0 * (double) loud.stages.ticks[(size_t) s] / total; };

    state.counters["cpu_percent"] = 100.0 * loud.seconds / minute;
    state.counters["worst_block_percent"] = 100.0 * loud.worstBlock / blockSeconds;
    state.counters["tail_cpu_percent"] = 100.0 * quiet.seconds / tail;
    const double tailTotal = (double) std::max<juce::int64> (1, [&]
                                                             { juce::int64 t = 0; for (auto x : quiet.stages.ticks) t += x; return t; }());
    auto tailShare = [&] (mixing::StageTimes::Stage s)
    { return 100.0 * (double) quiet.stages.ticks[(size_t) s] / tailTotal; };
    std::printf ("\nRendering one dense minute at 48 kHz, 512-sample blocks (%s):\n"
                 "  (thread CPU time)\n  real-time factor %.2f %% of one core (goal < 3 %%), worst block %.1f %% of its duration (goal < 25 %%)\n"
                 "  stages: voices %.1f %%, drums %.1f %%, levels/envelopes/mix %.1f %%, reverb %.1f %%, clip and meter %.1f %%\n"
                 "  quiet reverb tail afterwards: %.2f %% of one core (%.2f x the dense minute per second)\n",
                 sampled ? "samples pack" : "synthesis only", 100.0 * loud.seconds / minute, 100.0 * loud.worstBlock / blockSeconds,
                 share (mixing::StageTimes::voices), share (mixing::StageTimes::drums), share (mixing::StageTimes::mix),
                 share (mixing::StageTimes::reverb), share (mixing::StageTimes::clipAndMeter),
                 100.0 * quiet.seconds / tail, (quiet.seconds / tail) / (loud.seconds / minute));
    std::printf ("  tail stages: voices %.1f %%, drums %.1f %%, levels/envelopes/mix %.1f %%, reverb %.1f %%, clip and meter %.1f %%\n",
                 tailShare (mixing::StageTimes::voices), tailShare (mixing::StageTimes::drums), tailShare (mixing::StageTimes::mix),
                 tailShare (mixing::StageTimes::reverb), tailShare (mixing::StageTimes::clipAndMeter));
}
BENCHMARK (BM_RenderDenseMinute)->Unit (benchmark::kMillisecond)->Iterations (1);
} // namespace
