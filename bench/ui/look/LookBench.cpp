#include "ui/look/Drawing.h"
#include "ui/look/SearchPicker.h"
#include "ui/look/Skin.h"

#include <benchmark/benchmark.h>
#include <malloc.h>

namespace lookbench
{
namespace
{
// What every main panel does while it is built: each skin in turn for the picker's swatches, then
// the current one again (the custom skin reads the preferences file).
void BM_ApplyAllSkinsAndBack (benchmark::State& state)
{
    for (auto _ : state)
    {
        for (int i = 0; i < look::skinCount; ++i)
            look::skinPalette (i);
        look::skinPalette (0);
        benchmark::DoNotOptimize (look::SkinColours.accent);
    }
}
BENCHMARK (BM_ApplyAllSkinsAndBack)->Unit (benchmark::kMicrosecond);

std::vector<look::PickerEntry> manyEntries()
{
    std::vector<look::PickerEntry> entries;
    const char* groups[] = { "Pop", "Jazz", "Cinematic", "Folk", "Rock" };
    for (int i = 0; i < 500; ++i)
        entries.push_back ({ i + 1, "Progression " + juce::String (i) + (i % 3 == 0 ? " piano" : " strings"),
                             groups[i % 5], "mood:" + juce::String (i % 5) + ":" + juce::String (i) });
    return entries;
}

// One keystroke in the search field of a 500-entry picker.
void BM_RefilterPickerWhileTyping (benchmark::State& state)
{
    look::SearchPicker picker (manyEntries(), -1, {});
    const juce::String texts[] = { "p", "pi", "pia", "pian", "piano", "piano j" };
    int k = 0;
    for (auto _ : state)
    {
        picker.searchBox().setText (texts[k++ % 6], false);
        picker.refilter();
        benchmark::DoNotOptimize (picker.visibleRows().size());
    }
}
BENCHMARK (BM_RefilterPickerWhileTyping)->Unit (benchmark::kMicrosecond);

// The empty search tests every entry against the favourites file.
void BM_RefilterPickerEmptyWithFavourites (benchmark::State& state)
{
    for (int i = 0; i < 20; ++i)
        if (!look::isFavourite ("mood:" + juce::String (i % 5) + ":" + juce::String (i * 7)))
            look::toggleFavourite ("mood:" + juce::String (i % 5) + ":" + juce::String (i * 7));
    look::SearchPicker picker (manyEntries(), -1, {});
    for (auto _ : state)
    {
        picker.refilter();
        benchmark::DoNotOptimize (picker.visibleRows().size());
    }
}
BENCHMARK (BM_RefilterPickerEmptyWithFavourites)->Unit (benchmark::kMicrosecond);

// One hand-drawn (Notebook) box the size of a panel card, filled and outlined: as one fill of the
// whole box (first argument 0) and in bands (1). With the second argument 1 the freed memory goes back
// to the system before each paint, as in the first paint of a process, where every page of the
// renderer's tables is new.
void BM_PaintHandDrawnPanelCard (benchmark::State& state)
{
    const auto colours = look::SkinColours;
    const auto style = look::currentSkin;
    look::skinPalette (1);
    const auto how = state.range (0) == 0 ? look::SketchFill::whole : look::SketchFill::inBands;
    const bool freshMemory = state.range (1) != 0;
    state.SetLabel (std::string (how == look::SketchFill::whole ? "one fill" : "in bands") + (freshMemory ? ", fresh memory" : ""));
    juce::Image image (juce::Image::ARGB, 1640, 440, true, juce::SoftwareImageType());
    for (auto _ : state)
    {
        if (freshMemory)
        {
            state.PauseTiming();
            malloc_trim (0);
            state.ResumeTiming();
        }
        juce::Graphics g (image);
        look::drawSketchBox (g, juce::Colour (0xfffbf6e8), juce::Colour (0xff3a3a3a), { 20, 20, 1600, 400 }, 12, 2, how);
        benchmark::DoNotOptimize (image);
    }
    look::SkinColours = colours;
    look::currentSkin = style;
}
BENCHMARK (BM_PaintHandDrawnPanelCard)->ArgsProduct ({ { 0, 1 }, { 0, 1 } })->Unit (benchmark::kMillisecond);
} // namespace
} // namespace lookbench
