#include "ui/panel/Moods.h"

#include <benchmark/benchmark.h>

namespace moodmenubench
{
namespace
{
// The mood menu as data, with every catalogue entry spelled in the current key, a few favourites and
// user presets: what a click on the picker button builds before anything is shown.
void buildMoodMenu (benchmark::State& state)
{
    panel::MoodMenuState menuState;
    menuState.key = 2;
    menuState.mode = 0;
    menuState.favourites = { "mood:38:0", "mood:3:4", "mood:39:2" };
    for (int i = 0; i < 20; ++i)
        menuState.userPresetNames.add ("Preset " + juce::String (i));
    for (auto _ : state)
    {
        auto menu = panel::moodMenu (menuState);
        benchmark::DoNotOptimize (menu);
    }
}
BENCHMARK (buildMoodMenu)->Unit (benchmark::kMillisecond);

// The search picker's 415 rows with all their chords.
void buildMoodSearchEntries (benchmark::State& state)
{
    for (auto _ : state)
    {
        auto entries = panel::moodSearchEntries (2, 0, true);
        benchmark::DoNotOptimize (entries);
    }
}
BENCHMARK (buildMoodSearchEntries)->Unit (benchmark::kMillisecond);

// The picker list the arrows step through, built afresh on every step.
void buildPickerList (benchmark::State& state)
{
    const juce::Array<juce::File> presets { juce::File ("/p/A.aupreset"), juce::File ("/p/B.aupreset") };
    for (auto _ : state)
    {
        auto list = panel::presetEntries (presets);
        benchmark::DoNotOptimize (list);
    }
}
BENCHMARK (buildPickerList)->Unit (benchmark::kMillisecond);
} // namespace
} // namespace moodmenubench
