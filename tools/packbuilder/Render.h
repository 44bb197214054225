#pragma once

// One run of an external program (fluidsynth) with its whole output and how it really ended. The
// framework's child process reports a run that a signal ended as exit code 0 and a program that could
// not be started as a run with no output, so a killed render would pass as a good one.

#include <string>
#include <vector>

namespace packbuilder
{
struct RunResult
{
    enum class End
    {
        exited, // `code` is the exit status
        signalled, // `code` is the signal that ended it
        overdue, // killed at the deadline
        notStarted // `code` is the errno of the start
    };

    End end = End::notStarted;
    int code = 0;
    std::string output; // standard output and standard error, in the order written

    bool succeeded() const { return end == End::exited && code == 0; }

    // What went wrong, for a message: "exit status 3", "ended by signal 9 (Killed)", ...
    std::string cause (int deadlineSeconds) const;
};

// The system's words for an errno value.
std::string errorText (int error);

// Runs `args` (the program looked up on PATH as a shell does) with no input, in a process group of its
// own, and returns once it has ended and been reaped. At `deadlineSeconds` the group is killed, so
// that neither the program nor anything it started can hold up the build.
RunResult runProgram (const std::vector<std::string>& args, int deadlineSeconds);
} // namespace packbuilder
