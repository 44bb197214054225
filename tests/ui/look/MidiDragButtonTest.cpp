/*
 * Feeds hand-made mouse events to the MIDI drag button and checks whether a press turns into a
 * file drag, a click or a menu, then how the button looks in several skins. CountingButton records
 * a drag where the system would be asked, and the MidiButton fixture counts the calls to the file,
 * menu and click callbacks, so the outcome is read from counters. The events go straight to
 * mouseDrag and mouseUp, with no window or real pointer. A press lasts until a release is sent, so
 * the order of the helper calls matters.
 */
#include "tests/i18n/LanguageGuard.h"
#include "tests/support/Snapshot.h"
#include "tests/ui/look/LookTestSupport.h"
#include "ui/look/MidiDragButton.h"
#include "ui/look/Skin.h"

#include <gtest/gtest.h>

namespace mididragbuttontest
{
using namespace look;

namespace
{
// Counts the drags it would start instead of asking the system.
struct CountingButton : MidiDragButton
{
    bool startFileDrag (const juce::File& f) override
    {
        dragged.add (f.getFullPathName());
        // The answer stands for the system's: true means the drag was taken, false that it was
        // refused.
        return acceptDrags;
    }
    juce::StringArray dragged;
    bool acceptDrags = true;
};

// Unlike testsupport::mouseAt, this sets the press point and the dragged flag separately from the
// current point, so a test can state both how far the pointer went and whether it counts as moved.
juce::MouseEvent eventAt (juce::Component& c, juce::Point<float> at, juce::ModifierKeys mods, juce::Point<float> downAt, bool dragged)
{
    auto& source = *juce::Desktop::getInstance().getMouseSource (0);
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (source, at, mods, juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, &c, &c, now, downAt, now, 1, dragged);
}

class MidiButton : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The tests' x positions depend on this width: the arrow's area starts at 172, which is 28
        // from the right edge.
        button.setSize (200, 32);
        file = juce::File::createTempFile (".mid");
        // createTempFile only picks an unused name; writing some text makes the file exist, which
        // a drag needs.
        file.replaceWithText ("MThd");
        button.fileProvider = [this]
        {
            ++filesAsked;
            return file;
        };
        button.onMenu = [this]
        { ++menus; };
        button.onClick = [this]
        { ++clicks; };
    }
    void TearDown() override { file.deleteFile(); }

    // Sends one drag event, pressed at (50, 16) on the caption and now dx to the right. Repeated
    // calls act as one continuing press until releaseAt is called.
    void pressAndMove (float dx, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        const juce::Point<float> from { 50, 16 };
        button.mouseDrag (eventAt (button, from + juce::Point<float> (dx, 0), mods, from, true));
    }
    // The press and release points are the same, so only the moved flag tells a click from a press
    // that wandered.
    void releaseAt (juce::Point<float> at, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier, bool moved = false)
    {
        button.mouseUp (eventAt (button, at, mods, at, moved));
    }

    CountingButton button;
    juce::File file;
    int filesAsked = 0, menus = 0, clicks = 0;
};
} // namespace

TEST_F (MidiButton, DragStartsAtFourPixelsWithOneFilePerPress)
{
    // Three pixels are still below the threshold, so the file is not even asked for; this matters
    // because a provider may have to produce it.
    pressAndMove (3);
    EXPECT_EQ (filesAsked, 0);
    EXPECT_FALSE (button.dragStarted);
    pressAndMove (4);
    EXPECT_EQ (filesAsked, 1);
    ASSERT_EQ (button.dragged.size(), 1);
    EXPECT_EQ (button.dragged[0], file.getFullPathName());
    // Moving on within the same press must neither ask for the file again nor start another drag.
    pressAndMove (40);
    EXPECT_EQ (filesAsked, 1);
    releaseAt ({ 190, 16 }); // over the arrow, after a drag: no menu
    EXPECT_EQ (menus, 0);
    EXPECT_EQ (clicks, 0);
    // The release has to clear the flag, since the press below must be able to start a drag of its
    // own.
    EXPECT_FALSE (button.dragStarted);
    pressAndMove (5); // the next press drags again
    EXPECT_EQ (filesAsked, 2);
}

