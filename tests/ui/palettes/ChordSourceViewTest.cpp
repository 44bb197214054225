/*
 * Drives the mouse handling of ChordSourceView through a small subclass with a single card, then
 * checks goodNextDegrees and drawChordCard on their own. A press asks chordAt for the chord under
 * the pointer and plays it; movement within that press may then start one drag, whose text and
 * picture the subclass keeps. The calls follow the order of a real gesture, because a drag is
 * judged by the press before it. A double click asks for a chord too, but hands it to the
 * callback.
 */
#include "tests/support/CaseName.h"
#include "tests/ui/palettes/PaletteTestSupport.h"
#include "tests/ui/look/LookTestSupport.h"
#include "ui/palettes/ChordLabels.h"
#include "ui/palettes/ChordSourceView.h"
#include "ui/look/Skin.h"

#include <gtest/gtest.h>

namespace chordsourceviewtest
{
using namespace palettetest;

namespace
{
// One card, possibly reaching past the view's edge, whose drags are recorded instead of started.
struct OneCard : chords::ChordSourceView
{
    // The size is fixed at 200 × 100, so a test can place its card inside the view or across the
    // edge by coordinates alone.
    explicit OneCard (TonvexProcessor& p, juce::Rectangle<int> area) : ChordSourceView (p), card (area) { setSize (200, 100); }

    bool chordAt (juce::Point<int> position, theory::Slot& slot, juce::Rectangle<int>& bounds) override
    {
        // On a miss slot and bounds stay untouched, so a caller may use them only after true.
        if (!card.contains (position))
            return false;
        slot = chords::chromaticChoice (7, 7);
        bounds = card;
        return true;
    }
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::darkgrey); }

    // Both lists grow together, so the size of either is the number of drags started. An image's
    // bounds begin at 0, 0, so what is kept is the picture's size, not where the card lay.
    void startChordDrag (juce::DragAndDropContainer&, const juce::var& description, const juce::Image& picture) override
    {
        descriptions.add (description.toString());
        pictures.push_back (picture.getBounds());
    }

    juce::Rectangle<int> card;
    juce::StringArray descriptions;
    std::vector<juce::Rectangle<int>> pictures;
};

// A view placed inside this can start drags; a view without such a parent cannot.
struct Container : juce::Component, juce::DragAndDropContainer
{
};

struct DragCase
{
    const char* name;
    float distance;
    // Drags expected after the first movement alone; the later movements bring the total to one in
    // each case.
    int drags;
};

inline void PrintTo (const DragCase& c, std::ostream* os) { *os << c.name; }

class DragThreshold : public ::testing::TestWithParam<DragCase>
{
};

TEST_P (DragThreshold, StartsOneDragPerPressFromFivePixels)
{
    testsupport::ProcessorFixture f;
    Container container;
    OneCard view (f.processor(), { 10, 10, 60, 40 });
    container.addAndMakeVisible (view);

    const juce::Point<float> down (30.0f, 30.0f);
    view.mouseDown (mouseEvent (view, down, down));
    // The factors 0.6 and 0.8 come from a 3-4-5 triangle, so the slanted move keeps the given
    // length: 4.6 becomes 2.76 across and 3.68 down. 4.4 starts nothing and 4.6 starts a drag,
    // which fits a distance rounded to whole pixels before it is held against five.
    const auto to = down + juce::Point<float> (GetParam().distance * 0.6f, GetParam().distance * 0.8f);
    view.mouseDrag (mouseEvent (view, down, to));

    ASSERT_EQ (view.descriptions.size(), GetParam().drags);
    if (GetParam().drags > 0)
    {
        EXPECT_EQ (view.descriptions[0], "chord:1,0,0,7,7,-1,0");
        EXPECT_EQ (view.pictures[0], juce::Rectangle<int> (0, 0, 60, 40));
    }

    // Further movement in the same press starts at most one drag in all.
    view.mouseDrag (mouseEvent (view, down, to + juce::Point<float> (20.0f, 0.0f)));
    view.mouseDrag (mouseEvent (view, down, to + juce::Point<float> (40.0f, 0.0f)));
    // The total is one in each case: the 4.4 press starts its drag only with the 20-pixel move,
    // and the other presses have already used theirs.
    EXPECT_EQ (view.descriptions.size(), 1);
}

