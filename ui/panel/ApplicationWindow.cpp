#include "ui/panel/ApplicationWindow.h"

#include "ui/panel/Recording.h"
#include "ui/panel/TonvexEditor.h"

namespace panel
{
namespace
{
const juce::Colour windowColour { 0xff141518 };
} // namespace

ApplicationWindow::ApplicationWindow (std::unique_ptr<juce::AudioProcessorEditor> editor, juce::MenuBarModel& menu)
    : juce::DocumentWindow ("Quellory", windowColour, juce::DocumentWindow::allButtons)
{
    setUsingNativeTitleBar (true);
    // The menu bar goes in before the editor: the window then takes the editor's size plus the menu
    // bar. Put in after it, the menu bar would take its room from the editor, which would then show
    // the panel at a smaller scale than the one chosen, and remember that one for the next start.
    setMenuBar (&menu);
    if (editor != nullptr)
    {
        setContentOwned (editor.release(), true);
        setResizable (true, false);
        setConstrainer (&constrainer);
    }
    // The editor has set the interface language the menu's titles are read in.
    menu.menuItemsChanged();
    centreWithSize (getWidth(), getHeight());
    setVisible (true);
}

ApplicationWindow::~ApplicationWindow()
{
    setMenuBar (nullptr);
    clearContentComponent();
}

void ApplicationWindow::requestQuit()
{
    auto* editor = dynamic_cast<TonvexEditor*> (getContentComponent());
    auto* panel = editor != nullptr ? editor->getPanel() : nullptr;
    const auto quit = [safe = juce::Component::SafePointer<ApplicationWindow> (this)]
    {
        if (safe != nullptr && safe->onQuit)
            safe->onQuit();
    };
    if (panel == nullptr)
        quit();
    else
        askBeforeQuitting (*panel, quit);
}

void ApplicationWindow::closeButtonPressed()
{
    requestQuit();
}

void ApplicationWindow::EditorConstrainer::checkBounds (juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previous,
                                                        const juce::Rectangle<int>& limits, bool top, bool left, bool bottom, bool right)
{
    auto* editor = dynamic_cast<juce::AudioProcessorEditor*> (window.getContentComponent());
    auto* inner = editor != nullptr ? editor->getConstrainer() : nullptr;
    if (inner == nullptr)
        return juce::ComponentBoundsConstrainer::checkBounds (bounds, previous, limits, top, left, bottom, right);
    const auto border = window.getContentComponentBorder();
    const auto requested = bounds;
    border.subtractFrom (bounds);
    inner->checkBounds (bounds, border.subtractedFrom (previous), limits, top, left, bottom, right);
    border.addTo (bounds);
    bounds = bounds.withPosition (requested.getPosition());
    if (top && !bottom)
        bounds = bounds.withBottomY (previous.getBottom());
    if (left && !right)
        bounds = bounds.withRightX (previous.getRight());
}
} // namespace panel
