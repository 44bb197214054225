#include "tests/support/ProcessThreads.h"

#include <dirent.h>
#include <unistd.h>

namespace testsupport
{
int processThreadCount()
{
    int count = 0;
    if (DIR* tasks = opendir ("/proc/self/task"))
    {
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
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    }
}
bool waitForThreadsToEnd (int count, int timeoutMs)
{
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
            const auto comm = juce::File ("/proc/self/task/" + juce::String (entry->d_name) + "/comm").loadFileAsString().trim();
            names += (names.empty() ? "" : ", ") + comm.toStdString();
        }
        closedir (tasks);
    }
    return names;
}
} // namespace testsupport
