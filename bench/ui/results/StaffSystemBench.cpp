#include "tests/ui/results/StaffTestSupport.h"

#include <benchmark/benchmark.h>

namespace staffsystembench
{
namespace
{
using score::ScoreChord;

constexpr int bars = 8;
constexpr score::ScoreTiming fourFour { 96, 24, false, 96 * bars };

// Eight bars of four-note chords on every beat, with altered notes, and a melody of eighths,
// sixteenths, dotted figures and triplets over them: a dense system of the piano score.
std::vector<ScoreChord> denseChords()
{
    std::vector<ScoreChord> chords;
    const std::vector<std::vector<int32_t>> shapes { { 60, 64, 67, 71 }, { 62, 66, 69, 72 }, { 61, 65, 68, 71 }, { 59, 63, 66, 70 } };
    for (int beat = 0; beat < bars * 4; ++beat)
        chords.push_back ({ beat * 24, beat * 24 + 24, shapes[(size_t) beat % shapes.size()] });
    return chords;
}

std::vector<ScoreChord> denseMelody()
{
    std::vector<ScoreChord> melody;
    const std::vector<std::pair<int, int>> figure { { 0, 6 }, { 6, 6 }, { 12, 6 }, { 18, 6 }, // sixteenths
                                                    { 24, 12 },
                                                    { 36, 12 }, // eighths
                                                    { 48, 18 },
                                                    { 66, 6 }, // dotted eighth, sixteenth
                                                    { 72, 8 },
                                                    { 80, 8 },
                                                    { 88, 8 } }; // triplets
    int pitch = 72;
    for (int bar = 0; bar < bars; ++bar)
        for (const auto& [start, length] : figure)
        {
            pitch = 67 + (pitch * 7 + 5) % 17;
            melody.push_back ({ bar * 96 + start, bar * 96 + start + length, { pitch } });
        }
    return melody;
}

struct DenseSystem
{
    std::vector<score::ScoreEvent> chords = score::buildVoiceEvents (denseChords(), fourFour, 100);
    std::vector<score::ScoreEvent> melody = score::buildVoiceEvents (denseMelody(), fourFour, 100);
    stafftest::Layout layout;

    DenseSystem()
    {
        auto all = chords;
        all.insert (all.end(), melody.begin(), melody.end());
        layout = stafftest::layOut (all, bars);
        stafftest::engrave (layout, all); // warms the glyph cache
        layout.context.system = &layout.system;
        layout.context.geometry = nullptr;
    }

    void engraveInto (juce::Image& target)
    {
        juce::Graphics g (target);
        score::drawStaffSystem (layout.context, g, chords, true, 0, 0.0f);
        score::drawStaffSystem (layout.context, g, melody, true, 0, 0.0f);
    }
};

// One system of both voices drawn into an image of its size.
void engraveDenseSystem (benchmark::State& state)
{
    DenseSystem dense;
    juce::Image image (juce::Image::ARGB, dense.layout.width, dense.layout.height, true);
    for (auto _ : state)
    {
        dense.engraveInto (image);
        benchmark::DoNotOptimize (dense.layout.context.extentMin);
    }
    state.counters["events"] = (double) (dense.chords.size() + dense.melody.size());
}
BENCHMARK (engraveDenseSystem)->Unit (benchmark::kMicrosecond);

// The same system measured on a 1 x 1 image and then drawn, as the score does in a repaint.
void measureAndEngraveDenseSystem (benchmark::State& state)
{
    DenseSystem dense;
    juce::Image measure (juce::Image::ARGB, 1, 1, true);
    juce::Image image (juce::Image::ARGB, dense.layout.width, dense.layout.height, true);
    for (auto _ : state)
    {
        dense.engraveInto (measure);
        dense.engraveInto (image);
        benchmark::DoNotOptimize (dense.layout.context.extentMin);
    }
}
BENCHMARK (measureAndEngraveDenseSystem)->Unit (benchmark::kMicrosecond);

// Writing the same two voices as note values, which the score also does in every repaint.
void writeDenseVoices (benchmark::State& state)
{
    const auto chords = denseChords();
    const auto melody = denseMelody();
    for (auto _ : state)
    {
        auto a = score::buildVoiceEvents (chords, fourFour, 100);
        auto b = score::buildVoiceEvents (melody, fourFour, 100);
        benchmark::DoNotOptimize (a.data());
        benchmark::DoNotOptimize (b.data());
    }
}
BENCHMARK (writeDenseVoices)->Unit (benchmark::kMicrosecond);
} // namespace
} // namespace staffsystembench
