/*
 * Drives the two combo boxes through presses, steps and list choices, and checks the selected id
 * afterwards. For StepCombo, a press on the right end steps through the items and a press
 * elsewhere opens the list, which SpyCombo counts instead of showing. For SearchableCombo, the
 * list is a picker inside a call-out box that is added to the combo's parent, so the tests give it
 * a sized holder and search the holder's children. Openings and closings may be queued, so the
 * message loop runs before those results are read.
 */
#include "tests/ui/look/LookTestSupport.h"
#include "ui/look/SearchPicker.h"
#include "ui/look/StepCombo.h"

#include <gtest/gtest.h>

namespace combotests
{
using namespace look;

namespace
{
// Counts the list openings instead of showing a menu.
struct SpyCombo : StepCombo
{
    int popups = 0;
    void showPopup() override { ++popups; }
};

// One press on a combo 200 px wide that starts at id 2 of 4, so a step either way lands on 1 or 3
// and cannot wrap.
struct PressCase
{
    const char* name;
    int x;
    int selectedAfter; // 0: the list opens instead
};

// GoogleTest uses this to print the parameter; without it a failure would show the raw bytes of
// the struct.
std::ostream& operator<< (std::ostream& os, const PressCase& c) { return os << c.name; }

class StepComboPress : public ::testing::TestWithParam<PressCase>
{
};

// The next zone is the last 22 px, x 178 to 199, and the previous zone is the 22 px before it, x
// 156 to 177. From 155 leftwards a press opens the list. The cases sit on both sides of each
// border.
INSTANTIATE_TEST_SUITE_P (Zones, StepComboPress,
                          ::testing::Values (PressCase { "NextAtWidthMinus22", 178, 3 }, PressCase { "NextAtTheRightEdge", 199, 3 },
                                             PressCase { "PreviousAtWidthMinus23", 177, 1 }, PressCase { "PreviousAtWidthMinus44", 156, 1 },
                                             PressCase { "OpensAtWidthMinus45", 155, 0 }, PressCase { "OpensOnTheText", 20, 0 }),
                          [] (const auto& row)
                          { return std::string (row.param.name); });

TEST_P (StepComboPress, StepsOrOpens)
{
    SpyCombo combo;
    combo.setSize (200, 30);
    for (int id = 1; id <= 4; ++id)
        combo.addItem ("Item " + juce::String (id), id);
    combo.setSelectedId (2, juce::dontSendNotification);
    int changes = 0;
    combo.onChange = [&changes]
    { ++changes; };

    combo.mouseDown (testsupport::mouseAt (combo, (float) GetParam().x, 15));
    // The change callback ran before the press returned.
    EXPECT_EQ (changes, GetParam().selectedAfter != 0 ? 1 : 0);
    combo.mouseUp (testsupport::mouseAt (combo, (float) GetParam().x, 15, false));
    // Gives a queued opening time to run. Without it, a popup count of 0 would prove nothing for
    // an arrow press.
    testsupport::runMessageLoop (50);
    // The framework's press started its drag auto-repeat; no real button is down to end it.
    juce::Desktop::getInstance().beginDragAutoRepeat (0);

    if (GetParam().selectedAfter != 0)
    {
        EXPECT_EQ (combo.getSelectedId(), GetParam().selectedAfter);
        EXPECT_EQ (combo.popups, 0); // the release of an arrow press opens nothing
    }
    else
    {
        EXPECT_EQ (combo.getSelectedId(), 2);
        EXPECT_EQ (combo.popups, 1);
    }
}

TEST (StepCombo, WrapsAtBothEnds)
{
    SpyCombo combo;
    for (int id = 1; id <= 3; ++id)
        combo.addItem ("Item " + juce::String (id), id);
    combo.setSelectedId (3, juce::dontSendNotification);
    // step returns whether there was an item to move to, and goes round from id 3 to 1 and back.
    EXPECT_TRUE (combo.step (1));
    EXPECT_EQ (combo.getSelectedId(), 1);
    EXPECT_TRUE (combo.step (-1));
    EXPECT_EQ (combo.getSelectedId(), 3);
}

TEST (StepCombo, SkipsActionItemsAboveTheLimit)
{
    SpyCombo combo;
    for (int id : { 1, 2, 3, 9001, 9002 })
        combo.addItem ("Item " + juce::String (id), id);
    combo.maxStepId = 9000;
    combo.setSelectedId (3, juce::dontSendNotification);
    combo.step (1);
    EXPECT_EQ (combo.getSelectedId(), 1);
    // From an action item the next arrow lands on the second steppable item, the previous on the last.
    combo.setSelectedId (9001, juce::dontSendNotification);
    // An action item has no place among the steppable ids 1, 2, 3, and the results match starting
    // from the first of them: one forward is id 2, one back wraps to id 3.
    combo.step (1);
    EXPECT_EQ (combo.getSelectedId(), 2);
    combo.setSelectedId (9002, juce::dontSendNotification);
    combo.step (-1);
    EXPECT_EQ (combo.getSelectedId(), 3);
}

TEST (StepCombo, NothingToStepIsConsumed)
{
    SpyCombo combo;
    combo.setSize (200, 30);
    combo.addItem ("Create", 9001);
    combo.maxStepId = 9000;
    EXPECT_FALSE (combo.step (1));
    // x 190 is in the next zone. The press has to be swallowed even though step found nothing, or
    // it would fall through and open the list. An id of 0 means nothing is selected.
    combo.mouseDown (testsupport::mouseAt (combo, 190, 15));
    testsupport::runMessageLoop (30);
    EXPECT_EQ (combo.popups, 0);
    EXPECT_EQ (combo.getSelectedId(), 0);
}

TEST (StepCombo, DisabledNeitherStepsNorOpens)
{
    juce::Component parent;
    SpyCombo combo;
    parent.addAndMakeVisible (combo);
    combo.setSize (200, 30);
    combo.addItem ("A", 1);
    combo.addItem ("B", 2);
    combo.setSelectedId (1, juce::dontSendNotification);
    parent.setEnabled (false); // a disabled parent disables the combo
    // One press each in the next zone, the previous zone and the text. The handlers are called
    // directly, so the combo itself has to check that it is enabled.
    for (int x : { 190, 170, 20 })
    {
        combo.mouseDown (testsupport::mouseAt (combo, (float) x, 15));
        combo.mouseUp (testsupport::mouseAt (combo, (float) x, 15, false));
    }
    testsupport::runMessageLoop (30);
    juce::Desktop::getInstance().beginDragAutoRepeat (0);
    EXPECT_EQ (combo.getSelectedId(), 1);
    EXPECT_EQ (combo.popups, 0);
}

// Looks at direct children only and returns the first call-out box, or null when there is none.
// The caller does not own the result.
juce::CallOutBox* findCallout (juce::Component& parent)
{
    for (auto* child : parent.getChildren())
        if (auto* box = dynamic_cast<juce::CallOutBox*> (child))
            return box;
    return nullptr;
}

// Accepts null so that it can take the result of findCallout directly; a missing box and a box
// without a picker both give null.
SearchPicker* pickerIn (juce::CallOutBox* box)
{
    if (box == nullptr)
        return nullptr;
    for (auto* child : box->getChildren())
        if (auto* picker = dynamic_cast<SearchPicker*> (child))
            return picker;
    return nullptr;
}

// Marks headings with "# " so that one list comparison checks the texts, their order and which
// rows are headings.
juce::StringArray describe (const std::vector<PickerRow>& rows)
{
    juce::StringArray out;
    for (const auto& r : rows)
        out.add ((r.isHeading ? "# " : "") + r.text);
    return out;
}

TEST (SearchableCombo, OpensAPickerWithTheComboSections)
{
    juce::Component holder;
    holder.setSize (600, 700);
    SearchableCombo combo;
    holder.addAndMakeVisible (combo);
    combo.setBounds (10, 10, 200, 30);
    combo.addItem ("Loose", 1);
    combo.addSectionHeading ("Piano");
    combo.addItem ("Grand", 2);
    combo.addSeparator();
    combo.addItem ("Upright", 3);
    combo.setItemEnabled (3, false);
    combo.addSectionHeading ("Organ");
    combo.addItem ("Drawbar", 4);
    combo.setSelectedId (2, juce::dontSendNotification);
    combo.favouriteKeyFor = [] (int id)
    { return id == 4 ? juce::String() : "sound:" + juce::String (id); };

    // The call-out box is there at once; it is not waited for, because a box whose process has no
    // focused window (as in a test) closes itself after 200 ms.
    combo.showPopup();
    auto* picker = pickerIn (findCallout (holder));
    ASSERT_NE (picker, nullptr);
    // The separator leaves no row, and the disabled item is still listed.
    EXPECT_EQ (describe (picker->visibleRows()), juce::StringArray ({ "Loose", "# Piano", "Grand", "Upright", "# Organ", "Drawbar" }));
    // The picker fits the holder: 460 high in a 700 px holder.
    EXPECT_EQ (picker->getHeight(), 460);

    // Choosing selects the item and closes the box.
    int changes = 0;
    combo.onChange = [&changes]
    { ++changes; };
    // Row 5 is "Drawbar", counting headings. choose takes the entry index stored in the row, not
    // the row's position.
    picker->choose (picker->visibleRows()[5].entryIndex);
    EXPECT_EQ (combo.getSelectedId(), 4);
    EXPECT_EQ (changes, 1);
    // The box closes through the message loop. After this the picker pointer must not be used.
    testsupport::runMessageLoop (100);
    EXPECT_EQ (findCallout (holder), nullptr);
}

TEST (SearchableCombo, ChoiceAfterTheComboWentDoesNothing)
{
    juce::Component holder;
    holder.setSize (600, 700);
    auto combo = std::make_unique<SearchableCombo>();
    holder.addAndMakeVisible (*combo);
    combo->setBounds (10, 10, 200, 30);
    combo->addItem ("A", 1);
    combo->addItem ("B", 2);
    combo->showPopup();
    auto* picker = pickerIn (findCallout (holder));
    ASSERT_NE (picker, nullptr);
    // Deletes the combo while its picker is still open. The picker has to notice that its target
    // is gone rather than call back into it.
    combo.reset();
    picker->choose (1); // no crash, nothing to select
    testsupport::runMessageLoop (100);
    EXPECT_EQ (findCallout (holder), nullptr);
}
} // namespace
} // namespace combotests
