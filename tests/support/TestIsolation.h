#pragma once

#include "tests/support/IsolatedHome.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace testsupport
{
// Most tests share a process with the other tests of their suite. Before each test the listener below
// gives it what a process of its own would give it: an empty HOME and new runtime and temporary
// folders, the environment as the test main left it, and the program's process-wide state back at its
// start (through the hooks registered with ResetBeforeEachTest). A test that needs more than that, or
// depends on what happens only once per process, is named in tests/support/own-process-tests.txt.
class ResetBeforeEachTest
{
public:
    // Registered from a static object of a test source (one per source folder), so that a build
    // without that folder does not link its reset.
    explicit ResetBeforeEachTest (std::function<void()> reset);
};

// A test that runs longer than QL_TEST_TIMEOUT seconds (when set) ends its process, naming itself, as
// CTest would end a process of its own; the other tests of its process are not run.
class TestIsolation : public ::testing::EmptyTestEventListener
{
public:
    explicit TestIsolation (IsolatedHome& home);

    void OnTestProgramStart (const ::testing::UnitTest&) override;
    void OnTestStart (const ::testing::TestInfo& test) override;
    void OnTestEnd (const ::testing::TestInfo& test) override;
    void OnTestProgramEnd (const ::testing::UnitTest&) override;

    // Under a sanitizer, a report that ends the process names the test that was running.
    static void nameTheTestWhenTheProcessDies();

private:
    void watch();

    IsolatedHome& home;
    int started = 0;
    std::map<std::string, std::string> environment;

    std::chrono::seconds timeout { 0 };
    std::thread watchdog;
    std::mutex lock;
    std::condition_variable changed;
    std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max();
    bool finished = false;
};
} // namespace testsupport
