/*
 * Checks the card that leads from the key in effect at a slot to another key: its suggested
 * targets, its routes, listening to a route, inserting one, its layout and its drawing. Tests open
 * the view on a fixture's processor, call its methods or set its controls directly, and read its
 * fields and the chain. The view does not write the chain itself: insertion goes through the
 * `onEdit` and `onInserted` callbacks, which `wireEdits` supplies. Auditions arrive in the
 * processor's queue, which tests drain before counting what a step adds.
 */
#include "ui/chain/ModulateView.h"

#include "i18n/Translate.h"
#include "tests/support/ProcessorFixture.h"
#include "tests/support/Snapshot.h"
#include "tests/ui/look/LookTestSupport.h"
#include "ui/look/Drawing.h"
#include "ui/palettes/ChordLabels.h"
#include "ui/look/Skin.h"
#include "ui/look/TNLookAndFeel.h"

#include <gtest/gtest.h>

namespace modulateviewtest
{
using namespace testsupport;

namespace
{
// Roomy enough for the card at full size, 550 px high with one row of suggestions and 584 px with
// two.
constexpr int viewWidth = 1100, viewHeight = 760;

// The owner's edit protocol as the main panel runs it: copy, edit, write back, fix the selection.
void wireEdits (chords::ModulateView& view, TonvexProcessor& p, std::vector<int>* inserted = nullptr)
{
    // Holds the processor by reference, so it must outlive the view. The lock is taken only for
    // the two copies and never while `edit` runs.
    view.onEdit = [&p] (const std::function<void (theory::Progression&)>& edit)
    {
        theory::Progression copy;
        {
            const juce::SpinLock::ScopedLockType lock (p.progressionLock);
            copy = p.progression;
        }
        // A changed count shifts slots, so the bits of the old multiple selection would point at
        // other chords and are cleared. The single selection is only clamped; for an empty chain
        // it becomes -1.
        const int before = copy.count;
        edit (copy);
        {
            const juce::SpinLock::ScopedLockType lock (p.progressionLock);
            p.progression = copy;
        }
        if (copy.count != before)
            p.selectedSlotsMask = 0;
        if (p.selectedSlot >= copy.count)
            p.selectedSlot = copy.count - 1;
    };
    // Selects the reported slot alone: for n = 3 the mask is 8. The remainder keeps the shift
    // below 32, beyond which it would be undefined.
    view.onInserted = [&p, inserted] (int n)
    {
        p.selectedSlot = n;
        p.selectedSlotsMask = 1u << (n % 32);
        if (inserted != nullptr)
            inserted->push_back (n);
    };
}

// Pops until the queue is empty, so the next call returns only what was queued in between.
std::vector<theory::Slot> drainAuditions (TonvexProcessor& p)
{
    std::vector<theory::Slot> out;
    theory::Slot s;
    while (p.auditionFifo.pop (s))
        out.push_back (s);
    return out;
}

// Counts the buttons' own visibility flags, which do not depend on whether the view itself is
// showing.
int visibleCount (const std::array<juce::TextButton, chords::ModulateView::maxRouteRows>& buttons)
{
    int n = 0;
    for (auto& b : buttons)
        n += b.isVisible() ? 1 : 0;
    return n;
}

int shownSuggestions (const chords::ModulateView& view)
{
    int n = 0;
    for (auto& b : view.targetButtons)
        n += b.isVisible() ? 1 : 0;
    return n;
}

// One opening of the card: the chain and home key, the slot passed to `open` as it is, even out of
// range, and the state expected afterwards. `mentionsChord` tells whether the source line names a
// chord to start after.
struct OpenCase
{
    std::string name;
    theory::Progression chain;
    int slot;
    int homeTonic, homeMode;
    int expectedAfterSlot, expectedFromTonic, expectedFromMode;
    bool carryEnabled;
    bool mentionsChord;
};

// GoogleTest finds this by argument type and prints the name instead of the raw bytes of the case.
void PrintTo (const OpenCase& c, std::ostream* os) { *os << c.name; }

class ModulateViewOpen : public ::testing::TestWithParam<OpenCase>
{
};

TEST_P (ModulateViewOpen, StartsFromTheKeyInEffectAtTheSlot)
{
    const auto& c = GetParam();
    // The source line is compared with Russian text, so the language is fixed before the view is
    // built.
    const i18n::ScopedLanguageOverride russian (i18n::russian);
    ProcessorFixture f;
    f.chain (c.chain).key (c.homeTonic, c.homeMode);
    chords::ModulateView view (f.processor());
    view.setSize (viewWidth, viewHeight);
    // The two -1 arguments ask for no particular target, which leaves the choice to the preset
    // checked below.
    view.open (c.slot, -1, -1);

    EXPECT_TRUE (view.isVisible());
    EXPECT_EQ (view.afterSlot, c.expectedAfterSlot);
    EXPECT_EQ (view.fromTonic, c.expectedFromTonic);
    EXPECT_EQ (view.fromMode, c.expectedFromMode);
    EXPECT_EQ (view.carryToggle.isEnabled(), c.carryEnabled);
    EXPECT_EQ (view.sourceLine().contains (juce::String::fromUTF8 ("после аккорда")), c.mentionsChord) << view.sourceLine();
    EXPECT_EQ (f->selectedSlot, c.expectedAfterSlot);
    // The dominant of the source key is the preset target.
    EXPECT_EQ (view.toTonic, (c.expectedFromTonic + 7) % 12);
    // The mode carries over and the tonic goes up a fifth: from 3 to 10, from 2 to 9.
    EXPECT_EQ (view.toMode, c.expectedFromMode);
    EXPECT_TRUE (view.targetButtons[0].getToggleState());
}

theory::Progression threeChords() { return chainOf ({ degreeSlot (0), degreeSlot (3), degreeSlot (4) }); }
theory::Progression changeToDMinorAtOne()
{
    // The key change sits on slot 1 itself and already counts there: opening at slot 1 starts from
    // tonic 2, mode 1, not from the home key.
    return chainOf ({ degreeSlot (0), withKeyChange (degreeSlot (0), 2, 1), degreeSlot (4) });
}

// Out-of-range slots are clamped: 5 in an empty chain gives -1, and 9 in a chain of three gives 2.
// Carrying is enabled only where a slot follows the chosen one. The names become parts of test
// names, so they hold letters only.
INSTANTIATE_TEST_SUITE_P (ModulateView, ModulateViewOpen,
                          ::testing::Values (OpenCase { "EmptyChainStartsFromTheHomeKey", {}, 5, 3, 1, -1, 3, 1, false, false },
                                             OpenCase { "MiddleSlotAllowsCarrying", threeChords(), 1, 0, 0, 1, 0, 0, true, true },
                                             OpenCase { "LastSlotHasNothingToCarry", threeChords(), 2, 0, 0, 2, 0, 0, false, true },
                                             OpenCase { "SlotBeyondTheChainIsClampedToTheLast", threeChords(), 9, 0, 0, 2, 0, 0, false, true },
                                             OpenCase { "AfterAKeyChangeStartsFromTheChangedKey", changeToDMinorAtOne(), 1, 0, 0, 1, 2, 1, true, true }),
                          [] (const auto& testCase)
                          { return testCase.param.name; });

TEST (ModulateView, SuggestionsFollowTheSourceKeyAndItsMinorFlag)
{
    const i18n::ScopedLanguageOverride russian (i18n::russian);
    ProcessorFixture f;
    chords::ModulateView view (f.processor());

    struct Expected
    {
        const char* label;
        int tonic, mode;
    };
    auto check = [&view] (const std::vector<Expected>& expected)
    {
        // The size is asserted first so that the indexing below stays in range; a failure leaves
        // this lambda but not the test.
        ASSERT_EQ (view.targets.size(), expected.size());
        for (size_t k = 0; k < expected.size(); ++k)
        {
            EXPECT_EQ (view.targets[k].label, juce::String::fromUTF8 (expected[k].label)) << k;
            EXPECT_EQ (view.targets[k].tonic, expected[k].tonic) << expected[k].label;
            EXPECT_EQ (view.targets[k].mode, expected[k].mode) << expected[k].label;
        }
    };

    f.key (9, 1); // A minor
    // With an empty chain the source is the home key. From tonic 9 the dominant is (9 + 7) % 12 =
    // 4, the subdominant (9 + 5) % 12 = 2, and the major with the same notes (9 + 3) % 12 = 0.
    view.open (-1, -1, -1);
    check ({ { "В доминанту", 4, 1 }, { "В субдоминанту", 2, 1 }, { "В параллельный мажор", 0, 0 }, { "В одноимённый", 9, 0 }, { "На полтона вверх", 10, 1 }, { "На тон вверх", 11, 1 } });
    // The button joins label and key name with two spaces; the capitals test relies on that
    // separator too.
    EXPECT_EQ (view.targetButtons[2].getButtonText(), juce::String::fromUTF8 ("В параллельный мажор  C"));

    f.key (11, 0); // B major: the tonics wrap
    view.open (-1, -1, -1);
    // Past 11 the tonics start again at 0: 11 + 7 gives 6, 11 + 1 gives 0 and 11 + 2 gives 1.
    check ({ { "В доминанту", 6, 0 }, { "В субдоминанту", 4, 0 }, { "В параллельный минор", 8, 1 }, { "В одноимённый", 11, 1 }, { "На полтона вверх", 0, 0 }, { "На тон вверх", 1, 0 } });
    EXPECT_EQ (shownSuggestions (view), 6);
}

TEST (ModulateView, KeyNamesOnTheSuggestionsKeepTheirCaseInCapitalSkins)
{
    testsupport::SkinGuard skins;
    look::skinPalette (3); // buttons in capitals
    const i18n::ScopedLanguageOverride english (i18n::english);
    ProcessorFixture f;
    chords::ModulateView view (f.processor());
    f.key (10, 1); // B flat minor: flat names and minor marks on every suggestion
    view.open (-1, -1, -1);
    ASSERT_EQ (shownSuggestions (view), 6);
    for (int k = 0; k < shownSuggestions (view); ++k)
    {
        const auto& target = view.targets[(size_t) k];
        const auto keyName = chords::keyDisplayName (target.tonic, target.mode);
        // Takes the text as the look and feel draws it, since capitals are applied there and not
        // to the button's own text.
        const auto shown = look::TNLookAndFeel::buttonText (view.targetButtons[(size_t) k]);
        EXPECT_TRUE (shown.endsWith ("  " + keyName)) << shown;
        // Cuts the key name off the end: what remains must be the label in capitals, while the
        // name itself was matched unchanged above.
        EXPECT_EQ (shown.dropLastCharacters (keyName.length()), look::toUpperText (target.label + "  ")) << shown;
    }
    // The dominant of tonic 10 is 17 % 12 = 5; in capitals its minor mark would be lost.
    EXPECT_TRUE (look::TNLookAndFeel::buttonText (view.targetButtons[0]).endsWith ("Fm"));
}

TEST (ModulateView, OtherSectionsWithOtherKeysAddSuggestionsAndATallerCard)
{
    const i18n::ScopedLanguageOverride russian (i18n::russian);
    ProcessorFixture f;
    f.chain ({ degreeSlot (0) }).key (0, 0);
    chords::ModulateView view (f.processor());
    view.setSize (viewWidth, viewHeight);

    view.open (0, -1, -1);
    // The baseline of six standard suggestions; section keys are added after them.
    EXPECT_EQ (shownSuggestions (view), 6);

    f->copyVariant (0, 1, false);
    f->copyVariant (0, 2, false);
    f->setVariantKey (1, 2); // B: D major
    f->setVariantKey (2, 0); // C: the same key as the source, so not offered
    view.open (0, -1, -1);
    // Two sections were filled but only one is added, because the other has the source's own key.
    EXPECT_EQ (shownSuggestions (view), 7);
    EXPECT_EQ (view.targets.back().label, juce::String::fromUTF8 ("Как в секции B"));

    f->setVariantKey (2, 5); // C: F major
    view.open (0, -1, -1);
    // Tonic 5 is already offered as the subdominant, yet the section still gets a suggestion: only
    // the source key is left out, not repeated targets.
    ASSERT_EQ (shownSuggestions (view), 8);
    EXPECT_EQ (view.targets[7].label, juce::String::fromUTF8 ("Как в секции C"));
    EXPECT_EQ (view.targets[7].tonic, 5);
    // A second row of buttons makes the card 34 px taller than one row of five would.
    EXPECT_EQ (view.card.getHeight(), 550 + 34);
    // Everything below the suggestions moves down by the same 34 px: the picker row from 118 to
    // 152 and the routes from 158 to 192.
    EXPECT_EQ (view.pickerRowY - view.card.getY(), 118 + 34);
    EXPECT_EQ (view.routesTop - view.card.getY(), 158 + 34);
    // The eighth button sits on the second row.
    EXPECT_EQ (view.targetButtons[7].getY(), view.card.getY() + 118);

    const auto twoRows = view.card;
    // Cuts the list by hand to the five that fit on one row. Only the layout is run again, since
    // reopening would rebuild the list.
    view.targets.resize (5);
    view.resized();
    EXPECT_EQ (view.card.getHeight(), 550);
    EXPECT_EQ (view.pickerRowY - view.card.getY(), 118);
    EXPECT_EQ (twoRows.getHeight() - view.card.getHeight(), 34);

    // The section menu presets that section's key: its suggestion shows as selected.
    view.open (0, 5, 0);
    // Opening rebuilt the list that was cut to five above, so button 7 is in use again. Selection
    // goes by key, which is why two buttons light up for tonic 5.
    EXPECT_TRUE (view.targetButtons[7].getToggleState());
    EXPECT_TRUE (view.targetButtons[1].getToggleState()); // the subdominant is the same key
    EXPECT_FALSE (view.targetButtons[0].getToggleState());
}

TEST (ModulateView, TheSourceKeyAsTargetOffersNoRoutes)
{
    const i18n::ScopedLanguageOverride russian (i18n::russian);
    ProcessorFixture f;
    f.chain ({ degreeSlot (0), degreeSlot (4) }).key (0, 0);
    chords::ModulateView view (f.processor());
    view.setSize (viewWidth, viewHeight);
    view.open (0, -1, -1);
    // Shows that rows were there before, so the zeros below result from the change of target.
    EXPECT_EQ (visibleCount (view.listenButtons), 7);

    // Combo ids are one above the values they stand for, since JUCE keeps id 0 for no selection:
    // id 1 is mode 0 or tonic 0, and id 11 is tonic 10. Synchronous notification makes the view
    // react before the next line.
    view.modeCombo.setSelectedId (1, juce::sendNotificationSync);
    view.tonicCombo.setSelectedId (1, juce::sendNotificationSync);
    EXPECT_EQ (view.toTonic, 0);
    EXPECT_TRUE (view.routes.empty());
    EXPECT_EQ (visibleCount (view.listenButtons), 0);
    EXPECT_EQ (visibleCount (view.insertButtons), 0);
    EXPECT_EQ (view.noRoutesText(), juce::String::fromUTF8 ("Это та же тональность — выберите другую."));

    // The combos choose any key; the tonic items follow the mode's spelling.
    view.modeCombo.setSelectedId (2, juce::sendNotificationSync);
    view.tonicCombo.setSelectedId (11, juce::sendNotificationSync);
    EXPECT_EQ (view.toTonic, 10);
    EXPECT_EQ (view.toMode, 1);
    // The same tonic could be written with a sharp; the minor mode chosen just before decides for
    // the flat.
    EXPECT_EQ (view.tonicCombo.getText(), "Bb");
    EXPECT_FALSE (view.routes.empty());
    EXPECT_TRUE (view.noRoutesText().isEmpty());
}

TEST (ModulateView, ChipsAreSpelledInTheTargetKeyAndThePivotIsNamed)
{
    const i18n::ScopedLanguageOverride russian (i18n::russian);
    ProcessorFixture f;
    f.key (0, 0);
    chords::ModulateView view (f.processor());
    view.setSize (viewWidth, viewHeight);
    view.open (-1, 7, 0);
    ASSERT_GE (view.routes.size(), 1u);
    // Am belongs to both keys, as vi of C and ii of G, which makes it the pivot named below; D7
    // then leads to G.
    EXPECT_EQ (view.chipLabel (0, 0), "Am");
    EXPECT_EQ (view.chipLabel (0, 1), "D7");
    EXPECT_EQ (view.chipLabel (0, 2), "G");
    EXPECT_EQ (view.pivotText (0), juce::String::fromUTF8 ("vi в C = ii в G"));
    // A route without a pivot gives an empty text, and so does a chip index past the end of the
    // route.
    EXPECT_TRUE (view.pivotText (1).isEmpty());
    EXPECT_TRUE (view.chipLabel (0, 9).isEmpty());

    view.buildRoutes (10, 0); // Bb major: flats
    bool sawFlat = false;
    // One flat anywhere in the route is enough, as not every chord in a flat key has a flat root.
    for (int j = 0; j < (int) view.routes[0].chords.size(); ++j)
        sawFlat = sawFlat || view.chipLabel (0, j).contains ("b");
    EXPECT_TRUE (sawFlat);
}

TEST (ModulateView, ListeningQueuesOneChordPerTickInTheSourceKeyAndStopsOnANewTarget)
{
    ProcessorFixture f;
    f.chain ({ withKeyChange (degreeSlot (0), 2, 0) }).key (0, 0); // D major in effect
    chords::ModulateView view (f.processor());
    view.setSize (viewWidth, viewHeight);
    view.open (0, 9, 0); // to A major
    // Clears anything queued so far, so the counts below belong to `listen` alone.
    drainAuditions (f.processor());

    ASSERT_EQ (view.routes[0].chords.size(), 3u);
    view.listen (0);
    auto queued = drainAuditions (f.processor());
    ASSERT_EQ (queued.size(), 1u); // the first chord without delay
    EXPECT_TRUE (queued[0].chromatic);
    // The queued root counts from the source tonic, here 2: an absolute root 9 becomes 7, and 1
    // becomes 11. Adding 12 keeps the remainder from going negative.
    EXPECT_EQ (queued[0].rootSemi, (view.routes[0].chords[0].root - 2 + 12) % 12);
    EXPECT_EQ (queued[0].quality, view.routes[0].chords[0].quality);
    // -1 in both fields: the audition carries neither a key change nor a separate bass.
    EXPECT_EQ (queued[0].keyTo, -1);
    EXPECT_EQ (queued[0].bassSemi, -1);
    // Points at the next chord to queue, not at the one just queued.
    EXPECT_EQ (view.listenStep, 1);

    // No message loop runs in this test, so the timer cannot fire by itself and these calls are
    // the only ticks. Two of them queue the remaining two of three chords; the third queues
    // nothing and ends the listening.
    view.timerCallback();
    view.timerCallback();
    EXPECT_EQ (drainAuditions (f.processor()).size(), 2u);
    EXPECT_EQ (view.listenRoute, 0); // the last chord stays lit for one more period
    view.timerCallback();
    EXPECT_EQ (view.listenRoute, -1);
    EXPECT_TRUE (drainAuditions (f.processor()).empty());

    view.listen (1);
    drainAuditions (f.processor());
    // Rebuilding the routes must stop the listening, as the route index would otherwise refer to a
    // list that has been replaced. The tick after it shows that nothing more is queued.
    view.buildRoutes (4, 0);
    EXPECT_EQ (view.listenRoute, -1);
    view.timerCallback();
    EXPECT_TRUE (drainAuditions (f.processor()).empty());

    // Indexes outside the routes are ignored, below zero as well as past the end.
    view.listen (-1);
    view.listen (42);
    EXPECT_TRUE (drainAuditions (f.processor()).empty());
}

TEST (ModulateView, InsertPutsTheRouteAfterTheSlotAndSelectsTheTargetTonic)
{
    ProcessorFixture f;
    f.chain ({ degreeSlot (0), degreeSlot (3), degreeSlot (4) }).key (0, 0);
    chords::ModulateView view (f.processor());
    view.setSize (viewWidth, viewHeight);
    std::vector<int> inserted;
    // Must come before `insert`, which does nothing without an owner's edit, as the next test
    // shows.
    wireEdits (view, f.processor(), &inserted);

    view.open (0, 7, 0);
    // Set without notification, so `insert` has to read the toggle's state at the time it is
    // called.
    view.halfBarToggle.setToggleState (true, juce::dontSendNotification);
    const auto routeLength = (int) view.routes[0].chords.size();
    // Left running on purpose, to check below that inserting stops it.
    view.listen (0);
    view.insert (0);

    const auto chain = f.chainCopy();
    ASSERT_EQ (chain.count, 3 + routeLength);
    // The route starts at index 1, right after slot 0, so its last chord is at index
    // `routeLength`: three chords take 1 to 3. That last chord carries the key change and is the
    // index reported to the owner.
    EXPECT_EQ (chain.slots[(size_t) routeLength].keyTo, 7);
    EXPECT_EQ (chain.slots[(size_t) routeLength].keyMode, 0);
    EXPECT_DOUBLE_EQ (chain.slots[1].bars, 0.5);
    ASSERT_EQ (inserted, std::vector<int> { routeLength });
    EXPECT_EQ (f->selectedSlot, routeLength);
    EXPECT_EQ (f->selectedSlotsMask, 1u << routeLength);
    EXPECT_FALSE (view.isVisible());
    EXPECT_EQ (view.listenRoute, -1);

    // The empty chain takes the route at its start.
    f.chain (theory::Progression {});
    // Slot 3 does not exist in the empty chain, so the route goes to index 0.
    view.open (3, 7, 0);
    view.insert ((int) view.routes.size() - 1); // the direct change: one chord
    EXPECT_EQ (f.chainCopy().count, 1);
    EXPECT_EQ (inserted.back(), 0);
}

TEST (ModulateView, InsertIsRefusedWithoutAnOwnerOrBeyondThirtyTwoSlots)
{
    ProcessorFixture f;
    theory::Progression full;
    // One below the limit of 32; the slots keep their default contents because only the count
    // matters here.
    full.count = 31;
    f.chain (full).key (0, 0);
    chords::ModulateView view (f.processor());
    view.setSize (viewWidth, viewHeight);
    view.open (30, 7, 0);

    // Without the owner's edit nothing happens and the card stays.
    view.insert (0);
    EXPECT_TRUE (view.isVisible());
    EXPECT_EQ (f.chainCopy().count, 31);

    // Only a route of one chord fits into a chain of 31.
    for (size_t i = 0; i < view.routes.size(); ++i)
        EXPECT_EQ (view.insertButtons[i].isEnabled(), view.routes[i].chords.size() == 1) << view.routes[i].name;

    // The chain grew meanwhile: nothing is inserted, nobody is told, the card hides.
    std::vector<int> inserted;
    wireEdits (view, f.processor(), &inserted);
    // The card was opened for 31 slots, so its enabled buttons are out of date now. `insert` must
    // check the room itself, even for the one-chord route that fitted before.
    full.count = 32;
    f.chain (full);
    view.insert ((int) view.routes.size() - 1);
    EXPECT_EQ (f.chainCopy().count, 32);
    EXPECT_TRUE (inserted.empty());
    EXPECT_FALSE (view.isVisible());
}

TEST (ModulateView, APressOutsideTheCardClosesAndOneInsideDoesNot)
{
    ProcessorFixture f;
    chords::ModulateView view (f.processor());
    view.setSize (viewWidth, viewHeight);
    view.open (-1, -1, -1);
    view.listen (0);

    // The top edge still belongs to the card, so this press tests the boundary from inside.
    view.mouseDown (mouseAt (view, (float) view.card.getCentreX(), (float) view.card.getY()));
    EXPECT_TRUE (view.isVisible());
    EXPECT_EQ (view.listenRoute, 0);

    // `getRight` is one past the last column, so this is the nearest point outside on that side.
    // Closing also stops the listening.
    view.mouseDown (mouseAt (view, (float) view.card.getRight(), (float) view.card.getCentreY()));
    EXPECT_FALSE (view.isVisible());
    EXPECT_EQ (view.listenRoute, -1);

    view.open (-1, -1, -1);
    view.closeButton.triggerClick();
    // `triggerClick` only posts the click, so the message loop has to run before the card can
    // close.
    runMessageLoop (50);
    EXPECT_FALSE (view.isVisible());
}

TEST (ModulateView, RowButtonsFollowTheCardAndANarrowCardDropsTheNameColumn)
{
    ProcessorFixture f;
    chords::ModulateView view (f.processor());
    view.setSize (viewWidth, viewHeight);
    view.open (-1, 7, 0);
    const auto& card = view.card;
    EXPECT_EQ (view.insertButtons[0].getRight(), card.getRight() - 20);
    EXPECT_EQ (view.insertButtons[0].getWidth(), 180);
    // The listen button starts 250 px from the card's right edge and the insert button 200 px from
    // it, which leaves at most 50 px for listening.
    EXPECT_EQ (view.listenButtons[0].getX(), card.getRight() - 20 - 230);
    // Rows are 42 px apart and the first begins 37 px below `routesTop`.
    EXPECT_EQ (view.listenButtons[1].getY(), view.routesTop + 37 + 42);
    EXPECT_EQ (view.nameColumnWidth(), 290);

    view.setSize (300, viewHeight);
    // The card keeps 20 px free on either side: 300 - 40 = 260.
    EXPECT_EQ (view.card.getWidth(), 260);
    EXPECT_EQ (view.nameColumnWidth(), 0);
    // Measured from the right, the button would start at 260 - 250 = 10 px, inside the 20 px
    // margin, so it is held at the margin and no width is left for names.
    EXPECT_EQ (view.listenButtons[0].getX(), view.card.getX() + 20);
}

// One picture: the skin number and the language value stored for the whole program, with a name
// that also goes into the PNG's file name.
struct PaintCase
{
    std::string name;
    int skin;
    int language;
};

void PrintTo (const PaintCase& c, std::ostream* os) { *os << c.name; }

class ModulateViewPaint : public ::testing::TestWithParam<PaintCase>
{
};

TEST_P (ModulateViewPaint, DrawsTheCardWithRoutesAndPivot)
{
    const auto& c = GetParam();
    // Both guards are created before the skin and language are changed, as these are shared by all
    // tests in the process.
    SkinGuard skins;
    LanguageGuard languages;
    i18n::uiLanguage.store (c.language);
    look::skinPalette (c.skin);
    // Declared before the view, so it is destroyed after the view that uses it.
    look::TNLookAndFeel lnf;
    ProcessorFixture f;
    f.chain ({ degreeSlot (0), degreeSlot (5), degreeSlot (3), degreeSlot (4) }).key (0, 0);
    // Two sections with keys of their own, 9 and 3, fill a second row of suggestions, so the
    // picture shows the taller card.
    f->copyVariant (0, 1, false);
    f->setVariantKey (1, 9);
    f->copyVariant (0, 2, false);
    f->setVariantKey (2, 3);
    chords::ModulateView view (f.processor());
    view.setLookAndFeel (&lnf);
    view.setSize (viewWidth, viewHeight);
    view.open (1, -1, -1);
    // Listening puts the first route into its playing state for the picture.
    view.listen (0);
    const auto image = paintToImage (view, viewWidth, viewHeight);
    // The file is for looking at; the test itself judges only one pixel near the card's bottom
    // left corner, with a tolerance of 6.
    savePng (image, "ModulateView_" + juce::String (c.name));
    // The card is drawn in the panel colour.
    EXPECT_TRUE (coloursNear (image.getPixelAt (view.card.getX() + 8, view.card.getBottom() - 8), look::SkinColours.panel, 6));
    view.setLookAndFeel (nullptr);
}

// A selection of pairs, not every skin in every language; skin 1 is drawn in both.
INSTANTIATE_TEST_SUITE_P (ModulateView, ModulateViewPaint,
                          ::testing::Values (PaintCase { "DarkRussian", 0, i18n::russian }, PaintCase { "HandDrawnEnglish", 1, i18n::english },
                                             PaintCase { "HandDrawnRussian", 1, i18n::russian }, PaintCase { "StudioEnglish", 2, i18n::english }),
                          [] (const auto& testCase)
                          { return testCase.param.name; });
} // namespace
} // namespace modulateviewtest
