// The application's window as a user sizes it: every size chosen from the size menu gives the window
// that size, the header names it, and a restart opens the same window.
#include "tests/support/RealInput.h"
#include "tests/support/Snapshot.h"
#include "tests/ui/panel/PanelTestSupport.h"

#include "processor/Preferences.h"
#include "ui/panel/ApplicationWindow.h"
#include "ui/panel/EditorScale.h"
#include "ui/panel/PanelMenus.h"

#include <gtest/gtest.h>

namespace applicationwindowtests
{
using namespace panel;
using testsupport::ProcessorFixture;

namespace
{
// The menu bar of the application, as far as its size goes: one title.
struct OneTitleMenu : juce::MenuBarModel
{
    juce::StringArray getMenuBarNames() override { return { "File" }; }
    juce::PopupMenu getMenuForIndex (int, const juce::String&) override { return {}; }
    void menuItemSelected (int, int) override {}
};

void runMessages (int milliseconds) { juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds); }

bool waitUntil (const std::function<bool()>& condition, int timeoutMs = 5000)
{
    for (int waited = 0; !condition(); waited += 20)
    {
        if (waited >= timeoutMs)
            return false;
        runMessages (20);
    }
    return true;
}

// What the user sees of the window: its size on the screen, the editor's size inside it, the menu
// bar's height and the header's size text.
struct Seen
{
    juce::Rectangle<int> window, editor;
    int menuBar = 0;
    juce::String header;
};

std::ostream& operator<< (std::ostream& os, const Seen& s)
{
    return os << "window " << s.window.toString() << ", editor " << s.editor.toString() << ", menu bar " << s.menuBar << ", header " << s.header;
}

class ApplicationWindowInAWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (const char* missing = testsupport::missingForRealInput())
            GTEST_SKIP() << missing;
        // No first-start tour over the panel, and no samples alert in front of it.
        prefs::setAndSave ("guideSeen", true);
        TonvexProcessor::claimMissingSamplesAlert (false);
    }

    void TearDown() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        closeWindow();
    }

    // Opens the window as the application does: the processor's editor under the menu bar.
    void openWindow()
    {
        auto editor = std::unique_ptr<juce::AudioProcessorEditor> (fixture.processor().createEditorIfNeeded());
        window = std::make_unique<ApplicationWindow> (std::move (editor), menu);
        ASSERT_TRUE (waitUntil ([this]
                                { return window->isShowing() && window->getPeer() != nullptr; }));
        runMessages (300);
    }

    void closeWindow()
    {
        window.reset();
        runMessages (100);
    }

    TonvexEditor& editor() { return *dynamic_cast<TonvexEditor*> (window->getContentComponent()); }
    MainPanel& panel() { return *editor().getPanel(); }

    Seen seen()
    {
        Seen s;
        s.window = window->getPeer()->getBounds();
        s.editor = window->getContentComponent()->getBounds();
        s.menuBar = window->getMenuBarComponent() != nullptr ? window->getMenuBarComponent()->getHeight() : 0;
        s.header = panel().sizeButton.getButtonText();
        return s;
    }

    // Clicks the size button and chooses the item of a size from the menu with the keyboard: the
    // fit comes first, then the sizes from 50%.
    bool chooseFromTheSizeMenu (int percent)
    {
        const auto button = panel().sizeButton.getScreenBounds().getCentre();
        const int before = juce::Desktop::getInstance().getNumComponents();
        testsupport::sendToWindow (*window, "mousemove " + testsupport::xdotoolPoint (button) + " click 1", 200);
        if (!waitUntil ([before]
                        { return juce::Desktop::getInstance().getNumComponents() > before; }))
            return false;
        runMessages (200);
        juce::String keys ("key");
        for (int i = 0; i < (percent - 50) / 10 + 2; ++i)
            keys << " Down";
        keys << " Return";
        testsupport::xdotool (keys);
        return waitUntil ([before]
                          { return juce::Desktop::getInstance().getNumComponents() == before; });
    }

    ProcessorFixture fixture { ProcessorFixture::Build::application };
    OneTitleMenu menu;
    std::unique_ptr<ApplicationWindow> window;
};

