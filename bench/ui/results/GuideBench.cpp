#include "bench/ui/results/DenseChain.h"
#include "processor/TonvexProcessor.h"
#include "ui/results/KeyboardStrip.h"
#include "ui/results/PlayingGuide.h"

#include <benchmark/benchmark.h>

namespace guidebench
{
namespace
{
using resultbench::makeDenseChain;

// One frame of the playing guide at its panel size while playing: the timeline is cached, the play
// position moves and notes sound (targets: piano under 4 ms, 32 guitar cards under 6 ms).
void paintGuideFrame (benchmark::State& state, int instrument)
{
    auto processor = makeDenseChain();
    processor->resultInstr = instrument;
    processor->heldChordNotes[0].store ((1ull << 60) | (1ull << 63) | (1ull << 55));
    processor->heldBassNotes[0].store (1ull << 36);
    guide::ResultView view (*processor);
    view.setBounds (0, 0, 1120, 284);
    juce::Image image (juce::Image::ARGB, 1120, 284, true);
    view.refreshAt (1000);
    {
        juce::Graphics g (image);
        view.paint (g); // the fingering caches fill here
    }
    double position = 0.0;
    for (auto _ : state)
    {
        position += 0.05;
        processor->loopBarPosition.store (position);
        juce::Graphics g (image);
        view.paint (g);
    }
    state.counters["notes"] = (double) view.shownTimeline().size();
}
BENCHMARK_CAPTURE (paintGuideFrame, piano, 0)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (paintGuideFrame, guitar, 1)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (paintGuideFrame, ukulele, 2)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (paintGuideFrame, bass, 3)->Unit (benchmark::kMillisecond);

// One repaint of the keyboard strip at its panel size with sounding notes.
void paintKeyboardStrip (benchmark::State& state)
{
    auto processor = makeDenseChain();
    processor->heldChordNotes[0].store ((1ull << 60) | (1ull << 63) | (1ull << 55));
    processor->chordRoot.store (0);
    guide::KeyboardView view (*processor);
    view.setBounds (0, 0, 1116, 105);
    juce::Image image (juce::Image::ARGB, 1116, 105, true);
    for (auto _ : state)
    {
        juce::Graphics g (image);
        view.paint (g);
    }
}
BENCHMARK (paintKeyboardStrip)->Unit (benchmark::kMillisecond);
} // namespace
} // namespace guidebench
