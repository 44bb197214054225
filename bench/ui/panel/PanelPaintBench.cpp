#include "bench/ui/PluginEditorFixture.h"
#include "ui/look/Skin.h"
#include "ui/panel/MainPanel.h"

#include <benchmark/benchmark.h>

namespace panelpaintbench
{
namespace
{
// A full paint of the panel at 1680 × 860 with every child, in the software renderer, in one skin
// (the argument; target: under 8 ms in every skin). The skin is applied and the panel rebuilt before
// the timing starts.
void BM_PanelFullPaint (benchmark::State& state)
{
    editorbench::PluginEditor open;
    auto& tonvex = open.tonvex();
    tonvex.switchSkin ((int) state.range (0));
    auto& panel = *tonvex.getPanel();
    juce::Image image (juce::Image::ARGB, panel.getWidth(), panel.getHeight(), true, juce::SoftwareImageType());
    for (auto _ : state)
    {
        juce::Graphics g (image);
        panel.paintEntireComponent (g, true);
        benchmark::DoNotOptimize (image);
    }
}
BENCHMARK (BM_PanelFullPaint)->DenseRange (0, look::skinCount - 1)->Unit (benchmark::kMillisecond)->Iterations (20);

// One housekeeping tick of an idle panel: nothing changed since the tick before (target: under
// 0.2 ms).
void BM_PanelIdleTick (benchmark::State& state)
{
    editorbench::PluginEditor open;
    auto& panel = *open.tonvex().getPanel();
    for (int i = 0; i < 40; ++i)
        panel.timerCallback();
    for (auto _ : state)
        panel.timerCallback();
}
BENCHMARK (BM_PanelIdleTick)->Unit (benchmark::kMicrosecond)->Iterations (2000);
} // namespace
} // namespace panelpaintbench
