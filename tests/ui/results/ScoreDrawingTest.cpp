/*
 * Paints a ScoreView into an image and checks the pixels where its drawing should and should not
 * be. The tests set up a chain on a ProcessorFixture, paint, and then take positions from the
 * layout that the view reports, so painting has to come before the probes. Bar lines, repeat
 * signs, the cursor and the tint are looked up at single points, while symbols and labels are
 * found by counting matching pixels in a rectangle. The painted images are also saved as PNGs.
 */
#include "ui/results/ScoreDrawing.h"

#include "processor/TonvexProcessor.h"
#include "tests/support/ProcessorFixture.h"
#include "tests/support/Snapshot.h"
#include "ui/results/ScoreView.h"

#include <gtest/gtest.h>

namespace scoredrawingtest
{
namespace
{
using namespace testsupport;

constexpr int width = 1600, height = 284;
constexpr float sp = 9.0f, right = width - 14.0f;

// Brightness is that of the strongest channel, so a strong green or brown does not count as dark:
// a green of 120 gives 120 / 255 = 0.47.
bool isDark (juce::Colour c) { return c.getBrightness() < 0.35f; }
bool isPaper (juce::Colour c) { return c.getARGB() == score::colours::paper.getARGB(); }
bool isGreenish (juce::Colour c) { return c.getGreen() > c.getRed() + 4 && c.getGreen() > c.getBlue() + 4; }
bool isHighlight (juce::Colour c) { return c.getGreen() > 120 && c.getRed() < 100; }
bool isChordBrown (juce::Colour c) { return c.getRed() > c.getGreen() + 20 && c.getGreen() > c.getBlue() + 20; }

class ScoreDrawn : public ::testing::Test
{
protected:
    ProcessorFixture f;
    score::ScoreView view { f.processor(), false };
    juce::Image image;

    void paint (const char* name)
    {
        view.setBounds (0, 0, width, height);
        image = paintToImage (view, width, height);
        savePng (image, name);
    }

    // The screen y of a system's top (the score is centred when it fits the view).
    float screenTop (size_t system) const
    {
        // A score that fits has half of the spare height above it, so the offset is negative:
        // content 184 in a view of 284 gives -50, and a system with top 0 lands at y 50. A taller
        // score is shifted up by the scroll offset instead.
        const float content = view.shownContentHeight();
        const float shown = (float) view.getHeight();
        const float offset = content <= shown ? -(shown - content) / 2.0f : view.scrollOffset();
        return view.shownSystems()[system].top - offset;
    }

