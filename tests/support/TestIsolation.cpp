/*
 * Gives each test in a shared process a fresh start, and ends the process when a test runs too
 * long. At a test's start the listener records its name and deadline, renews the home, saves the
 * environment and runs the registered hooks; at its end it clears the deadline and puts the
 * environment back from that copy. A watchdog thread, started only for a positive QL_TEST_TIMEOUT,
 * sleeps until the deadline and shares the name, deadline and finished flag with the listener
 * under one mutex.
 */
#include "tests/support/TestIsolation.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#include <sanitizer/common_interface_defs.h>
#define QL_TEST_SANITIZED 1
#endif

extern char** environ;

namespace testsupport
{
namespace
{
std::vector<std::function<void()>>& resets()
{
    // Built on first use, because hooks are registered from static objects in other source files,
    // whose order of construction is not defined.
    static std::vector<std::function<void()>> list;
    return list;
}

std::map<std::string, std::string> currentEnvironment()
{
    std::map<std::string, std::string> variables;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry)
    {
        const char* text = *entry;
        // Splits at the first '=', so a value may itself contain one.
        if (const char* equals = std::strchr (text, '='))
            variables.emplace (std::string (text, equals), std::string (equals + 1));
    }
    return variables;
}

// Written before each test, read only by the death callback: no allocation when the process dies.
char runningTest[512] = {};

#ifdef QL_TEST_SANITIZED
void sayWhichTestDied()
{
    if (runningTest[0] == 0)
        return;
    static const char before[] = "\n[ DIED     ] the process ended during test ";
    auto ignored = ::write (STDERR_FILENO, before, sizeof (before) - 1);
    ignored = ::write (STDERR_FILENO, runningTest, std::strlen (runningTest));
    ignored = ::write (STDERR_FILENO, "\n", 1);
    (void) ignored;
}
#endif
} // namespace

ResetBeforeEachTest::ResetBeforeEachTest (std::function<void()> reset) { resets().push_back (std::move (reset)); }

TestIsolation::TestIsolation (IsolatedHome& h) : home (h) {}

void TestIsolation::OnTestProgramStart (const ::testing::UnitTest&)
{
    if (const char* seconds = std::getenv ("QL_TEST_TIMEOUT"); seconds != nullptr && std::atoi (seconds) > 0)
    {
        timeout = std::chrono::seconds (std::atoi (seconds));
        watchdog = std::thread ([this]
                                { watch(); });
    }
}

void TestIsolation::OnTestProgramEnd (const ::testing::UnitTest&)
{
    if (!watchdog.joinable())
        return;
    {
        // Set under the lock, so the watchdog cannot miss it between testing the flag and starting
        // to wait.
        const std::lock_guard<std::mutex> hold (lock);
        finished = true;
    }
    changed.notify_all();
    watchdog.join();
}

void TestIsolation::watch()
{
    std::unique_lock<std::mutex> hold (lock);
    while (!finished)
    {
        // The largest time point means no test is running. OnTestEnd sets it without waking this
        // thread, so a wait on the old deadline can still time out; the second look at the clock
        // then finds the new deadline far away and loops.
        if (deadline == std::chrono::steady_clock::time_point::max())
            changed.wait (hold);
        else if (changed.wait_until (hold, deadline) == std::cv_status::timeout && std::chrono::steady_clock::now() >= deadline)
        {
            const auto message = std::string ("\n[ TIMEOUT  ] ") + runningTest + " ran longer than " + std::to_string (timeout.count()) + " s: the process ends here\n";
            auto ignored = ::write (STDERR_FILENO, message.data(), message.size());
            (void) ignored;
            std::_Exit (1);
        }
    }
}

void TestIsolation::OnTestStart (const ::testing::TestInfo& test)
{
    const auto name = std::string (test.test_suite_name()) + "." + test.name();
    {
        const std::lock_guard<std::mutex> hold (lock);
        // At most 511 characters are copied, so the last byte stays zero and a longer name is cut
        // but still terminated.
        std::strncpy (runningTest, name.c_str(), sizeof (runningTest) - 1);
        if (timeout.count() > 0)
            deadline = std::chrono::steady_clock::now() + timeout;
    }
    changed.notify_all();

    home.startAfresh (++started);
    // Copied before the hooks run, so a variable a hook changes is also undone after the test.
    environment = currentEnvironment();
    for (auto& reset : resets())
        reset();
}

void TestIsolation::OnTestEnd (const ::testing::TestInfo&)
{
    {
        const std::lock_guard<std::mutex> hold (lock);
        deadline = std::chrono::steady_clock::time_point::max();
        runningTest[0] = 0;
    }
    // Variables a test set or changed are undone, as the end of its process would have undone them.
    const auto now = currentEnvironment();
    // Walks a copy, so removing variables does not disturb the loop.
    for (const auto& [name, value] : now)
        if (environment.find (name) == environment.end())
            ::unsetenv (name.c_str());
    for (const auto& [name, value] : environment)
        if (auto found = now.find (name); found == now.end() || found->second != value)
            ::setenv (name.c_str(), value.c_str(), 1);
}

void TestIsolation::nameTheTestWhenTheProcessDies()
{
#ifdef QL_TEST_SANITIZED
    __sanitizer_set_death_callback (sayWhichTestDied);
#endif
}
} // namespace testsupport
