/*
 * Drives the cadence view with simulated mouse events and checks the chords it hands out, its
 * layout and its two key buttons. Each block stands for a turn of three chords: its "+" adds all
 * three, and a card gives a single one. A test sets the key through the processor fixture, and the
 * attached collector records what the view adds. After the key changes under an existing view,
 * updateKeyButtons has to be called before the buttons and the chosen tonic follow.
 */
#include "tests/ui/palettes/PaletteTestSupport.h"
#include "ui/palettes/CadenceView.h"

#include "tests/ui/look/LookTestSupport.h"
#include "ui/look/TNLookAndFeel.h"
#include "ui/look/Skin.h"
#include <gtest/gtest.h>

#include <map>

namespace cadenceviewtest
{
using namespace palettetest;

namespace
{
// The pixel values in the layout test hold for this size only. Four blocks of 244 and three gaps
// of 8 fill the width of 1000.
constexpr int viewWidth = 1000, viewHeight = 290;

// The key, the tonic to lead to, the pedal switch and the index among the shown turns, with the
// three chords expected in order.
struct TurnCase
{
    const char* name;
    int tonic, mode;
    bool minorTonic, pedal;
    int turn;
    std::vector<Choice> slots;
};

inline void PrintTo (const TurnCase& c, std::ostream* os) { *os << c.name; }

class CadenceTurn : public ::testing::TestWithParam<TurnCase>
{
};

TEST_P (CadenceTurn, ThePlusAddsTheWholeTurnInOrder)
{
    const auto& c = GetParam();
    testsupport::ProcessorFixture f;
    // The key is set before the view is built, so the view starts out with it; minorTonic is then
    // set by hand to override the choice.
    f.key (c.tonic, c.mode);
    chords::CadenceView view (f.processor());
    view.setSize (viewWidth, viewHeight);
    view.minorTonic = c.minorTonic;
    // Set without a notification, so the pedal rows pass only if the view reads the toggle's state
    // when it makes the chords.
    view.pedalToggle.setToggleState (c.pedal, juce::dontSendNotification);
    Added added;
    added.attach (view);

    const auto plus = view.plusBounds (c.turn).getCentre();
    click (view, plus.x, plus.y);
    EXPECT_EQ (added.choices, c.slots);
    EXPECT_TRUE (heard (f.processor()).empty()); // no card lies under the "+"

    // Each card hands out the same chord as the turn.
    for (int k = 0; k < 3; ++k)
    {
        // The card's centre must yield the same choice as the matching slot, so the cards and the
        // "+" cannot drift apart.
        const auto p = view.cardBounds (c.turn, k).getCentre();
        bool hit = false;
        EXPECT_EQ (choiceAt (view, p.x, p.y, hit), c.slots[(size_t) k]);
        EXPECT_TRUE (hit);
    }
}

// Roots count in semitones from the key's tonic, even when the turn leads to the other tonic. In A
// minor (9) the roots 8, 10 and 3 give 17, 19 and 12, which are F, G and C. The third argument is
// the bass: with the pedal on it becomes the final tonic under the first two chords, while the
// last chord already has that note as its root and takes none.
INSTANTIATE_TEST_SUITE_P (
    Palettes, CadenceTurn,
    ::testing::Values (
        TurnCase { "CMajorFGC", 0, 0, false, false, 0, { chromatic (5, 0), chromatic (7, 0), chromatic (0, 0) } },
        TurnCase { "CMajorFGCOnATonicPedal", 0, 0, false, true, 0, { chromatic (5, 0, 0), chromatic (7, 0, 0), chromatic (0, 0) } },
        TurnCase { "FOverGThenG7C", 0, 0, false, false, 2, { chromatic (5, 0, 7), chromatic (7, 7), chromatic (0, 0) } },
        TurnCase { "AMinorLedToItsMajorTonic", 9, 1, false, false, 0, { chromatic (8, 0), chromatic (10, 0), chromatic (3, 0) } },
        TurnCase { "CMajorLedToTheMinorTonic", 0, 0, true, false, 0, { chromatic (2, 1), chromatic (4, 1), chromatic (9, 1) } },
        TurnCase { "PedalReplacesTheSlashBass", 0, 0, true, true, 1, { chromatic (0, 0, 9), chromatic (7, 0, 9), chromatic (9, 1) } }),
    [] (const auto& c)
    { return std::string (c.param.name); });

TEST (CadenceView, TheMajorTonicShowsFourteenTurnsAndTheMinorSix)
{
    testsupport::ProcessorFixture f;
    chords::CadenceView view (f.processor());
    view.setSize (viewWidth, viewHeight);
    // Counts the blocks that share a top edge. The map is sorted by y, so the counts run from the
    // top row down.
    auto rowsOfBlocks = [&view]
    {
        std::map<int, int> perRow;
        for (int j = 0; j < (int) view.shownTurns().size(); ++j)
            ++perRow[view.blockBounds (j).getY()];
        std::vector<int> counts;
        for (const auto& [y, n] : perRow)
            counts.push_back (n);
        return counts;
    };
    EXPECT_EQ (rowsOfBlocks(), (std::vector<int> { 4, 4, 4, 2 }));
    // Setting the field is enough: the shown turns and their bounds are worked out from it on the
    // next call.
    view.minorTonic = true;
    EXPECT_EQ (rowsOfBlocks(), (std::vector<int> { 4, 2 }));
}

TEST (CadenceView, AReleaseAwayFromThePressAddsNothing)
{
    testsupport::ProcessorFixture f;
    chords::CadenceView view (f.processor());
    view.setSize (viewWidth, viewHeight);
    Added added;
    added.attach (view);
    const auto plus = view.plusBounds (0);
    // Starts 2 px below the top edge, so a release 5 px lower is still inside the "+". It is the
    // distance from the press that refuses it, not leaving the button.
    const juce::Point<float> down ((float) plus.getCentreX(), (float) plus.getY() + 2.0f);
    view.mouseDown (mouseEvent (view, down, down));
    view.mouseUp (mouseEvent (view, down, down + juce::Point<float> (0.0f, 5.0f)));
    EXPECT_TRUE (added.choices.empty());
    // At 4 px the release still counts as a click. The refused release before it did not use up
    // the press.
    view.mouseUp (mouseEvent (view, down, down + juce::Point<float> (0.0f, 4.0f)));
    EXPECT_EQ (added.choices.size(), 3u);

    added.choices.clear();
    doubleClick (view, plus.getCentreX(), plus.getCentreY());
    // Two releases with three chords each make 6.
    EXPECT_EQ (added.choices.size(), 6u); // once per release
}

TEST (CadenceView, OutsideTheScaleChordsAreTheOnesWithTheDot)
{
    testsupport::ProcessorFixture f;
    chords::CadenceView view (f.processor());
    view.setSize (viewWidth, viewHeight);
    // Turn 11 is Ab Bb C, turn 0 F G C.
    EXPECT_TRUE (chords::CadenceView::leavesScale (view.chordOfShownTurn (11, 0), 0, 0));
    // Ab and Bb have roots outside C major, while the closing C belongs to it, so the dot is
    // decided chord by chord and not for the whole turn.
    EXPECT_TRUE (chords::CadenceView::leavesScale (view.chordOfShownTurn (11, 1), 0, 0));
    EXPECT_FALSE (chords::CadenceView::leavesScale (view.chordOfShownTurn (11, 2), 0, 0));
    for (int k = 0; k < 3; ++k)
        EXPECT_FALSE (chords::CadenceView::leavesScale (view.chordOfShownTurn (0, k), 0, 0));
    // A pedal bass outside the scale does not count.
    auto overFSharp = view.chordOfShownTurn (0, 2);
    // The chord is a local copy, so the view's turn is untouched. C over F sharp still counts as
    // inside the scale, since only the chord itself is judged.
    overFSharp.bass = 6;
    EXPECT_FALSE (chords::CadenceView::leavesScale (overFSharp, 0, 0));
}

TEST (CadenceView, NarrowBlocksHaveNoCardsButKeepThePlus)
{
    testsupport::ProcessorFixture f;
    chords::CadenceView view (f.processor());
    // The width follows from (160 - 3 x 8) / 4 = 34. The "+" takes 20 of that and leaves 14 px,
    // too little for three cards.
    view.setSize (160, viewHeight); // blocks 34 px wide
    EXPECT_EQ (view.cardBounds (0, 0).getWidth(), 0);
    bool hit = false;
    // Tries every column and every third row from y 30 down, since a card of no width must not be
    // hit anywhere.
    for (int x = 0; x < 160; ++x)
        for (int y = 30; y < viewHeight; y += 3)
        {
            choiceAt (view, x, y, hit);
            ASSERT_FALSE (hit) << x << "," << y;
        }
    EXPECT_EQ (view.plusBounds (0).getWidth(), 20);
}

TEST (CadenceView, LayoutOfBlocksCardsAndButtons)
{
    testsupport::ProcessorFixture f;
    chords::CadenceView view (f.processor());
    view.setSize (viewWidth, viewHeight);
    // F = 244, V = 60.
    EXPECT_EQ (view.blockBounds (5), juce::Rectangle<int> (252, 98, 244, 60));
    EXPECT_EQ (view.cardBounds (5, 1), juce::Rectangle<int> (325, 99, 70, 58));
    EXPECT_EQ (view.plusBounds (5), juce::Rectangle<int> (474, 104, 20, 48));
    // The controls line up from the right edge: the toggle ends at 1000, the minor button at 780
    // and the major one at 720.
    EXPECT_EQ (view.pedalToggle.getBounds(), juce::Rectangle<int> (790, 0, 210, 26));
    EXPECT_EQ (view.minorButton.getBounds(), juce::Rectangle<int> (724, 1, 56, 24));
    EXPECT_EQ (view.majorButton.getBounds(), juce::Rectangle<int> (664, 1, 56, 24));
}

// The labels expected on both buttons for a key, and whether the minor one should be chosen.
struct KeyCase
{
    int tonic, mode;
    const char *major, *minor;
    bool minorChosen;
};

TEST (CadenceView, KeyButtonsKeepTheirCaseInCapitalSkins)
{
    testsupport::SkinGuard skins;
    look::skinPalette (8); // buttons in capitals
    testsupport::ProcessorFixture f;
    chords::CadenceView view (f.processor());
    f.key (10, 1); // B flat minor: Db major and Bbm, not "DB" and "BBM"
    view.updateKeyButtons();
    // Asks the look-and-feel for its text, because getButtonText would return the label without
    // the skin's capitals.
    EXPECT_EQ (look::TNLookAndFeel::buttonText (view.majorButton), "Db");
    EXPECT_EQ (look::TNLookAndFeel::buttonText (view.minorButton), "Bbm");
}

TEST (CadenceView, KeyButtonsFollowTheKeyInEffectAndChooseItsTonicOnce)
{
    // The pair is not always a major key and its relative minor: mode 2 on D gives C with Dm,
    // whereas C in mode 0 gives C with Am. In each row the chosen button is the one that carries
    // the key's own tonic.
    const std::vector<KeyCase> cases { { 0, 0, "C", "Am", false }, { 9, 1, "C", "Am", true }, { 5, 0, "F", "Dm", false }, { 5, 1, "Ab", "Fm", true }, { 3, 1, "F#", "D#m", true }, { 2, 2, "C", "Dm", true }, { 7, 5, "G", "Em", false } };
    testsupport::ProcessorFixture f;
    chords::CadenceView view (f.processor());
    for (const auto& c : cases)
    {
        f.key (c.tonic, c.mode);
        view.updateKeyButtons();
        EXPECT_EQ (view.majorButton.getButtonText(), c.major) << c.tonic << "/" << c.mode;
        EXPECT_EQ (view.minorButton.getButtonText(), c.minor) << c.tonic << "/" << c.mode;
        EXPECT_EQ (view.minorTonic, c.minorChosen);
        EXPECT_EQ (view.minorButton.getToggleState(), c.minorChosen);
        // The stamp packs the key into one number, so A minor is 9 x 16 + 1 = 145. Modes below 16
        // cannot collide with the next tonic.
        EXPECT_EQ (view.keyStamp, c.tonic * 16 + c.mode);
    }

    // The user's choice stays while the key stays.
    view.majorButton.triggerClick();
    // The click is only posted by triggerClick and takes effect when the message loop runs.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    EXPECT_FALSE (view.minorTonic);
    // The key is still 7/5 with stamp 7 x 16 + 5 = 117, so a repeated call has to leave the chosen
    // tonic alone.
    view.updateKeyButtons();
    EXPECT_FALSE (view.minorTonic);
}
} // namespace
} // namespace cadenceviewtest
