#include "tests/ui/panel/PanelControlTable.h"

#include <cmath>

namespace panelbindingstests
{
using namespace panel;
using testsupport::BoundControl;
using testsupport::EditorFixture;
using testsupport::ProcessorFixture;

namespace
{
// A value for a control other than the one it shows: the first or the last item of a list, a third
// or two thirds of a slider's range on its steps, the other state of a toggle. `which` picks one of
// two different targets.
float targetFor (juce::Component& control, BoundControl::Kind kind, int which)
{
    switch (kind)
    {
        case BoundControl::Kind::combo:
        {
            auto& box = static_cast<juce::ComboBox&> (control);
            const int first = box.getItemId (0), last = box.getItemId (box.getNumItems() - 1);
            const int current = box.getSelectedId();
            const int id = which == 0 ? (current == last ? first : last) : (current == first ? last : first);
            return (float) id;
        }
        case BoundControl::Kind::slider:
        {
            auto& slider = static_cast<juce::Slider&> (control);
            const double fraction = which == 0 ? 0.3 : 0.7;
            const double interval = slider.getInterval() > 0.0 ? slider.getInterval() : 0.01;
            const double span = slider.getMaximum() - slider.getMinimum();
            return (float) (slider.getMinimum() + std::round (span * fraction / interval) * interval);
        }
        case BoundControl::Kind::toggle:
            return static_cast<juce::Button&> (control).getToggleState() ? 0.0f : 1.0f;
    }
    return 0.0f;
}

// Moves a control the way a user does: picks an item, drags a slider, clicks a toggle.
void move (juce::Component& control, BoundControl::Kind kind, float target)
{
    switch (kind)
    {
        case BoundControl::Kind::combo:
            static_cast<juce::ComboBox&> (control).setSelectedId ((int) target, juce::sendNotificationSync);
            return;
        case BoundControl::Kind::slider:
        {
            auto& slider = static_cast<juce::Slider&> (control);
            const juce::Slider::ScopedDragNotification drag (slider);
            slider.setValue (target, juce::sendNotificationSync);
            return;
        }
        case BoundControl::Kind::toggle:
            static_cast<juce::Button&> (control).setToggleState (target > 0.5f, juce::sendNotificationSync);
            return;
    }
}

// The parameter value a control's target stands for: a list item's id is its choice + 1.
float parameterFor (BoundControl::Kind kind, float target)
{
    return kind == BoundControl::Kind::combo ? target - 1.0f : target;
}

// What the control shows, in the units of its target.
float shown (juce::Component& control, BoundControl::Kind kind)
{
    switch (kind)
    {
        case BoundControl::Kind::combo:
            return (float) static_cast<juce::ComboBox&> (control).getSelectedId();
        case BoundControl::Kind::slider:
            return (float) static_cast<juce::Slider&> (control).getValue();
        case BoundControl::Kind::toggle:
            return static_cast<juce::Button&> (control).getToggleState() ? 1.0f : 0.0f;
    }
    return 0.0f;
}

struct BindingCase
{
    BoundControl control;
    ProcessorFixture::Build build;
};

std::ostream& operator<< (std::ostream& os, const BindingCase& c) { return os << c.control.name; }

std::vector<BindingCase> bindingCases()
{
    std::vector<BindingCase> cases;
    for (auto build : { ProcessorFixture::Build::plugin, ProcessorFixture::Build::application })
        for (const auto& control : testsupport::boundControls())
            if (build == ProcessorFixture::Build::application || !control.applicationOnly)
                cases.push_back ({ control, build });
    return cases;
}

class PanelBinding : public ::testing::TestWithParam<BindingCase>
{
};

INSTANTIATE_TEST_SUITE_P (EveryControl, PanelBinding, ::testing::ValuesIn (bindingCases()),
                          [] (const auto& row)
                          { return std::string (testsupport::buildName (row.param.build)) + "_" + row.param.control.name; });

// The user's move reaches the parameter as one gesture; the host's change comes back to the control.
TEST_P (PanelBinding, MovesItsParameterInOneGestureAndFollowsTheHost)
{
    const auto& c = GetParam();
    EditorFixture f (c.build);
    auto& panel = *f.editor->getPanel();
    auto& control = c.control.get (panel);
    auto* parameter = f.fixture->parameters.getParameter (c.control.parameterId);
    ASSERT_NE (parameter, nullptr);
    EXPECT_EQ (control.getParentComponent(), &panel);

    const float userTarget = targetFor (control, c.control.kind, 0);
    testsupport::GestureLog log (*parameter);
    move (control, c.control.kind, userTarget);
    EXPECT_NEAR (testsupport::plainValue (*parameter), parameterFor (c.control.kind, userTarget), 1.0e-4f);
    EXPECT_TRUE (log.wasOneGesture()) << ::testing::PrintToString (log.events);

    const float hostTarget = targetFor (control, c.control.kind, 1);
    ASSERT_NE (hostTarget, userTarget);
    log.events.clear();
    testsupport::setFromHost (*parameter, parameterFor (c.control.kind, hostTarget));
    EXPECT_NEAR (shown (control, c.control.kind), hostTarget, 1.0e-4f);
    EXPECT_EQ (std::count (log.events.begin(), log.events.end(), "begin"), 0) << "the control does not answer a host's change";
}

class PanelTouchEveryControl : public ::testing::TestWithParam<ProcessorFixture::Build>
{
};

INSTANTIATE_TEST_SUITE_P (Deliverables, PanelTouchEveryControl,
                          ::testing::Values (ProcessorFixture::Build::plugin, ProcessorFixture::Build::application),
                          [] (const auto& row)
                          { return std::string (testsupport::buildName (row.param)); });

// Every control moved once on one panel, then every parameter set from the host: no control
// disturbs another's parameter, and each control shows what the host set last.
TEST_P (PanelTouchEveryControl, EachMoveLandsInItsOwnParameterAndEachHostChangeInItsOwnControl)
{
    EditorFixture f (GetParam());
    auto& panel = *f.editor->getPanel();
    std::vector<const BoundControl*> controls;
    for (const auto& control : testsupport::boundControls())
        if (panel.standalone || !control.applicationOnly)
            controls.push_back (&control);

    std::vector<float> moved;
    for (const auto* control : controls)
    {
        auto& component = control->get (panel);
        moved.push_back (targetFor (component, control->kind, 0));
        move (component, control->kind, moved.back());
    }
    for (size_t i = 0; i < controls.size(); ++i)
    {
        auto& parameter = *f.fixture->parameters.getParameter (controls[i]->parameterId);
        EXPECT_NEAR (testsupport::plainValue (parameter), parameterFor (controls[i]->kind, moved[i]), 1.0e-4f) << controls[i]->name;
    }

    std::vector<float> hosted;
    for (const auto* control : controls)
    {
        auto& component = control->get (panel);
        hosted.push_back (targetFor (component, control->kind, 1));
        testsupport::setFromHost (*f.fixture->parameters.getParameter (control->parameterId), parameterFor (control->kind, hosted.back()));
    }
    for (size_t i = 0; i < controls.size(); ++i)
        EXPECT_NEAR (shown (controls[i]->get (panel), controls[i]->kind), hosted[i], 1.0e-4f) << controls[i]->name;

    // A sound the lists never offer leaves the chords' list with nothing selected; any listed sound
    // chosen afterwards sets the parameter again.
    auto& chordSound = *f.fixture->parameters.getParameter (params::id::chordSound);
    testsupport::setFromHost (chordSound, 17.0f);
    EXPECT_EQ (panel.chordSoundBox.getSelectedId(), 0);
    EXPECT_EQ (panel.chordSoundBox.getSelectedItemIndex(), -1);
    panel.chordSoundBox.setSelectedId (1, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (testsupport::plainValue (chordSound), 0.0f);
}
} // namespace
} // namespace panelbindingstests
