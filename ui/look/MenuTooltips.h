#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Tooltips stay out of the way of our menus. The framework's tooltip window, when it is a child of
// the editor, stops looking at the mouse once the pointer is over a menu (a window of its own), so a
// tip shown just before a right click stayed on screen under the open menu.
namespace look
{
// Called by the program's look-and-feel for every menu window it prepares (sub-menus included):
// hides every tip on show and counts the window as open until it is deleted.
void menuWindowOpened (juce::Component& menuWindow);

// Whether a menu window of ours is open (message thread).
bool isMenuOpen() noexcept;

// The tooltip window of the interface: it shows no tip while a menu of ours is open.
class MenuAwareTooltipWindow : public juce::TooltipWindow
{
public:
    MenuAwareTooltipWindow (juce::Component* parent, int delayMs);
    ~MenuAwareTooltipWindow() override;

    juce::String getTipFor (juce::Component&) override;

    JUCE_DECLARE_NON_COPYABLE (MenuAwareTooltipWindow)
};
} // namespace look
