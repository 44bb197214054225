#include "processor/TonvexProcessor.h"
#include "ui/look/Skin.h"
#include "ui/panel/TonvexEditor.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

namespace
{
// The plug-in build: it loads no instrument sounds, so the figure is the editor's own.
std::unique_ptr<TonvexProcessor> makePluginProcessor()
{
    // The panel starts the update check; the figures are the editor's, not the network's.
    setenv ("QL_FAKE_UPDATE", "", 0);
    juce::PluginHostType::jucePlugInClientCurrentWrapperType = juce::AudioProcessor::wrapperType_VST3;
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_VST3);
    auto processor = std::make_unique<TonvexProcessor>();
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    return processor;
}

void paintOnce (juce::Component& editor)
{
    auto image = editor.createComponentSnapshot ({ 0, 0, 1680, 860 }, true, 1.0f);
    benchmark::DoNotOptimize (image);
}

// Opening the window: createEditor, the panel built, the first paint at 1680 × 860 (target: under 300 ms).
void BM_OpenEditor (benchmark::State& state)
{
    auto processor = makePluginProcessor();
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
    auto processor = makePluginProcessor();
    processor->uiScale = 1.0f;
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditor());
    editor->setSize (1680, 860);
    auto& tonvex = dynamic_cast<panel::TonvexEditor&> (*editor);
    int skin = 0;
    for (auto _ : state)
    {
        tonvex.switchSkin (skin++ % look::skinCount);
        paintOnce (tonvex);
    }
    processor->editorBeingDeleted (editor.get());
}
BENCHMARK (BM_SkinRebuild)->Unit (benchmark::kMillisecond)->Iterations (12);

// A language chosen: the panel rebuilt in it and painted again (target: under 300 ms).
void BM_LanguageRebuild (benchmark::State& state)
{
    auto processor = makePluginProcessor();
    processor->uiScale = 1.0f;
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditor());
    editor->setSize (1680, 860);
    auto& tonvex = dynamic_cast<panel::TonvexEditor&> (*editor);
    int language = 0;
    for (auto _ : state)
    {
        tonvex.switchLanguage (language++ % 8);
        paintOnce (tonvex);
    }
    processor->editorBeingDeleted (editor.get());
}
BENCHMARK (BM_LanguageRebuild)->Unit (benchmark::kMillisecond)->Iterations (16);
} // namespace
