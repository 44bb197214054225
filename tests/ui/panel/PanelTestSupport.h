#pragma once

#include "processor/Preferences.h"
#include "tests/support/ProcessorFixture.h"
#include "ui/panel/TonvexEditor.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <memory>
#include <ostream>
#include <vector>

namespace testsupport
{
inline const char* buildName (ProcessorFixture::Build build)
{
    return build == ProcessorFixture::Build::application ? "Application" : "Plugin";
}

// A press or release with given modifiers at a point of a component, as the framework delivers it.
inline juce::MouseEvent pressAt (juce::Component& c, juce::ModifierKeys mods, juce::Point<float> at = { 5.0f, 5.0f })
{
    auto& source = *juce::Desktop::getInstance().getMouseSource (0);
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (source, at, mods, juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, &c, &c, now, at, now, 1, false);
}

inline void pumpMessages (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

// Puts invented displays in place of the desktop's for one test.
struct ScopedDisplays
{
    explicit ScopedDisplays (std::vector<panel::DisplayArea> displays)
    {
        panel::TonvexEditor::setDisplaySource ([displays]
                                               { return displays; });
    }
    ~ScopedDisplays() { panel::TonvexEditor::setDisplaySource ({}); }
};

// A display of a size whose user area loses a 28 px panel at the top.
inline panel::DisplayArea displayOf (int width, int userHeight, int x = 0)
{
    return { { x, 0, width, userHeight + 28 }, { x, 28, width, userHeight } };
}

// A processor and its editor, made the way a host makes them.
struct EditorFixture
{
    explicit EditorFixture (ProcessorFixture::Build build = ProcessorFixture::Build::plugin) : fixture (build)
    {
        // The panel starts the update check: it answers at once, unless a test asked for a version.
        setenv ("QL_FAKE_UPDATE", "", 0);
        editor.reset (dynamic_cast<panel::TonvexEditor*> (fixture.processor().createEditor()));
    }

    ~EditorFixture()
    {
        if (editor != nullptr)
            fixture.processor().editorBeingDeleted (editor.get());
        editor.reset();
    }

    ProcessorFixture fixture;
    std::unique_ptr<panel::TonvexEditor> editor;
};
} // namespace testsupport
