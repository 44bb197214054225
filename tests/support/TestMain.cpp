#include "processor/PluginExamination.h"
#include "tests/support/IsolatedHome.h"
#include "tests/support/PrivateDisplay.h"
#include "tests/support/ProcessThreads.h"
#include "tests/support/TakeInstance.h"
#include "tests/support/TestIsolation.h"
#include "tests/support/XAtoms.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>

int main (int argc, char** argv)
{
    // The plug-in scan's child: the tests start this binary to examine one plug-in file, as the
    // application starts itself.
    if (argc == 5 && juce::String (argv[1]) == pluginhost::examineFlag)
    {
        juce::ScopedJuceInitialiser_GUI juce;
        return pluginhost::examineFromCommandLine ({ argv[1], argv[2], argv[3], argv[4] });
    }

    // A second instance of the application that the take folder tests start (TakeInstance.h).
    if (argc == 3 && juce::String (argv[1]) == testsupport::takeInstanceFlag)
        return testsupport::runTakeInstance (argv[2]);

    testsupport::IsolatedHome home;
    ::testing::InitGoogleTest (&argc, argv);
    // Before anything opens the display: the X connection is made once per process.
    testsupport::PrivateDisplay display (::testing::GTEST_FLAG (filter));
    testsupport::createWindowManagerAtoms();
    // Each test starts from a fresh HOME and the program's process-wide state at its start, whether it
    // runs alone or after others of its suite in this process.
    ::testing::UnitTest::GetInstance()->listeners().Append (new testsupport::TestIsolation (home));
    testsupport::TestIsolation::nameTheTestWhenTheProcessDies();
    int result = 0;
    {
        // A message manager is in place for every test (timers, async calls, components), created here
        // on the main thread, which JUCE then treats as the message thread.
        juce::ScopedJuceInitialiser_GUI juce;
        result = RUN_ALL_TESTS();
    }
    testsupport::closeWindowManagerAtomsConnection();
    if (const int stuck = testsupport::endForkedChildren(); stuck > 0)
        std::cerr << "ended " << stuck << " forked child process(es) that never started their program" << std::endl;

    // The framework's threads are told to stop when it shuts down, but a stopped thread may still be
    // on its way out. The leak checker stops every thread for its scan at exit and crashes on one
    // that is half gone, so the process leaves only once it runs on its main thread alone.
    if (!testsupport::waitForThreadsToEnd (1, 10000))
        std::cerr << "threads still running at exit: " << testsupport::threadNames() << std::endl;
    return result;
}
