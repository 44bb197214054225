/*
 * Lets a press on the right end of a combo box step through its items, and opens the searchable
 * variant's list in a call-out. The press and the release are measured against the same arrow
 * zones, so a click there never reaches the stock code that would open the list. A choice from
 * either route ends in a synchronous selection notification.
 */
#include "ui/look/StepCombo.h"

#include "ui/look/SearchPicker.h"

#include <vector>

namespace look
{
int StepCombo::arrowDirection (int x, int width) noexcept
{
    // At width 100, x from 78 gives 1, x from 56 to 77 gives -1, and anything lower gives 0.
    if (x >= width - arrowZoneWidth)
        return 1;
    if (x >= width - 2 * arrowZoneWidth)
        return -1;
    return 0;
}

bool StepCombo::step (int direction)
{
    std::vector<int> ids;
    for (int i = 0; i < getNumItems(); ++i)
        if (const int id = getItemId (i); id <= maxStepId)
            ids.push_back (id);
    if (ids.empty())
        return false;

    const int n = (int) ids.size();
    int position = 0;
    for (int i = 0; i < n; ++i)
        if (ids[(size_t) i] == getSelectedId())
        {
            position = i;
            break;
        }
    // Adding n keeps the index from going negative: with 5 ids, position 0 and direction -1 give
    // (0 - 1 + 5) % 5 = 4.
    setSelectedId (ids[(size_t) ((position + direction + n) % n)], juce::sendNotificationSync);
    return true;
}

void StepCombo::mouseDown (const juce::MouseEvent& e)
{
    // The event may come from the combo's text label, so its position is converted first.
    const auto local = e.getEventRelativeTo (this);
    const int direction = arrowDirection (local.getPosition().x, getWidth());
    if (direction == 0 || !isEnabled())
        return juce::ComboBox::mouseDown (e);
    step (direction);
}

void StepCombo::mouseUp (const juce::MouseEvent& e)
{
    // The release of an arrow press is not a click that opens the list.
    if (e.getEventRelativeTo (this).getPosition().x >= getWidth() - 2 * arrowZoneWidth)
        return;
    juce::ComboBox::mouseUp (e);
}

void SearchableCombo::showPopup()
{
    std::vector<PickerEntry> entries;
    juce::String group;
    if (auto* menu = getRootMenu())
        for (juce::PopupMenu::MenuItemIterator it (*menu, false); it.next();)
        {
            const auto& item = it.getItem();
            if (item.isSectionHeader)
            {
                // A heading is not an entry itself; its text becomes the group of the items after
                // it.
                group = item.text;
                continue;
            }
            if (item.itemID == 0)
                continue;
            entries.push_back ({ item.itemID, item.text, group, favouriteKeyFor ? favouriteKeyFor (item.itemID) : juce::String() });
        }

    // The callbacks can outlive the combo, so they hold a pointer that turns null when it is
    // deleted.
    juce::Component::SafePointer<SearchableCombo> self (this);
    auto picker = std::make_unique<SearchPicker> (std::move (entries), getSelectedId(), [self] (int id)
                                                  {
        if (self != nullptr)
            self->setSelectedId (id, juce::sendNotificationSync); });
    picker->onClosed = [self]
    {
        // hidePopup clears the open flag, dismisses any framework menu and repaints, so the next
        // click opens the list again.
        if (self != nullptr && self->isPopupActive())
            self->hidePopup();
    };
    showPickerCallout (std::move (picker), *this);
}
} // namespace look
