/*
 * Times the offline MIDI export, the event rendering behind it and the recording of a long take.
 * The two MIDI cases share makeFullChain, which fills the slots before it composes the melody from
 * them. The take case starts from a plain application processor, feeds the writers at a fixed pace
 * and counts the blocks they did not accept.
 */
#include "core/Melody.h"
#include "processor/MidiFileExport.h"
#include "processor/Takes.h"
#include "processor/TonvexProcessor.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

namespace exportbench
{
namespace
{
std::unique_ptr<TonvexProcessor> makeApplication()
{
    juce::PluginHostType::jucePlugInClientCurrentWrapperType = juce::AudioProcessor::wrapperType_Standalone;
    // Applies to the processor constructed next, so it is reset straight after.
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
    auto p = std::make_unique<TonvexProcessor>();
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    return p;
}

// A full chain of 32 slots with a composed melody and drums, humanised.
std::unique_ptr<TonvexProcessor> makeFullChain()
{
    auto p = makeApplication();
    p->progression.count = theory::maxSlots;
    for (int i = 0; i < theory::maxSlots; ++i)
    {
        auto& s = p->progression.slots[(size_t) i];
        s = {};
        s.degree = (i * 3) % 7;
        s.type = i % 5;
        // Slots alternate between 1 and 2 bars, which makes 48 bars over 32 slots.
        s.bars = 1.0 + (i % 2);
    }
    p->param.autoMelody->store (1.0f);
    p->param.drumsOn->store (1.0f);
    p->param.drumComplexity->store (0.8f);
    p->param.humanize->store (0.3f);
    p->param.humanizeVel->store (0.3f);
    theory::MelodySettings settings;
    // Composed here directly with default settings, and only after the slots are filled, since it
    // reads them.
    p->melodyEvents = theory::composeMelody (p->progression, settings);
    return p;
}

void BM_ExportFullChainMidi (benchmark::State& state)
{
    auto p = makeFullChain();
    const bool multiTrack = state.range (0) != 0;
    juce::int64 bytes = 0;
    for (auto _ : state)
    {
        const auto file = offline::exportProgressionMidi (*p, multiTrack, -1);
        // SkipWithError does not leave the loop body, so the size is still read, and is zero for a
        // missing file.
        if (!file.existsAsFile())
            state.SkipWithError ("the export failed");
        bytes = file.getSize();
    }
    state.counters["file_bytes"] = (double) bytes;
    state.counters["melody_notes"] = (double) p->melodyEvents.size();
}
BENCHMARK (BM_ExportFullChainMidi)->Arg (0)->Arg (1)->ArgName ("multiTrack")->Unit (benchmark::kMillisecond);

// Ten minutes of a take (mix and four stems, 512-frame blocks at 44100 Hz) handed to the writers as
// an audio thread would, but `speed` times faster than real time: a stricter test of the disk path.
void BM_TenMinuteTake (benchmark::State& state)
{
    const int speed = (int) state.range (0);
    constexpr int block = 512;
    constexpr double rate = 44100.0;
    // 600 s at 44100 Hz in blocks of 512 come to 51679 whole blocks.
    const int blocks = (int) (10.0 * 60.0 * rate / block);
    // A block lasts 11.61 ms, so at 20 times real time one is due about every 0.58 ms.
    const auto period = std::chrono::duration<double> (block / rate / speed);

    for (auto _ : state)
    {
        state.PauseTiming();
        auto p = makeApplication();
        p->prepareToPlay (rate, block);
        juce::String error;
        if (!takes::startTake (*p, error))
        {
            state.SkipWithError (error.toRawUTF8());
            return;
        }
        juce::AudioBuffer<float> out (2, block);
        for (int i = 0; i < block; ++i)
            for (int ch = 0; ch < 2; ++ch)
                out.setSample (ch, i, 0.2f * (float) std::sin (i * 0.05 + ch));
        state.ResumeTiming();

        auto due = std::chrono::steady_clock::now();
        int dropped = 0;
        for (int b = 0; b < blocks; ++b)
        {
            // The count of mix frames is compared across the call: if it has not moved, the mix
            // block was dropped.
            const auto before = p->takeWriters.mixFramesWritten.load();
            // The same buffer serves as the mix and as all four stems, so each block is written
            // five times.
            takes::writeTakeAudio (*p, out, { &out, &out, &out, &out }, block);
            dropped += p->takeWriters.mixFramesWritten.load() == before ? 1 : 0;
            // The due time advances from the start of the run, not from now. After a late block
            // sleep_until returns at once, so the loop catches up instead of drifting.
            due += std::chrono::duration_cast<std::chrono::steady_clock::duration> (period);
            std::this_thread::sleep_until (due);
        }
        // Stopped inside the timed part, so finishing the files counts too. The returned line is
        // searched for reported drops.
        const auto line = p->stopTakeWriters();
        state.counters["dropped_mix_blocks"] = dropped;
        state.counters["stem_drops_logged"] = line.contains ("dropped") ? 1 : 0;
        // Only the mix file is measured. Its size times five stands for the mix and four stems.
        state.counters["take_MB"] = (double) (takes::takeMixFile().getSize() * 5) / 1.0e6;
    }
}
// The thread mostly sleeps, so wall time is what counts. At speed 20 the single iteration lasts
// about 30 s.
BENCHMARK (BM_TenMinuteTake)->Arg (20)->ArgName ("timesRealTime")->Unit (benchmark::kSecond)->Iterations (1)->UseRealTime();
} // namespace

namespace
{
// The rendering alone, without the file: what the walk, the drums and the melody cost.
void BM_RenderFullChainEvents (benchmark::State& state)
{
    // Built once, outside the loop, so composing the melody is not part of the figure.
    auto p = makeFullChain();
    int events = 0;
    for (auto _ : state)
        events = offline::renderChainEvents (*p, -1).getNumEvents();
    state.counters["events"] = events;
}
BENCHMARK (BM_RenderFullChainEvents)->Unit (benchmark::kMillisecond);
} // namespace
} // namespace exportbench
