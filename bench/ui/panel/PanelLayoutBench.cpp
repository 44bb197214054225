#include "processor/TonvexProcessor.h"
#include "ui/panel/TonvexEditor.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

namespace panellayoutbench
{
namespace
{
std::unique_ptr<TonvexProcessor> makeProcessor (bool application)
{
    // The panel starts the update check; the figures are the layout's, not the network's.
    setenv ("QL_FAKE_UPDATE", "", 0);
    const auto type = application ? juce::AudioProcessor::wrapperType_Standalone : juce::AudioProcessor::wrapperType_VST3;
    juce::PluginHostType::jucePlugInClientCurrentWrapperType = type;
    juce::AudioProcessor::setTypeOfNextNewPlugin (type);
    auto processor = std::make_unique<TonvexProcessor>();
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    return processor;
}

// The main panel laid out again (every control placed, the cards computed), alternating between
// basic and advanced mode and two sets of folded cards so every call moves controls (target: under 1 ms).
void layoutFor (benchmark::State& state, bool application)
{
    auto processor = makeProcessor (application);
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditor());
    auto& panel = *dynamic_cast<panel::TonvexEditor&> (*editor).getPanel();
    int round = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        panel.advanced = (round & 1) != 0;
        panel.folded = (round & 2) != 0 ? 5 : 0;
        ++round;
        state.ResumeTiming();
        panel.resized();
    }
    processor->editorBeingDeleted (editor.get());
}

void BM_PanelLayoutApplication (benchmark::State& state) { layoutFor (state, true); }
void BM_PanelLayoutPlugin (benchmark::State& state) { layoutFor (state, false); }
BENCHMARK (BM_PanelLayoutApplication)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_PanelLayoutPlugin)->Unit (benchmark::kMicrosecond);

// A mode or fold switch: the visibility path with its layout, as the advanced switch and a header
// click run it (target: under 1 ms).
void BM_PanelModeSwitch (benchmark::State& state)
{
    auto processor = makeProcessor (true);
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditor());
    auto& panel = *dynamic_cast<panel::TonvexEditor&> (*editor).getPanel();
    int round = 0;
    for (auto _ : state)
    {
        panel.advanced = (round & 1) != 0;
        panel.folded = (round & 2) != 0 ? 5 : 0;
        ++round;
        panel.applyPanelHeight();
    }
    processor->editorBeingDeleted (editor.get());
}
BENCHMARK (BM_PanelModeSwitch)->Unit (benchmark::kMicrosecond);
} // namespace
} // namespace panellayoutbench
