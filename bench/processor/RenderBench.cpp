// What the application's own sound costs, with the samples pack that set-up built: one minute of a
// dense arrangement (chords, bass, melody, drums, reverb) at 48 kHz in 512-sample blocks and the
// ten seconds of quiet reverb tail after its last note; once through the part synthesis over a
// fixed list of notes (with the share of each stage), once through the application's whole
// processBlock playing a dense chain with its sequencer.

#include "bench/processor/BlockTimes.h"
#include "bench/processor/DenseChain.h"
#include "instruments/DrumBank.h"
#include "instruments/SampleBank.h"
#include "instruments/SamplesPack.h"
#include "tests/support/AllocationCounter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <thread>
#include <vector>

namespace renderbench
{
namespace
{
using benchchain::rate;
constexpr int blockSize = 512;
constexpr double bpm = 120.0;
constexpr double loudSeconds = 60.0;
constexpr double tailSeconds = 10.0;

struct Event
{
    juce::int64 sample;
    juce::MidiMessage message;
};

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

juce::int64 threadNanoseconds() noexcept
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (juce::int64) t.tv_sec * 1000000000 + t.tv_nsec;
}

// The pack beside the benchmark's build, chosen for this process before any processor exists:
// whatever ran earlier in the process, the banks made from now on read it.
bool chooseBuiltPack()
{
    const auto pack = juce::File (QL_BINARY_DIR).getChildFile (synth::samplePackFileName);
    return pack.existsAsFile() && synth::setSamplePackFile (pack);
}

// What the processor's banks really read, which is what the figures are about.
juce::String soundSource (TonvexProcessor& p)
{
    const auto& pack = p.sampleBank->samplePack();
    return pack.isMapped() ? "samples pack " + pack.file().getFileName() : juce::String ("synthesis only: no samples pack found");
}

// The grand piano, the double bass, the flute and the first kit, loaded.
bool loadSounds (TonvexProcessor& p)
{
    benchchain::setParameter (p, "chordSound", 0.0f);
    benchchain::setParameter (p, "bassSound", 17.0f);
    benchchain::setParameter (p, "melodySound", 10.0f);
    benchchain::setParameter (p, "drumKit", 0.0f);
    benchchain::setParameter (p, "drumsOn", 1.0f);
    benchchain::setParameter (p, "reverb", 0.5f);

    const bool sampled = p.sampleBank->samplePack().isMapped();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (120);
    auto loaded = [&]
    {
        return p.drumBank->kit (0) != nullptr && (!sampled || (p.sampleBank->loadedSet (0) != nullptr && p.sampleBank->loadedSet (16) != nullptr && p.sampleBank->loadedSet (10) != nullptr));
    };
    while (!loaded() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for (std::chrono::milliseconds (50));
    return loaded();
}

struct Span
{
    double seconds = 0.0; // thread CPU time spent rendering
    double worstBlock = 0.0;
    mixing::StageTimes stages;
    int64_t allocations = 0;

    double total() const
    {
        juce::int64 t = 0;
        for (auto x : stages.ticks)
            t += x;
        return (double) std::max<juce::int64> (1, t);
    }

    double share (mixing::StageTimes::Stage s) const { return 100.0 * (double) stages.ticks[(size_t) s] / total(); }

    void printStages (const char* what) const
    {
        std::printf ("  %s stages: voices %.1f %%, drums %.1f %%, levels/envelopes/mix %.1f %%, reverb %.1f %%, clip and meter %.1f %%\n",
                     what, share (mixing::StageTimes::voices), share (mixing::StageTimes::drums), share (mixing::StageTimes::mix),
                     share (mixing::StageTimes::reverb), share (mixing::StageTimes::clipAndMeter));
    }
};

Span renderSpan (TonvexProcessor& p, const std::vector<Event>& events, size_t& next, juce::int64& position, double audioSeconds)
{
    Span f;
    f.stages.clock = threadNanoseconds;
    p.renderStageTimes = &f.stages;
    juce::AudioBuffer<float> block (2, blockSize);
    const auto end = position + (juce::int64) (audioSeconds * rate);

    testsupport::AllocationCounter counter;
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
    f.allocations = counter.count();
    p.renderStageTimes = nullptr;
    return f;
}

// The part synthesis alone over a fixed list of notes, stage by stage.
void BM_RenderDenseMinute (benchmark::State& state)
{
    chooseBuiltPack();
    auto p = benchchain::makeProcessor (benchchain::Build::application);
    if (!loadSounds (*p))
        state.SkipWithError ("the banks did not load the sounds in two minutes");

    const auto events = denseMinute (loudSeconds);
    Span loud, quiet;

    for (auto _ : state)
    {
        p->prepareToPlay (rate, blockSize);
        size_t next = 0;
        juce::int64 position = 0;
        loud = renderSpan (*p, events, next, position, loudSeconds);
        quiet = renderSpan (*p, events, next, position, tailSeconds);
    }

    const double blockSeconds = blockSize / rate;
    state.counters["cpu_percent"] = 100.0 * loud.seconds / loudSeconds;
    state.counters["worst_block_percent"] = 100.0 * loud.worstBlock / blockSeconds;
    state.counters["tail_cpu_percent"] = 100.0 * quiet.seconds / tailSeconds;
    std::printf ("\nRendering one dense minute at 48 kHz, 512-sample blocks, part synthesis over a list of notes (%s):\n"
                 "  (thread CPU time)\n  loud playing: %.2f %% of one core (goal < 3 %%), worst block %.1f %% of its duration (goal < 25 %%)\n"
                 "  the 10 s of quiet reverb tail after the last note: %.2f %% of one core, %.2f x loud playing (goal: at most 1 x), worst block %.1f %%\n"
                 "  allocations: %lld while loud, %lld in the tail\n",
                 soundSource (*p).toRawUTF8(), 100.0 * loud.seconds / loudSeconds, 100.0 * loud.worstBlock / blockSeconds,
                 100.0 * quiet.seconds / tailSeconds, (quiet.seconds / tailSeconds) / (loud.seconds / loudSeconds),
                 100.0 * quiet.worstBlock / blockSeconds, (long long) loud.allocations, (long long) quiet.allocations);
    loud.printStages ("loud");
    quiet.printStages ("tail");
}
BENCHMARK (BM_RenderDenseMinute)->Unit (benchmark::kMillisecond)->Iterations (1);

// The application's whole processBlock: the sequencer playing a dense chain in the busiest style
// with the composed melody and drums, rendered with the pack and reverb; then the transport stops
// and the last notes ring out for ten seconds.
void BM_ApplicationPlaysDenseChain (benchmark::State& state)
{
    chooseBuiltPack();
    const int style = benchchain::busiestStyle();
    auto p = benchchain::densePlayer (benchchain::Build::application, style);
    if (!loadSounds (*p))
        state.SkipWithError ("the banks did not load the sounds in two minutes");

    const double blockSeconds = blockSize / rate;
    const auto loudBlocks = (size_t) (loudSeconds / blockSeconds), tailBlocks = (size_t) (tailSeconds / blockSeconds);
    benchblocks::BlockTimes loud (loudBlocks, blockSeconds), tail (tailBlocks, blockSeconds);
    int64_t allocations = 0;
    float loudPeak = 0.0f, tailPeak = 0.0f;

    for (auto _ : state)
    {
        p->prepareToPlay (rate, blockSize);
        p->ownPlaying.store (true);
        juce::AudioBuffer<float> audio (2, blockSize);
        juce::MidiBuffer midi;
        midi.ensureSize (1 << 16);

        testsupport::AllocationCounter counter;
        for (size_t i = 0; i < loudBlocks; ++i)
        {
            midi.clear();
            loud.time ([&]
                       { p->processBlock (audio, midi); });
            loudPeak = std::max (loudPeak, audio.getMagnitude (0, blockSize));
        }
        p->ownPlaying.store (false);
        for (size_t i = 0; i < tailBlocks; ++i)
        {
            midi.clear();
            tail.time ([&]
                       { p->processBlock (audio, midi); });
            if (i + 1 == tailBlocks)
                tailPeak = audio.getMagnitude (0, blockSize);
        }
        allocations = counter.count();
    }

    state.counters["avg_cpu_%"] = loud.averageCpu();
    state.counters["worst_cpu_%"] = loud.worstCpu();
    state.counters["tail_avg_cpu_%"] = tail.averageCpu();
    state.counters["allocations"] = (double) allocations;
    state.SetLabel (benchchain::styleName (style));
    std::printf ("\nThe application's processBlock playing a dense 32-slot chain in %s (%s), 512-sample blocks at 48 kHz:\n"
                 "  one minute of playing:  %s\n"
                 "  the 10 s after it stops: %s\n"
                 "  tail average %.2f x playing; peak while playing %.2f, in the last tail block %.3g; allocations by the blocks: %lld\n",
                 benchchain::styleName (style), soundSource (*p).toRawUTF8(), loud.summary().c_str(), tail.summary().c_str(),
                 tail.averageCpu() / std::max (1.0e-9, loud.averageCpu()), (double) loudPeak, (double) tailPeak, (long long) allocations);
}
BENCHMARK (BM_ApplicationPlaysDenseChain)->Unit (benchmark::kMillisecond)->Iterations (1);
} // namespace
} // namespace renderbench
