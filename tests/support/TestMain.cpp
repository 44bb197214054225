#include "tests/support/IsolatedHome.h"
#include "tests/support/PrivateDisplay.h"
#include "tests/support/ProcessThreads.h"
#include "tests/support/XAtoms.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>
#include <memory>

namespace
{
// Every test gets folders of its own, inside the process's: files one test leaves behind (take
// audio, settings, styles, exports) never reach a test that runs after it in the same process.
class HomePerTest final : public ::testing::EmptyTestEventListener
{
public:
    void OnTestStart (const ::testing::TestInfo&) override { home = std::make_unique<testsupport::IsolatedHome>(); }
    void OnTestEnd (const ::testing::TestInfo&) override { home.reset(); }

private:
    std::unique_ptr<testsupport::IsolatedHome> home;
};
} // namespace

int main (int argc, char** argv)
{
    testsupport::IsolatedHome home;
    ::testing::InitGoogleTest (&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append (new HomePerTest());
    // Before anything opens the display: the X connection is made once per process.
    testsupport::PrivateDisplay display (::testing::GTEST_FLAG (filter));
    testsupport::createWindowManagerAtoms();
    int result = 0;
    {
        // A message manager is in place for every test (timers, async calls, components), created here
        // on the main thread, which JUCE then treats as the message thread.
        juce::ScopedJuceInitialiser_GUI juce;
        result = RUN_ALL_TESTS();
    }

    // The framework's threads are told to stop when it shuts down, but a stopped thread may still be
    // on its way out. The leak checker stops every thread for its scan at exit and crashes on one
    // that is half gone, so the process leaves only once it runs on its main thread alone.
    if (!testsupport::waitForThreadsToEnd (1, 10000))
        std::cerr << "threads still running at exit: " << testsupport::threadNames() << std::endl;
    return result;
}
