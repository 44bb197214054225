/*
 * Paints the score view off-screen in its guitar layouts and checks the pixels against the
 * geometry that the view reports. Control runs one way: store scoreView, paint, then read
 * shownSystems and shownTab, which describe the last paint, and look for dark lines and digits in
 * those places. A second test does the same for a PNG written to disk, with a separate export view
 * telling where things should lie. The last test sweeps two skins and three layouts with a fresh
 * processor each time.
 */
#include "processor/TonvexProcessor.h"
#include "tests/support/ProcessorFixture.h"
#include "tests/support/Snapshot.h"
#include "tests/ui/look/LookTestSupport.h"
#include "ui/results/ScoreExport.h"
#include "ui/results/ScoreView.h"
#include "ui/results/TabStrip.h"

#include <gtest/gtest.h>

namespace scoreguitarviewtest
{
namespace
{
using namespace testsupport;

constexpr int viewWidth = 1120, viewHeight = 560;

// How far a pixel is below the paper's brightness (0 on paper, about 0.4 on a staff line's grey).
float darkness (const juce::Image& image, int x, int y)
{
    // Pixels outside the picture count as paper, so the rows summed around a line at the edge need
    // no bounds check of their own.
    if (x < 0 || y < 0 || x >= image.getWidth() || y >= image.getHeight())
        return 0.0f;
    return std::max (0.0f, score::colours::paper.getBrightness() - image.getPixelAt (x, y).getBrightness());
}

// The share of columns in [fromX, toX) where a horizontal line about y darkens the picture: a line of
// about one pixel spreads over two rows, so three rows are summed.
float lineCover (const juce::Image& image, float y, float fromX, float toX, float scale = 1.0f)
{
    int dark = 0, columns = 0;
    const int centre = (int) std::floor (y);
    for (int x = (int) fromX; x < (int) toX; ++x, ++columns)
    {
        // Scale 1 sums rows -1 to 1; the export at scale 3 sums rows -3 to 3, and the threshold
        // grows with it from 0.2 to 0.6. A grey of 0.4 split over two rows still sums to about 0.4
        // and passes.
        float sum = 0.0f;
        for (int dy = -(int) std::ceil (scale); dy <= (int) std::ceil (scale); ++dy)
            sum += darkness (image, x, centre + dy);
        dark += sum > 0.2f * scale ? 1 : 0;
    }
    return columns > 0 ? (float) dark / (float) columns : 0.0f;
}

// Compares each channel separately with an inclusive tolerance; alpha plays no part.
int countNear (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance)
{
    int n = 0;
    area = area.getIntersection (image.getBounds());
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto p = image.getPixelAt (x, y);
            n += std::abs (p.getRed() - colour.getRed()) <= tolerance && std::abs (p.getGreen() - colour.getGreen()) <= tolerance && std::abs (p.getBlue() - colour.getBlue()) <= tolerance ? 1 : 0;
        }
    return n;
}

// The six lines of a tablature whose top line is at tabTop cover most of the system's width; the rows
// halfway between them are mostly paper.
void expectTabLines (const juce::Image& image, float tabTop, float ts, float fromX, float toX, float scale, const std::string& where)
{
    for (int k = 0; k < 6; ++k)
    {
        EXPECT_GT (lineCover (image, tabTop + (float) k * ts, fromX, toX, scale), 0.7f) << where << ": line " << k;
        // Six lines have five gaps. The limit is 0.3 rather than 0 because fret digits and other
        // strokes may darken some columns between the lines.
        if (k < 5)
            EXPECT_LT (lineCover (image, tabTop + ((float) k + 0.5f) * ts, fromX, toX, scale), 0.3f) << where << ": between lines " << k;
    }
}

struct GuitarModeCase
{
    // Becomes part of the test name and of the picture file names, so it must be unique and made
    // of letters, digits or underscores.
    const char* name;
    int scoreMode;
};

class GuitarScoreView : public ::testing::TestWithParam<GuitarModeCase>
{
protected:
    ProcessorFixture f;
    // Declared after the fixture because it is built from its processor, and so destroyed before
    // it. The false selects the screen view; the PNG test passes true.
    score::ScoreView view { f.processor(), false };

