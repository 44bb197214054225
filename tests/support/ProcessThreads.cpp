#include "tests/support/ProcessThreads.h"

#include <dirent.h>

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
} // namespace testsupport
