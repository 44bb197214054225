/*
 * Drives a chord chain view with synthetic mouse, key, drag and menu input and checks what reaches
 * the processor: the chain, the selected slot, its bit mask and the audition count. The fixture
 * owns the processor and the view works on it, so a test sets up a chain, acts on the view and
 * then reads the state back from the processor. Positions rest on a lane that starts at x 8 and is
 * 400 px wide, which gives 100 px to a bar while the chain is shorter than four bars. The paint
 * tests render into images and sample pixels.
 */
#include "tests/i18n/LanguageGuard.h"
#include "tests/support/Snapshot.h"
#include "tests/ui/chain/ChainTestHelpers.h"
#include "tests/ui/chain/ChainViewTestSupport.h"
#include "tests/ui/look/LookTestSupport.h"
#include "ui/look/Skin.h"
#include "ui/look/TNLookAndFeel.h"

#include <gtest/gtest.h>

namespace progressionviewtest
{
using namespace chords;
using namespace chaintest;
using testsupport::chainOf;
using testsupport::degreeSlot;
using testsupport::restSlot;
using testsupport::withKeyChange;

namespace
{
// Shared ground for the interaction tests. Googletest builds a new object for each test, so a
// chain, selection or half-finished gesture does not carry over to the next one.
class ChainView : public ::testing::Test
{
protected:
    ChainView() { view.setSize (viewWidth, viewHeight); }

    // Returns a copy, so a chain read before an edit keeps its old contents; call it again after
    // the view has acted.
    theory::Progression chain() { return fixture.chainCopy(); }
    TonvexProcessor& processor() { return fixture.processor(); }
    int selected() { return processor().selectedSlot; }
    // Bit n stands for slot n. The mask is 0 for a plain single selection, which is then held by
    // selectedSlot alone.
    juce::uint32 mask() { return processor().selectedSlotsMask; }

