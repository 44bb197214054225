#include "ui/look/HelpOverlay.h"
#include "ui/look/Skin.h"
#include "ui/look/SkinPicker.h"

#include <benchmark/benchmark.h>

namespace overlaysbench
{
// One paint of the appearance panel with its thirteen live previews at the main panel's logical
// size (target: under 15 ms).
static void BM_SkinPickerPaint (benchmark::State& state)
{
    look::skinPalette (0);
    look::SkinPicker picker;
    picker.setSize (1680, 860);
    juce::Image image (juce::Image::ARGB, 1680, 860, true);
    for (auto _ : state)
    {
        juce::Graphics g (image);
        picker.paintEntireComponent (g, true);
    }
    state.SetLabel ("target < 15 ms");
}
BENCHMARK (BM_SkinPickerPaint)->Unit (benchmark::kMillisecond);

// Opening the help: building the overlay with its eighteen topics, laying it out and painting it
// once (target: under 50 ms).
static void BM_HelpOverlayOpen (benchmark::State& state)
{
    look::skinPalette (0);
    juce::Image image (juce::Image::ARGB, 1680, 860, true);
    for (auto _ : state)
    {
        look::HelpOverlay help;
        help.setSize (1680, 860);
        juce::Graphics g (image);
        help.paintEntireComponent (g, true);
    }
    state.SetLabel ("target < 50 ms");
}
BENCHMARK (BM_HelpOverlayOpen)->Unit (benchmark::kMillisecond);
} // namespace overlaysbench
