#include "tests/support/ProcessThreads.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace processthreadstest
{
namespace
{
// A child that stays this program and waits, as a fork stuck before its exec does. It allocates
// nothing after the fork.
pid_t forkWaitingChild()
{
    const pid_t child = fork();
    if (child == 0)
        for (;;)
            pause();
    return child;
}

bool isReaped (pid_t child) { return waitpid (child, nullptr, WNOHANG) == -1 && errno == ECHILD; }
} // namespace

TEST (ForkedChildren, OnesThatNeverStartedTheirProgramAreEndedAndReaped)
{
    testsupport::endForkedChildren(); // any an earlier test of this process left
    const pid_t first = forkWaitingChild(), second = forkWaitingChild();
    ASSERT_GT (first, 0);
    ASSERT_GT (second, 0);

    EXPECT_EQ (testsupport::endForkedChildren(), 2);
    EXPECT_TRUE (isReaped (first));
    EXPECT_TRUE (isReaped (second));
    EXPECT_EQ (testsupport::endForkedChildren(), 0);
}

TEST (ForkedChildren, AChildRunningAnotherProgramIsLeftAlone)
{
    const pid_t child = fork();
    if (child == 0)
    {
        execl ("/bin/sleep", "sleep", "30", (char*) nullptr);
        _exit (127);
    }
    ASSERT_GT (child, 0);
    // Until the exec the child is still this program; wait until it runs sleep.
    char path[256] = {};
    for (int i = 0; i < 500; ++i)
    {
        const auto n = readlink (("/proc/" + std::to_string (child) + "/exe").c_str(), path, sizeof (path) - 1);
        if (n > 0 && std::string (path, (size_t) n).find ("sleep") != std::string::npos)
            break;
        usleep (10000);
    }

    EXPECT_EQ (testsupport::endForkedChildren(), 0);
    EXPECT_EQ (waitpid (child, nullptr, WNOHANG), 0) << "the sleep was ended";
    kill (child, SIGKILL);
    waitpid (child, nullptr, 0);
}
} // namespace processthreadstest