    // Must stay above the view: members are built in this order and destroyed in reverse, and the
    // view is constructed from this fixture's processor.
    testsupport::ProcessorFixture fixture;
    ProgressionView view { fixture.processor() };
};

// Records the menus the view would show instead of opening them.
struct RecordingView : ProgressionView
{
    using ProgressionView::ProgressionView;
    // Counts the call and drops the callback, so no popup opens and no menu choice is ever applied
    // through this view.
    void presentMenu (const juce::PopupMenu&, std::function<void (int)>) override { ++shown; }
    int shown = 0;
};

// Builds n quarter-bar slots whose degrees wrap after seven, so slot 7 has degree 0 again. Nothing
// checks n against the slot array; the largest chain here is 32 slots, eight bars long.
theory::Progression chainOfCount (int n)
{
    theory::Progression p;
    for (int i = 0; i < n; ++i)
        p.slots[(size_t) p.count++] = degreeSlot (i % 7, 0, 0.25);
    return p;
}
} // namespace

//==============================================================================
TEST_F (ChainView, ShownBarsFollowTheChainLength)
{
    // The view shows one bar more than the whole bars in the chain, and at least four: 3.5 bars
    // give 3 + 1 = 4, exactly 4 bars give 5, and 7.25 give 8. A chain that ends on a bar line
    // therefore still has room after it for a drop.
    struct Case
    {
        double bars;
        double shown;
    };
    for (const auto& c : { Case { 0, 4 }, Case { 3.5, 4 }, Case { 4, 5 }, Case { 7.25, 8 } })
    {
        fixture.chain (c.bars > 0 ? chainOf ({ degreeSlot (0, 0, c.bars) }) : theory::Progression {});
        EXPECT_DOUBLE_EQ (view.shownBarCount (chain()), c.shown) << c.bars;
        // The lane keeps its 400 px whatever it shows, so a bar shrinks from 100 px at four bars
        // to 80 at five and 50 at eight.
        EXPECT_FLOAT_EQ (view.pixelsPerBar (chain()), 400.0f / (float) c.shown) << c.bars;
    }
    fixture.chain ({ degreeSlot (0, 0, 1.5), degreeSlot (3, 0, 2.0) });
    // The chain is 3.5 bars long, so a bar is 100 px: slot 1 starts at 8 + 150 = 158 and is 2 x
    // 100 = 200 px wide. Cards begin at y 22, below the ruler.
    EXPECT_EQ (view.slotBounds (1, chain()), juce::Rectangle<float> (158, 22, 200, 100));
}

TEST_F (ChainView, StripesCoverTheBarsOfAChainOfThreeAndAHalfBars)
{
    fixture.chain ({ degreeSlot (0, 0, 3.5) });
    const auto image = testsupport::paintToImage (view, viewWidth, viewHeight);
    using look::SkinColours;
    // The fourth stripe (odd) runs on to the lane's end, past the card's end at x 358.
    const auto odd = SkinColours.inset.overlaidWith (SkinColours.card.withAlpha ((juce::uint8) 0x40));
    // With 100 px to a bar the fourth stripe runs from x 308 to 408, so both sampled points lie
    // inside it, and both lie beyond the last card, which would otherwise cover the stripe.
    EXPECT_TRUE (testsupport::coloursNear (image.getPixelAt (370, 100), odd));
    EXPECT_TRUE (testsupport::coloursNear (image.getPixelAt (403, 100), odd));
    // The end-of-chain marker stands at 3.5 bars.
    EXPECT_TRUE (testsupport::coloursNear (image.getPixelAt (358, 60), SkinColours.highlight));
}

TEST_F (ChainView, EmptyChainShowsTheHintAndNoMarkers)
{
    // The position is set although there is no chain, so a playhead drawn without looking at the
    // chain length would show up in the scan below.
    fixture.chain (theory::Progression {}).playing (0.5, -1, 0.5);
    const auto image = testsupport::paintToImage (view, viewWidth, viewHeight);
    testsupport::savePng (image, "chain-empty");
    int accentPixels = 0;
    // Row 5 crosses the ruler above the cards, and the full width is scanned because a stray
    // playhead could stand at any x.
    for (int x = 0; x < viewWidth; ++x)
        accentPixels += image.getPixelAt (x, 5) == look::SkinColours.accent ? 1 : 0;
    EXPECT_EQ (accentPixels, 0); // no playhead
    // The hint is recognised by its ink rather than its wording: more than 50 pixels in this 200
    // by 30 area must differ from the lane's background.
    EXPECT_GT (testsupport::countPixelsDifferentFrom (image.getClippedImage ({ 100, 60, 200, 30 }), look::SkinColours.inset), 50);
}

//==============================================================================
struct ScreenCase
{
    int skin;
    int language;
};

// Googletest finds this overload by argument lookup and prints the case with it when a test fails.
inline void PrintTo (const ScreenCase& c, std::ostream* os) { *os << "skin " << c.skin << ", language " << c.language; }

class ChainViewScreens : public ::testing::TestWithParam<ScreenCase>
{
protected:
    // Both guards live as long as the test object: they are built before the body changes the
    // global skin and language and destroyed after it has finished.
    testsupport::SkinGuard skins;
    testsupport::LanguageGuard languages;
};

TEST_P (ChainViewScreens, PaintsCardsRulerAndSelection)
{
    i18n::languageOverride = GetParam().language;
    look::skinPalette (GetParam().skin);
    testsupport::ProcessorFixture fixture;
    // The seven slots cover a plain chord, a rest, a key change, a chromatic chord and one with
    // its own bass. Their lengths add up to 7 bars, so eight are shown.
    fixture.chain ({ degreeSlot (0, 3, 2.0), degreeSlot (5, 0, 1.0), restSlot (0.5), withKeyChange (degreeSlot (3, 4, 1.5), 2, 1),
                     testsupport::chromaticSlot (10, 13, 0.75), testsupport::withBass (degreeSlot (4, 0, 0.25), 11),
                     degreeSlot (1, 1, 1.0) })
        .key (0, 0)
        .playing (2.2);
    fixture.processor().selectedSlot = 1;
    ProgressionView view (fixture.processor());
    // Declared after the view and so destroyed before it, which is why the view has to let go of
    // it with setLookAndFeel (nullptr) further down.
    look::TNLookAndFeel lookAndFeel;
    view.setLookAndFeel (&lookAndFeel);
    view.setSize (1120, 120);
    // Rendered at scale 2, so a point in the view has to be doubled before it is looked up in this
    // image.
    const auto image = view.createComponentSnapshot (view.getLocalBounds(), true, 2.0f);
    const auto name = juce::String (testsupport::skinTestName (GetParam().skin)) + "-" + i18n::languageCode (GetParam().language);
    testsupport::savePng (image, "chain-cards-" + name);

    fixture.processor().selectedSlot = 0;
    // Slots 0, 1 and 3. Together with the band and drop fields set next, this paints states that
    // would otherwise need a gesture in progress, including two that a user would not see at the
    // same time.
    fixture.processor().selectedSlotsMask = 0b1011;
    view.bandActive = true;
    view.bandStart = { 700, 30 };
    view.bandEnd = { 900, 90 };
    view.dragHovering = true;
    view.dropIndex = 5;
    const auto busy = view.createComponentSnapshot (view.getLocalBounds(), true, 2.0f);
    testsupport::savePng (busy, "chain-busy-" + name);
    view.setLookAndFeel (nullptr);
    EXPECT_GT (testsupport::countPixelsDifferentFrom (image, look::SkinColours.inset), 20000);
    // The selected card carries the accent outline at its top edge, left of its buttons.
    bool accentSeen = false;
    // A card is drawn 1.5 px narrower than its slot on either side, and the same inset is applied
    // here to find its edges.
    const auto card = view.slotBounds (1, fixture.chainCopy()).reduced (1.5f, 0);
    // Scans six image rows, 3 px of the view, because the outline's exact row depends on rounding.
    // The column lies 40 image pixels, or 20 px of the view, left of the card's centre.
    for (int dy = 0; dy < 6; ++dy)
        accentSeen = accentSeen || testsupport::coloursNear (image.getPixelAt ((int) (card.getCentreX() * 2 - 40), (int) (card.getY() * 2) + dy), look::SkinColours.accent, 12);
    EXPECT_TRUE (accentSeen);
}

// The name generator joins skin and language, and googletest requires the results to be unique
// within the suite, so a pair must not be listed twice.
INSTANTIATE_TEST_SUITE_P (Screens, ChainViewScreens,
                          ::testing::Values (ScreenCase { 0, 0 }, ScreenCase { 0, 1 }, ScreenCase { 1, 0 }, ScreenCase { 1, 1 },
                                             ScreenCase { 2, 0 }, ScreenCase { 8, 4 }),
                          [] (const auto& row)
                          { return testsupport::skinTestName (row.param.skin) + "_" + i18n::languageCode (row.param.language); });

//==============================================================================
TEST_F (ChainView, PlainClickSelectsAndAuditionsOneSlot)
{
    fixture.chain ({ degreeSlot (0), degreeSlot (3), degreeSlot (4) });
    // Slots are one bar long by default, so bar 1.5 is the middle of slot 1.
    click (view, inBar (1.5));
    EXPECT_EQ (selected(), 1);
    EXPECT_EQ (mask(), 0u);
    EXPECT_EQ (auditionCount (processor()), 1);
    EXPECT_EQ (view.pressedSlot, 1);
}

TEST_F (ChainView, ShiftAndCtrlClicksToggle)
{
    fixture.chain ({ degreeSlot (0), degreeSlot (1), degreeSlot (2) }).selection (2);
    // The first toggle has to turn the single selection of slot 2 into a mask before adding slot
    // 0: bits 2 and 0 give 0b101. The slot just added becomes the current one.
    click (view, inBar (0.5), shiftLeft);
    EXPECT_EQ (mask(), 0b101u);
    EXPECT_EQ (selected(), 0);
    click (view, inBar (0.5), ctrlLeft);
    // One slot is left, yet the mask keeps its bit instead of falling back to 0; the current slot
    // moves to the one that remains. A rubber band around one card, in contrast, leaves the mask
    // at 0.
    EXPECT_EQ (mask(), 0b100u);
    EXPECT_EQ (selected(), 2);
    EXPECT_EQ (auditionCount (processor()), 0); // a toggle plays nothing
    // A toggle leaves no pressed slot, while a plain click does; dragging a card starts from that
    // pressed slot.
    EXPECT_EQ (view.pressedSlot, -1);

    fixture.selection (1);
    click (view, inBar (1.5), shiftLeft); // the only selected slot
    EXPECT_EQ (selected(), -1);
    EXPECT_EQ (mask(), 0u);
}

TEST_F (ChainView, PlainClickKeepsAMultiSelectionOrNarrowsToAnUnselectedSlot)
{
    fixture.chain ({ degreeSlot (0), degreeSlot (1), degreeSlot (2) }).selection (0, 0b011);
    // Slot 1 belongs to the selection, so the mask stays and the group can still be dragged after
    // this press. Slot 2, clicked next, lies outside it and becomes a single selection.
    click (view, inBar (1.5));
    EXPECT_EQ (mask(), 0b011u);
    EXPECT_EQ (selected(), 1);
    EXPECT_EQ (auditionCount (processor()), 1);
    click (view, inBar (2.5));
    EXPECT_EQ (mask(), 0u);
    EXPECT_EQ (selected(), 2);
}

TEST_F (ChainView, RubberBandSelectsTheCardsItTouches)
{
    fixture.chain ({ degreeSlot (0), degreeSlot (1), degreeSlot (2) }).selection (2);
    const juce::Point<float> start { 50, 10 };
    // The press at y 10 is above the cards, which start at y 22, so it begins a band and clears
    // the old selection at once.
    press (view, start);
    EXPECT_TRUE (view.bandActive);
    EXPECT_EQ (selected(), -1);
    // The band spans x 50 to 150 and y 10 to 60, so it overlaps card 0 (x 8 to 108) and card 1
    // (from 108). The selection is worked out anew at each drag, so it can shrink again.
    drag (view, start, { 150, 60 });
    EXPECT_EQ (mask(), 0b011u);
    EXPECT_EQ (selected(), 0);
    drag (view, start, { 90, 60 }); // one card: a single selection without a mask
    EXPECT_EQ (mask(), 0u);
    EXPECT_EQ (selected(), 0);
    drag (view, start, { 60, 15 }); // above the cards
    EXPECT_EQ (selected(), -1);
    release (view, start, { 60, 15 });
    EXPECT_FALSE (view.bandActive);

    // A band that only touches the edge between two cards takes neither beyond it.
    press (view, { 108, 5 });
    // x 108 is 8 + 100, the border of cards 0 and 1, and the band has no width there.
    drag (view, { 108, 5 }, { 108, 100 });
    EXPECT_EQ (selected(), -1);
}

TEST_F (ChainView, KeysDeleteSelectAllAndClear)
{
    // Thirty-two slots fill the 32-bit mask. This is the edge case for building it, since shifting
    // a 32-bit value by 32 is undefined in C++.
    fixture.chain (chainOfCount (32));
    EXPECT_TRUE (view.keyPressed (juce::KeyPress ('a', juce::ModifierKeys::ctrlModifier, 0)));
    EXPECT_EQ (mask(), 0xffffffffu);
    EXPECT_EQ (selected(), 0);
    EXPECT_TRUE (view.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_EQ (selected(), -1);
    EXPECT_EQ (mask(), 0u);
    // A key press that is not taken must return false, which lets JUCE offer it to the parent
    // components.
    EXPECT_FALSE (view.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::ctrlModifier, 0)));
    EXPECT_FALSE (view.keyPressed (juce::KeyPress ('a')));

