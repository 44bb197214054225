#include "processor/TonvexProcessor.h"
#include "ui/look/Skin.h"
#include "ui/panel/MainPanel.h"
#include "ui/panel/TonvexEditor.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

namespace
{
// The plug-in build: it loads no instrument sounds, so the figures are the panel's own.
std::unique_ptr<TonvexProcessor> makeProcessor()
{
    setenv ("QL_FAKE_UPDATE", "", 0);
    juce::PluginHostType::jucePlugInClientCurrentWrapperType = juce::AudioProcessor::wrapperType_VST3;
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_VST3);
    auto processor = std::make_unique<TonvexProcessor>();
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    return processor;
}

// A full paint of the panel at 1680 × 860 with every child, in the software renderer, in one skin
// (the argument; target: under 8 ms in every skin). The skin is applied and the panel rebuilt before
// the timing starts.
void BM_PanelFullPaint (benchmark::State& state)
{
    auto processor = makeProcessor();
    processor->uiScale = 1.0f;
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditor());
    editor->setSize (1680, 860);
    auto& tonvex = dynamic_cast<panel::TonvexEditor&> (*editor);
    tonvex.switchSkin ((int) state.range (0));
    auto& panel = *tonvex.getPanel();
    juce::Image image (juce::Image::ARGB, panel.getWidth(), panel.getHeight(), true, juce::SoftwareImageType());
    for (auto _ : state)
    {
        juce::Graphics g (image);
        panel.paintEntireComponent (g, true);
        benchmark::DoNotOptimize (image);
    }
    processor->editorBeingDeleted (editor.get());
}
BENCHMARK (BM_PanelFullPaint)->DenseRange (0, look::skinCount - 1)->Unit (benchmark::kMillisecond)->Iterations (20);

// One housekeeping tick of an idle panel: nothing changed since the tick before (target: under
// 0.2 ms).
void BM_PanelIdleTick (benchmark::State& state)
{
    auto processor = makeProcessor();
    processor->uiScale = 1.0f;
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditor());
    editor->setSize (1680, 860);
    auto& panel = *dynamic_cast<panel::TonvexEditor&> (*editor).getPanel();
    for (int i = 0; i < 40; ++i)
        panel.timerCallback();
    for (auto _ : state)
        panel.timerCallback();
    processor->editorBeingDeleted (editor.get());
}
BENCHMARK (BM_PanelIdleTick)->Unit (benchmark::kMicrosecond)->Iterations (2000);
} // namespace