INSTANTIATE_TEST_SUITE_P (Palettes, DragThreshold,
                          ::testing::Values (DragCase { "FourPointFour", 4.4f, 0 }, DragCase { "FourPointSix", 4.6f, 1 },
                                             DragCase { "Twelve", 12.0f, 1 }),
                          [] (const auto& c)
                          { return std::string (c.param.name); });

TEST (ChordSource, PressPlaysTheChordAndAMissPlaysNothing)
{
    testsupport::ProcessorFixture f;
    OneCard view (f.processor(), { 10, 10, 60, 40 });
    press (view, 20, 20);
    EXPECT_TRUE (view.pressed);
    EXPECT_EQ (heard (f.processor()), std::vector<Choice> { chromatic (7, 7) });

    press (view, 150, 80);
    EXPECT_FALSE (view.pressed);
    EXPECT_TRUE (heard (f.processor()).empty());

    // A drag from a miss starts nothing, even with a container.
    Container container;
    container.addAndMakeVisible (view);
    // The movement is over 40 pixels, far past the threshold, so it is the missed press that holds
    // the drag back.
    view.mouseDrag (mouseEvent (view, { 150.0f, 80.0f }, { 190.0f, 95.0f }));
    EXPECT_TRUE (view.descriptions.isEmpty());
}

TEST (ChordSource, ACardPartlyOutsideDragsOnlyItsVisiblePart)
{
    testsupport::ProcessorFixture f;
    Container container;
    OneCard view (f.processor(), { 170, 80, 60, 40 }); // 30 × 20 of it inside the 200 × 100 view
    container.addAndMakeVisible (view);
    // The press has to land on the part inside the view. The picture is the card cut to the view:
    // 200 - 170 = 30 wide and 100 - 80 = 20 high.
    view.mouseDown (at (view, 180, 90));
    view.mouseDrag (mouseEvent (view, { 180.0f, 90.0f }, { 190.0f, 99.0f }));
    ASSERT_EQ (view.pictures.size(), 1u);
    EXPECT_EQ (view.pictures[0].getWidth(), 30);
    EXPECT_EQ (view.pictures[0].getHeight(), 20);
}

TEST (ChordSource, WithoutAContainerNoDragStartsUntilTheNextPress)
{
    testsupport::ProcessorFixture f;
    OneCard view (f.processor(), { 10, 10, 60, 40 });
    view.mouseDown (at (view, 20, 20));
    view.mouseDrag (mouseEvent (view, { 20.0f, 20.0f }, { 40.0f, 20.0f }));
    // dragging is set although no container was found, which uses up this press: the container
    // added below makes no difference until the next mouseDown.
    EXPECT_TRUE (view.dragging);
    EXPECT_TRUE (view.descriptions.isEmpty());

    Container container;
    container.addAndMakeVisible (view);
    view.mouseDrag (mouseEvent (view, { 20.0f, 20.0f }, { 50.0f, 20.0f }));
    EXPECT_TRUE (view.descriptions.isEmpty()); // still the same press
    view.mouseDown (at (view, 20, 20));
    view.mouseDrag (mouseEvent (view, { 20.0f, 20.0f }, { 50.0f, 20.0f }));
    EXPECT_EQ (view.descriptions.size(), 1);
}

TEST (ChordSource, DoubleClickHandsTheChordToOnChordOnlyOnAHit)
{
    testsupport::ProcessorFixture f;
    OneCard view (f.processor(), { 10, 10, 60, 40 });
    view.mouseDoubleClick (at (view, 20, 20, 2)); // no callback yet: nothing happens

    Added added;
    added.attach (view);
    view.mouseDoubleClick (at (view, 20, 20, 2));
    view.mouseDoubleClick (at (view, 150, 80, 2));
    // One choice from three double clicks: the first came before attach and the last missed the
    // card.
    EXPECT_EQ (added.choices, std::vector<Choice> { chromatic (7, 7) });
}

