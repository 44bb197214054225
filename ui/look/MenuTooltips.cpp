/*
 * Counts the menu windows now open: menuWindowOpened raises the count, and a shared listener
 * lowers it as each window is deleted. While it is above zero, getTipFor answers with an empty
 * tip; tips already showing are hidden through a list of the live tooltip windows. None of this
 * state is locked, so it belongs to the message thread.
 */
#include "ui/look/MenuTooltips.h"

#include <algorithm>
#include <vector>

namespace look
{
namespace
{
int openMenuWindows = 0;

std::vector<MenuAwareTooltipWindow*>& tooltipWindows()
{
    static std::vector<MenuAwareTooltipWindow*> windows;
    return windows;
}

// Counts a menu window closed when the framework deletes it (menus are deleted when dismissed).
struct MenuWindowWatch : juce::ComponentListener
{
    void componentBeingDeleted (juce::Component& window) override
    {
        window.removeComponentListener (this);
        openMenuWindows = juce::jmax (0, openMenuWindows - 1);
    }
};

MenuWindowWatch& menuWindowWatch()
{
    static MenuWindowWatch watch;
    return watch;
}
} // namespace

void menuWindowOpened (juce::Component& menuWindow)
{
    ++openMenuWindows;
    menuWindow.addComponentListener (&menuWindowWatch());
    for (auto* window : tooltipWindows())
        window->hideTip();
}

bool isMenuOpen() noexcept { return openMenuWindows > 0; }

MenuAwareTooltipWindow::MenuAwareTooltipWindow (juce::Component* parent, int delayMs)
    : juce::TooltipWindow (parent, delayMs)
{
    tooltipWindows().push_back (this);
}

MenuAwareTooltipWindow::~MenuAwareTooltipWindow()
{
    auto& windows = tooltipWindows();
    // Without this a later menu would call hideTip on a deleted window.
    windows.erase (std::remove (windows.begin(), windows.end(), this), windows.end());
}

juce::String MenuAwareTooltipWindow::getTipFor (juce::Component& component)
{
    return isMenuOpen() ? juce::String() : juce::TooltipWindow::getTipFor (component);
}
} // namespace look
