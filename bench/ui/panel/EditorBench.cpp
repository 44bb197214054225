#include "bench/ui/PluginEditorFixture.h"
#include "ui/look/Skin.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace editorbench
{
namespace
{

void paintOnce (juce::Component& editor)
{
    auto image = editor.createComponentSnapshot ({ 0, 0, 1680, 860 }, true, 1.0f);
    benchmark::DoNotOptimize (image);
}

// Opening the window: createEditor, the panel built, the first paint at 1680 × 860 (target: under 300 ms).
void BM_OpenEditor (benchmark::State& state)
{
    auto processor = editorbench::makePluginProcessor();
    processor->uiScale = 1.0f;
    for (auto _ : state)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditor());
        editor->setSize (1680, 860);
        paintOnce (*editor);
        state.PauseTiming();
        processor->editorBeingDeleted (editor.get());
        editor.reset();
        state.ResumeTiming();
    }
}
BENCHMARK (BM_OpenEditor)->Unit (benchmark::kMillisecond)->Iterations (10);

// A skin chosen: the skin applied, the panel rebuilt and painted again (target: under 300 ms).
void BM_SkinRebuild (benchmark::State& state)
{
    editorbench::PluginEditor open;
    auto& tonvex = open.tonvex();
    int skin = 0;
    for (auto _ : state)
    {
        tonvex.switchSkin (skin++ % look::skinCount);
        paintOnce (tonvex);
    }
}
BENCHMARK (BM_SkinRebuild)->Unit (benchmark::kMillisecond)->Iterations (12);

// A language chosen: the panel rebuilt in it and painted again (target: under 300 ms).
void BM_LanguageRebuild (benchmark::State& state)
{
    editorbench::PluginEditor open;
    auto& tonvex = open.tonvex();
    int language = 0;
    for (auto _ : state)
    {
        tonvex.switchLanguage (language++ % 8);
        paintOnce (tonvex);
    }
}
BENCHMARK (BM_LanguageRebuild)->Unit (benchmark::kMillisecond)->Iterations (16);
} // namespace
} // namespace editorbench
