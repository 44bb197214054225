#pragma once

// Mouse gestures, message boxes, the user's files and the playing processor for the style and
// rhythm editor tests.

#include "tests/processor/PlaybackHarness.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/Snapshot.h"
#include "tests/ui/look/LookTestSupport.h"
#include "ui/editors/UserFiles.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace editortest
{
enum class Button
{
    left,
    right
};

// A mouse event at a point with its press at another, as the framework delivers a drag.
inline juce::MouseEvent mouseEvent (juce::Component& c, juce::Point<float> at, juce::Point<float> pressedAt, Button button = Button::left,
                                    juce::ModifierKeys extra = {})
{
    auto& source = *juce::Desktop::getInstance().getMouseSource (0);
    const auto now = juce::Time::getCurrentTime();
    const auto mods = extra.withFlags (button == Button::left ? juce::ModifierKeys::leftButtonModifier : juce::ModifierKeys::rightButtonModifier);
    return juce::MouseEvent (source, at, mods, juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX, juce::MouseInputSource::defaultTiltY,
                             &c, &c, now, pressedAt, now, 1, at != pressedAt);
}

// A press, drags through the given points and a release, as one gesture.
inline void gesture (juce::Component& c, juce::Point<float> from, std::initializer_list<juce::Point<float>> through = {},
                     Button button = Button::left)
{
    c.mouseDown (mouseEvent (c, from, from, button));
    auto last = from;
    for (auto p : through)
    {
        c.mouseDrag (mouseEvent (c, p, from, button));
        last = p;
    }
    c.mouseUp (mouseEvent (c, last, from, button));
}

// The message boxes open now (the framework's alert windows on the desktop).
inline juce::Array<juce::AlertWindow*> openAlerts()
{
    juce::Array<juce::AlertWindow*> found;
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* alert = dynamic_cast<juce::AlertWindow*> (desktop.getComponent (i)))
            if (alert->isVisible())
                found.add (alert);
    return found;
}

// Waits for a message box to open (up to a second) and returns it, or null.
inline juce::AlertWindow* waitForAlert()
{
    for (int i = 0; i < 100; ++i)
    {
        testsupport::runMessageLoop (10);
        if (auto alerts = openAlerts(); !alerts.isEmpty())
            return alerts.getLast();
    }
    return nullptr;
}

// Answers the open message box as its button with this result would.
inline void answer (juce::AlertWindow* alert, int result)
{
    if (alert != nullptr)
        alert->exitModalState (result);
    testsupport::runMessageLoop (50);
}

inline void closeAllAlerts()
{
    for (auto* alert : openAlerts())
        alert->exitModalState (0);
    testsupport::runMessageLoop (50);
}

// Makes the Trash impossible to create: a plain file stands where its folder belongs.
inline void blockTheTrash()
{
    chords::trashFolder().getParentDirectory().createDirectory();
    ASSERT_TRUE (chords::trashFolder().replaceWithText ("in the way"));
}

// Confirms the delete question that is open and expects the program's report that it failed.
inline void confirmAndExpectAFailureReport()
{
    answer (waitForAlert(), 1);
    auto* report = waitForAlert();
    ASSERT_NE (report, nullptr);
    EXPECT_EQ (report->getName(), "Quellory");
}

// A plug-in processor playing a chain of four chords at 120 beats per minute on its own clock.
struct PlayingHarness
{
    PlayingHarness() : harness (deliverable::Kind::plugin, 512, 48000.0)
    {
        harness.set ("sync", 0.0f);
        harness.set ("tempo", 120.0f);
        auto& p = harness.processor();
        const juce::SpinLock::ScopedLockType lock (p.progressionLock);
        p.progression = playtest::chainOf (4);
    }

    playtest::Harness harness;
};

// The note-ons of one MIDI channel among the events the host received.
inline int noteOnsOnChannel (const std::vector<playtest::Event>& events, int channel)
{
    int n = 0;
    for (const auto& e : events)
        n += (e.isNoteOn() && e.channel() == channel) ? 1 : 0;
    return n;
}

// Makes `edits` edits, each followed by blocks of uneven sizes, and counts what those blocks
// allocated (the edits themselves may allocate: they run on the message thread).
inline juce::int64 allocationsOfBlocksBetweenEdits (playtest::Harness& h, int edits, const std::function<void (int)>& edit)
{
    h.record = false;
    const std::vector<int> blockSizes { 512, 17, 333 };
    juce::int64 allocations = 0;
    for (int k = 0; k < edits; ++k)
    {
        edit (k);
        testsupport::AllocationCounter counter;
        h.run (2048, blockSizes);
        allocations += counter.count();
    }
    return allocations;
}
} // namespace editortest
