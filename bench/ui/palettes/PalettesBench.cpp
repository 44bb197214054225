#include "processor/TonvexProcessor.h"
#include "ui/palettes/CadenceView.h"
#include "ui/palettes/ChordSourceView.h"
#include "ui/palettes/CircleView.h"
#include "ui/palettes/ExploreView.h"
#include "ui/palettes/OutsideView.h"
#include "ui/palettes/PaletteView.h"
#include "ui/look/Skin.h"

#include <benchmark/benchmark.h>

#include <ctime>
#include <map>
#include <memory>

namespace palettesbench
{
namespace
{
constexpr int paletteWidth = 1120, paletteHeight = 284;

// A chain of eight chords with a key change, so that every paint walks a real chain.
std::unique_ptr<TonvexProcessor> makeProcessor()
{
    auto p = std::make_unique<TonvexProcessor>();
    theory::Progression chain;
    for (int i = 0; i < 8; ++i)
    {
        auto& slot = chain.slots[(size_t) i];
        slot.degree = (i * 3) % 7;
        slot.type = i % 4 == 3 ? 3 : 0;
    }
    chain.slots[4].keyTo = 7;
    chain.count = 8;
    {
        const juce::SpinLock::ScopedLockType lock (p->progressionLock);
        p->progression = chain;
    }
    p->selectedSlot = 5;
    return p;
}

// The processor time one paint takes on this thread, in milliseconds (comparable with the CPU
// column of the timed paints on a busy machine).
double paintMilliseconds (juce::Component& view, juce::Image& image)
{
    auto now = []
    {
        timespec t {};
        clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
        return (double) t.tv_sec * 1000.0 + (double) t.tv_nsec / 1.0e6;
    };
    const double start = now();
    {
        juce::Graphics g (image);
        view.paintEntireComponent (g, true);
    }
    return now() - start;
}

// One full paint of a palette into an image of the size the editor gives it, in a skin
// (0 flat dark, 2 outlined light, 1 hand-drawn), with the software renderer. The timed paints are
// the steady state (the view painted before, as on every repaint while the mouse moves); two
// counters give the processor time of first paints:
// - first_ms: a fresh view's first paint once the process is warm, with the kept card pictures
//   dropped (as after a resize or a change of skin);
// - process_first_ms: the first paint of this palette in this skin in the whole process, with
//   whatever was still cold then (typefaces, glyphs, pictures); the palette benchmarked first in a
//   skin pays for loading its typefaces.
template <typename View>
void paintPalette (benchmark::State& state)
{
    const int skin = (int) state.range (0);
    look::skinPalette (skin);
    auto processor = makeProcessor();
    View view (*processor);
    view.setSize (paletteWidth, paletteHeight);
    view.hoverPoint = { paletteWidth / 2, paletteHeight / 2 };
    juce::Image image (juce::Image::ARGB, paletteWidth, paletteHeight, true, juce::SoftwareImageType());

    static std::map<int, double> processFirst; // per palette type and skin
    const auto [first, isFirst] = processFirst.emplace (skin, 0.0);
    if (isFirst)
        first->second = paintMilliseconds (view, image);
    chords::dropCardPictures();
    const double warmFirst = paintMilliseconds (view, image);

    for (auto _ : state)
    {
        juce::Graphics g (image);
        view.paintEntireComponent (g, true);
        benchmark::DoNotOptimize (image.getPixelAt (1, 1));
    }
    state.counters["first_ms"] = warmFirst;
    state.counters["process_first_ms"] = first->second;
    look::skinPalette (0);
}

BENCHMARK_TEMPLATE (paintPalette, chords::CircleView)->Arg (0)->Arg (2)->Arg (1)->Unit (benchmark::kMillisecond);
BENCHMARK_TEMPLATE (paintPalette, chords::PaletteView)->Arg (0)->Arg (2)->Arg (1)->Unit (benchmark::kMillisecond);
BENCHMARK_TEMPLATE (paintPalette, chords::CadenceView)->Arg (0)->Arg (2)->Arg (1)->Unit (benchmark::kMillisecond);
BENCHMARK_TEMPLATE (paintPalette, chords::OutsideView)->Arg (0)->Arg (2)->Arg (1)->Unit (benchmark::kMillisecond);
BENCHMARK_TEMPLATE (paintPalette, chords::ExploreView)->Arg (0)->Arg (2)->Arg (1)->Unit (benchmark::kMillisecond);

// The explore map's fit of a scale to a clicked chord: nine modes times twelve tonics.
void BM_ExploreDynamicFit (benchmark::State& state)
{
    const int reference = chords::scaleMask (0, 0);
    const int chordMasks[] { 0x491, 0x414 | 0x1, 0x88 | 0x204, 0x0c40 | 0x10 };
    int k = 0;
    for (auto _ : state)
    {
        const auto fit = chords::fitDynamicMode (chordMasks[k & 3], k % 12, reference, 0);
        benchmark::DoNotOptimize (fit);
        ++k;
    }
}
BENCHMARK (BM_ExploreDynamicFit)->Unit (benchmark::kMicrosecond);

// A whole click on a node of the map: the press, the audition, the node lookup and the fit.
void BM_ExploreNodeClick (benchmark::State& state)
{
    auto processor = makeProcessor();
    chords::ExploreView view (*processor);
    view.setSize (paletteWidth, 420);
    const auto centre = view.nodeBox (9).getCentre();
    auto& source = *juce::Desktop::getInstance().getMouseSource (0);
    for (auto _ : state)
    {
        const auto now = juce::Time::getCurrentTime();
        const juce::MouseEvent e (source, centre, juce::ModifierKeys::leftButtonModifier, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &view, &view, now,
                                  centre, now, 1, false);
        view.mouseDown (e);
        theory::Slot drained;
        while (processor->auditionFifo.pop (drained))
        {
        }
        benchmark::DoNotOptimize (view.dynamicTonic);
    }
}
BENCHMARK (BM_ExploreNodeClick)->Unit (benchmark::kMicrosecond);
} // namespace
} // namespace palettesbench
