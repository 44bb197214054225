/*
 * Draws each row with the look-and-feel's own popup item routines and asks the callbacks afresh at
 * each paint and measurement, so no copy of the setting is kept here. A click runs the toggle
 * first and repaints afterwards, so the redraw reads the new state.
 */
#include "ui/panel/MenuCheckRow.h"

namespace panel
{
// Passing false to the base turns off automatic triggering, which would dismiss the menu on a
// click; mouseUp handles the click instead.
MenuCheckRow::MenuCheckRow (std::function<juce::String()> label, std::function<bool()> ticked, std::function<void()> toggle,
                            bool arrow)
    : juce::PopupMenu::CustomComponent (false),
      labelProvider (std::move (label)),
      isTicked (std::move (ticked)),
      onToggle (std::move (toggle)),
      showsArrow (arrow)
{
}

MenuCheckRow::MenuCheckRow (const juce::String& label, std::function<bool()> ticked, std::function<void()> toggle)
    : MenuCheckRow ([label]
                    { return label; },
                    std::move (ticked), std::move (toggle), false)
{
}

MenuCheckRow::~MenuCheckRow() = default;

void MenuCheckRow::mouseUp (const juce::MouseEvent& e)
{
    const auto at = e.getPosition();
    // Releasing the button outside the row cancels the click. With a width of 200, x = 199 still
    // counts and x = 200 does not.
    if (!onToggle || at.x < 0 || at.y < 0 || at.x >= getWidth() || at.y >= getHeight())
        return;
    onToggle();
    // Every open menu window redraws its ticks and texts; the menu stays open.
    for (auto* c = getParentComponent(); c != nullptr; c = c->getParentComponent())
        c->repaint();
    // Parent and child menus can be separate desktop windows, which the parent walk above never
    // reaches.
    for (int i = juce::Desktop::getInstance().getNumComponents(); --i >= 0;)
        if (auto* top = juce::Desktop::getInstance().getComponent (i))
            top->repaint();
}

void MenuCheckRow::paint (juce::Graphics& g)
{
    getLookAndFeel().drawPopupMenuItem (g, getLocalBounds(), false, true, isItemHighlighted(), isTicked && isTicked(), showsArrow,
                                        labelProvider ? labelProvider() : juce::String(), {}, nullptr, nullptr);
}

void MenuCheckRow::getIdealSize (int& idealWidth, int& idealHeight)
{
    getLookAndFeel().getIdealPopupMenuItemSize (labelProvider ? labelProvider() : juce::String(), false, -1, idealWidth, idealHeight);
    // The size call knows nothing of the arrow, so its room is added here.
    if (showsArrow)
        idealWidth += 20;
}
} // namespace panel
