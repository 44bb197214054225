/*
 * Checks the chords that OutsideView offers around a key: three rows of cards (secondary
 * dominants, borrowed chords, special colours) and the bridges of three chords that lead to other
 * keys. The table tests ask colourChordsFor and buildBridges directly and compare label, root and
 * quality. The view tests fix the size at 1000 by 220 and go through bounds, hit tests and mouse
 * events, comparing the slots handed out. The last test follows the chain and its selection to the
 * root of the chord that comes next.
 */
#include "tests/ui/palettes/PaletteTestSupport.h"
#include "ui/palettes/OutsideView.h"

#include <gtest/gtest.h>

namespace outsideviewtest
{
using namespace palettetest;
using testsupport::chromaticSlot;
using testsupport::degreeSlot;

namespace
{
// The part of an offered chord that the tables compare. Roots count semitones up from the key's
// tonic and may pass the octave, as V7/V does with 14. The label holds UTF-8 bytes, so it compares
// directly with escaped literals.
struct Offered
{
    std::string label;
    int rootSemi, quality;
    bool operator== (const Offered& o) const { return label == o.label && rootSemi == o.rootSemi && quality == o.quality; }
};

std::ostream& operator<< (std::ostream& os, const Offered& o) { return os << o.label << " " << o.rootSemi << "," << o.quality; }

// Reduces a row to the compared fields and keeps its order, since some tests pick a chord by its
// index.
std::vector<Offered> offered (const std::vector<chords::OutsideChord>& row)
{
    std::vector<Offered> out;
    for (const auto& c : row)
        out.push_back ({ c.label.toStdString(), c.rootSemi, c.quality });
    return out;
}

struct DominantsCase
{
    const char* name;
    int mode;
    std::vector<Offered> dominants;
};

inline void PrintTo (const DominantsCase& c, std::ostream* os) { *os << c.name; }

class SecondaryDominants : public ::testing::TestWithParam<DominantsCase>
{
};

// A dominant's root lies seven semitones above the degree it leads to: ii is 2, so V7/ii is 9, and
// vi is 9, so V7/vi is 16. The tonic gets no entry, nor do diminished degrees. The augmented III+
// of harmonic minor does.
TEST_P (SecondaryDominants, SkipDiminishedDegrees)
{
    const auto set = chords::colourChordsFor (0, GetParam().mode);
    EXPECT_EQ (offered (set.secondaryDominants), GetParam().dominants);
}

INSTANTIATE_TEST_SUITE_P (
    Palettes, SecondaryDominants,
    ::testing::Values (
        DominantsCase { "Major", 0, { { "V7/ii", 9, 7 }, { "V7/iii", 11, 7 }, { "V7/IV", 12, 7 }, { "V7/V", 14, 7 }, { "V7/vi", 16, 7 } } },
        DominantsCase { "NaturalMinor", 1, { { "V7/III", 10, 7 }, { "V7/iv", 12, 7 }, { "V7/v", 14, 7 }, { "V7/VI", 15, 7 }, { "V7/VII", 17, 7 } } },
        DominantsCase { "HarmonicMinor", 7, { { "V7/III+", 10, 7 }, { "V7/iv", 12, 7 }, { "V7/V", 14, 7 }, { "V7/VI", 15, 7 } } }),
    [] (const auto& c)
    { return std::string (c.param.name); });

TEST (OutsideView, EveryModeFillsAllThreeRows)
{
    // The number of dominants depends on how many diminished degrees a mode has, so it is held to
    // a range, while the other two rows have a fixed length.
    for (int mode = 0; mode < theory::numModes; ++mode)
    {
        const auto set = chords::colourChordsFor (2, mode);
        const auto n = set.secondaryDominants.size();
        EXPECT_GE (n, 4u) << "mode " << mode;
        EXPECT_LE (n, 6u) << "mode " << mode;
        EXPECT_EQ (set.borrowedChords.size(), 7u);
        EXPECT_EQ (set.specialColours.size(), 6u);
    }
    // In Locrian the diminished triad is the tonic, which is left out anyway, so all six other
    // degrees remain. Melodic minor loses its sixth and seventh degrees and keeps four.
    EXPECT_EQ (chords::colourChordsFor (0, 6).secondaryDominants.size(), 6u); // Locrian
    EXPECT_EQ (chords::colourChordsFor (0, 8).secondaryDominants.size(), 4u); // melodic minor
}

TEST (OutsideView, BorrowedAndSpecialRowsFollowTheMinorFlag)
{
    const auto major = chords::colourChordsFor (0, 0);
    // The inner parentheses keep the commas in the braces from splitting the macro's arguments.
    // The "7" is a literal of its own so that the hex escape before it ends in time.
    EXPECT_EQ (offered (major.borrowedChords)[1], (Offered { "ii\xc3\xb8"
                                                             "7",
                                                             2, 9 }));
    EXPECT_EQ (offered (major.specialColours)[4], (Offered { "I+", 0, 3 }));
    // Dorian is neither major nor natural minor, but it has a minor third and must get the minor
    // rows.
    const auto dorian = chords::colourChordsFor (0, 2);
    EXPECT_EQ (offered (dorian.borrowedChords)[6], (Offered { "vii\xc2\xb0"
                                                              "7",
                                                              11, 10 }));
    EXPECT_EQ (offered (dorian.specialColours)[5], (Offered { "i(maj7)", 0, 17 }));
}

TEST (OutsideView, GeometryAtWidthOneThousand)
{
    testsupport::ProcessorFixture f;
    chords::OutsideView view (f.processor());
    view.setSize (1000, 220);
    // Bridge cells are 70 wide and start 73 apart, which leaves a gap of 3: 750, 823, 896. The
    // last one ends at 966, just before the plus at 970.
    EXPECT_EQ (view.bridgeCellBounds (0, 0), juce::Rectangle<int> (750, 50, 70, 26));
    EXPECT_EQ (view.bridgeCellBounds (0, 1).getX(), 823);
    EXPECT_EQ (view.bridgeCellBounds (0, 2).getX(), 896);
    EXPECT_EQ (view.bridgePlusBounds (0), juce::Rectangle<int> (970, 51, 22, 24));
    // The last argument is the number of cards that share the row; the card width and step follow
    // from it. The second card starts at 104 + 69.14, which gives 173.
    EXPECT_EQ (view.cardBounds (1, 0, 7), juce::Rectangle<int> (104, 92, 65, 56));
    EXPECT_EQ (view.cardBounds (1, 1, 7).getX(), 173); // step 69.14
}

struct HitCase
{
    int x, y;
    bool hit;
    Choice expected;
};

// The points follow from the geometry above: x 110 is just inside the first card, and x 821 falls
// between the cells that end at 820 and start at 823.
TEST (OutsideView, CardsAndBridgeChordsAreHitWithTheirSlots)
{
    testsupport::ProcessorFixture f;
    chords::OutsideView view (f.processor());
    view.setSize (1000, 220);
    const std::vector<HitCase> cases {
        { 110, 40, true, chromatic (9, 7) }, // V7/ii
        { 110, 100, true, chromatic (5, 1) }, // iv
        { 110, 160, true, chromatic (1, 0) }, // bII
        { 760, 60, true, chromatic (9, 8) }, // ii7/V of the first bridge
        { 900, 195, true, chromatic (2, 0) }, // II, the last chord of the last bridge
        { 50, 40, false, {} }, // a row title
        { 980, 60, false, {} }, // a "+"
        { 821, 60, false, {} }, // the gap between bridge cells
    };
    for (const auto& c : cases)
    {
        bool hit = false;
        const auto choice = choiceAt (view, c.x, c.y, hit);
        EXPECT_EQ (hit, c.hit) << c.x << "," << c.y;
        // After a miss there is no chord to compare, so the table leaves `expected` at its
        // default.
        if (c.hit)
        {
            EXPECT_EQ (choice, c.expected) << c.x << "," << c.y;
        }
    }
}

// A click on the plus hands over the whole bridge in playing order, here B half-diminished, E7 and
// A minor, and must not make any of it sound.
TEST (OutsideView, ABridgesPlusAddsItsThreeChords)
{
    testsupport::ProcessorFixture f;
    chords::OutsideView view (f.processor());
    view.setSize (1000, 220);
    Added added;
    added.attach (view);
    const auto plus = view.bridgePlusBounds (2).getCentre();
    click (view, plus.x, plus.y);
    EXPECT_EQ (added.choices, (std::vector<Choice> { chromatic (11, 9), chromatic (4, 7), chromatic (9, 1) }));
    EXPECT_TRUE (heard (f.processor()).empty());

    added.choices.clear();
    const auto down = plus.toFloat();
    view.mouseDown (mouseEvent (view, down, down));
    // The release is 3 right and 4 down of the press, a distance of 5, which already counts as a
    // drag and must add nothing.
    view.mouseUp (mouseEvent (view, down, down + juce::Point<float> (3.0f, 4.0f))); // 5 px: a drag
    EXPECT_TRUE (added.choices.empty());
}

TEST (OutsideView, TheMinorBridgesLeadToRelatedKeys)
{
    testsupport::ProcessorFixture f;
    f.key (9, 1);
    const auto bridges = chords::OutsideView::buildBridges (f.processor());
    // An assertion that stops the test, because the checks below index up to the sixth bridge.
    ASSERT_EQ (bridges.size(), 6u);
    EXPECT_EQ (juce::String::fromUTF8 (bridges[0].name), juce::String::fromUTF8 ("В параллельный мажор (III)"));
    // Roots count from the key's tonic, not from C. The fifth degree is 7 and its own second
    // degree is 2 higher, hence 9 in A minor.
    EXPECT_EQ (offered (bridges[1].chords)[0], (Offered { "ii\xc3\xb8"
                                                          "7/v",
                                                          9, 9 }));
    EXPECT_EQ (offered (bridges[5].chords)[2], (Offered { "ii", 2, 1 }));
}

struct NextCase
{
    const char* what;
    int selected;
    int root;
};

TEST (OutsideView, TheNextSlotsRootFollowsTheSelection)
{
    testsupport::ProcessorFixture f;
    // The chain is C, Am, F, G, so the roots are 0, 9, 5 and 7. The next slot after the last wraps
    // round to the first.
    f.chain ({ degreeSlot (0), degreeSlot (5), degreeSlot (3), degreeSlot (4) });
    chords::OutsideView view (f.processor());
    const std::vector<NextCase> cases { { "after C comes Am", 0, 9 }, { "after F comes G", 2, 7 }, { "after the last comes the first", 3, 0 }, { "no selection starts at the first", -1, 0 }, { "a selection past the end too", 9, 0 } };
    for (const auto& c : cases)
    {
        f.selection (c.selected);
        EXPECT_EQ (view.nextChordRoot(), c.root) << c.what;
    }

    // A rest in the next place gives -1 and is not skipped in favour of the chord behind it. An
    // empty chain gives -1 as well.
    f.chain ({ degreeSlot (0), testsupport::restSlot(), chromaticSlot (10, 0) }).selection (0);
    EXPECT_EQ (view.nextChordRoot(), -1);
    f.selection (1);
    EXPECT_EQ (view.nextChordRoot(), 10);
    f.chain ({}).selection (-1);
    EXPECT_EQ (view.nextChordRoot(), -1);
}
} // namespace
} // namespace outsideviewtest
