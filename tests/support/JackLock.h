#pragma once

// JACK keeps one registry of servers for the whole machine, and servers that started or stopped at
// the same moment as another have left a client unable to open on a server that answered. So under
// CTest only the tests holding its lock "jack-server" start servers (support/jack-server-tests.txt):
// CTest tells them QL_JACK_LOCK=held and every other test QL_JACK_LOCK=none. Run by hand, a test is
// told neither and may start one.

#include <cstdlib>
#include <cstring>
#include <string>

namespace testsupport
{

// Empty when this test may start a JACK server; otherwise what to do about it.
inline std::string jackLockMissing()
{
    const char* lock = std::getenv ("QL_JACK_LOCK");
    if (lock == nullptr || std::strcmp (lock, "none") != 0)
        return {};
    return "this test starts a JACK server without CTest's lock \"jack-server\": add it to "
           "tests/support/jack-server-tests.txt";
}

} // namespace testsupport
