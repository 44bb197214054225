#include "bench/processor/BlockTimes.h"
#include "bench/processor/DenseChain.h"
#include "processor/Takes.h"

#include <benchmark/benchmark.h>

#include <cstdio>

namespace takebench
{
// Recording a take: what starting one costs the message thread (goal: below 50 ms), and what the
// recording adds to each 512-sample block of the application playing a dense chain with its own
// sound (goal: below 0.5 % of the block on average), in the thread's CPU time.

namespace
{
using benchchain::Build;
using benchchain::rate;

void BM_StartTake (benchmark::State& state)
{
    auto p = benchchain::densePlayer (Build::application, 0);
    p->prepareToPlay (rate, 512);
    for (auto _ : state)
    {
        juce::String error;
        if (!takes::startTake (*p, error))
        {
            state.SkipWithError (error.toRawUTF8());
            return;
        }
        state.PauseTiming();
        takes::stopTake (*p);
        takes::collectTake (*p);
        p->stopTakeWriters();
        state.ResumeTiming();
    }
}
BENCHMARK (BM_StartTake)->Unit (benchmark::kMillisecond)->Iterations (20);

void BM_RecordingShareOfABlock (benchmark::State& state)
{
    constexpr int blockSize = 512;
    const int blocks = (int) (60.0 * rate / blockSize);
    double plain = 0.0, recording = 0.0;

    for (auto _ : state)
    {
        const auto play = [&] (bool record)
        {
            auto p = benchchain::densePlayer (Build::application, benchchain::busiestStyle());
            benchchain::setParameter (*p, "drumsOn", 1.0f);
            p->prepareToPlay (rate, blockSize);
            p->ownPlaying.store (true);
            juce::String error;
            if (record && !takes::startTake (*p, error))
                state.SkipWithError (error.toRawUTF8());
            juce::AudioBuffer<float> audio (2, blockSize);
            juce::MidiBuffer midi;
            midi.ensureSize (1 << 16);
            benchblocks::BlockTimes times ((size_t) blocks, blockSize / rate);
            for (int i = 0; i < blocks; ++i)
            {
                midi.clear();
                times.time ([&]
                            { p->processBlock (audio, midi); });
                // The processor's timer drains the notes on the message thread; here, every 250 ms.
                if (record && i % 23 == 0)
                    p->drainRecordFifo();
            }
            if (record)
            {
                takes::stopTake (*p);
                p->stopTakeWriters();
            }
            return times.averageCpu();
        };
        plain = play (false);
        recording = play (true);
    }
    state.counters["block_cpu_%"] = plain;
    state.counters["recording_block_cpu_%"] = recording;
    state.counters["added_%"] = recording - plain;
    std::printf ("\nA minute of a dense chain in 512-sample blocks: %.3f %% of a block without a take, %.3f %% with one "
                 "(adds %.3f %%)\n",
                 plain, recording, recording - plain);
}
BENCHMARK (BM_RecordingShareOfABlock)->Iterations (1)->Unit (benchmark::kMillisecond);
} // namespace
} // namespace takebench
