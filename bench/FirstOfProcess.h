#pragma once

// What a user pays for the first of something in a process (the first processor, the first editor
// with its first paint) can only be measured in a fresh process: everything made once per process
// is made by then in the benchmark's own. A scenario registers under a name; the benchmark starts
// the benchmark program again with "--first-of-process NAME", which runs only that scenario and
// prints its figures as "name value" lines, and reads them back.

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <sys/resource.h>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace firstofprocess
{
inline constexpr const char* option = "--first-of-process";

// Figures by name: milliseconds, or a count where the name says what it counts.
using Figures = std::map<std::string, double>;
using Scenario = std::function<Figures()>;

inline std::map<std::string, Scenario>& scenarios()
{
    static std::map<std::string, Scenario> all;
    return all;
}

struct Register
{
    Register (const char* name, Scenario scenario) { scenarios()[name] = std::move (scenario); }
};

// Milliseconds of this thread's CPU time and of the wall clock, for the scenarios to time with.
inline double threadMilliseconds() noexcept
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec * 1.0e3 + (double) t.tv_nsec * 1.0e-6;
}

inline double wallMilliseconds() noexcept { return juce::Time::getMillisecondCounterHiRes(); }

// Page faults this thread has taken: every page a fresh process touches for the first time costs
// one, and on some virtual machines one costs tens of microseconds, so the count explains much of
// the time and, unlike it, does not vary with the machine's load.
inline double threadPageFaults() noexcept
{
    rusage usage {};
    getrusage (RUSAGE_THREAD, &usage);
    return (double) (usage.ru_minflt + usage.ru_majflt);
}

// In the child: runs the scenario and prints its figures. Returns the process's exit code.
inline int runInThisProcess (const std::string& name)
{
    const auto found = scenarios().find (name);
    if (found == scenarios().end())
    {
        std::fprintf (stderr, "no first-of-process scenario \"%s\"\n", name.c_str());
        return 2;
    }
    for (const auto& [figure, value] : found->second())
        std::printf ("%s %.6f\n", figure.c_str(), value);
    std::fflush (stdout);
    return 0;
}

// In the benchmark: the figures of `runs` fresh processes, each figure's runs in order.
inline std::map<std::string, std::vector<double>> measureInFreshProcesses (const std::string& name, int runs)
{
    std::map<std::string, std::vector<double>> all;
    const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName();
    for (int run = 0; run < runs; ++run)
    {
        juce::ChildProcess child;
        if (!child.start (juce::StringArray { self, option, juce::String (name) }, juce::ChildProcess::wantStdOut))
            break;
        const auto output = child.readAllProcessOutput();
        child.waitForProcessToFinish (60000);
        for (const auto& line : juce::StringArray::fromLines (output))
        {
            const auto figure = line.upToFirstOccurrenceOf (" ", false, false).toStdString();
            const auto value = line.fromFirstOccurrenceOf (" ", false, false);
            if (!figure.empty() && value.containsOnly ("0123456789.-e+"))
                all[figure].push_back (value.getDoubleValue());
        }
    }
    return all;
}

inline double median (std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::sort (values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : 0.5 * (values[middle - 1] + values[middle]);
}

// Each figure's median over `runs` fresh processes; empty when no process gave figures.
inline Figures medianFigures (const std::string& name, int runs)
{
    Figures medians;
    for (const auto& [figure, values] : measureInFreshProcesses (name, runs))
        medians[figure] = median (values);
    return medians;
}
} // namespace firstofprocess
