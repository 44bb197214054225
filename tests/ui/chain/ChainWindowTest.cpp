/*
 * Drives the chain view with real pointer and key input in a window on screen, then checks the
 * processor's chain and selection and the view's menu and tooltip state. The fixture builds a
 * chain of four slots and shows the view; a test turns slot centres into screen points, sends them
 * as command strings through `run`, and reads the outcome from a fresh copy of the chain. Steps
 * depend on what came before, so a test passes `run` the state that must hold before it goes on.
 */
#include "tests/support/DisplayLock.h"
#include "tests/support/ProcessorFixture.h"
#include "tests/support/RealInput.h"
#include "tests/support/Snapshot.h"
#include "tests/ui/look/LookTestSupport.h"
#include "ui/chain/ProgressionView.h"
#include "ui/look/MenuTooltips.h"
#include "ui/look/Skin.h"
#include "ui/look/TNLookAndFeel.h"

#include <gtest/gtest.h>

#include <functional>

namespace chainwindowtest
{
using testsupport::degreeSlot;

namespace
{
// The chain view inside a drag container, as the main panel holds it.
struct ChainWindow : juce::Component, juce::DragAndDropContainer
{
    explicit ChainWindow (TonvexProcessor& p) : view (p)
    {
        setLookAndFeel (&lookAndFeel);
        view.setTooltip (chords::ProgressionView::tooltipText());
        addAndMakeVisible (view);
        view.setBounds (10, 10, 616, 130);
        setSize (640, 150);
    }
    // The look and feel is a member and dies before the Component base, so it is detached here
    // while it still exists.
    ~ChainWindow() override { setLookAndFeel (nullptr); }
    void paint (juce::Graphics& g) override { g.fillAll (look::SkinColours.background); }

    look::TNLookAndFeel lookAndFeel;
    chords::ProgressionView view;
    // Declared after the view and the look and feel, so it is destroyed before both.
    look::MenuAwareTooltipWindow tooltips { this, tooltipDelayMs };
    static constexpr int tooltipDelayMs = 200;
};

class ChainInAWindow : public ::testing::Test
{
protected:
    // GoogleTest still calls TearDown after a skip, so TearDown must cope with `window` and
    // `displayLock` both being null.
    void SetUp() override
    {
        if (const char* missing = testsupport::missingForRealInput())
            GTEST_SKIP() << missing;
        displayLock = std::make_unique<testsupport::DisplayLock>();
        // Degrees count from 0 and are all different, so the tests can tell from the degrees alone
        // which slot went where.
        fixture.chain ({ degreeSlot (0), degreeSlot (3), degreeSlot (4), degreeSlot (5) });
        window = std::make_unique<ChainWindow> (fixture.processor());
        testsupport::showAsWindow (*window, testsupport::windowPlaceOfThisProcess (600));
    }

    void TearDown() override
    {
        // Undoes SetUp in reverse: menus go first, then the window, and the display lock is given
        // up only when nothing is left on screen.
        juce::PopupMenu::dismissAllActiveMenus();
        testsupport::closeWindow (window);
        displayLock.reset();
    }

    // The centre of a slot, in screen pixels.
    juce::Point<int> slotCentre (int slot)
    {
        // Laid out from the current chain, so a point taken before an edit may miss the slot
        // afterwards.
        auto& view = window->view;
        const auto r = view.slotBounds (slot, fixture.chainCopy());
        return view.localPointToGlobal (r.getCentre().toInt());
    }

    void run (const juce::String& commands, int settleMs = 400, const std::function<bool()>& arrived = {})
    {
        testsupport::sendToWindow (*window, commands, settleMs, arrived);
    }

    int chainLength() { return fixture.chainCopy().count; }

    static juce::String at (juce::Point<int> p) { return testsupport::xdotoolPoint (p); }