    juce::Colour at (float x, float y) const { return image.getPixelAt (juce::roundToInt (x), juce::roundToInt (y)); }
};

TEST_F (ScoreDrawn, OneLineClosesWithARepeatSignAtTheRightMargin)
{
    f.chain ({ degreeSlot (0), degreeSlot (5), degreeSlot (4, 0, 0.5) }).key (0, 0).metre (1).stopped();
    paint ("score-one-line");
    ASSERT_EQ (view.shownSystems().size(), 1u);
    const auto& system = view.shownSystems()[0];
    const float top1 = screenTop (0) + system.staffTop;

    // The probes sit half a space below a staff line, at 4.5, 13.5, 22.5 and 31.5, so that the
    // staff lines themselves cannot pass for a bar.
    for (float y = top1 + 0.5f * sp; y < top1 + 4.0f * sp; y += sp)
    {
        EXPECT_TRUE (isDark (at (right - 2.0f, y))) << "the thick bar at " << y;
        EXPECT_TRUE (isPaper (at (right + 3.0f, y))) << "nothing right of the margin at " << y;
        EXPECT_FALSE (isDark (at (system.endX, y))) << "no thin line at the music's end " << y;
    }
    const float thin = right - 0.9f * sp - 0.5f;
    EXPECT_TRUE (isDark (at (thin, top1 + 0.5f * sp))) << "the thin bar";
    // Going left from the margin, 1586 - 8.1 - 1.44 - 1.44 - 1.98 gives 1573.04, the middle of the
    // dots, which sit in the second and third spaces.
    const float dotX = right - 0.9f * sp - std::max (0.16f * sp, 1.0f) - 0.16f * sp - 0.22f * sp;
    EXPECT_TRUE (isDark (at (dotX, top1 + 1.5f * sp))) << "the upper dot";
    EXPECT_TRUE (isDark (at (dotX, top1 + 2.5f * sp))) << "the lower dot";
    EXPECT_FALSE (isDark (at (dotX, top1 + 3.5f * sp))) << "no third dot";
    EXPECT_FALSE (isPaper (at (system.endX + 3.0f, top1 + 4.0f * sp))) << "the staff lines run on to the margin";
}

TEST_F (ScoreDrawn, AnEarlierLineEndsWithAThinBarLineWhereItsStavesStop)
{
    theory::Progression chain;
    chain.count = 16;
    for (int i = 0; i < 16; ++i)
        chain.slots[(size_t) i] = degreeSlot (i % 7, 3);
    f.chain (chain).key (0, 0).metre (1).stopped();
    // paint() fixes the height at 284, but this test needs room for several lines; screenTop()
    // still works because it reads the view's own height.
    view.setBounds (0, 0, width, 900);
    image = paintToImage (view, width, 900);
    savePng (image, "score-several-lines");
    ASSERT_GT (view.shownSystems().size(), 1u);
    const auto& system = view.shownSystems()[0];
    const float top1 = screenTop (0) + system.staffTop;
    EXPECT_TRUE (isDark (at (system.endX, top1 + 0.5f * sp))) << "the closing bar line";
    EXPECT_TRUE (isPaper (at (system.endX + 4.0f, top1))) << "the staff lines stop at the line's end";
    EXPECT_FALSE (isDark (at (right - 2.0f, top1 + 0.5f * sp))) << "no repeat sign before the last line";
}

TEST_F (ScoreDrawn, ThePlayingSlotIsTintedAndTheCursorSitsBetweenTheOnsets)
{
    f.chain ({ degreeSlot (0), degreeSlot (5), restSlot() }).key (0, 0).metre (1).playing (1.0);
    paint ("score-playing");
    ASSERT_EQ (view.shownSystems().size(), 1u);
    const auto& system = view.shownSystems()[0];
    const float s = screenTop (0);
    EXPECT_EQ (view.lastCursor().slot, 1);

    // The cursor's triangle on the exact position, not on the bar line.
    const float cursorX = system.onsetX (96);
    // Without this gap the probes at the cursor and at the bar line could hit the same mark and
    // prove nothing.
    EXPECT_GT (cursorX, system.barXs[1] + 3.0f);
    EXPECT_TRUE (isHighlight (at (cursorX, s + 15.0f))) << "the cursor's triangle";
    EXPECT_FALSE (isHighlight (at (system.barXs[1], s + 15.0f)));
    EXPECT_TRUE (isHighlight (at (cursorX, s + 19.0f + 30.0f))) << "the cursor's bar";

    // The tint covers the playing slot, not the one before it.
    const float inSlot = system.barXs[1] + 0.8f * (system.barXs[2] - system.barXs[1]);
    EXPECT_TRUE (isGreenish (at (inSlot, s - 1.0f)) || isGreenish (at (inSlot, s + 30.0f))) << "tinted";
    EXPECT_TRUE (isPaper (at (system.barXs[0] + 0.8f * (system.barXs[1] - system.barXs[0]), s - 1.0f))) << "not tinted";

    // Chord symbols in brown, the playing one in green and the rest's label in grey.
    auto countIn = [&] (float x0, float x1, bool (*test) (juce::Colour), int rows = 19)
    {
        int n = 0;
        for (int y = (int) s; y < (int) s + rows; ++y)
            for (int x = (int) x0; x < (int) x1; ++x)
                n += test (image.getPixelAt (x, y)) ? 1 : 0;
        return n;
    };
    EXPECT_GT (countIn (system.barXs[0], system.barXs[1], isChordBrown), 20) << "the first chord's symbol";
    EXPECT_EQ (countIn (system.barXs[2], system.barXs[3], isChordBrown), 0) << "the rest has no chord symbol";
    EXPECT_GT (countIn (system.barXs[2], system.barXs[3], [] (juce::Colour c)
                        { return !isPaper (c) && std::abs (c.getRed() - c.getBlue()) < 12 && c.getBrightness() < 0.8f; }),
               10)
        << "the rest's grey label";
    // Just 13 rows are read, because the triangle probed at s + 15 is green as well and would be
    // counted as part of the symbol. The 2 pixels skipped on the left leave out the bar line.
    EXPECT_GT (countIn (
                   system.barXs[1] + 2.0f, system.barXs[2], [] (juce::Colour c)
                   { return c.getGreen() > 110 && c.getRed() < 90; },
                   13),
               20)
        << "the playing chord's symbol in green, above the cursor's triangle";
}

TEST_F (ScoreDrawn, TheScrollBarShowsOnlyWhenTheScoreIsTallerThanTheView)
{
    theory::Progression chain;
    chain.count = 24;
    for (int i = 0; i < 24; ++i)
        chain.slots[(size_t) i] = degreeSlot (i % 7);
    f.chain (chain).stopped();
    paint ("score-scrolled");
    ASSERT_GT (view.shownContentHeight(), (float) height);
    int bar = 0;
    // Column 1595 lies right of the music's margin at 1586, so anything but paper there is taken
    // for the scroll bar.
    for (int y = 8; y < height - 8; ++y)
        bar += isPaper (image.getPixelAt (width - 5, y)) ? 0 : 1;
    EXPECT_GT (bar, 12);

    // The same view is painted again with a short chain, so this also shows that the bar goes away
    // once the score shrinks.
    f.chain ({ degreeSlot (0) });
    paint ("score-short");
    for (int y = 8; y < height - 8; ++y) // below and above the rounded corners
        ASSERT_TRUE (isPaper (image.getPixelAt (width - 5, y))) << y;
}
} // namespace

namespace
{
struct SwingCase
{
    const char* name;
    float swing;
    bool shown;
};

class ScoreSwing : public ::testing::TestWithParam<SwingCase>
{
};

// The mark stands above the clef and key of the first line only when the swing is clearly on.
TEST_P (ScoreSwing, IsMarkedAboveTheFirstLine)
{
    const auto& c = GetParam();
    ProcessorFixture f;
    f.chain ({ degreeSlot (0), degreeSlot (4, 0, 0.5) }).key (0, 0).metre (1).stopped();
    auto* swing = f->parameters.getParameter ("swing");
    ASSERT_NE (swing, nullptr);
    // The host call takes a value from 0 to 1, so the swing is converted from the parameter's own
    // range first.
    swing->setValueNotifyingHost (swing->convertTo0to1 (c.swing));
    score::ScoreView view (f.processor(), false);
    view.setBounds (0, 0, width, height);
    const auto image = paintToImage (view, width, height);
    savePng (image, juce::String ("score-swing-") + c.name);
    ASSERT_EQ (view.shownSystems().size(), 1u);
    const auto& system = view.shownSystems()[0];
    // The same centring as in screenTop(), without its scrolled branch: the one line has to fit
    // into the view.
    const float top = system.top + ((float) height - view.shownContentHeight()) / 2.0f;
    int ink = 0;
    // The window covers 19 rows, from x 29 (15.3 + 14, cut down) to 6 pixels before the music
    // starts. It must hold no other ink, because the unmarked cases expect a count of exactly 0.
    for (int y = (int) top; y < (int) top + 19; ++y)
        for (int x = (int) (1.7f * sp + 14.0f); x < (int) (system.startX - 6.0f); ++x)
            ink += isDark (image.getPixelAt (x, y)) ? 1 : 0;
    if (c.shown)
        EXPECT_GT (ink, 15);
    else
        EXPECT_EQ (ink, 0);
}

INSTANTIATE_TEST_SUITE_P (Drawing, ScoreSwing,
                          ::testing::Values (SwingCase { "Straight", 0.0f, false }, SwingCase { "SlightSwingIsNotMarked", 0.25f, false },
                                             SwingCase { "Swung", 0.6f, true }),
                          [] (const auto& row)
                          { return std::string (row.param.name); });
} // namespace
} // namespace scoredrawingtest
