#include "tests/support/Snapshot.h"
#include "tests/ui/look/LookTestSupport.h"
#include "ui/look/SearchPicker.h"
#include "ui/look/StepCombo.h"
#include "ui/look/TNLookAndFeel.h"

#include "tests/support/DisplayLock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <unistd.h>

using namespace look;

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
            combo->setSelectedId (1, juce::dontSendNotification);
            combo->favouriteKeyFor = [] (int id)
            { return "sound:" + juce::String (id); };
            addAndMakeVisible (combo);
        }
        sounds.setBounds (20, 20, 220, 30);
        styles.setBounds (500, 20, 220, 30);
        setSize (760, 560);
    }
    ~PickerWindow() override { setLookAndFeel (nullptr); }
    void paint (juce::Graphics& g) override { g.fillAll (SkinColours.background); }

    int openCallouts() const
    {
        int n = 0;
        for (auto* child : getChildren())
            n += dynamic_cast<juce::CallOutBox*> (child) != nullptr ? 1 : 0;
        return n;
    }

    TNLookAndFeel lookAndFeel;
    SearchableCombo sounds, styles;
};

bool xdotool (const juce::String& arguments)
{
    return std::system (("xdotool " + arguments + " >/dev/null 2>&1").toRawUTF8()) == 0;
}

class PickerInAWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!testsupport::hasDisplay())
            GTEST_SKIP() << "needs a display";
        if (!xdotool ("version"))
            GTEST_SKIP() << "needs xdotool";
        displayLock = std::make_unique<testsupport::DisplayLock>();
        window = std::make_unique<PickerWindow>();
        // Window tests of other processes may share the display: each process takes its own place.
        const int slot = (int) (getpid() % 6);
        window->setTopLeftPosition (20 + (slot % 3) * 620, 20 + (slot / 3) * 600);
        window->addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
        window->setVisible (true);
        window->toFront (true);
        testsupport::runMessageLoop (300);
    }

    void TearDown() override
    {
        if (window != nullptr)
            window->removeFromDesktop();
        window.reset();
        testsupport::runMessageLoop (50);
        displayLock.reset();
    }

    void clickAt (juce::Component& c, int x, int y)
    {
        const auto p = c.localPointToGlobal (juce::Point<int> (x, y));
        // Other tests share the display: the window takes the input focus first, or the call-out box,
        // which closes itself in a process without a focused window, would not stay open.
        xdotool (focusWindow() + "mousemove " + juce::String (p.x) + " " + juce::String (p.y) + " click 1");
        testsupport::runMessageLoop (400);
    }

    juce::String focusWindow() const
    {
        auto* peer = window->getPeer();
        if (peer == nullptr)
            return {};
        return "windowfocus " + juce::String ((juce::int64) (juce::pointer_sized_uint) peer->getNativeHandle()) + " ";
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
    EXPECT_LE (window->openCallouts(), 1);
    if (window->openCallouts() == 1)
        pressEscape();
    settleAt (0);
    EXPECT_EQ (window->openCallouts(), 0);
    clickAt (window->styles, 40, 15);
    settleAt (1);
    EXPECT_EQ (window->openCallouts(), 1);
    EXPECT_TRUE (window->styles.isPopupActive());
    EXPECT_FALSE (window->sounds.isPopupActive());
    pressEscape();
}

TEST_F (PickerInAWindow, TypingFiltersAndReturnChooses)
{
    clickAt (window->sounds, 40, 15);
    settleAt (1);
    ASSERT_EQ (window->openCallouts(), 1);
    xdotool ("type --delay 20 cello");
    testsupport::runMessageLoop (300);
    xdotool ("key Return");
    testsupport::runMessageLoop (400);
    testsupport::runMessageLoopUntil ([this]
                                      { return window->sounds.getSelectedId() == 3 && window->openCallouts() == 0; });
    EXPECT_EQ (window->sounds.getSelectedId(), 3);
    EXPECT_EQ (window->openCallouts(), 0);
}

TEST_F (PickerInAWindow, ArrowsStepWithoutOpening)
{
    auto& combo = window->sounds;
    clickAt (combo, combo.getWidth() - 10, 15);
    testsupport::runMessageLoopUntil ([&combo]
                                      { return combo.getSelectedId() == 2; });
    EXPECT_EQ (combo.getSelectedId(), 2);
    clickAt (combo, combo.getWidth() - 30, 15);
    testsupport::runMessageLoopUntil ([&combo]
                                      { return combo.getSelectedId() == 1; });
    EXPECT_EQ (combo.getSelectedId(), 1);
    EXPECT_EQ (window->openCallouts(), 0);
}
} // namespace
