#pragma once

#include <string>

#include <sys/types.h>

namespace testsupport
{

// Tests that click, type or ask for the input focus ("InAWindow" in their names) each get an X server
// of their own. On the display shared by the parallel test processes, any window another process
// maps or raises (a screenshot, an alert, the application) can take the focus or the key from them,
// and no lock between the few tests that type reaches the many that only show windows.
class PrivateDisplay
{
public:
    // Starts a virtual X server and points DISPLAY at it when the tests this process was asked to run
    // (its gtest filter) need one; does nothing otherwise, or where no display is in use at all.
    explicit PrivateDisplay (const std::string& testFilter);
    ~PrivateDisplay();

    PrivateDisplay (const PrivateDisplay&) = delete;
    PrivateDisplay& operator= (const PrivateDisplay&) = delete;

    static bool wantedFor (const std::string& testFilter);

private:
    pid_t server = -1;
};

} // namespace testsupport
