#include "processor/TonvexProcessor.h"
#include "ui/panel/PanelMenus.h"

#include <benchmark/benchmark.h>

namespace panelmenusbench
{
// Building one of the main panel's menus as it opens: its data from the current state, then the
// popup menu that shows it (target: under 5 ms each).

namespace
{
void showable (const panel::MenuModel& model)
{
    auto menu = chords::toPopupMenu (model);
    benchmark::DoNotOptimize (menu.getNumItems());
}

// The section menu with all three sections stored: the stored sections' keys are read from their
// saved states, the heaviest part of it.
void BM_SectionMenuWithThreeStoredSections (benchmark::State& state)
{
    TonvexProcessor processor;
    processor.copyVariant (0, 1, false);
    processor.copyVariant (0, 2, false);
    processor.setVariantKey (2, 7);
    for (auto _ : state)
    {
        panel::SectionMenuState s;
        s.section = 2;
        s.open = processor.activeVariant;
        for (int k = 0; k < 3; ++k)
        {
            s.filled[(size_t) k] = processor.variantSlots[(size_t) k].getSize() > 0;
            s.readable[(size_t) k] = processor.variantKeyMode (k, s.key[(size_t) k], s.mode[(size_t) k]);
        }
        showable (panel::sectionMenu (s));
    }
}
BENCHMARK (BM_SectionMenuWithThreeStoredSections)->Unit (benchmark::kMillisecond);

void BM_ViewModeMenu (benchmark::State& state)
{
    for (auto _ : state)
        showable (panel::viewModeMenu (2));
}
BENCHMARK (BM_ViewModeMenu)->Unit (benchmark::kMillisecond);

void BM_WindowSizeMenu (benchmark::State& state)
{
    for (auto _ : state)
        showable (panel::windowSizeMenu (0.83f));
}
BENCHMARK (BM_WindowSizeMenu)->Unit (benchmark::kMillisecond);

void BM_HelpMenu (benchmark::State& state)
{
    for (auto _ : state)
        showable (panel::helpMenu());
}
BENCHMARK (BM_HelpMenu)->Unit (benchmark::kMillisecond);
} // namespace
} // namespace panelmenusbench
