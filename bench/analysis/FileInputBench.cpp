// Reading files for the chord analysis: decoding and averaging down a 3-minute 44.1 kHz stereo file
// in each container, and rendering a 3-minute MIDI file to sines. The files are made once per run in
// a temporary folder (MP3 and M4A with Debian's ffmpeg command).

#include "analysis/FileInput.h"

#include "tests/analysis/AudioFiles.h"

#include <benchmark/benchmark.h>

namespace fileinputbench
{
namespace
{
constexpr double rate = 44100.0, seconds = 180.0;

// A folder of this run's files, removed when the run ends.
struct BenchFolder
{
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("quellory-bench-files", "");
    BenchFolder() { folder.createDirectory(); }
    ~BenchFolder() { folder.deleteRecursively(); }
};

juce::File benchFolder()
{
    static const BenchFolder files;
    return files.folder;
}

// The 3-minute file of an extension, made on first use; an empty File when it cannot be made.
juce::File threeMinuteFile (const juce::String& extension)
{
    const auto wav = benchFolder().getChildFile ("song.wav");
    if (!wav.existsAsFile())
        analysistest::writeAudio (wav, rate, 2, (juce::int64) (seconds * rate), analysistest::chord ({ 48, 60, 64, 67 }, rate));
    if (extension == "wav")
        return wav;
    const auto file = benchFolder().getChildFile ("song." + extension);
    if (!file.existsAsFile() && !analysistest::convertWithFfmpeg (wav, file))
        return {};
    return file;
}

juce::File threeMinuteMidi()
{
    const auto file = benchFolder().getChildFile ("song.mid");
    if (file.existsAsFile())
        return file;
    // Four-note chords with a moving melody, 90 bars at 120 BPM.
    std::vector<std::pair<int, juce::MidiMessage>> events;
    const std::vector<std::vector<int>> chords { { 48, 60, 64, 67 }, { 43, 59, 62, 67 }, { 45, 57, 60, 64 }, { 41, 57, 60, 65 } };
    for (int bar = 0; bar < 90; ++bar)
    {
        for (int n : chords[(size_t) bar % 4])
            analysistest::addNote (events, 1, n, 90, bar * 3840, 3800);
        for (int beat = 0; beat < 8; ++beat)
            analysistest::addNote (events, 2, 72 + (bar + beat) % 7, 100, bar * 3840 + beat * 480, 460);
    }
    analysistest::writeMidi (file, 500000, events);
    return file;
}

void BM_DecodeFile (benchmark::State& state, const char* extension)
{
    const auto file = threeMinuteFile (extension);
    if (file == juce::File())
    {
        state.SkipWithError ("the ffmpeg command is missing");
        return;
    }
    size_t samples = 0;
    for (auto _ : state)
    {
        auto in = audiochords::readForAnalysis (file);
        samples = in.samples.size();
        benchmark::DoNotOptimize (in.samples.data());
    }
    state.counters["samples"] = (double) samples;
    state.counters["realtime_x"] = benchmark::Counter (seconds, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_RenderMidi (benchmark::State& state)
{
    const auto file = threeMinuteMidi();
    for (auto _ : state)
    {
        auto in = audiochords::readForAnalysis (file);
        benchmark::DoNotOptimize (in.samples.data());
    }
    state.counters["realtime_x"] = benchmark::Counter (seconds, benchmark::Counter::kIsIterationInvariantRate);
}

// The whole drop of the MIDI file: rendering, analysis and the extended chords of its notes.
void BM_AnalyseMidiFile (benchmark::State& state)
{
    const auto file = threeMinuteMidi();
    for (auto _ : state)
    {
        auto result = audiochords::analyseFile (file);
        benchmark::DoNotOptimize (result.ok);
    }
    state.counters["realtime_x"] = benchmark::Counter (seconds, benchmark::Counter::kIsIterationInvariantRate);
}
} // namespace

BENCHMARK_CAPTURE (BM_DecodeFile, wav_3min_stereo_44k, "wav")->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (BM_DecodeFile, flac_3min_stereo_44k, "flac")->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (BM_DecodeFile, mp3_3min_stereo_44k, "mp3")->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (BM_DecodeFile, m4a_3min_stereo_44k, "m4a")->Unit (benchmark::kMillisecond);
BENCHMARK (BM_RenderMidi)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_AnalyseMidiFile)->Unit (benchmark::kMillisecond);
} // namespace fileinputbench
