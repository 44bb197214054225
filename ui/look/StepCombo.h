#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace look
{
// A combo box with two step arrows at its right end: a press there selects the previous or the next
// item without opening the list, wrapping at both ends.
class StepCombo : public juce::ComboBox
{
public:
    static constexpr int arrowZoneWidth = 22;
    static constexpr int arrowsWidth = 2 * arrowZoneWidth + 4; // room the text leaves for the arrows

    StepCombo() = default;

    // The highest item id the arrows visit; items above it (actions at the end of a list) stay
    // choosable in the list.
    int maxStepId = 0x40000000;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

    // +1 for the last 22 px, −1 for the 22 px before them, 0 elsewhere.
    static int arrowDirection (int x, int width) noexcept;
    // Selects the next (+1) or previous (−1) steppable item; false when there is none.
    bool step (int direction);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StepCombo)
};

// A StepCombo whose list opens as a SearchPicker in a call-out box, with a search field, the
// combo's section headings as groups, and favourites.
class SearchableCombo : public StepCombo
{
public:
    SearchableCombo() = default;

    // The favourite key of an item id; empty (or no function) = the item cannot be a favourite.
    std::function<juce::String (int)> favouriteKeyFor;

    void showPopup() override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SearchableCombo)
};
} // namespace look
