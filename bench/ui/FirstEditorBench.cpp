#include "bench/FirstOfProcess.h"
#include "bench/ui/PluginEditorFixture.h"
#include "processor/TonvexProcessor.h"
#include "ui/look/Skin.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace firsteditorbench
{
// The window as a user opens it for the first time in a process: the editor made right after the
// first processor, sized and painted once at 1680 × 860, against a second editor of the same
// process. Everything made once per process (font lists, typefaces, glyphs, pictures) counts
// against the first (goal: under 50 ms).

namespace
{

// Opens, sizes and paints one editor; returns its wall and CPU milliseconds.
std::pair<double, double> openAndPaint (TonvexProcessor& processor)
{
    const double wall0 = firstofprocess::wallMilliseconds(), cpu0 = firstofprocess::threadMilliseconds();
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    editor->setSize (1680, 860);
    auto image = editor->createComponentSnapshot ({ 0, 0, 1680, 860 }, true, 1.0f);
    benchmark::DoNotOptimize (image);
    const double wall1 = firstofprocess::wallMilliseconds(), cpu1 = firstofprocess::threadMilliseconds();
    processor.editorBeingDeleted (editor.get());
    editor.reset();
    return { wall1 - wall0, cpu1 - cpu0 };
}

firstofprocess::Figures firstEditor (int skin)
{
    look::saveSkinIndex (skin);
    auto processor = editorbench::makePluginProcessor();
    processor->uiScale = 1.0f;
    const auto first = openAndPaint (*processor);
    const auto second = openAndPaint (*processor);
    return { { "first_wall_ms", first.first }, { "first_cpu_ms", first.second }, { "second_wall_ms", second.first }, { "second_cpu_ms", second.second } };
}

const firstofprocess::Register plainSkin ("editor-graphite", []
                                          { return firstEditor (0); });
const firstofprocess::Register handDrawnSkin ("editor-hand-drawn", []
                                              { return firstEditor (1); });

void firstEditorOfAProcess (benchmark::State& state, const char* scenario, const char* skin)
{
    constexpr int runs = 5;
    firstofprocess::Figures figures;
    for (auto _ : state)
        figures = firstofprocess::medianFigures (scenario, runs);
    if (figures.empty())
    {
        state.SkipWithError ("the fresh processes gave no figures");
        return;
    }
    for (const auto& [name, value] : figures)
        state.counters[name] = value;
    std::printf ("\nThe first editor of a process with its first paint, %s skin (median of %d fresh processes; goal: under 50 ms):\n"
                 "  first %.1f ms wall, %.1f ms CPU; a second one %.1f ms wall, %.1f ms CPU\n",
                 skin, runs, figures["first_wall_ms"], figures["first_cpu_ms"],
                 figures["second_wall_ms"], figures["second_cpu_ms"]);
}

void BM_FirstEditorOfAProcess_Graphite (benchmark::State& state) { firstEditorOfAProcess (state, "editor-graphite", "the default (Graphite)"); }
BENCHMARK (BM_FirstEditorOfAProcess_Graphite)->Unit (benchmark::kMillisecond)->Iterations (1);

void BM_FirstEditorOfAProcess_HandDrawn (benchmark::State& state) { firstEditorOfAProcess (state, "editor-hand-drawn", "the hand-drawn (Notebook)"); }
BENCHMARK (BM_FirstEditorOfAProcess_HandDrawn)->Unit (benchmark::kMillisecond)->Iterations (1);
} // namespace
} // namespace firsteditorbench