TEST_F (MidiButton, ClicksOpenTheMenuAtTheArrowOrByRightButton)
{
    struct Case
    {
        const char* name;
        float x;
        juce::ModifierKeys mods;
        bool moved;
        int menus, clicks;
    };
    const juce::ModifierKeys left { juce::ModifierKeys::leftButtonModifier };
    // The last two values are the expected menu and click counts. At width 200, x = 171 is still
    // the caption and gives a click, while 172 is the arrow and gives the menu. Ctrl on the arrow
    // meets two reasons for a menu but must open one. A press marked as moved gives neither.
    for (const auto& c : { Case { "caption", 50, left, false, 0, 1 }, Case { "arrowEdge", 172, left, false, 1, 0 },
                           Case { "justLeftOfArrow", 171, left, false, 0, 1 },
                           Case { "rightButton", 20, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier), false, 1, 0 },
                           // The framework's popup test on Linux is the right button alone; Ctrl is added by hand.
                           Case { "ctrlClick", 20, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier), false, 1, 0 },
                           Case { "ctrlClickOnArrow", 180, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier), false, 1, 0 },
                           Case { "ctrlClickAfterMove", 20, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier), true, 0, 0 },
                           Case { "movedWithoutDrag", 180, left, true, 0, 0 } })
    {
        // The rows share one button and its counters, so the counts start from zero for each row.
        menus = clicks = 0;
        releaseAt ({ c.x, 16 }, c.mods, c.moved);
        EXPECT_EQ (menus, c.menus) << c.name;
        EXPECT_EQ (clicks, c.clicks) << c.name;
    }
    // Without a click callback the release must pass quietly; the count is still 0 from the last
    // row.
    button.onClick = nullptr;
    releaseAt ({ 50, 16 });
    EXPECT_EQ (clicks, 0);
}

TEST_F (MidiButton, NoFileOrUnavailableMakesNoDrag)
{
    button.available = []
    { return false; };
    // An unavailable button must not ask for the file at all, however far the pointer moves.
    pressAndMove (10);
    EXPECT_EQ (filesAsked, 0);
    releaseAt ({ 50, 16 });
    EXPECT_EQ (clicks, 1); // no drag was attempted, so the release is a click
    clicks = 0;

    button.available = []
    { return true; };
    // Now the provider is asked but names a file that no longer exists. No drag starts, yet the
    // press counts as an attempted drag, so its release over the arrow gives neither menu nor
    // click.
    file.deleteFile();
    pressAndMove (10);
    EXPECT_EQ (filesAsked, 1);
    EXPECT_TRUE (button.dragged.isEmpty());
    releaseAt ({ 190, 16 });
    EXPECT_EQ (menus + clicks, 0);

    // The temporary folder exists but is not a file, so existence alone must not be enough for a
    // drag.
    button.fileProvider = []
    { return juce::File::getSpecialLocation (juce::File::tempDirectory); };
    pressAndMove (10);
    EXPECT_TRUE (button.dragged.isEmpty());
}

TEST_F (MidiButton, RefusedDragFallsBackToTheClick)
{
    button.acceptDrags = false;
    pressAndMove (10);
    // No release was sent: the click comes from the refused drag itself.
    EXPECT_EQ (clicks, 1);
}

struct ButtonLookCase
{
    int skin;
    bool available;
    int language;
};

inline void PrintTo (const ButtonLookCase& c, std::ostream* os) { *os << "skin " << c.skin << (c.available ? ", on" : ", off") << ", language " << c.language; }

