/*
 * Runs an external program until it ends or a deadline passes, and reports which of the two
 * happened in a RunResult. The child writes output and errors into one pipe; runProgram drains
 * that pipe first, then asks for the exit status, both against the same deadline. A child still
 * unfinished by then is killed with its process group and reaped. Failures before the start leave
 * `end` at its default, so only `code` is filled in, and RunResult::cause turns the pair into
 * words.
 */
#include "tools/packbuilder/Render.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace packbuilder
{
namespace
{
// Closes a descriptor once, whichever way the run ends.
struct Descriptor
{
    // A value of -1 means nothing is held, so an early reset followed by the destructor cannot
    // close a number the process has since reused.
    int fd = -1;
    ~Descriptor() { reset(); }
    void reset()
    {
        if (fd >= 0)
            ::close (fd);
        fd = -1;
    }
};

// WEXITSTATUS has a meaning only after a normal exit, so the signal case is tested first: exit 3
// gives `exited` with code 3, SIGKILL gives `signalled` with code 9.
void fromStatus (int status, RunResult& result)
{
    if (WIFSIGNALED (status))
    {
        result.end = RunResult::End::signalled;
        result.code = WTERMSIG (status);
    }
    else
    {
        result.end = RunResult::End::exited;
        result.code = WEXITSTATUS (status);
    }
}
} // namespace

std::string errorText (int error)
{
    // Unlike strerror, the same text from every thread.
    const char* text = ::strerrordesc_np (error);
    return text != nullptr ? std::string (text) : "error " + std::to_string (error);
}

std::string RunResult::cause (int deadlineSeconds) const
{
    switch (end)
    {
        case End::exited:
            return "exit status " + std::to_string (code);
        case End::signalled:
        {
            const char* name = ::sigdescr_np (code);
            return "ended by signal " + std::to_string (code) + (name != nullptr ? " (" + std::string (name) + ")" : std::string());
        }
        case End::overdue:
            return "did not finish within " + std::to_string (deadlineSeconds) + " s";
        case End::notStarted:
            break;
    }
    return "cannot be run: " + errorText (code);
}

RunResult runProgram (const std::vector<std::string>& args, int deadlineSeconds)
{
    RunResult result;
    if (args.empty())
    {
        // With no arguments there is no argv[0] to look up, so this reads as a missing file.
        result.code = ENOENT;
        return result;
    }

    // Both ends close on exec: jobs start their programs from several threads at once, and a render
    // that inherited another job's pipe would keep that job reading until it ended too.
    int ends[2];
    if (::pipe2 (ends, O_CLOEXEC) != 0)
    {
        result.code = errno;
        return result;
    }
    Descriptor readEnd { ends[0] }, writeEnd { ends[1] };

    std::vector<char*> argv;
    for (const auto& a : args)
        argv.push_back (const_cast<char*> (a.c_str()));
    // The array must end with a null pointer. The other pointers borrow from `args`, which
    // outlives the spawn.
    argv.push_back (nullptr);

    // The dup2 copies do not inherit close-on-exec, so the child keeps its output while the pipe's
    // own descriptors vanish. Group 0 means a new group numbered like the child.
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    ::posix_spawn_file_actions_init (&actions);
    ::posix_spawn_file_actions_addopen (&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    ::posix_spawn_file_actions_adddup2 (&actions, writeEnd.fd, STDOUT_FILENO);
    ::posix_spawn_file_actions_adddup2 (&actions, writeEnd.fd, STDERR_FILENO);
    ::posix_spawnattr_init (&attributes);
    ::posix_spawnattr_setpgroup (&attributes, 0);
    ::posix_spawnattr_setflags (&attributes, POSIX_SPAWN_SETPGROUP);

    pid_t pid = -1;
    // posix_spawnp returns the error number itself, so errno is not consulted.
    const int started = ::posix_spawnp (&pid, argv[0], &actions, &attributes, argv.data(), environ);
    ::posix_spawn_file_actions_destroy (&actions);
    ::posix_spawnattr_destroy (&attributes);
    // A pipe reports its end only once every write end is closed; holding this one would keep the
    // read loop waiting until the deadline.
    writeEnd.reset();
    if (started != 0)
    {
        result.code = started;
        return result;
    }

    using clock = std::chrono::steady_clock;
    const auto deadline = clock::now() + std::chrono::seconds (deadlineSeconds);
    // Clamped at 0 because poll takes a negative timeout as "wait without limit".
    const auto left = [&deadline]
    { return (int) std::max<long long> (0, std::chrono::duration_cast<std::chrono::milliseconds> (deadline - clock::now()).count()); };

    // The output until the program closes it or the deadline passes; then its end, until the deadline.
    bool overdue = false;
    char buffer[4096];
    for (;;)
    {
        pollfd readable { readEnd.fd, POLLIN, 0 };
        const int ready = ::poll (&readable, 1, left());
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready == 0)
        {
            overdue = true;
            break;
        }
        const auto got = ::read (readEnd.fd, buffer, sizeof (buffer));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        result.output.append (buffer, (size_t) got);
    }

    int status = 0;
    // Closed output does not prove that the program has ended, so its status is polled every 10 ms
    // while time remains.
    while (!overdue)
    {
        const pid_t ended = ::waitpid (pid, &status, WNOHANG);
        if (ended == pid)
        {
            fromStatus (status, result);
            return result;
        }
        if (ended < 0 && errno != EINTR)
        {
            result.end = RunResult::End::notStarted;
            result.code = errno;
            return result;
        }
        overdue = left() == 0;
        if (!overdue)
            std::this_thread::sleep_for (std::chrono::milliseconds (10));
    }

    // Not reaped yet, so the group still carries the program's id: nothing else can be hit.
    ::kill (-pid, SIGKILL);
    while (::waitpid (pid, &status, 0) < 0 && errno == EINTR)
    {
    }
    result.end = RunResult::End::overdue;
    return result;
}
} // namespace packbuilder
