/*
 * Times the score page stage by stage on the same dense 32-slot chain: layout alone, repainting
 * with a moving play position, rendering the picture, and writing it out as PNG or PDF. Chains,
 * views and output paths are prepared before the timed loops, so the figures cover only the stage
 * named. The counters report sizes and success beside the times, to show that a run did real work.
 */
#include "bench/ui/results/DenseChain.h"
#include "processor/Timeline.h"
#include "processor/TonvexProcessor.h"
#include "ui/results/ScoreExport.h"
#include "ui/results/ScoreLayout.h"
#include "ui/results/ScoreView.h"

#include <benchmark/benchmark.h>

namespace scorebench
{
namespace
{
using resultbench::makeDenseChain;

// Input for the layout run. The members initialise in declaration order and depend on it: timing
// reads metre and processor, and spans reads timing. The input points at this object's own voices
// and spans, so a copied or moved DenseScore would still point into the old one.
struct DenseScore
{
    std::unique_ptr<TonvexProcessor> processor = makeDenseChain (1.0);
    score::ScoreMetre metre = score::scoreMetre (1.0f, 4, 4);
    score::ScoreTiming timing = score::scoreTiming (metre, theory::progressionBars (processor->progression));
    score::ScoreKey key = score::scoreKey (0, 0);
    std::vector<score::ChordSpan> spans = score::chordSpans (processor->progression, 0, 0, timing);
    std::vector<score::StaffVoice> voices;
    score::LayoutInput input;

    DenseScore()
    {
        const auto notes = score::timelineNotes (offline::renderArrangement (*processor, true, -1.0));
        voices.resize (2);
        voices[0].events = score::buildVoiceEvents (score::collectStaffNotes (notes, timing, 0), timing, std::nullopt);
        voices[1].events = score::buildVoiceEvents (score::collectStaffNotes (notes, timing, 1), timing, std::nullopt);
        voices[1].treble = false;
        input.voices = &voices;
        input.spans = &spans;
        input.timing = timing;
        // The width matches the 1120 pixels of the view in repaintWhilePlaying, so both runs break
        // lines for the same page width.
        input.metrics = score::scoreMetrics (false, false, 1120.0f);
        input.header = score::scoreHeader (input.metrics, key, metre);
        input.key = key;
    }
};

// Spacing, line breaking and the measuring pass of a dense 32-slot chain (target: under 10 ms).
void layOutDenseChain (benchmark::State& state)
{
    DenseScore dense;
    size_t systems = 0;
    for (auto _ : state)
    {
        const auto layout = score::layOutScore (dense.input);
        systems = layout.systems.size();
        benchmark::DoNotOptimize (layout.contentHeight);
    }
    state.counters["systems"] = (double) systems;
    state.counters["events"] = (double) (dense.voices[0].events.size() + dense.voices[1].events.size());
}
BENCHMARK (layOutDenseChain)->Unit (benchmark::kMillisecond);

// One repaint of the score page while playing: the layout is cached, the cursor moves
// (target: under 8 ms).
void repaintWhilePlaying (benchmark::State& state)
{
    auto processor = makeDenseChain (1.0);
    score::ScoreView view (*processor, false);
    view.setBounds (0, 0, 1120, 284);
    juce::Image image (juce::Image::ARGB, 1120, 284, true);
    {
        // The first paint happens outside the timed loop, so that building the layout is not
        // counted as part of a repaint.
        juce::Graphics g (image);
        view.paint (g);
    }
    double position = 0.0;
    for (auto _ : state)
    {
        // Twenty iterations move the cursor by one bar, so successive frames draw it at different
        // places.
        position += 0.05;
        processor->loopBarPosition.store (position);
        juce::Graphics g (image);
        view.paint (g);
    }
    // Shows whether the cached layout held: a count that grows with the iterations means repaints
    // are laying out again.
    state.counters["layouts"] = (double) view.layoutCount();
}
BENCHMARK (repaintWhilePlaying)->Unit (benchmark::kMillisecond);

// Shared body of the export runs. Each iteration overwrites the same file in the temp directory,
// and the file stays there afterwards.
void exportDenseChain (benchmark::State& state, int item, double barsPerSlot)
{
    auto processor = makeDenseChain (barsPerSlot);
    const auto target = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getChildFile ("score-bench")
                            .getChildFile (juce::String ("score") + score::exportExtension (item));
    target.getParentDirectory().createDirectory();
    bool ok = true;
    for (auto _ : state)
    {
        juce::String error;
        // The write stands before ok in the condition, so it still runs after an earlier failure
        // and each iteration does the full work. One failure is enough to leave the counter at 0.
        ok = score::writeScoreFile (*processor, item, target, error) && ok;
    }
    state.counters["ok"] = ok ? 1.0 : 0.0;
    state.counters["kB"] = (double) target.getSize() / 1024.0;
}

// The picture alone, before any encoding.
void renderScorePicture (benchmark::State& state)
{
    auto processor = makeDenseChain (1.0);
    int pixelHeight = 0;
    for (auto _ : state)
    {
        const auto image = score::renderScoreImage (*processor);
        pixelHeight = image.getHeight();
        benchmark::DoNotOptimize (pixelHeight);
    }
    state.counters["height"] = (double) pixelHeight;
}
BENCHMARK (renderScorePicture)->Unit (benchmark::kMillisecond)->Iterations (3);

// Saving a dense 32-slot chain (target: under 2 s each).
void exportPng (benchmark::State& state) { exportDenseChain (state, score::exportPng, 1.0); }
void exportPdf (benchmark::State& state) { exportDenseChain (state, score::exportPdf, 1.0); }
BENCHMARK (exportPng)->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK (exportPdf)->Unit (benchmark::kMillisecond)->Iterations (3);

// The longest chain, 32 slots of 8 bars: its picture is drawn smaller to stay within the safe height.
void exportPngLongestChain (benchmark::State& state) { exportDenseChain (state, score::exportPng, 8.0); }
// At 32 x 8 = 256 bars a single iteration is enough for a figure.
BENCHMARK (exportPngLongestChain)->Unit (benchmark::kMillisecond)->Iterations (1);
} // namespace
} // namespace scorebench
