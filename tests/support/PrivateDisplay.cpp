#include "tests/support/PrivateDisplay.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <iostream>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport
{
namespace
{
const char* const xvfb = "/usr/bin/Xvfb";

// Reads the display number the server writes once it accepts connections, or -1 after ten seconds.
int readDisplayNumber (int fd)
{
    std::string text;
    for (int waited = 0; waited < 10000; waited += 100)
    {
        pollfd p { fd, POLLIN, 0 };
        if (::poll (&p, 1, 100) <= 0)
            continue;
        char buffer[32];
        const auto n = ::read (fd, buffer, sizeof (buffer));
        if (n <= 0)
            return -1;
        text.append (buffer, (size_t) n);
        if (text.find ('\n') != std::string::npos)
            return std::atoi (text.c_str());
    }
    return -1;
}
} // namespace

bool PrivateDisplay::wantedFor (const std::string& testFilter)
{
    return testFilter.find ("InAWindow") != std::string::npos;
}

PrivateDisplay::PrivateDisplay (const std::string& testFilter)
{
    const char* shared = std::getenv ("DISPLAY");
    if (shared == nullptr || *shared == 0 || !wantedFor (testFilter) || ::access (xvfb, X_OK) != 0)
        return;

    int pipeEnds[2];
    if (::pipe (pipeEnds) != 0)
        return;

    const pid_t parent = ::getpid();
    server = ::fork();
    if (server == 0)
    {
        // The server goes with this process, however it ends, and keeps nothing of its output pipes:
        // CTest waits for every writer of a test's output to close.
        ::prctl (PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != parent)
            ::_exit (1);
        const int devNull = ::open ("/dev/null", O_RDWR);
        ::dup2 (devNull, STDIN_FILENO);
        ::dup2 (devNull, STDOUT_FILENO);
        ::dup2 (devNull, STDERR_FILENO);
        ::close (pipeEnds[0]);
        const auto fd = std::to_string (pipeEnds[1]);
        ::execl (xvfb, "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1920x1200x24", "-nolisten", "tcp", "-noreset",
                 static_cast<char*> (nullptr));
        ::_exit (127);
    }
    ::close (pipeEnds[1]);
    const int number = server > 0 ? readDisplayNumber (pipeEnds[0]) : -1;
    ::close (pipeEnds[0]);

    if (number < 0)
    {
        // The shared display still works; the test then only risks what it risked before.
        std::cerr << "could not start a private X server; the test uses " << shared << std::endl;
        if (server > 0)
        {
            ::kill (server, SIGTERM);
            ::waitpid (server, nullptr, 0);
        }
        server = -1;
        return;
    }
    ::setenv ("DISPLAY", (":" + std::to_string (number)).c_str(), 1);
}

PrivateDisplay::~PrivateDisplay()
{
    if (server <= 0)
        return;
    ::kill (server, SIGTERM);
    int status = 0;
    while (::waitpid (server, &status, 0) < 0 && errno == EINTR)
    {
    }
}

} // namespace testsupport
