#pragma once

#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace testsupport
{

// Window tests that move the pointer or the input focus share one X display with the other test
// processes that run beside them: they take turns, or one test's click lands in another's window.
class DisplayLock
{
public:
    DisplayLock()
    {
        const char* display = std::getenv ("DISPLAY");
        const std::string path = "/tmp/quellory-display" + std::string (display != nullptr ? display : "-none") + ".lock";
        fd = ::open (path.c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0666);
        if (fd >= 0)
            ::flock (fd, LOCK_EX);
    }

    ~DisplayLock()
    {
        if (fd >= 0)
        {
            ::flock (fd, LOCK_UN);
            ::close (fd);
        }
    }

    DisplayLock (const DisplayLock&) = delete;
    DisplayLock& operator= (const DisplayLock&) = delete;

private:
    int fd = -1;
};

} // namespace testsupport