class MidiButtonLook : public ::testing::TestWithParam<ButtonLookCase>
{
protected:
    // The test body changes global skin records and the language override. As fixture members the
    // guards are built before the body runs and destroyed after it, also when a check fails.
    testsupport::SkinGuard skins;
    testsupport::LanguageGuard languages;
};

TEST_P (MidiButtonLook, PaintsItsBoxCaptionAndArrow)
{
    const auto& c = GetParam();
    // Comes before the painting and before the expected colours are read, as both use the global
    // skin records.
    skinPalette (c.skin);
    i18n::languageOverride = c.language;
    MidiDragButton button;
    button.captionProvider = []
    { return i18n::translate ("⇩  Перетащи MIDI на трек"); };
    button.onMenu = [] {};
    button.available = [c]
    { return c.available; };
    button.setSize (230, 34);
    // Scale 2 turns 230 by 34 into 460 by 68 pixels, so the sample at (8, 34) below is the
    // button's point (4, 17): close to the left edge, at half height.
    const auto image = button.createComponentSnapshot (button.getLocalBounds(), true, 2.0f);
    testsupport::savePng (image, "midi-button-" + juce::String (testsupport::skinTestName (c.skin)) + (c.available ? "" : "-off") + "-" + i18n::languageCode (c.language));
    // The box's fill in the middle of the left half, away from the caption's letters.
    const auto fill = image.getPixelAt (8, 34);
    // Skin 0 fills with the accent at alpha 0x21, 33 of 255. Colours stored multiplied by so low
    // an alpha come back in steps of about 255 / 33, nearly 8, so this case needs the wider
    // tolerance of 12.
    if (!c.available)
        EXPECT_TRUE (testsupport::coloursNear (fill, SkinColours.card, 6));
    else if (c.skin == 0)
        EXPECT_TRUE (testsupport::coloursNear (fill, SkinColours.accent.withAlpha ((juce::uint8) 0x21), 12));
    else
        EXPECT_TRUE (testsupport::coloursNear (fill, currentSkin.solidFill, 6));
    EXPECT_GT (testsupport::countPixelsDifferentFrom (image, fill), 300); // caption and arrow
}

INSTANTIATE_TEST_SUITE_P (Skins, MidiButtonLook,
                          ::testing::Values (ButtonLookCase { 0, true, 0 }, ButtonLookCase { 0, false, 1 }, ButtonLookCase { 1, true, 0 },
                                             ButtonLookCase { 1, true, 1 }, ButtonLookCase { 2, false, 0 }, ButtonLookCase { 8, true, 1 }),
                          [] (const auto& row)
                          {
                              // The first row, for example, is named "Skin0_Graphite_on_" followed
                              // by the language's code.
                              return testsupport::skinTestName (row.param.skin) + (row.param.available ? "_on_" : "_off_") + i18n::languageCode (row.param.language);
                          });

TEST (MidiButtonNarrow, ArrowTakesTheWholeWidthOfANarrowButton)
{
    MidiDragButton button;
    int menus = 0;
    button.onMenu = [&menus]
    { ++menus; };
    // A width of 20 is less than the arrow's usual 28, so even a release at x = 2 has to open the
    // menu.
    button.setSize (20, 30);
    button.mouseUp (eventAt (button, { 2, 10 }, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), { 2, 10 }, false));
    EXPECT_EQ (menus, 1);
}

TEST (MidiButtonTexts, ApplicationTooltipNamesTheFileManager)
{
    testsupport::LanguageGuard languages;
    // The words checked below are English, so the language is fixed before the texts are fetched.
    i18n::languageOverride = 1;
    EXPECT_TRUE (MidiDragButton::applicationTooltip().contains ("file manager"));
    EXPECT_FALSE (MidiDragButton::applicationTooltip().contains ("Finder"));
    EXPECT_TRUE (MidiDragButton::pluginTooltip().startsWith ("Drag"));
}
} // namespace mididragbuttontest
