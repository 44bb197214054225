#include "tests/support/IsolatedHome.h"
#include "tests/support/XAtoms.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

int main (int argc, char** argv)
{
    testsupport::IsolatedHome home;
    ::testing::InitGoogleTest (&argc, argv);
    testsupport::createWindowManagerAtoms();
    // A message manager is in place for every test (timers, async calls, components), created here
    // on the main thread, which JUCE then treats as the message thread.
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