    // Declared first, so the processor outlives the window, whose view refers to it.
    testsupport::ProcessorFixture fixture;
    std::unique_ptr<ChainWindow> window;
    std::unique_ptr<testsupport::DisplayLock> displayLock;
};
} // namespace

TEST_F (ChainInAWindow, ClickTakesFocusAndDeleteKeyRemovesTheSlot)
{
    // Waits for focus as well as selection, because the Delete key below goes to the focused
    // component.
    run ("mousemove " + at (slotCentre (1)) + " click 1", 400, [this]
         { return fixture->selectedSlot == 1 && window->view.hasKeyboardFocus (false); });
    EXPECT_TRUE (window->view.hasKeyboardFocus (false));
    EXPECT_EQ (fixture->selectedSlot, 1);
    run ("key Delete", 400, [this]
         { return chainLength() == 3; });
    const auto chain = fixture.chainCopy();
    ASSERT_EQ (chain.count, 3);
    // Degrees 0, 3, 4, 5 without slot 1 leave 0, 4, 5.
    EXPECT_EQ (chain.slots[1].degree, 4);
}

TEST_F (ChainInAWindow, DraggingASlotToTheEndMovesIt)
{
    const auto from = slotCentre (0);
    const auto end = window->view.localPointToGlobal (juce::Point<int> (window->view.getWidth() - 12, 80));
    run ("mousemove " + at (from) + " mousedown 1", 200);
    // Eight moves with the button held give the view a drag in progress instead of one jump.
    // Multiplying before dividing makes step 8 land exactly on `end`.
    for (int step = 1; step <= 8; ++step)
    {
        const auto p = from + (end - from) * step / 8;
        run ("mousemove " + at (p), 80);
    }
    run ("mouseup 1", 500, [this]
         { return fixture.chainCopy().slots[3].degree == 0; });
    const auto chain = fixture.chainCopy();
    ASSERT_EQ (chain.count, 4);
    EXPECT_EQ (chain.slots[3].degree, 0);
    EXPECT_EQ (chain.slots[0].degree, 3);
    EXPECT_EQ (fixture->selectedSlot, 3);
    EXPECT_FALSE (window->view.dragHovering);
}

TEST_F (ChainInAWindow, RightClickOpensTheSlotMenuAndItsLastItemDeletes)
{
    // An open menu is a desktop component of its own, so a higher count shows that it is up and a
    // return to this count that it is gone.
    const int before = juce::Desktop::getInstance().getNumComponents();
    run ("mousemove " + at (slotCentre (2)) + " click 3", 600, [before]
         { return juce::Desktop::getInstance().getNumComponents() > before; });
    EXPECT_GT (juce::Desktop::getInstance().getNumComponents(), before); // the menu window
    ASSERT_FALSE (window->view.lastShownMenu.empty());
    EXPECT_EQ (window->view.lastShownMenu.front().text, "G");
    // With no item highlighted, Up wraps round to the last item.
    run ("key Up", 200);
    run ("key Return", 600, [this, before]
         { return chainLength() == 3 && juce::Desktop::getInstance().getNumComponents() == before; });
    const auto chain = fixture.chainCopy();
    ASSERT_EQ (chain.count, 3);
    EXPECT_EQ (chain.slots[2].degree, 5);
    EXPECT_EQ (fixture->selectedSlot, -1);
    EXPECT_EQ (juce::Desktop::getInstance().getNumComponents(), before);
}

TEST_F (ChainInAWindow, AnOpenMenuHidesTheChainsTooltip)
{
    // The pointer rests on the chain until its tip shows, then a right click opens the group menu.
    fixture.selection (1, 0b0110);
    auto& tips = window->tooltips;
    run ("mousemove " + at (slotCentre (1)), 400, [&tips]
         { return tips.isVisible(); });
    ASSERT_TRUE (tips.isVisible()) << "the tip shows while the pointer rests";
    run ("click 3", 600, []
         { return look::isMenuOpen(); });
    ASSERT_TRUE (look::isMenuOpen());
    EXPECT_EQ (window->view.lastShownMenu.size(), chords::groupMenu ({ { 1, 2 }, window->view.metre() }).size());
    // Three tooltip delays, 600 ms, give a tip ample time to reappear if the open menu did not
    // hold it back.
    testsupport::runMessageLoop (3 * ChainWindow::tooltipDelayMs);
    EXPECT_FALSE (tips.isVisible()) << "no tip under the open menu";
    EXPECT_TRUE (tips.getTipFor (window->view).isEmpty());

    juce::PopupMenu::dismissAllActiveMenus();
    testsupport::runMessageLoopUntil ([]
                                      { return !look::isMenuOpen(); });
    EXPECT_FALSE (look::isMenuOpen());
    EXPECT_EQ (tips.getTipFor (window->view), chords::ProgressionView::tooltipText()) << "tips come back once the menu is gone";
}
} // namespace chainwindowtest
