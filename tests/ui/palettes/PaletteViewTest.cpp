/*
 * Checks the chord palette without a window: which chord each cell holds, where cells lie, and
 * what presses, double clicks and drags on them do. Most tests build a view on a fixture's
 * processor, size it, and send mouse events to points taken from the view's own cell bounds.
 * Results are read from two sides: the chords the processor was asked to play, and the chords the
 * view handed to an attached listener. The size must be set before bounds are asked for, since the
 * cells follow it.
 */
#include "core/ChordSymbols.h"
#include "tests/ui/palettes/PaletteTestSupport.h"
#include "ui/palettes/PaletteView.h"

#include <gtest/gtest.h>

namespace paletteviewtest
{
using namespace palettetest;

namespace
{
// 792 × 300: columns of 100 px from x 95, rows of 60 px from y 3; cells 94 × 54.
constexpr int viewWidth = 792, viewHeight = 300;

// At the test size the centre lies clear of the "+": in the first cell it is x 142, y 30, while
// the "+" covers x 165 to 183 and y 10 to 28.
juce::Point<int> cellCentre (const chords::PaletteView& view, int degree, int row)
{
    return view.cellBounds (degree, row).getCentre();
}

TEST (PaletteView, TheTriadRowOfCMajorReadsAcrossTheScale)
{
    const char* expected[] { "C", "Dm", "Em", "F", "G", "Am", "Bdim" };
    for (int d = 0; d < 7; ++d)
    {
        bool valid = false;
        const auto chord = chords::PaletteView::cellChord (0, 0, d, 1, valid);
        EXPECT_TRUE (valid);
        EXPECT_EQ (theory::chordSymbol (chord, 0, 0), expected[d]) << "degree " << d;
    }
}

struct CellCase
{
    int tonic, mode, degree, row;
    bool valid;
};

TEST (PaletteView, SusChordsThatDoNotFitTheModeArePlaceholders)
{
    // A sus2 needs a whole tone above its root and a sus4 a perfect fourth, both in the key. Esus2
    // would need F#, Bsus2 C# and Fsus4 Bb, none of them in C major.
    const std::vector<CellCase> cases {
        { 0, 0, 2, 0, false }, { 0, 0, 6, 0, false }, // no sus2 on E or B in C major
        { 0, 0, 3, 2, false },
        { 0, 0, 6, 2, false }, // no sus4 on F or B
        { 0, 0, 0, 0, true },
        { 0, 0, 4, 2, true },
        { 0, 0, 6, 1, true },
        { 0, 0, 6, 4, true },
        { 9, 1, 1, 0, false },
        { 9, 1, 0, 0, true }, // A minor: no sus2 on B, Asus2 fits
    };
    testsupport::ProcessorFixture f;
    chords::PaletteView view (f.processor());
    view.setSize (viewWidth, viewHeight);
    for (const auto& c : cases)
    {
        // Starts as the opposite of the expected answer, so a call that leaves the flag untouched
        // fails.
        bool valid = !c.valid;
        chords::PaletteView::cellChord (c.tonic, c.mode, c.degree, c.row, valid);
        EXPECT_EQ (valid, c.valid) << "key " << c.tonic << " mode " << c.mode << " degree " << c.degree << " row " << c.row;

        // The view was built before the key is set, so it has to follow the change. The A minor
        // case at degree 1, row 0 shows it: in C major that cell would be Dsus2, which fits.
        f.key (c.tonic, c.mode);
        const auto p = cellCentre (view, c.degree, c.row);
        bool hit = false;
        const auto choice = choiceAt (view, p.x, p.y, hit);
        EXPECT_EQ (hit, c.valid);
        if (hit)
        {
            // A row's number is not its chord type: row 1 holds the triads, which are type 0.
            EXPECT_EQ (choice, diatonic (c.degree, chords::PaletteView::rowType (c.row)));
        }
    }
}

TEST (PaletteView, APlaceholderPlaysNothingAndAddsNothing)
{
    testsupport::ProcessorFixture f;
    chords::PaletteView view (f.processor());
    view.setSize (viewWidth, viewHeight);
    Added added;
    added.attach (view);
    // Relies on the fixture starting in a major key, where the third degree has no whole tone
    // above it. In a minor key this cell would hold a real chord.
    const auto p = cellCentre (view, 2, 0); // Esus2
    doubleClick (view, p.x, p.y);
    view.mouseDrag (mouseEvent (view, p.toFloat(), p.toFloat() + juce::Point<float> (30.0f, 0.0f)));
    EXPECT_TRUE (heard (f.processor()).empty());
    EXPECT_TRUE (added.choices.empty());
    EXPECT_FALSE (view.pressed);
}

TEST (PaletteView, ThePlusAddsOncePerPressAndTheDoubleClickAddsNothingMore)
{
    testsupport::ProcessorFixture f;
    chords::PaletteView view (f.processor());
    view.setSize (viewWidth, viewHeight);
    Added added;
    added.attach (view);
    const auto g7 = view.cellBounds (4, 3);
    const auto plus = chords::PaletteView::plusSquare (g7).getCentre();

    click (view, plus.x, plus.y);
    EXPECT_EQ (added.choices, std::vector<Choice> { diatonic (4, 3) });
    EXPECT_EQ (heard (f.processor()), std::vector<Choice> { diatonic (4, 3) });
    EXPECT_FALSE (view.pressed); // no drag can follow a press on the "+"

    added.choices.clear();
    doubleClick (view, plus.x, plus.y);
    // The two presses inside a double click add one chord each, and the double click event adds no
    // third. The extra parentheses keep the macro from splitting the list at its comma.
    EXPECT_EQ (added.choices, (std::vector<Choice> { diatonic (4, 3), diatonic (4, 3) }));
}

TEST (PaletteView, APressElsewhereOnACardPlaysAndADoubleClickAddsIt)
{
    testsupport::ProcessorFixture f;
    chords::PaletteView view (f.processor());
    view.setSize (viewWidth, viewHeight);
    Added added;
    added.attach (view);
    const auto card = view.cellBounds (5, 1); // Am
    // The card is at 595, 63, so this is x 605, y 107, far from the "+" in the upper right corner.
    doubleClick (view, card.getX() + 10, card.getBottom() - 10);
    // Both presses play, but only the double click adds.
    EXPECT_EQ (heard (f.processor()), (std::vector<Choice> { diatonic (5, 0), diatonic (5, 0) }));
    EXPECT_EQ (added.choices, std::vector<Choice> { diatonic (5, 0) });
    EXPECT_TRUE (view.pressed);
}

TEST (PaletteView, GeometryFollowsTheViewsSize)
{
    testsupport::ProcessorFixture f;
    chords::PaletteView view (f.processor());
    view.setSize (viewWidth, viewHeight);
    EXPECT_EQ (view.cellBounds (0, 0), juce::Rectangle<int> (95, 3, 94, 54));
    EXPECT_EQ (view.cellBounds (6, 4), juce::Rectangle<int> (695, 243, 94, 54));
    // 18 px square, 6 px in from the cell's right edge and 7 px below its top.
    EXPECT_EQ (chords::PaletteView::plusSquare (view.cellBounds (0, 0)), juce::Rectangle<int> (165, 10, 18, 18));
}

TEST (PaletteView, NothingCanBeHitWhenTheViewIsTooNarrow)
{
    testsupport::ProcessorFixture f;
    chords::PaletteView view (f.processor());
    auto anyHit = [&view]
    {
        // Each x is tried because cells near the limit may be only a pixel or two wide; the rows
        // stay tall at this height, so every second y is enough.
        for (int y = 0; y < view.getHeight(); y += 2)
            for (int x = 0; x < view.getWidth(); ++x)
            {
                bool hit = false;
                choiceAt (view, x, y, hit);
                if (hit)
                    return true;
            }
        return false;
    };
    view.setSize (137, 300);
    EXPECT_FALSE (anyHit());
    view.setSize (150, 300);
    EXPECT_TRUE (anyHit());
}
} // namespace
} // namespace paletteviewtest
