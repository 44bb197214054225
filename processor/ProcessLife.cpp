#include "processor/ProcessLife.h"

#include <mutex>
#include <vector>

namespace processlife
{
namespace
{
struct Registry
{
    std::mutex lock;
    int alive = 0;
    std::vector<std::function<void()>> hooks;
};

Registry& registry()
{
    static Registry r;
    return r;
}
} // namespace

void processorStarted()
{
    auto& r = registry();
    const std::lock_guard<std::mutex> hold (r.lock);
    ++r.alive;
}

void processorEnded()
{
    auto& r = registry();
    std::vector<std::function<void()>> toRun;
    {
        const std::lock_guard<std::mutex> hold (r.lock);
        if (r.alive > 0 && --r.alive == 0)
            toRun = r.hooks;
    }
    // Run outside the lock: a hook may wait for a thread that is itself about to ask how many
    // processors there are.
    for (auto& hook : toRun)
        hook();
}

int processorsAlive()
{
    auto& r = registry();
    const std::lock_guard<std::mutex> hold (r.lock);
    return r.alive;
}

void whenLastProcessorEnds (std::function<void()> hook)
{
    auto& r = registry();
    const std::lock_guard<std::mutex> hold (r.lock);
    r.hooks.push_back (std::move (hook));
}
} // namespace processlife
