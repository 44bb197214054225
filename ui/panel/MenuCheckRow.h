#pragma once

// A popup-menu row with a tick that acts on a click without closing the menu, so several settings
// can be changed in one visit. Its text and tick are asked at every paint, so they follow changes
// made while the menu is open.

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace panel
{
class MenuCheckRow : public juce::PopupMenu::CustomComponent
{
public:
    MenuCheckRow (std::function<juce::String()> labelProvider, std::function<bool()> isTicked,
                  std::function<void()> onToggle, bool showsArrow);
    MenuCheckRow (const juce::String& label, std::function<bool()> isTicked, std::function<void()> onToggle);
    ~MenuCheckRow() override;

    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void getIdealSize (int& idealWidth, int& idealHeight) override;

    std::function<juce::String()> labelProvider;
    std::function<bool()> isTicked; // empty: no tick
    std::function<void()> onToggle; // empty: a click does nothing
    bool showsArrow = false; // the row opens a sub-menu
};
} // namespace panel
