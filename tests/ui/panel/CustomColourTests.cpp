/*
 * Follows a custom skin colour from the chooser to the screen: a change is stored at once, while
 * the skin is applied only after a pause. The first two tests drive a chooser alone with a
 * counting callback; the later ones open it in a call-out box through an editor and look at the
 * editor's panel. The stored colours and the saved skin index are shared state outside the editor,
 * so the tests set the index before they build the fixture. Posted messages and timers take effect
 * only while pumpMessages runs the message loop.
 */
#include "tests/support/DisplayLock.h"
#include "tests/support/RealInput.h"
#include "tests/support/Snapshot.h"
#include "tests/ui/look/LookTestSupport.h"
#include "tests/ui/panel/PanelTestSupport.h"

#include "ui/look/Skin.h"
#include "ui/panel/CustomColourChooser.h"

#include <cstdlib>

namespace customcolourtests
{
using namespace panel;
using testsupport::pumpMessages;

namespace
{
TEST (CustomColourChooser, StoresEveryChangeAndAppliesOnce450MsAfterTheLast)
{
    int applied = 0;
    auto chooser = makeCustomColourChooser (3, juce::Colour (0x80102030), [&applied]
                                            { ++applied; });
    EXPECT_EQ (chooser->getWidth(), 300);
    EXPECT_EQ (chooser->getHeight(), 320);
    EXPECT_EQ (chooser->getCurrentColour(), juce::Colour (0xff102030)) << "starts opaque";

    // The last colour is half transparent, which shows that a chosen colour is stored with its
    // alpha forced to 0xff.
    const juce::Colour drag[] = { juce::Colour (0xff203040), juce::Colour (0xff304050), juce::Colour (0x7f405060) };
    for (auto colour : drag)
    {
        chooser->setCurrentColour (colour, juce::sendNotification);
        pumpMessages (100);
        EXPECT_EQ (look::customSkinColours()[3], colour.withAlpha ((juce::uint8) 0xff)) << "each change is stored at once";
    }
    EXPECT_EQ (applied, 0) << "still dragging";

    // The first change is now about 500 ms old and the last one about 300 ms. A delay counted from
    // the first change would have fired by now, so a count of 0 proves that each change starts the
    // 450 ms again.
    pumpMessages (200);
    EXPECT_EQ (applied, 0) << "300 ms after the last change";
    pumpMessages (350);
    EXPECT_EQ (applied, 1);
    // Longer than a whole delay, so a timer that kept repeating would show up as a second call.
    pumpMessages (500);
    EXPECT_EQ (applied, 1);

    chooser.reset();
    EXPECT_EQ (applied, 1) << "nothing pending when it closes";
}

// The chooser goes 100 ms into the 450 ms delay. Its destructor has to make the pending call
// itself, because the count is checked right after reset() with no messages pumped in between.
TEST (CustomColourChooser, ClosingWithinTheDelayStillApplies)
{
    // Declared before the chooser because the callback holds a reference to it and may still run
    // from the chooser's destructor.
    int applied = 0;
    auto chooser = makeCustomColourChooser (0, juce::Colours::black, [&applied]
                                            { ++applied; });
    chooser->setCurrentColour (juce::Colours::orange, juce::sendNotification);
    pumpMessages (100);
    chooser.reset();
    EXPECT_EQ (applied, 1);
    EXPECT_EQ (look::customSkinColours()[0], juce::Colours::orange);
    pumpMessages (500);
    EXPECT_EQ (applied, 1);
}

// Looks at direct children only and gives null when no box is open. Calling it again after
// messages have run is the way to learn whether a box is still there, since an earlier pointer may
// dangle.
juce::CallOutBox* openCallOut (juce::Component& parent)
{
    for (auto* child : parent.getChildren())
        if (auto* box = dynamic_cast<juce::CallOutBox*> (child))
            return box;
    return nullptr;
}

// The selector is the box's own content, so one level of children is enough.
juce::ColourSelector* selectorIn (juce::CallOutBox& box)
{
    for (auto* child : box.getChildren())
        if (auto* selector = dynamic_cast<juce::ColourSelector*> (child))
            return selector;
    return nullptr;
}

TEST (CustomColourEditing, ABuiltInSkinSeedsTheCustomColoursAndSwitchesToTheCustomSkin)
{
    look::saveSkinIndex (0);
    testsupport::EditorFixture f;
    ASSERT_EQ (look::currentSkin.index, 0);
    // A copy, so the comparisons below use the colours as they were before the edit.
    const auto shown = look::SkinColours;
    // The accent is expected from the skin's own table entry, not from the colours on screen,
    // unlike the other roles compared below.
    const auto ownAccent = juce::Colour (look::skinTable[0].roles[7]);

    f.editor->editCustomColour (9, { 100, 100, 200, 24 }); // beyond the last role: starts from the highlight
    EXPECT_EQ (look::loadSkinIndex(), look::customSkinIndex);
    const auto seeded = look::customSkinColours();
    EXPECT_EQ (seeded.background, shown.background);
    EXPECT_EQ (seeded.panel, shown.panel);
    EXPECT_EQ (seeded.card, shown.card);
    EXPECT_EQ (seeded.text, shown.text);
    EXPECT_EQ (seeded.accent, ownAccent);
    EXPECT_EQ (seeded.highlight, shown.highlight);
    EXPECT_EQ (look::currentSkin.index, 0) << "the colours on screen change only with the posted switch";

    // The selector opens at once, on the nearest colour to an unknown role.
    auto* box = openCallOut (*f.editor);
    ASSERT_NE (box, nullptr);
    auto* selector = selectorIn (*box);
    ASSERT_NE (selector, nullptr);
    EXPECT_EQ (selector->getCurrentColour(), seeded.highlight);
    box->dismiss();

    pumpMessages (100);
    EXPECT_EQ (look::currentSkin.index, look::customSkinIndex);
}

// The selector's colour field: its largest part.
juce::Component* colourFieldIn (juce::ColourSelector& selector)
{
    juce::Component* largest = nullptr;
    // The strict comparison keeps the first of two equally large children; a selector without
    // children gives null.
    for (auto* child : selector.getChildren())
        if (largest == nullptr || child->getWidth() * child->getHeight() > largest->getWidth() * largest->getHeight())
            largest = child;
    return largest;
}

// Uses a real mouse click, so the press and release pass through the window system and the
// call-out box as they would for a user.
TEST (CustomColourEditing, ASingleClickInTheColourFieldPicksTheColourInAWindow)
{
    // A null result means that everything needed for real input is present; otherwise it is the
    // reason for skipping.
    if (const char* missing = testsupport::missingForRealInput())
        GTEST_SKIP() << missing;
    look::saveSkinIndex (look::customSkinIndex);
    prefs::setAndSave ("guideSeen", true);
    testsupport::EditorFixture f;
    testsupport::showAsWindow (*f.editor, f.editor->getPosition());

    f.editor->editCustomColour (2, f.editor->getScreenBounds().withSize (200, 24).translated (100, 100));
    pumpMessages (300);
    auto* box = openCallOut (*f.editor);
    ASSERT_NE (box, nullptr);
    auto* selector = selectorIn (*box);
    ASSERT_NE (selector, nullptr);
    const auto before = look::customSkinColours()[2];
    auto* field = colourFieldIn (*selector);
    ASSERT_NE (field, nullptr);

    // A press and a release on one spot, three quarters across and a quarter down the field.
    const auto spot = field->localPointToGlobal (juce::Point<int> (field->getWidth() * 3 / 4, field->getHeight() / 4));
    ASSERT_TRUE (testsupport::xdotool ("mousemove " + testsupport::xdotoolPoint (spot) + " click 1"));
    // The click is sent by another program and arrives later as a window event, so the loop runs
    // until the stored colour differs from the one read before the click.
    testsupport::runMessageLoopUntil ([&]
                                      { return look::customSkinColours()[2] != before; });
    const auto picked = look::customSkinColours()[2];
    EXPECT_NE (picked, before) << "one click picks a colour";
    float hue = 0, saturation = 0, brightness = 0;
    picked.getHSB (hue, saturation, brightness);
    // Saturation grows from left to right and brightness from bottom to top: 3/4 across gives
    // 0.75, and 1/4 down gives 1 - 0.25 = 0.75. The tolerance covers pixel rounding and the
    // field's margin.
    EXPECT_NEAR (saturation, 0.75f, 0.06f);
    EXPECT_NEAR (brightness, 0.75f, 0.06f);
    // Looked up afresh, because the box may have closed while the messages ran.
    if (auto* still = openCallOut (*f.editor))
        still->dismiss();
    pumpMessages (100);
    f.editor->removeFromDesktop();
}

TEST (CustomColourEditing, TheCustomSkinIsReappliedInAWindowAfterTheDragStops)
{
    // A call-out box closes itself while its application is in the background: the editor gets a
    // focused window of its own.
    if (!testsupport::hasDisplay())
        GTEST_SKIP() << "needs an X display";
    testsupport::DisplayLock lock;
    look::saveSkinIndex (look::customSkinIndex);
    prefs::setAndSave ("guideSeen", true); // the first-run tour would take the focus from the box
    testsupport::EditorFixture f;
    f.editor->addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
    f.editor->setVisible (true);
    f.editor->toFront (true);
    pumpMessages (300);
    ASSERT_TRUE (juce::Process::isForegroundProcess());

    f.editor->editCustomColour (1, f.editor->getScreenBounds().withSize (200, 24).translated (100, 100));
    pumpMessages (50);
    auto* box = openCallOut (*f.editor);
    ASSERT_NE (box, nullptr);
    // Turns null when the panel is deleted, so the test can notice the rebuild without touching a
    // dead panel.
    juce::Component::SafePointer<MainPanel> before (f.editor->getPanel());

    // Read before the change is made, so the measured time is never shorter than the real age of
    // the change.
    const auto changed = juce::Time::getMillisecondCounterHiRes();
    selectorIn (*box)->setCurrentColour (juce::Colour (0xff336699), juce::sendNotification);
    pumpMessages (200);
    // Only while the pause since the change is surely running: a loaded machine may overrun it.
    if (juce::Time::getMillisecondCounterHiRes() - changed < 350.0)
        EXPECT_NE (before.getComponent(), nullptr) << "not yet";
    // The rebuild follows the pause; a loaded machine may take seconds to get there.
    for (int waited = 0; before.getComponent() != nullptr && waited < 5000; waited += 50)
        pumpMessages (50);
    EXPECT_EQ (before.getComponent(), nullptr) << "rebuilt in the new colour";
    EXPECT_EQ (look::SkinColours.panel, juce::Colour (0xff336699));
    // The box is a child of the editor, not of the panel, so replacing the panel does not take it
    // along.
    EXPECT_NE (openCallOut (*f.editor), nullptr) << "the box survives the rebuilds it causes";
    openCallOut (*f.editor)->dismiss();
    pumpMessages (100);
    f.editor->removeFromDesktop();
}
} // namespace
} // namespace customcolourtests
