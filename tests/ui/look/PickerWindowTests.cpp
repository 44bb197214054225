/*
 * Tests the searchable lists in a real window, with mouse and key input sent by xdotool. The
 * fixture takes the display lock, shows a window with two lists and closes it before giving the
 * lock back. Input reaches the window only while the message loop runs, so the tests act, wait for
 * the expected state and then check it. Whether a picker is open is read from the call-out boxes
 * among the window's children.
 */
#include "tests/support/Snapshot.h"
#include "tests/ui/look/LookTestSupport.h"
#include "ui/look/SearchPicker.h"
#include "ui/look/StepCombo.h"
#include "ui/look/TNLookAndFeel.h"

#include "tests/support/DisplayLock.h"
#include "tests/support/RealInput.h"

#include <gtest/gtest.h>

namespace pickerwindowtests
{
using namespace look;
using testsupport::xdotool;

namespace
{
// A window like the editor: two searchable lists on the skin's background.
struct PickerWindow : juce::Component
{
    PickerWindow()
    {
        setLookAndFeel (&lookAndFeel);
        for (auto* combo : { &sounds, &styles })
        {
            combo->addSectionHeading ("Keys");
            combo->addItem ("Grand Piano", 1);
            combo->addItem ("Electric Piano", 2);
            combo->addSectionHeading ("Strings");
            combo->addItem ("Cello", 3);
            // Both lists start at id 1 without a notification, so one step forward must give 2 and
            // one back 1 again.
            combo->setSelectedId (1, juce::dontSendNotification);
            combo->favouriteKeyFor = [] (int id)
            { return "sound:" + juce::String (id); };
            addAndMakeVisible (combo);
        }
        // The lists cover x from 20 to 240 and from 500 to 720, which leaves the bottom right
        // corner free for a click outside both.
        sounds.setBounds (20, 20, 220, 30);
        styles.setBounds (500, 20, 220, 30);
        setSize (760, 560);
    }
    // The look-and-feel is a member and is destroyed before the component base class, so the
    // window has to let go of it first.
    ~PickerWindow() override { setLookAndFeel (nullptr); }
    void paint (juce::Graphics& g) override { g.fillAll (SkinColours.background); }

    int openCallouts() const
    {
        int n = 0;
        for (auto* child : getChildren())
            n += dynamic_cast<juce::CallOutBox*> (child) != nullptr ? 1 : 0;
        return n;
    }

    // Declared before the lists, so it is destroyed after them and outlives their use of it.
    TNLookAndFeel lookAndFeel;
    SearchableCombo sounds, styles;
};

class PickerInAWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Skipping here leaves out the test body, but TearDown still runs, with both pointers
        // empty.
        if (const char* missing = testsupport::missingForRealInput())
            GTEST_SKIP() << missing;
        // The lock comes before the window, so that the window appears only while this test holds
        // the display.
        displayLock = std::make_unique<testsupport::DisplayLock>();
        window = std::make_unique<PickerWindow>();
        testsupport::showAsWindow (*window, testsupport::windowPlaceOfThisProcess (600));
    }

    void TearDown() override
    {
        testsupport::closeWindow (window);
        displayLock.reset();
    }

    void clickAt (juce::Component& c, int x, int y)
    {
        // xdotool moves the real pointer and needs screen coordinates: (40, 15) in the first list
        // is (60, 35) in the window, plus the window's place on the screen.
        const auto p = c.localPointToGlobal (juce::Point<int> (x, y));
        // Other tests share the display: the window takes the input focus first, or the call-out box,
        // which closes itself in a process without a focused window, would not stay open.
        testsupport::sendToWindow (*window, "mousemove " + testsupport::xdotoolPoint (p) + " click 1");
    }

    // On a busy machine the box may need longer than one click's pause to open or close: wait for
    // the expected count, up to three seconds, before checking it.
    void settleAt (int expectedOpen)
    {
        for (int waited = 0; waited < 3000 && window->openCallouts() != expectedOpen; waited += 50)
            testsupport::runMessageLoop (50);
    }

