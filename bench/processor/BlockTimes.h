#pragma once

// Per-block figures of a real-time path: each block is timed on the wall clock and in the thread's
// own CPU time. On a shared machine the wall clock also measures the scheduler (a block that lost
// its core for a few milliseconds), so the CPU figures say what the code costs and the wall figures
// what a loaded machine made of it. Storage is reserved up front: timing allocates nothing.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

namespace benchblocks
{
inline double threadSeconds() noexcept
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec + (double) t.tv_nsec * 1.0e-9;
}

class BlockTimes
{
public:
    BlockTimes (size_t blocks, double blockSeconds) : duration (blockSeconds)
    {
        cpu.reserve (blocks);
        wall.reserve (blocks);
    }

    template <typename Block>
    void time (Block&& block)
    {
        const auto wallStart = std::chrono::steady_clock::now();
        const double cpuStart = threadSeconds();
        block();
        const double cpuEnd = threadSeconds();
        const auto wallEnd = std::chrono::steady_clock::now();
        cpu.push_back (cpuEnd - cpuStart);
        wall.push_back (std::chrono::duration<double> (wallEnd - wallStart).count());
    }

    // Shares of the block's duration, in per cent.
    double averageCpu() const { return percent (mean (cpu)); }
    double averageWall() const { return percent (mean (wall)); }
    double worstCpu() const { return percent (cpu.empty() ? 0.0 : *std::max_element (cpu.begin(), cpu.end())); }
    double worstWall() const { return percent (wall.empty() ? 0.0 : *std::max_element (wall.begin(), wall.end())); }
    double cpuPercentile (double fraction) const { return percent (percentile (cpu, fraction)); }
    double wallPercentile (double fraction) const { return percent (percentile (wall, fraction)); }
    size_t blocks() const noexcept { return cpu.size(); }

    std::string summary() const
    {
        char text[320];
        std::snprintf (text, sizeof (text),
                       "CPU: average %.3f %%, 99.9th percentile %.3f %%, worst %.3f %%; wall: average %.3f %%, 99.9th percentile %.3f %%, worst %.3f %% (%zu blocks)",
                       averageCpu(), cpuPercentile (0.999), worstCpu(), averageWall(), wallPercentile (0.999), worstWall(), blocks());
        return text;
    }

private:
    double percent (double seconds) const noexcept { return 100.0 * seconds / duration; }

    static double mean (const std::vector<double>& v)
    {
        double sum = 0.0;
        for (double x : v)
            sum += x;
        return v.empty() ? 0.0 : sum / (double) v.size();
    }

    static double percentile (std::vector<double> v, double fraction)
    {
        if (v.empty())
            return 0.0;
        const auto k = std::min (v.size() - 1, (size_t) (fraction * (double) (v.size() - 1) + 0.5));
        std::nth_element (v.begin(), v.begin() + (std::ptrdiff_t) k, v.end());
        return v[k];
    }

    double duration;
    std::vector<double> cpu, wall;
};
} // namespace benchblocks