    GuitarScoreView()
    {
        // The layout mode is not set here: a test must store scoreView before it paints.
        f.chain ({ degreeSlot (0), degreeSlot (5, 3), degreeSlot (3), degreeSlot (4, 3), degreeSlot (0), degreeSlot (1, 3), degreeSlot (4), degreeSlot (0) })
            .key (0, 0)
            .metre (1);
        view.setBounds (0, 0, viewWidth, viewHeight);
    }

    juce::Image paint()
    {
        juce::Image image (juce::Image::ARGB, viewWidth, viewHeight, true);
        juce::Graphics g (image);
        view.paint (g);
        return image;
    }
};

TEST_P (GuitarScoreView, DrawsATablatureUnderEveryStaffAndTheFretboardStripBelow)
{
    f->scoreView = GetParam().scoreMode;
    const auto image = paint();
    savePng (image, juce::String ("score-guitar-view-") + GetParam().name);

    const auto& systems = view.shownSystems();
    // Without these two checks an empty layout would pass, since the loops below would have
    // nothing to test.
    ASSERT_FALSE (systems.empty());
    ASSERT_FALSE (view.shownTab().empty()) << "the arrangement has strings and frets";
    const float area = (float) viewHeight - score::fretboardStripHeight;
    ASSERT_LE (view.shownContentHeight(), area) << "the chain fits, so the systems are centred in the area";
    // System positions count from the top of the content, so half the free height is added to
    // reach picture rows: content 40 shorter than the area starts at row 20.
    const float offset = (area - view.shownContentHeight()) / 2.0f;
    const float sp = score::scoreMetrics (true, false, (float) viewWidth).sp;
    const float ts = score::tabLineSpacing (sp);
    // Metre 1 gives 96 ticks per bar, so a system with first bar 0 and end bar 4 covers ticks 0 to
    // 383 in the filter below.
    const auto ticksPerBar = score::scoreTiming (score::scoreMetre (f->param.timeSig->load(), 4, 4), 8.0).ticksPerBar;

    for (size_t i = 0; i < systems.size(); ++i)
    {
        const auto& system = systems[i];
        const float staffBottom = offset + system.top + system.staffTop + 4.0f * sp;
        const float tabTop = score::tabTopOf (system, staffBottom);
        expectTabLines (image, tabTop, ts, system.startX, system.endX, 1.0f, "system " + std::to_string (i));

        // Every note that starts on this line has its fret number in ink on its string.
        for (const auto& note : view.shownTab())
        {
            // The end is exclusive: a note starting on the first tick of the next line belongs to
            // that line.
            if (note.start < system.firstBar * ticksPerBar || note.start >= system.endBar * ticksPerBar)
                continue;
            const float x = system.onsetX (note.start), y = score::tabStringY (tabTop, sp, note.string);
            // The box is one line spacing high and two wide. Demanding a darkness over 0.6 leaves
            // out a line's grey of about 0.4, so the counted pixels come from the digit.
            int ink = 0;
            for (int py = (int) (y - 0.5f * ts); py <= (int) (y + 0.5f * ts); ++py)
                for (int px = (int) (x - ts); px <= (int) (x + ts); ++px)
                    ink += darkness (image, px, py) > 0.6f ? 1 : 0;
            EXPECT_GT (ink, 3) << "fret " << note.fret << " on string " << note.string << " at tick " << note.start;
        }
    }

    const auto strip = juce::Rectangle<int> (0, (int) area, viewWidth, (int) score::fretboardStripHeight);
    EXPECT_GT (countNear (image, strip, score::tabcolours::wood, 3), 2000) << "the neck of the fretboard strip";
    // The strip's neck alone covers tens of thousands of pixels; a few edges of the score may blend
    // into the same colour.
    EXPECT_LT (countNear (image, image.getBounds().withBottom ((int) area), score::tabcolours::wood, 3), 200) << "the score above the strip has no neck";
}

TEST_P (GuitarScoreView, ThePngHasTheTablatureButNotTheStrip)
{
    f->scoreView = GetParam().scoreMode;
    const auto target = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getChildFile ("score-guitar-export")
                            .getChildFile (juce::String (GetParam().name) + ".png");
    target.getParentDirectory().createDirectory();
    juce::String error;
    ASSERT_TRUE (score::writeScoreFile (f.processor(), score::exportPng, target, error)) << error;

    score::ScoreView exported (f.processor(), true);
    exported.setBounds (0, 0, score::exportLogicalWidth, 200);
    {
        // One pixel is enough: the painting is wanted for the layout it leaves behind, not for its
        // picture.
        juce::Image probe (juce::Image::ARGB, 1, 1, true);
        juce::Graphics g (probe);
        exported.paint (g);
    }
    const int e = std::max ((int) std::ceil (exported.shownContentHeight()), 112);

    juce::ChildProcess identify;
    // The size is read by the external program identify, which must be installed, so this check
    // does not rely on JUCE's own loader.
    ASSERT_TRUE (identify.start (juce::StringArray { "identify", "-format", "%w %h", target.getFullPathName() }));
    // Three times the logical size: 52 rows join the content, 44 of them above it for the title.
    // At the minimum content height of 112 that is 3 * 164 = 492.
    EXPECT_EQ (identify.readAllProcessOutput().trim(), "4200 " + juce::String (3 * (e + 52)));

    const auto image = juce::ImageFileFormat::loadFrom (target);
    ASSERT_TRUE (image.isValid());
    savePng (image.rescaled (1400, image.getHeight() / 3), juce::String ("score-guitar-export-") + GetParam().name);
    const float sp = score::scoreMetrics (true, true, (float) score::exportLogicalWidth).sp;
    const auto& systems = exported.shownSystems();
    ASSERT_FALSE (systems.empty());
    for (size_t i = 0; i < systems.size(); ++i)
    {
        const auto& system = systems[i];
        // The picture is the export view three times its size under a 44-point title.
        const float tabTop = 3.0f * (44.0f + score::tabTopOf (system, system.top + system.staffTop + 4.0f * sp));
        expectTabLines (image, tabTop, 3.0f * score::tabLineSpacing (sp), 3.0f * system.startX, 3.0f * system.endX, 3.0f,
                        "exported system " + std::to_string (i));
    }
    EXPECT_LT (countNear (image, image.getBounds(), score::tabcolours::wood, 2), 200) << "the fretboard strip is for the screen only";
}

INSTANTIATE_TEST_SUITE_P (Score, GuitarScoreView,
                          ::testing::Values (GuitarModeCase { "Tablature", score::tablatureMode },
                                             GuitarModeCase { "Fingerstyle", score::fingerstyleMode }),
                          [] (const ::testing::TestParamInfo<GuitarModeCase>& row)
                          { return std::string (row.param.name); });

// The score page keeps its paper and ink in a dark and a light skin, in every layout.
TEST (ScoreLayoutsInSkins, StayDarkOnPaper)
{
    SkinGuard guard;
    for (const int skin : { 0, 1 })
        for (const int mode : { 0, 1, 2 })
        {
            look::skinPalette (skin);
            ProcessorFixture f;
            f.chain ({ degreeSlot (0), degreeSlot (5, 3), degreeSlot (1, 3), degreeSlot (4, 3) }).key (7, 0).metre (1).playing (1.5);
            f->scoreView = mode;
            score::ScoreView view (f.processor(), false);
            view.setBounds (0, 0, viewWidth, viewHeight);
            juce::Image image (juce::Image::ARGB, viewWidth, viewHeight, true);
            {
                // The scope ends the drawing before pixels are read. The fill puts the skin's
                // background behind whatever the view leaves uncovered, such as its rounded
                // corners.
                juce::Graphics g (image);
                g.fillAll (look::SkinColours.background);
                view.paint (g);
            }
            const auto name = skinTestName (skin) + "_mode" + std::to_string (mode);
            savePng (image, juce::String ("score-layout-") + name);
            EXPECT_TRUE (coloursNear (image.getPixelAt (viewWidth / 2, 4), score::colours::paper)) << name;
            int ink = 0;
            // Every second pixel in both directions gives 560 * 280 = 156800 samples; just over
            // 300 dark ones are enough to show that something is drawn in ink.
            for (int y = 0; y < viewHeight; y += 2)
                for (int x = 0; x < viewWidth; x += 2)
                    ink += image.getPixelAt (x, y).getBrightness() < 0.3f ? 1 : 0;
            EXPECT_GT (ink, 300) << name << ": dark notes and lines on the paper";
        }
}
} // namespace
} // namespace scoreguitarviewtest