    void pressEscape()
    {
        xdotool ("key Escape");
        // The key comes back through the window system as a message, so the loop must run before
        // the effect can show.
        testsupport::runMessageLoop (400);
    }

    std::unique_ptr<PickerWindow> window;
    std::unique_ptr<testsupport::DisplayLock> displayLock;
};

TEST_F (PickerInAWindow, OpensOnAClickAndClosesByEscape)
{
    clickAt (window->sounds, 40, 15);
    settleAt (1);
    ASSERT_EQ (window->openCallouts(), 1);
    EXPECT_TRUE (window->sounds.isPopupActive());
    pressEscape();
    settleAt (0);
    EXPECT_EQ (window->openCallouts(), 0);
    EXPECT_FALSE (window->sounds.isPopupActive());
    // It opens again after closing.
    clickAt (window->sounds, 40, 15);
    settleAt (1);
    EXPECT_EQ (window->openCallouts(), 1);
    pressEscape();
}

TEST_F (PickerInAWindow, ClosesOnAClickOutsideAndOnlyOneIsOpen)
{
    clickAt (window->sounds, 40, 15);
    settleAt (1);
    ASSERT_EQ (window->openCallouts(), 1);
    clickAt (*window, 740, 540); // outside the box
    settleAt (0);
    EXPECT_EQ (window->openCallouts(), 0);
    EXPECT_FALSE (window->sounds.isPopupActive());

    clickAt (window->sounds, 40, 15);
    settleAt (1);
    ASSERT_EQ (window->openCallouts(), 1);
    clickAt (window->sounds, 40, 15); // a second click on the box opens no second picker
    clickAt (window->styles, 40, 15); // nor does a click on the other list
    // The two clicks may close the open picker or leave it open; both are accepted, but two open
    // pickers are not.
    EXPECT_LE (window->openCallouts(), 1);
    // Escape is sent only if a picker is still open, and the next part then starts from none.
    if (window->openCallouts() == 1)
        pressEscape();
    settleAt (0);
    EXPECT_EQ (window->openCallouts(), 0);
    clickAt (window->styles, 40, 15);
    settleAt (1);
    EXPECT_EQ (window->openCallouts(), 1);
    // The count alone does not tell whose picker opened, so each list is asked.
    EXPECT_TRUE (window->styles.isPopupActive());
    EXPECT_FALSE (window->sounds.isPopupActive());
    pressEscape();
}

TEST_F (PickerInAWindow, TypingFiltersAndReturnChooses)
{
    clickAt (window->sounds, 40, 15);
    settleAt (1);
    ASSERT_EQ (window->openCallouts(), 1);
    // Typed in lower case, this must still find "Cello", id 3, which Return then chooses.
    xdotool ("type --delay 20 cello");
    testsupport::runMessageLoop (300);
    xdotool ("key Return");
    testsupport::runMessageLoop (400);
    // Waits for the choice and the closing together, as one may be visible before the other.
    testsupport::runMessageLoopUntil ([this]
                                      { return window->sounds.getSelectedId() == 3 && window->openCallouts() == 0; });
    EXPECT_EQ (window->sounds.getSelectedId(), 3);
    EXPECT_EQ (window->openCallouts(), 0);
}

TEST_F (PickerInAWindow, ArrowsStepWithoutOpening)
{
    auto& combo = window->sounds;
    // In a list 220 wide this is x = 210, the forward arrow, taking id 1 to 2; the click at x =
    // 190 further down steps back to 1.
    clickAt (combo, combo.getWidth() - 10, 15);
    testsupport::runMessageLoopUntil ([&combo]
                                      { return combo.getSelectedId() == 2; });
    EXPECT_EQ (combo.getSelectedId(), 2);
    clickAt (combo, combo.getWidth() - 30, 15);
    testsupport::runMessageLoopUntil ([&combo]
                                      { return combo.getSelectedId() == 1; });
    EXPECT_EQ (combo.getSelectedId(), 1);
    // Neither arrow click may have opened the picker.
    EXPECT_EQ (window->openCallouts(), 0);
}
} // namespace
} // namespace pickerwindowtests
