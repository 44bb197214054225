/*
 * Runs the benchmarks, or a single scenario in a child process. The scenario option is handled
 * before Google Benchmark sees the arguments, because it would be reported as unrecognised.
 */
#include "bench/FirstOfProcess.h"
#include "tests/support/IsolatedHome.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstring>

int main (int argc, char** argv)
{
    // Declared before JUCE's initialiser, so it is destroyed after JUCE has shut down.
    testsupport::IsolatedHome home;
    juce::ScopedJuceInitialiser_GUI juce;

    // A fresh process started by a benchmark to measure the first of something.
    if (argc == 3 && std::strcmp (argv[1], firstofprocess::option) == 0)
        return firstofprocess::runInThisProcess (argv[2]);

    ::benchmark::Initialize (&argc, argv);
    if (::benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    return 0;
}
