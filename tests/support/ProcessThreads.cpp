/*
 * Reads /proc to count and name this process's threads, to wait until their number falls, and to
 * kill children that were forked but still run this same executable. Both waits poll
 * processThreadCount and return false on timeout; they differ in whether messages are dispatched
 * meanwhile. endForkedChildren relies on the two helpers above it to choose which processes to
 * end.
 */
#include "tests/support/ProcessThreads.h"

#include <dirent.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>

namespace testsupport
{
int processThreadCount()
{
    int count = 0;
    if (DIR* tasks = opendir ("/proc/self/task"))
    {
        // Each thread has one entry named by its id; "." and ".." are skipped. If the folder
        // cannot be opened the count stays 0, which a wait takes as reached.
        while (const dirent* entry = readdir (tasks))
            if (entry->d_name[0] != '.')
                ++count;
        closedir (tasks);
    }
    return count;
}

bool waitForThreadCountAtMost (int count, int timeoutMs)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    for (;;)
    {
        if (processThreadCount() <= count)
            return true;
        if (juce::Time::getMillisecondCounter() > deadline)
            return false;
        // Dispatches messages between counts, so that threads waiting on the message loop can
        // finish. Call it on the message thread.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    }
}
bool waitForThreadsToEnd (int count, int timeoutMs)
{
    // Only sleeps, without dispatching messages, and adds up the sleeps instead of reading a
    // clock: a timeout of 20 allows five sleeps of 5 ms before it gives up at 25.
    for (int waited = 0; processThreadCount() > count; waited += 5)
    {
        if (waited > timeoutMs)
            return false;
        usleep (5000);
    }
    return true;
}

std::string threadNames()
{
    std::string names;
    if (DIR* tasks = opendir ("/proc/self/task"))
    {
        while (const dirent* entry = readdir (tasks))
        {
            if (entry->d_name[0] == '.')
                continue;
            // The kernel ends the name with a newline, hence the trim, and cuts it to 15
            // characters.
            const auto comm = juce::File ("/proc/self/task/" + juce::String (entry->d_name) + "/comm").loadFileAsString().trim();
            names += (names.empty() ? "" : ", ") + comm.toStdString();
        }
        closedir (tasks);
    }
    return names;
}

namespace
{
std::string executableOf (const std::string& process)
{
    char path[4096];
    const auto length = readlink (("/proc/" + process + "/exe").c_str(), path, sizeof (path) - 1);
    // readlink adds no terminating null, so the string is built from the length; a failed call
    // gives an empty string.
    return length > 0 ? std::string (path, (size_t) length) : std::string();
}

bool isChildOfThisProcess (const std::string& process)
{
    std::ifstream file ("/proc/" + process + "/stat");
    std::string line;
    std::getline (file, line);
    // The name in parentheses may hold spaces; the state and the parent follow its closing one.
    const auto close = line.rfind (')');
    // A process that ended since it was listed leaves the line empty and stops here.
    if (close == std::string::npos)
        return false;
    std::istringstream rest (line.substr (close + 1));
    char state = 0;
    long parent = 0;
    // From "812 (my app) S 800 ..." this reads S and then 800, the parent's id.
    return (rest >> state >> parent) && parent == (long) getpid();
}
} // namespace

int endForkedChildren()
{
    const auto self = executableOf ("self");
    int ended = 0;
    if (DIR* processes = opendir ("/proc"))
    {
        while (const dirent* entry = readdir (processes))
        {
            const std::string name (entry->d_name);
            // Only entries made wholly of digits are processes, which also keeps stol from
            // throwing on other names.
            if (name.empty() || !std::all_of (name.begin(), name.end(), [] (unsigned char c)
                                              { return std::isdigit (c) != 0; }))
                continue;
            // A child that has started another program has a different executable and is left
            // running.
            if (!isChildOfThisProcess (name) || executableOf (name) != self)
                continue;
            const auto child = (pid_t) std::stol (name);
            // SIGKILL cannot be caught, so the blocking waitpid soon returns; it also reaps the
            // child, which would otherwise remain as a zombie.
            if (kill (child, SIGKILL) == 0 && waitpid (child, nullptr, 0) == child)
                ++ended;
        }
        closedir (processes);
    }
    return ended;
}
} // namespace testsupport