TEST (ChordSource, HoverFollowsTheMouseAndLeavesWithIt)
{
    testsupport::ProcessorFixture f;
    OneCard view (f.processor(), { 10, 10, 60, 40 });
    EXPECT_EQ (view.hoverPoint, juce::Point<int> (-1, -1));
    view.mouseMove (at (view, 33, 44));
    EXPECT_EQ (view.hoverPoint, juce::Point<int> (33, 44));
    // The exit position still lies on the card, so it is the event, not the place, that puts the
    // hover back to -1, -1, the value for no pointer.
    view.mouseExit (at (view, 33, 44));
    EXPECT_EQ (view.hoverPoint, juce::Point<int> (-1, -1));
}

struct NextCase
{
    int degree;
    std::vector<int> next;
};

TEST (ChordSource, GoodNextDegreesWrapAroundTheScale)
{
    // Degrees outside 0 to 6 wrap by seven, negative ones too: -1 reads as 6, 7 as 0 and 9 as 2.
    // Vectors compare element by element, so the order of the suggestions counts as well.
    const std::vector<NextCase> cases { { 0, { 3, 4, 5, 1 } }, { 1, { 4, 6, 3 } }, { 2, { 5, 3, 1 } }, { 3, { 4, 0, 1 } }, { 4, { 0, 5, 3 } }, { 5, { 1, 3, 4 } }, { 6, { 0, 2 } }, { -1, { 0, 2 } }, { 7, { 3, 4, 5, 1 } }, { 9, { 5, 3, 1 } } };
    for (const auto& c : cases)
        EXPECT_EQ (chords::goodNextDegrees (c.degree), c.next) << "degree " << c.degree;
}

// The card's band shows the chord's category colour in a flat and in an outlined skin.
class CardBand : public ::testing::TestWithParam<int>
{
};

TEST_P (CardBand, ShowsThePartColourOfTheChordsCategory)
{
    // skinPalette changes shared state that both the drawing and the expectations read, so the
    // guard has to exist before it.
    testsupport::SkinGuard guard;
    look::skinPalette (GetParam());
    // Each pair is a quality number for qualityChord and the category whose colour its card must
    // show.
    const std::vector<std::pair<int, int>> qualities { { 0, chords::majorCategory }, { 1, chords::minorCategory }, { 2, chords::diminishedCategory }, { 4, chords::suspendedCategory } };
    for (const auto& [quality, category] : qualities)
    {
        juce::Image image (juce::Image::ARGB, 120, 80, true);
        {
            // The inner scope destroys the Graphics object before any pixel is read, so that all
            // drawing has reached the image.
            juce::Graphics g (image);
            g.fillAll (look::SkinColours.panel);
            chords::drawChordCard (g, chords::qualityChord (0, quality), "C", "I", false, { 10.0f, 10.0f, 100.0f, 60.0f }, 16.0f);
        }
        const auto expected = look::currentSkin.partColours[(size_t) category];
        // Flat skins draw a 3 px bar 4 px below the top; outlined skins a band along the top edge.
        const int y = look::currentSkin.strokeWidth <= 0.0f ? 15 : 12;
        // The card's top is at 10, so 15 falls inside the flat bar, which runs from 14 to 17, and
        // 12 inside the outlined band. The second probe sits 10 pixels in from the left and well
        // below either, where the plain card colour must show.
        EXPECT_TRUE (testsupport::coloursNear (image.getPixelAt (60, y), expected, 40)) << "quality " << quality;
        EXPECT_TRUE (testsupport::coloursNear (image.getPixelAt (20, 50), look::SkinColours.card, 24)) << "quality " << quality;
    }
}

INSTANTIATE_TEST_SUITE_P (Palettes, CardBand, ::testing::Values (0, 2, 9),
                          [] (const auto& c)
                          { return testsupport::skinTestName (c.param); });
} // namespace
} // namespace chordsourceviewtest