TEST_F (ApplicationWindowInAWindow, EachSizeChosenGivesItsWindowAndHeaderAlsoAfterARestart)
{
    openWindow();
    const float fit = editor().fitScale();
    ASSERT_GT (fit, 1.1f) << "the test's screen takes the sizes up to 110%";
    ASSERT_LT (fit, 1.2f) << "and no more";
    // The size menu greys what the screen cannot take.
    ASSERT_TRUE (panel().fitScale != nullptr);
    EXPECT_FLOAT_EQ (panel().fitScale(), fit);

    for (int percent = 50; percent <= 110; percent += 10)
    {
        SCOPED_TRACE (juce::String (percent) + "%");
        ASSERT_TRUE (chooseFromTheSizeMenu (percent)) << "the size menu opened and closed";
        const float scale = (float) percent / 100.0f;
        const auto size = scaledSize (scale, standaloneLogicalHeight);
        const auto expectedHeader = juce::String (percent) + "%";
        ASSERT_TRUE (waitUntil ([this, &expectedHeader, size]
                                { return panel().sizeButton.getButtonText() == expectedHeader && window->getPeer()->getBounds().getWidth() == size.x; }))
            << seen();

        // The window holds the editor at the chosen size under the menu bar, and nothing else.
        auto chosen = seen();
        EXPECT_EQ (chosen.editor, juce::Rectangle<int> (0, chosen.menuBar, size.x, size.y)) << chosen;
        EXPECT_EQ (chosen.window.getWidth(), size.x) << chosen;
        EXPECT_EQ (chosen.window.getHeight(), size.y + chosen.menuBar) << chosen;
        EXPECT_GT (chosen.menuBar, 0);
        EXPECT_FLOAT_EQ (prefs::loadEditorScale (true), scale);
        testsupport::savePng (window->createComponentSnapshot (window->getLocalBounds()), "application-window-" + juce::String (percent));

        // Closed and opened again, as at the next start: the same window and header, and the same
        // remembered scale.
        closeWindow();
        openWindow();
        ASSERT_TRUE (waitUntil ([this, &expectedHeader]
                                { return panel().sizeButton.getButtonText() == expectedHeader; }))
            << seen();
        const auto reopened = seen();
        EXPECT_EQ (reopened.editor, chosen.editor) << reopened;
        EXPECT_EQ (reopened.window.getWidth(), chosen.window.getWidth()) << reopened;
        EXPECT_EQ (reopened.window.getHeight(), chosen.window.getHeight()) << reopened;
        EXPECT_FLOAT_EQ (prefs::loadEditorScale (true), scale);
        EXPECT_FLOAT_EQ (fixture->uiScale, scale);
    }
}

// At the first start the window fits its screen, at 112 % on the test's screen: the size menu and the
// appearance layer mark the fit, not the size beside it, and the header names the scale.
TEST_F (ApplicationWindowInAWindow, AtTheFirstStartTheSizeMenuMarksWhatTheHeaderNames)
{
    ASSERT_LE (prefs::loadEditorScale (true), 0.0f) << "no scale saved yet";
    openWindow();
    const float fit = editor().fitScale();
    ASSERT_GT (fit, 1.1f) << "the test's screen fits the window between two sizes";
    ASSERT_LT (fit, 1.2f);
    ASSERT_NEAR (fixture->uiScale, fit, 1.0e-3f) << seen();
    // The header follows the scale at the panel's next tick.
    EXPECT_TRUE (waitUntil ([this, fit]
                            { return panel().sizeButton.getButtonText() == windowSizeCaption (fit); }))
        << seen();
    const auto header = panel().sizeButton.getButtonText();
    EXPECT_EQ (header, windowSizeCaption (fit));

    std::vector<juce::String> ticked;
    for (const auto& e : panel().windowSizeMenuNow())
        if (e.ticked)
            ticked.push_back (e.id == 1 ? "fit" : e.text);
    EXPECT_EQ (ticked, std::vector<juce::String> { "fit" }) << "header " << header;

    panel().openSkinPicker();
    const auto& picker = panel().skinPicker;
    for (int j = 0; j < look::SkinPicker::sizeCount; ++j)
        EXPECT_EQ (picker.isSizeSelected (j), j == 0) << "size " << j << ", header " << header;
}

// The appearance layer's size buttons, as the size menu: what the screen cannot take is greyed and
// does nothing, and the mark is the scale the window took.
TEST_F (ApplicationWindowInAWindow, TheAppearanceSizesOfferWhatTheScreenTakesAndMarkTheWindowsScale)
{
    openWindow();
    const float fit = editor().fitScale();
    ASSERT_GT (fit, 1.1f) << "the test's screen takes the sizes up to 110%";
    ASSERT_LT (fit, 1.2f) << "and no more";
    panel().openSkinPicker();
    auto& picker = panel().skinPicker;
    ASSERT_TRUE (waitUntil ([&picker]
                            { return picker.isShowing(); }));
    const auto click = [this, &picker] (int j)
    {
        const auto at = picker.localPointToGlobal (picker.sizeButtonBounds (j).getCentre());
        testsupport::sendToWindow (*window, "mousemove " + testsupport::xdotoolPoint (at) + " click 1", 200);
        runMessages (300);
    };

    // Fit, 70% .. 110% are offered; 120% is not, and its press changes nothing.
    for (int j = 0; j < look::SkinPicker::sizeCount; ++j)
        EXPECT_EQ (picker.isSizeOffered (j), j < 6) << "size " << j;
    const float before = fixture->uiScale;
    click (6);
    EXPECT_FLOAT_EQ (fixture->uiScale, before);
    EXPECT_FALSE (picker.isSizeSelected (6));

    click (5);
    ASSERT_TRUE (waitUntil ([this]
                            { return panel().sizeButton.getButtonText() == "110%"; }))
        << seen();
    EXPECT_FLOAT_EQ (fixture->uiScale, 1.1f);
    EXPECT_TRUE (picker.isSizeSelected (5));

    // The fit marks the size the window took, as the header names it.
    click (0);
    ASSERT_TRUE (waitUntil ([this, fit]
                            { return std::abs (fixture->uiScale - fit) < 1.0e-4f; }))
        << seen();
    EXPECT_FLOAT_EQ (picker.currentScale, fixture->uiScale);
    EXPECT_EQ (panel().sizeButton.getButtonText(), windowSizeCaption (fixture->uiScale));
}
} // namespace
} // namespace applicationwindowtests
