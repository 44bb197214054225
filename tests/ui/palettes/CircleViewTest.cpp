/*
 * Checks how CircleView turns a point into a chord: the distance from the centre chooses the ring,
 * the angle chooses the sector, and the chord type sets the quality. Chords are expected as
 * semitones above the key in effect plus a quality number, so the same sector can give different
 * numbers in another key. The view has one fixed size in nearly all tests, which lets points and
 * edges be worked out by hand. The last tests follow the type buttons, their layout, and a double
 * click through to sound and callback.
 */
#include "tests/support/CaseName.h"
#include "tests/ui/palettes/PaletteTestSupport.h"
#include "ui/palettes/CircleView.h"

#include <gtest/gtest.h>

#include <cmath>

namespace circleviewtest
{
using namespace palettetest;

namespace
{
// A 530 × 408 view: centre (200, 204), radius 200; the rings span 72-132 and 132-200 px.
constexpr int viewWidth = 530, viewHeight = 408;
// The centre lies left of the view's middle, 265, because the button column takes the right side.
constexpr float cx = 200.0f, cy = 204.0f;

// Angles run clockwise from the top, so sine gives x, and cosine is subtracted from y, which grows
// downwards: 30 degrees at 170 is (285, 57). At 0 degrees whole distances survive the rounding,
// which lets the edge cases land on 72, 132 and 200 exactly.
juce::Point<int> polar (float degrees, float distance)
{
    const auto a = juce::degreesToRadians (degrees);
    return { juce::roundToInt (cx + std::sin (a) * distance), juce::roundToInt (cy - std::cos (a) * distance) };
}

struct HitCase
{
    const char* name;
    int tonic, mode, chordType;
    float degrees, distance;
    bool hit;
    // Compared only when a hit is expected; a miss leaves it at its default.
    Choice expected;
};

inline void PrintTo (const HitCase& c, std::ostream* os) { *os << c.name; }

class CircleHit : public ::testing::TestWithParam<HitCase>
{
};

TEST_P (CircleHit, HandsOutTheSectorsChromaticChord)
{
    const auto& c = GetParam();
    testsupport::ProcessorFixture f;
    f.key (c.tonic, c.mode);
    chords::CircleView view (f.processor());
    view.setSize (viewWidth, viewHeight);
    view.chordType = c.chordType;

    const auto p = polar (c.degrees, c.distance);
    bool hit = false;
    const auto choice = choiceAt (view, p.x, p.y, hit);
    ASSERT_EQ (hit, c.hit);
    if (c.hit)
    {
        EXPECT_EQ (choice, c.expected);
    }
}

// Each sector clockwise adds 7 semitones, so sector 11 is 77 mod 12 = 5. Sector 0 is centred on
// the top and reaches 15 degrees either way: 350 is inside it, 344 is not. The inner ring holds
// the relative minor, 9 above a major tonic. In A minor C stays on top, so the outer chord is 3
// above the tonic and the inner one 0. Both outer limits, 72 and 200, count as hits.
INSTANTIATE_TEST_SUITE_P (
    Palettes, CircleHit,
    ::testing::Values (HitCase { "CMajorTopOuterIsC", 0, 0, 0, 0.0f, 170.0f, true, chromatic (0, 0) },
                       HitCase { "CMajorNextClockwiseIsG", 0, 0, 0, 30.0f, 170.0f, true, chromatic (7, 0) },
                       HitCase { "CMajorTopInnerIsAm", 0, 0, 0, 0.0f, 100.0f, true, chromatic (9, 1) },
                       HitCase { "AMinorTopOuterIsC", 9, 1, 0, 0.0f, 170.0f, true, chromatic (3, 0) },
                       HitCase { "AMinorTopInnerIsAm", 9, 1, 0, 0.0f, 100.0f, true, chromatic (0, 1) },
                       HitCase { "At350DegreesSectorZero", 0, 0, 0, 350.0f, 170.0f, true, chromatic (0, 0) },
                       HitCase { "At344DegreesSectorEleven", 0, 0, 0, 344.0f, 170.0f, true, chromatic (5, 0) },
                       HitCase { "NinthTypeInnerIsMinorNinth", 0, 0, 3, 0.0f, 100.0f, true, chromatic (9, 16) },
                       HitCase { "SeventhTypeOuterIsDominant", 0, 0, 1, 30.0f, 170.0f, true, chromatic (7, 7) },
                       HitCase { "ExactlyInnerEdgeHits", 0, 0, 0, 0.0f, 72.0f, true, chromatic (9, 1) },
                       HitCase { "ExactlyOuterEdgeHits", 0, 0, 0, 0.0f, 200.0f, true, chromatic (0, 0) },
                       HitCase { "RingSplitBelongsOutside", 0, 0, 0, 0.0f, 132.0f, true, chromatic (0, 0) },
                       HitCase { "InsideTheHoleMisses", 0, 0, 0, 0.0f, 71.0f, false, {} },
                       HitCase { "BeyondTheRimMisses", 0, 0, 0, 0.0f, 201.0f, false, {} }),
    [] (const auto& c)
    { return std::string (c.param.name); });

TEST (CircleView, TheHitBoundsAreTheSectorsLabel)
{
    testsupport::ProcessorFixture f;
    chords::CircleView view (f.processor());
    view.setSize (viewWidth, viewHeight);
    bool hit = false;
    juce::Rectangle<int> bounds;
    // The points asked about lie at radius 170 and 100, but the labels are centred in the middle
    // of their rings, (132 + 200) / 2 = 166 and (72 + 132) / 2 = 102. The bounds therefore depend
    // on the sector, not on the pointer.
    choiceAt (view, 200, 34, hit, &bounds);
    ASSERT_TRUE (hit);
    EXPECT_EQ (bounds, juce::Rectangle<int> (165, 21, 70, 34)); // centred on radius 166
    choiceAt (view, 200, 104, hit, &bounds);
    EXPECT_EQ (bounds, juce::Rectangle<int> (165, 85, 70, 34)); // centred on radius 102
}

TEST (CircleView, TheKeyInEffectAtTheSelectedSlotTurnsTheCircle)
{
    testsupport::ProcessorFixture f;
    // Slot 1 is selected and carries a change of 7 semitones, so the key in effect is 0 + 7 = 7,
    // G, rather than the home key C.
    f.key (0, 0).chain ({ testsupport::degreeSlot (0), testsupport::withKeyChange (testsupport::degreeSlot (0), 7, 0) }).selection (1);
    chords::CircleView view (f.processor());
    view.setSize (viewWidth, viewHeight);
    bool hit = false;
    // In G major the top is G (0 above G) and the next sector D (7 above G).
    EXPECT_EQ (choiceAt (view, 200, 34, hit), chromatic (0, 0));
    const auto p = polar (30.0f, 170.0f);
    EXPECT_EQ (choiceAt (view, p.x, p.y, hit), chromatic (7, 0));
}

TEST (CircleView, TypeButtonsChooseTheRingQualities)
{
    testsupport::ProcessorFixture f;
    chords::CircleView view (f.processor());
    view.setSize (viewWidth, viewHeight);
    EXPECT_TRUE (view.typeButtons[0].getToggleState());
    // Expected quality numbers for the two rings, indexed by type button.
    const int outer[] { 0, 7, 6, 15, 14 }, inner[] { 1, 8, 17, 16, 18 };
    for (int i = 0; i < 5; ++i)
    {
        view.typeButtons[(size_t) i].triggerClick();
        // triggerClick only posts a message, so the loop has to run before chordType can have
        // changed.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        EXPECT_EQ (view.chordType, i);
        bool hit = false;
        EXPECT_EQ (choiceAt (view, 200, 34, hit).quality, outer[i]);
        EXPECT_EQ (choiceAt (view, 200, 104, hit).quality, inner[i]);
    }
    // The 14 matches outer[4], so false asks for the outer ring.
    EXPECT_EQ (chords::CircleView::ringQuality (9, false), 14); // clamped to the last type
}

TEST (CircleView, ButtonsStackInTheRightColumn)
{
    testsupport::ProcessorFixture f;
    chords::CircleView view (f.processor());
    view.setSize (viewWidth, viewHeight);
    // The column starts 8 pixels after the circle's 400 and ends 8 before the edge. Buttons follow
    // every 36 pixels, 30 high with a gap of 6, so the fifth is at 20 + 4 * 36 = 164.
    EXPECT_EQ (view.typeButtons[0].getBounds(), juce::Rectangle<int> (408, 20, 114, 30));
    EXPECT_EQ (view.typeButtons[4].getBounds(), juce::Rectangle<int> (408, 164, 114, 30));
    view.setSize (100, 60); // too small: the column and the heights shrink to what is left
    // With 8 pixels kept on each side, 100 leaves a width of 84. With 20 above and 20 below, 60
    // leaves 20 for the first button and nothing for the second.
    EXPECT_EQ (view.typeButtons[0].getBounds(), juce::Rectangle<int> (8, 20, 84, 20));
    EXPECT_EQ (view.typeButtons[1].getHeight(), 0);
}

TEST (CircleView, PressPlaysAndDoubleClickAddsTheChord)
{
    testsupport::ProcessorFixture f;
    chords::CircleView view (f.processor());
    view.setSize (viewWidth, viewHeight);
    Added added;
    added.attach (view);
    doubleClick (view, 200, 34);
    // Both presses of the double click sound the chord, but it is added only once.
    EXPECT_EQ (heard (f.processor()), (std::vector<Choice> { chromatic (0, 0), chromatic (0, 0) }));
    EXPECT_EQ (added.choices, std::vector<Choice> { chromatic (0, 0) });
}
} // namespace
} // namespace circleviewtest
