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

struct Opening
{
    double wall = 0, cpu = 0, pageFaults = 0;
};

// Opens, sizes and paints one editor.
Opening openAndPaint (TonvexProcessor& processor)
{
    const double wall0 = firstofprocess::wallMilliseconds(), cpu0 = firstofprocess::threadMilliseconds();
    const double faults0 = firstofprocess::threadPageFaults();
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    editor->setSize (1680, 860);
    auto image = editor->createComponentSnapshot ({ 0, 0, 1680, 860 }, true, 1.0f);
    benchmark::DoNotOptimize (image);
    const Opening opening { firstofprocess::wallMilliseconds() - wall0, firstofprocess::threadMilliseconds() - cpu0,
                            firstofprocess::threadPageFaults() - faults0 };
    processor.editorBeingDeleted (editor.get());
    editor.reset();
    return opening;
}

// idleMs: how long the host's message loop runs between making the processor and opening its
// editor (0: at once, as a host that opens the window on insertion does).
firstofprocess::Figures firstEditor (int skin, int idleMs)
{
    look::saveSkinIndex (skin);
    auto processor = editorbench::makePluginProcessor();
    processor->uiScale = 1.0f;
    if (idleMs > 0)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (idleMs);
    const auto first = openAndPaint (*processor);
    const auto second = openAndPaint (*processor);
    return { { "first_wall_ms", first.wall }, { "first_cpu_ms", first.cpu }, { "first_page_faults", first.pageFaults }, { "second_wall_ms", second.wall }, { "second_cpu_ms", second.cpu }, { "second_page_faults", second.pageFaults } };
}

const firstofprocess::Register plainSkin ("editor-graphite", []
                                          { return firstEditor (0, 0); });
const firstofprocess::Register handDrawnSkin ("editor-hand-drawn", []
                                              { return firstEditor (1, 0); });
const firstofprocess::Register plainSkinAfterIdle ("editor-graphite-after-idle", []
                                                   { return firstEditor (0, 500); });

void firstEditorOfAProcess (benchmark::State& state, const char* scenario, const char* what)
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
    std::printf ("\nThe first editor of a process with its first paint, %s (median of %d fresh processes; goal: under 50 ms):\n"
                 "  first %.1f ms wall, %.1f ms CPU, %.0f page faults; a second one %.1f ms wall, %.1f ms CPU, %.0f page faults\n",
                 what, runs, figures["first_wall_ms"], figures["first_cpu_ms"], figures["first_page_faults"],
                 figures["second_wall_ms"], figures["second_cpu_ms"], figures["second_page_faults"]);
}
} // namespace

void BM_FirstEditorOfAProcess_Graphite (benchmark::State& state) { firstEditorOfAProcess (state, "editor-graphite", "the default (Graphite) skin, opened at once"); }
BENCHMARK (BM_FirstEditorOfAProcess_Graphite)->Unit (benchmark::kMillisecond)->Iterations (1);

void BM_FirstEditorOfAProcess_HandDrawn (benchmark::State& state) { firstEditorOfAProcess (state, "editor-hand-drawn", "the hand-drawn (Notebook) skin, opened at once"); }
BENCHMARK (BM_FirstEditorOfAProcess_HandDrawn)->Unit (benchmark::kMillisecond)->Iterations (1);

// A host that opens the window later than it makes the processor (a loaded project, a user who
// clicks): the processor has made what the first window needs once while the host was idle.
void BM_FirstEditorOfAProcess_GraphiteAfterIdle (benchmark::State& state) { firstEditorOfAProcess (state, "editor-graphite-after-idle", "the default skin, opened half a second after the processor"); }
BENCHMARK (BM_FirstEditorOfAProcess_GraphiteAfterIdle)->Unit (benchmark::kMillisecond)->Iterations (1);
} // namespace firsteditorbench
