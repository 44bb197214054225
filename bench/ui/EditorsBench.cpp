#include "bench/ui/PluginEditorFixture.h"
#include "processor/TonvexProcessor.h"
#include "ui/editors/RhythmEditor.h"
#include "ui/editors/StyleEditor.h"

#include <benchmark/benchmark.h>

namespace editorsbench
{
namespace
{
using editorbench::makePluginProcessor;

// Eight bars over the common degrees, as a song sketch holds.
void setEightBarChain (TonvexProcessor& p)
{
    theory::Progression chain;
    for (int degree : { 0, 5, 3, 4, 0, 2, 3, 4 })
    {
        theory::Slot s;
        s.degree = degree;
        chain.slots[(size_t) chain.count++] = s;
    }
    const juce::SpinLock::ScopedLockType lock (p.progressionLock);
    p.progression = chain;
}

juce::MouseEvent clickAt (juce::Component& c, juce::Point<float> at)
{
    auto& source = *juce::Desktop::getInstance().getMouseSource (0);
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (source, at, juce::ModifierKeys::leftButtonModifier, juce::MouseInputSource::defaultPressure,
                             juce::MouseInputSource::defaultOrientation, juce::MouseInputSource::defaultRotation,
                             juce::MouseInputSource::defaultTiltX, juce::MouseInputSource::defaultTiltY, &c, &c, now, at, now, 1, false);
}
} // namespace

// "New melody": a new seed, the melody composed and laid into a two-bar grid, handed back and
// recomposed on it (target: under 5 ms).
static void BM_RhythmEditorNewMelody (benchmark::State& state)
{
    auto p = makePluginProcessor();
    setEightBarChain (*p);
    chords::RhythmEditor editor (*p);
    editor.setSize (1200, 700);
    editor.open (false);
    editor.setBars (2);
    for (auto _ : state)
        editor.newMelody();
}
BENCHMARK (BM_RhythmEditorNewMelody)->Unit (benchmark::kMillisecond);

// One click on the style grid up to the style the audio thread plays: the edit, the buttons, the
// style built and published (target: under 1 ms).
static void BM_StyleGridEditToPublishedStyle (benchmark::State& state)
{
    auto p = makePluginProcessor();
    chords::StyleEditor editor (*p);
    editor.setSize (1200, 700);
    editor.open (chords::StyleEditor::newStyleGrid());
    auto& grid = editor.gridView;
    const float stepWidth = ((float) grid.getWidth() - chords::StyleGrid::labelWidth) / 16.0f;
    const juce::Point<float> cell (chords::StyleGrid::labelWidth + 6.5f * stepWidth, (float) grid.getHeight() * 3.5f / 9.0f);
    for (auto _ : state)
    {
        grid.mouseDown (clickAt (grid, cell));
        grid.mouseUp (clickAt (grid, cell));
        benchmark::DoNotOptimize (p->userStyles.userStyleInUse());
    }
}
BENCHMARK (BM_StyleGridEditToPublishedStyle)->Unit (benchmark::kMicrosecond);
} // namespace editorsbench
