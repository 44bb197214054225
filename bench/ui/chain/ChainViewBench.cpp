#include "processor/TonvexProcessor.h"
#include "ui/chain/ChainMenus.h"
#include "ui/chain/ProgressionView.h"

#include <benchmark/benchmark.h>

namespace chainviewbench
{
namespace
{
// A full chain of 32 slots: scale and chromatic chords, rests, slash basses and key changes.
theory::Progression fullChain()
{
    theory::Progression p;
    for (int i = 0; i < theory::maxSlots; ++i)
    {
        theory::Slot s;
        s.degree = (i * 3) % 7;
        s.type = i % 5;
        s.chromatic = i % 4 == 3;
        s.rootSemi = (i * 5) % 12;
        s.quality = (i * 7) % 27;
        s.bassSemi = i % 6 == 0 ? 4 : -1;
        s.rest = i % 9 == 8;
        s.bars = 0.5 + (i % 3) * 0.25;
        if (i % 8 == 4)
        {
            s.keyTo = (i * 7) % 12;
            s.keyMode = i % 9;
        }
        p.slots[(size_t) p.count++] = s;
    }
    return p;
}

// One paint of a 32-slot chain at 1120 px, with a selection and the playhead (target: under 3 ms).
void BM_PaintFullChainAt1120 (benchmark::State& state)
{
    TonvexProcessor processor;
    {
        const juce::SpinLock::ScopedLockType lock (processor.progressionLock);
        processor.progression = fullChain();
    }
    processor.selectedSlot = 3;
    processor.loopBarPosition = 5.5;
    processor.playingSlot = 8;
    chords::ProgressionView view (processor);
    view.setSize (1120, 120);
    juce::Image image (juce::Image::ARGB, 1120, 120, true);
    {
        // The first paint loads the typefaces; the figure is for the paints after it.
        juce::Graphics g (image);
        view.paintEntireComponent (g, false);
    }
    for (auto _ : state)
    {
        juce::Graphics g (image);
        view.paintEntireComponent (g, false);
        benchmark::DoNotOptimize (image.getPixelAt (10, 10));
    }
}
BENCHMARK (BM_PaintFullChainAt1120)->Unit (benchmark::kMillisecond);

// Building the slot menu of a chord in a 30-slot chain, with its four tonicisation previews
// (target: under 5 ms).
void BM_BuildSlotMenu (benchmark::State& state)
{
    auto chain = fullChain();
    chain.count = 30;
    const auto metre = chords::metreInEffect (1, 4, 4);
    for (auto _ : state)
    {
        const auto context = chords::makeSlotMenuContext (chain, 10, 2, 0, metre, false, true);
        auto menu = chords::slotMenu (context);
        benchmark::DoNotOptimize (menu.data());
    }
}
BENCHMARK (BM_BuildSlotMenu)->Unit (benchmark::kMillisecond);
} // namespace
} // namespace chainviewbench
