/*
 * Renders the panel's score page off screen and checks by counting pixels that it stays light
 * paper with dark notes whatever skin is active. Each case stores a skin, builds an editor, gives
 * it a short or a long chain, playing or stopped, and opens the page. The same snapshot is saved
 * as a picture for viewing and sampled for the counts.
 */
#include "tests/ui/panel/PanelTestSupport.h"

#include "tests/support/Snapshot.h"
#include "ui/look/Skin.h"
#include "ui/panel/MainPanel.h"
#include "ui/results/ScoreDrawing.h"

namespace scorepagetests
{
namespace
{
using testsupport::degreeSlot;
using testsupport::ProcessorFixture;

struct ScorePageCase
{
    const char* name;
    int skin;
    int chain; // 0 a short chain, 1 a long one with a key change and a rest
    bool playing;
};

class ScorePage : public ::testing::TestWithParam<ScorePageCase>
{
};

TEST_P (ScorePage, StaysDarkOnPaperInEverySkin)
{
    const auto& c = GetParam();
    // Both settings are stored before the editor is built, so that it starts with them.
    look::saveSkinIndex (c.skin);
    prefs::setAndSave ("guideSeen", true);
    testsupport::EditorFixture f;
    if (c.chain == 0)
        f.fixture.chain ({ degreeSlot (0), degreeSlot (5), degreeSlot (3), degreeSlot (4) }).key (7, 0);
    else
    {
        theory::Progression chain;
        chain.count = 12;
        // Steps of 3 modulo 7 give the degrees 0, 3, 6, 2, 5, 1, 4 and then 0 again, so each
        // degree appears. Slots 5 and 8 are changed after the loop, which would otherwise
        // overwrite them.
        for (int i = 0; i < 12; ++i)
            chain.slots[(size_t) i] = degreeSlot ((i * 3) % 7, i % 2 == 0 ? 3 : 0, i % 3 == 0 ? 0.5 : 1.0);
        chain.slots[5] = testsupport::withKeyChange (chain.slots[5], 5, 1);
        chain.slots[8] = testsupport::restSlot();
        f.fixture.chain (chain).key (2, 1);
    }
    if (c.playing)
        f.fixture.playing (2.5);
    else
        f.fixture.stopped();

    auto& panel = *f.editor->getPanel();
    panel.setPage (5);
    ASSERT_TRUE (panel.scoreView.isVisible());
    ASSERT_TRUE (panel.pageButtons[5].isVisible());
    // At scale 1 a pixel of the image is a point of the panel, so the view's bounds can index it
    // directly.
    const auto image = panel.createComponentSnapshot (panel.getLocalBounds(), true, 1.0f);
    testsupport::savePng (image, juce::String ("score-page-") + c.name);

    const auto area = panel.scoreView.getBounds().reduced (10);
    int paper = 0, dark = 0, total = 0;
    for (int y = area.getY(); y < area.getBottom(); y += 2)
        for (int x = area.getX(); x < area.getRight(); x += 2)
        {
            const auto colour = image.getPixelAt (x, y);
            // Paper has to match exactly, so the smoothed edges of notes may count as neither
            // paper nor dark. Every second pixel in both directions is sampled, about a quarter of
            // the area.
            paper += colour.getARGB() == score::colours::paper.getARGB() ? 1 : 0;
            dark += colour.getBrightness() < 0.3f ? 1 : 0;
            ++total;
        }
    EXPECT_GT (paper, total * 6 / 10) << "the page is paper whatever the skin";
    EXPECT_GT (dark, 200) << "with the music in ink on it";
}

INSTANTIATE_TEST_SUITE_P (Skins, ScorePage,
                          ::testing::Values (ScorePageCase { "GraphiteShort", 0, 0, false }, ScorePageCase { "GraphiteLongPlaying", 0, 1, true },
                                             ScorePageCase { "NotebookShortPlaying", 1, 0, true }, ScorePageCase { "NotebookLong", 1, 1, false }),
                          [] (const auto& row)
                          { return std::string (row.param.name); });
} // namespace
} // namespace scorepagetests