    fixture.chain (chainOfCount (5)).selection (1, 0b1010);
    EXPECT_FALSE (view.keyPressed (juce::KeyPress (juce::KeyPress::deleteKey, juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_TRUE (view.keyPressed (juce::KeyPress (juce::KeyPress::backspaceKey)));
    // Mask 0b1010 removes slots 1 and 3 of five. The current slot is then 1, where the old slot 2
    // now stands.
    EXPECT_EQ (chain().count, 3);
    EXPECT_EQ (selected(), 1);

    fixture.chain (theory::Progression {});
    // On an empty chain the keys are still taken, but select-all must not leave slot 0 selected,
    // because there is no such slot.
    EXPECT_TRUE (view.keyPressed (juce::KeyPress ('A', juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_EQ (selected(), -1);
    EXPECT_EQ (mask(), 0u);
    EXPECT_TRUE (view.keyPressed (juce::KeyPress (juce::KeyPress::deleteKey)));
}

TEST_F (ChainView, DeletingPassesKeyChangesOnAndSelectsWhatFollows)
{
    struct Case
    {
        const char* name;
        int selectedSlot;
        juce::uint32 mask;
        int countAfter;
        int selectedAfter;
    };
    // The selection goes to the place of the first deleted slot, limited to the new end: after
    // removing slot 4 of five, index 4 no longer exists and 3 is chosen. With nothing left it is
    // -1.
    for (const auto& c : { Case { "oneAndThreeOfFive", 1, 0b1010, 3, 1 }, Case { "last", 4, 0, 4, 3 }, Case { "all", 0, 0b11111, 0, -1 } })
    {
        fixture.chain (chainOfCount (5)).selection (c.selectedSlot, c.mask);
        view.deleteSelected();
        EXPECT_EQ (chain().count, c.countAfter) << c.name;
        EXPECT_EQ (selected(), c.selectedAfter) << c.name;
        EXPECT_EQ (mask(), 0u) << c.name;
    }
    fixture.chain ({ degreeSlot (0), withKeyChange (degreeSlot (1), 7, 0), degreeSlot (2) }).selection (1);
    view.deleteSelected();
    // The key change sat on the deleted slot 1. It moves to the chord that followed, now slot 1
    // itself, or the rest of the chain would sound in the old key.
    EXPECT_EQ (chain().slots[1].keyTo, 7);
}

TEST_F (ChainView, DeleteButtonCountsOnlyWhereItIsDrawn)
{
    struct Case
    {
        double bars; // slot width is 100 px per bar
        bool deletes;
    };
    // The card is 3 px narrower than its slot: 0.52 bars give 52 - 3 = 49 px and no button, 0.535
    // bars give 50.5 px and a button. A click at the same offset on the narrower card must not
    // delete.
    for (const auto& c : { Case { 0.52, false }, Case { 0.535, true }, Case { 1.0, true } })
    {
        fixture.chain ({ degreeSlot (0, 0, c.bars), degreeSlot (3) }).selection (0);
        const auto card = view.slotBounds (0, chain()).reduced (1.5f, 0);
        click (view, { card.getRight() - 16, card.getY() + 14 });
        EXPECT_EQ (chain().count, c.deletes ? 1 : 2) << c.bars;
    }
}

TEST_F (ChainView, EdgeDragStretchesInBeatsAndHoldsTheScale)
{
    fixture.chain ({ degreeSlot (0), degreeSlot (3) });
    const auto edge = inBar (1.0, 60);
    // Pressed 3 px right of the border, which is already over slot 1, and still taken as the end
    // edge of slot 0.
    press (view, edge + juce::Point<float> (3, 0));
    EXPECT_EQ (view.lengthDragSlot, 0);
    EXPECT_EQ (auditionCount (processor()), 0);
    struct Step
    {
        float x;
        bool shift;
        double bars;
    };
    // The first x is 137 px from the slot's start, or 1.37 bars, which snaps to the beat at 1.25;
    // with shift a finer step gives 1.375. The next two hit the limits of 0.25 and 8 bars, and
    // 2.12 bars snap to 2.
    for (const auto& s : { Step { 8 + 137, false, 1.25 }, Step { 8 + 137, true, 1.375 }, Step { 8 + 1, false, 0.25 },
                           Step { 8 + 3000, false, 8.0 }, Step { 8 + 212, false, 2.0 } })
    {
        drag (view, edge, { s.x, 60 }, s.shift ? shiftLeft : leftButton);
        EXPECT_DOUBLE_EQ (chain().slots[0].bars, s.bars) << s.x;
        // At 8 bars plus slot 1 the chain is 9 bars long, and a fresh scale would show 10 bars at
        // 40 px. Rescaling under a still mouse would change the length again, so the scale waits
        // for the release.
        EXPECT_FLOAT_EQ (view.pixelsPerBar (chain()), 100.0f); // held while dragging
    }
    release (view, edge, { 220, 60 });
    EXPECT_EQ (view.lengthDragSlot, -1);
    EXPECT_FLOAT_EQ (view.pixelsPerBar (chain()), 100.0f); // three bars show four
}

TEST_F (ChainView, RightPressNearAnEdgeOpensTheNeighboursMenu)
{
    fixture.chain ({ degreeSlot (0), degreeSlot (3) });
    RecordingView recording (fixture.processor());
    recording.setSize (viewWidth, viewHeight);
    // The same spot starts a length drag with the left button. With the right one it belongs to
    // the slot under the pointer, so slot 1 is selected and its menu opens.
    press (recording, inBar (1.0) + juce::Point<float> (3, 0), rightButton);
    EXPECT_EQ (recording.lengthDragSlot, -1);
    EXPECT_EQ (selected(), 1);
    ASSERT_EQ (recording.shown, 1);
    EXPECT_EQ (recording.lastShownMenu.front().text, "F");

    // A right press on a slot of a multi-selection opens the group menu.
    fixture.selection (0, 0b11);
    press (recording, inBar (0.5), rightButton);
    ASSERT_EQ (recording.shown, 2);
    EXPECT_EQ (recording.lastShownMenu.front().text, juce::String::fromUTF8 ("2 аккорд(а/ов) выбрано"));
    EXPECT_EQ (mask(), 0b11u);

    // The ⋯ button of the current card opens its menu.
    fixture.selection (1);
    const auto card = recording.slotBounds (1, chain()).reduced (1.5f, 0);
    // This button sits 36 px in from the card's right edge, next to the delete button at 16 px.
    click (recording, { card.getRight() - 36, card.getY() + 14 });
    EXPECT_EQ (recording.shown, 3);
}

TEST_F (ChainView, DragFromAPressedSlotCarriesSlotOrGroup)
{
    fixture.chain ({ degreeSlot (0), degreeSlot (1), degreeSlot (2) }).selection (1);
    press (view, inBar (1.5));
    EXPECT_EQ (view.slotDragDescription(), "slot:1");
    fixture.selection (0, 0b101);
    press (view, inBar (2.5));
    juce::Rectangle<float> area;
    // A group travels as its mask in decimal: 0b101 is 5. The area runs from the first selected
    // card to the last and so includes the unselected slot 1: 8 to 308.
    EXPECT_EQ (view.slotDragDescription (&area), "slots:5");
    EXPECT_EQ (area, juce::Rectangle<float> (8, 22, 300, 100));
    press (view, inBar (1.5)); // an unselected slot: the selection narrows to it
    EXPECT_EQ (view.slotDragDescription(), "slot:1");
}

//==============================================================================
TEST_F (ChainView, DropsInsertReplaceMoveAndSwap)
{
    fixture.chain ({ degreeSlot (0), degreeSlot (1), degreeSlot (2, 0, 2.0) });
    // Looks up the bounds at the time of the call, since the drops change the chain and with it
    // the slot positions.
    auto at = [this] (int slot, float fraction)
    {
        const auto r = view.slotBounds (slot, chain());
        return r.getX() + fraction * r.getWidth();
    };
    // Where a drop falls within a card decides its effect: the middle replaces the chord, while a
    // point near the left edge inserts before it, as the next drop does at 0.1.
    view.dropDescription ("chord:0,4,0,0,0,-1,0", at (1, 0.5f)); // on slot 1
    EXPECT_EQ (chain().count, 3);
    EXPECT_EQ (chain().slots[1].degree, 4);
    EXPECT_EQ (selected(), 1);

    view.dropDescription ("chord:0,5,0,0,0,-1,0", at (1, 0.1f)); // before slot 1
    ASSERT_EQ (chain().count, 4);
    EXPECT_EQ (chain().slots[1].degree, 5);
    EXPECT_DOUBLE_EQ (chain().slots[1].bars, 1.0);
    EXPECT_EQ (selected(), 1);

    const auto c = chain();
    view.dropDescription ("slot:0", at (0, 0.5f)); // on itself: nothing changes
    EXPECT_TRUE (chaintest::sameChain (chain(), c));
    EXPECT_EQ (selected(), 0);

    // The degrees before this are 0, 5, 4, 2. Moving slot 1 to the end gives 0, 4, 2, 5, and the
    // swap that follows gives 5, 4, 2, 0.
    view.dropDescription ("slot:1", at (3, 1.0f) + 5); // past the end
    EXPECT_EQ (chain().slots[3].degree, 5);
    EXPECT_EQ (selected(), 3);

    view.dropDescription ("slot:0", at (3, 0.5f)); // on the last slot: the two swap
    EXPECT_EQ (chain().slots[3].degree, 0);
    EXPECT_EQ (chain().slots[0].degree, 5);
    EXPECT_EQ (selected(), 3);
    EXPECT_FALSE (view.dragHovering);
    EXPECT_EQ (view.dropIndex, -1);

    // Indices from a foreign source outside the chain change nothing.
    const auto d = chain();
    view.dropDescription ("slot:77", at (1, 0.5f));
    view.dropDescription ("slot:-4", at (1, 0.1f));
    // The number is 0xffffff00: a valid mask, but without a bit for one of the chain's four slots.
    view.dropDescription ("slots:4294967040", at (1, 0.1f)); // bits 8 to 31 only
    EXPECT_TRUE (chaintest::sameChain (chain(), d));
    EXPECT_LT (selected(), chain().count);
}

TEST_F (ChainView, GroupDropSelectsTheMovedSlots)
{
    theory::Progression six;
    for (int i = 0; i < 6; ++i)
        six.slots[(size_t) six.count++] = degreeSlot (i, 0, 0.5);
    fixture.chain (six).selection (0, 0b101);
    const auto c = chain();
    view.dropDescription ("slots:5", view.slotBounds (4, c).getRight() - 2); // after slot 4
    std::vector<int> order;
    for (int i = 0; i < 6; ++i)
        order.push_back (chain().slots[(size_t) i].degree);
    // The degrees serve as labels. Slots 0 and 2 leave their places and go in behind the old slot
    // 4, keeping their order, so they end up at 3 and 4 and the mask becomes 0b11000.
    EXPECT_EQ (order, (std::vector<int> { 1, 3, 4, 0, 2, 5 }));
    EXPECT_EQ (mask(), 0b11000u);
    EXPECT_EQ (selected(), 3);
}

TEST_F (ChainView, HoverFeedbackFollowsTheDragAndClears)
{
    fixture.chain ({ degreeSlot (0), degreeSlot (1) });
    juce::Component source;
    // x 158 is the middle of slot 1, so the hover reports a drop on the card and not between two
    // cards.
    juce::DragAndDropTarget::SourceDetails details ("chord:0,1,0,0,0,-1,0", &source, { 8 + 150, 50 });
    EXPECT_TRUE (view.isInterestedInDragSource (details));
    view.itemDragMove (details);
    EXPECT_TRUE (view.dragHovering);
    EXPECT_EQ (view.dropIndex, 1);
    EXPECT_TRUE (view.dropOnSlot);
    view.itemDragExit (details);
    EXPECT_FALSE (view.dragHovering);
    EXPECT_EQ (view.dropIndex, -1);
    EXPECT_FALSE (view.isInterestedInDragSource ({ "text:hello", &source, { 0, 0 } }));
}

//==============================================================================
TEST_F (ChainView, SlotMenuChoiceEditsAndAuditions)
{
    fixture.chain ({ degreeSlot (0), degreeSlot (3), degreeSlot (4) }).selection (1);
    const auto context = view.slotMenuContext (1);
    EXPECT_TRUE (view.applySlotMenu (context, 103));
    EXPECT_EQ (chain().slots[1].type, 3);
    EXPECT_EQ (auditionCount (processor()), 1);
    // The context is taken again before each choice, because the previous choice changed the chain
    // and a context from before it would be refused.
    EXPECT_TRUE (view.applySlotMenu (view.slotMenuContext (1), 501));
    EXPECT_EQ (selected(), 0);
    EXPECT_TRUE (view.applySlotMenu (view.slotMenuContext (0), 504));
    // Deleting through the menu leaves nothing selected, unlike deleteSelected, which picks the
    // slot that follows.
    EXPECT_EQ (selected(), -1);
    EXPECT_EQ (chain().count, 2);
}

TEST_F (ChainView, MenuChoiceIsDroppedWhenTheChainChangedWhileOpen)
{
    fixture.chain ({ degreeSlot (0), degreeSlot (3), degreeSlot (4) }).selection (2);
    const auto slotContext = view.slotMenuContext (2);
    const auto groupContext = GroupMenuContext { { 0, 2 }, view.metre() };
    const auto atOpening = chain();
    // The new chain has three slots as well, so comparing lengths would not reveal the change; the
    // contents have to be compared.
    fixture.chain ({ degreeSlot (5), degreeSlot (6), degreeSlot (1) }); // a section switch, say
    EXPECT_FALSE (view.applySlotMenu (slotContext, 504));
    EXPECT_FALSE (view.applyGroupMenu (groupContext, atOpening, 506));
    EXPECT_EQ (chain().count, 3);
    EXPECT_FALSE (chain().slots[0].rest);
    EXPECT_EQ (chain().slots[2].degree, 1);
}

TEST_F (ChainView, SlotMenuChoiceIsDroppedWhenTheHomeKeyChangedWhileOpen)
{
    // The key-change items name keys worked out from the home key at opening: "to the dominant"
    // of C is G. Applied after the home key became D they would write a key change meant for C.
    struct Case
    {
        const char* name;
        int tonic, mode;
        bool applied;
    };
    for (const auto& c : { Case { "sameKey", 0, 0, true }, Case { "otherTonic", 2, 0, false }, Case { "otherMode", 0, 1, false } })
    {
        SCOPED_TRACE (c.name);
        fixture.chain ({ degreeSlot (0), degreeSlot (3), degreeSlot (4) }).key (0, 0).selection (1);
        const auto context = view.slotMenuContext (1);
        const auto toDominant = keyChangeBase + 12 * 0 + 7;
        ASSERT_NE (findMenuItem (slotMenu (context), toDominant), nullptr);
        // Only the home key changes between opening and choosing, so the chain comparison alone
        // would let the choice through.
        fixture.key (c.tonic, c.mode);
        EXPECT_EQ (view.applySlotMenu (context, toDominant), c.applied);
        EXPECT_EQ (chain().slots[1].keyTo >= 0, c.applied);
    }
}

TEST_F (ChainView, ModulateItemCallsTheOwner)
{
    fixture.chain ({ degreeSlot (0), degreeSlot (3) });
    int asked = -1;
    view.onModulate = [&asked] (int slot)
    { asked = slot; };
    EXPECT_TRUE (findMenuItem (slotMenu (view.slotMenuContext (1)), modulateId)->enabled);
    view.applySlotMenu (view.slotMenuContext (1), modulateId);
    EXPECT_EQ (asked, 1);
    // The view just passes on the slot number; the chain stays as it was, and editing it is left
    // to the callback.
    EXPECT_EQ (chain().count, 2);
}

TEST_F (ChainView, GroupMenuDuplicatesKeepsAndClearsTheSelection)
{
    theory::Progression six;
    for (int i = 0; i < 6; ++i)
        six.slots[(size_t) six.count++] = degreeSlot (i, 0, 0.5);
    fixture.chain (six).selection (1, 0b11010);
    auto context = view.groupMenuContext();
    EXPECT_EQ (context.selected, (juce::Array<int> { 1, 3, 4 }));
    EXPECT_TRUE (view.applyGroupMenu (context, chain(), duplicateId));
    EXPECT_EQ (chain().count, 9);
    // The copies of slots 1, 3 and 4 go in after the last selected slot, at 5, 6 and 7, and the
    // selection moves to them: bits 5 to 7 are 0b11100000.
    EXPECT_EQ (mask(), 0b11100000u);
    EXPECT_EQ (selected(), 5);

    context = view.groupMenuContext();
    EXPECT_TRUE (view.applyGroupMenu (context, chain(), makeRestId));
    EXPECT_EQ (mask(), 0b11100000u);
    EXPECT_EQ (selected(), 5);
    EXPECT_TRUE (chain().slots[6].rest);

    // The older context is accepted although the chain now holds rests, because the comparison
    // uses the chain passed in, which is the current one, and slots 5 to 7 still exist.
    EXPECT_TRUE (view.applyGroupMenu (context, chain(), clearSelectionId));
    EXPECT_EQ (selected(), -1);
    EXPECT_EQ (mask(), 0u);

    fixture.selection (0, 0b11);
    EXPECT_TRUE (view.applyGroupMenu (view.groupMenuContext(), chain(), deleteId));
    EXPECT_EQ (chain().count, 7);
}

TEST_F (ChainView, ApplyEditKeepsTheSelectionInsideTheChain)
{
    fixture.chain (chainOfCount (6)).selection (5, 0b110000);
    view.applyEdit ([] (theory::Progression& p)
                    { p.count = 3; });
    // The current slot 5 is pulled back to the new last slot, 2, and mask bits 4 and 5 are dropped
    // because their slots are gone. An empty chain leaves -1.
    EXPECT_EQ (selected(), 2);
    EXPECT_EQ (mask(), 0u);
    view.applyEdit ([] (theory::Progression& p)
                    { p.count = 0; });
    EXPECT_EQ (selected(), -1);
}

TEST (ChainViewTexts, TooltipUsesTheLinuxModifier)
{
    testsupport::LanguageGuard languages;
    i18n::languageOverride = 1;
    EXPECT_TRUE (ProgressionView::tooltipText().contains ("Shift/Ctrl-click"));
    i18n::languageOverride = 0;
    EXPECT_TRUE (ProgressionView::tooltipText().contains ("Ctrl"));
    // Index 3 is the type that menu item 103 sets in the slot menu test, so reordering the names
    // would break that link.
    EXPECT_EQ (chordTypeNames()[3], juce::String::fromUTF8 ("Септаккорд"));
}
} // namespace progressionviewtest
