// The chord analysis's stages over long inputs at 11025 Hz on one core, with the time of each stage
// (the same figures QL_AC_TIMES prints) as counters in milliseconds per analysis.

#include "analysis/ChordAnalysis.h"

#include "tests/analysis/Signals.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <string>

namespace analysisbench
{
namespace
{
enum class Input
{
    music, // chords changing every bar over a beat of clicks, with a little noise
    musicOnAGrid, // the same, hinted as a rendered MIDI file would be
    noise,
    silence,
    click
};

// The noise starts from fixed seeds, so an input is the same on every run and timings can be
// compared.
std::vector<float> makeInput (Input input, double seconds)
{
    const size_t count = signals::samplesFor (seconds);
    switch (input)
    {
        case Input::music:
        case Input::musicOnAGrid:
        {
            std::vector<std::vector<int>> beats;
            // One entry per beat: four chords held for four beats each make a list of 16.
            for (const auto& chord : std::vector<std::vector<int>> { { 48, 60, 64, 67 }, { 45, 57, 60, 64 }, { 41, 57, 60, 65 }, { 43, 55, 59, 62 } })
                for (int b = 0; b < 4; ++b)
                    beats.push_back (chord);
            auto samples = signals::beatChords (beats, 112.0, count);
            const auto clicks = signals::clicks (112.0, count);
            unsigned state = 7;
            for (size_t i = 0; i < count; ++i)
            {
                // The unsigned product wraps, which keeps the generator going. Dividing by 2^32
                // and taking off 0.5 gives -0.5 up to 0.5, scaled here to 0.005 either way; seed 7
                // first yields about -0.0026.
                state = state * 1664525u + 1013904223u;
                samples[i] += 0.3f * clicks[i] + 0.01f * (float) ((double) state / 4294967296.0 - 0.5);
            }
            return samples;
        }
        case Input::noise:
        {
            std::vector<float> samples (count);
            unsigned state = 3;
            for (auto& x : samples)
            {
                state = state * 1664525u + 1013904223u;
                x = (float) ((double) state / 4294967296.0 - 0.5);
            }
            return samples;
        }
        case Input::silence:
            return signals::silence (count);
        case Input::click:
        {
            auto samples = signals::silence (count);
            samples[count / 2] = 1.0f;
            return samples;
        }
    }
    return {};
}

// The samples are made before the timed loop, so generating them is not measured. Google Benchmark
// may call this several times with different iteration counts; the totals are local, so each call
// starts from zero.
void BM_AnalysisStages (benchmark::State& state, Input input, double seconds)
{
    const auto samples = makeInput (input, seconds);
    audiochords::Hints hints;
    if (input == Input::musicOnAGrid)
    {
        // This must equal the tempo makeInput gives the chords and clicks, or the exact hint would
        // contradict the signal.
        hints.tempo = 112.0;
        hints.tempoExact = true;
        hints.gridFromZero = true;
    }

    std::map<std::string, double> stageSeconds;
    std::vector<std::string> order;
    audiochords::StageData data;
    audiochords::Result result;
    for (auto _ : state)
    {
        result = audiochords::analyseSamples (samples, signals::rate, hints, data);
        // Figures of one stage are summed over the iterations, and order notes each stage once,
        // when first met. As data is reused, the sums hold only while data.times carries just the
        // latest analysis.
        for (const auto& t : data.times)
        {
            if (stageSeconds.count (t.stage) == 0)
                order.push_back (t.stage);
            stageSeconds[t.stage] += t.seconds;
        }
    }
    for (const auto& stage : order)
    {
        auto name = stage + "_ms";
        std::replace (name.begin(), name.end(), ' ', '_');
        // kAvgIterations divides the total by the iteration count: 2.5 seconds over 10 iterations
        // shows as 250 ms.
        state.counters[name] = benchmark::Counter (1000.0 * stageSeconds[stage], benchmark::Counter::kAvgIterations);
    }
    state.counters["tempo_bpm"] = result.tempo;
    state.counters["beats"] = (double) data.beatTimes.size();
    // Seconds of audio analysed per second of run time: 180 seconds of input at 0.5 seconds an
    // iteration gives 360.
    state.counters["realtime_x"] = benchmark::Counter (seconds, benchmark::Counter::kIsIterationInvariantRate);
    state.SetLabel (("key " + std::to_string (result.key) + (result.mode == 0 ? " major" : " minor") + ", " + result.error.toStdString()).c_str());
}

// MinTime keeps this case iterating for at least two seconds; the cases below use the library's
// current setting.
BENCHMARK_CAPTURE (BM_AnalysisStages, music_3min, Input::music, 180.0)->Unit (benchmark::kMillisecond)->MinTime (2.0);
BENCHMARK_CAPTURE (BM_AnalysisStages, music_on_a_grid_3min, Input::musicOnAGrid, 180.0)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (BM_AnalysisStages, music_4min, Input::music, 240.0)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (BM_AnalysisStages, noise_4min, Input::noise, 240.0)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (BM_AnalysisStages, silence_4min, Input::silence, 240.0)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (BM_AnalysisStages, single_click_4min, Input::click, 240.0)->Unit (benchmark::kMillisecond);
} // namespace
} // namespace analysisbench
