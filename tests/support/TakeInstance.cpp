#include "tests/support/TakeInstance.h"

#include "processor/Folders.h"
#include "processor/Takes.h"
#include "tests/processor/PlaybackHarness.h"

#include <juce_events/juce_events.h>

#include <csignal>
#include <iostream>

#include <unistd.h>

namespace testsupport
{
namespace
{
constexpr double instanceRate = 48000.0;
constexpr int instanceBlock = 512;
constexpr int waitForFilesMs = 20000;
constexpr unsigned runningAtMostSeconds = 600;
} // namespace

int runTakeInstance (const juce::String& mode)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    playtest::Harness harness (deliverable::Kind::application, instanceBlock, instanceRate);
    auto& p = harness.processor();
    juce::String error;
    if (!takes::startTake (p, error))
    {
        std::cout << "no take: " << error << std::endl;
        return 1;
    }

    // Audio reaches the files on the take's own thread.
    const auto due = juce::Time::getMillisecondCounter() + (juce::uint32) waitForFilesMs;
    while (takes::takeMixFile().getSize() < instanceRate && juce::Time::getMillisecondCounter() < due)
        harness.block (instanceBlock);

    std::cout << folders::takes().getFullPathName() << std::endl;
    if (mode == "crash")
        ::kill (::getpid(), SIGKILL);
    // Running until the test kills it; should the test never do so, the alarm ends it.
    ::alarm (runningAtMostSeconds);
    for (;;)
        ::pause();
}

juce::File startTakeInstance (juce::ChildProcess& child, const juce::String& mode, juce::String& output)
{
    const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile);
    if (!child.start (juce::StringArray { self.getFullPathName(), takeInstanceFlag, mode }, juce::ChildProcess::wantStdOut))
    {
        output = "could not start " + self.getFullPathName();
        return {};
    }
    // A byte at a time: the framework's read waits until its whole buffer is filled or the child ends.
    juce::MemoryOutputStream line;
    char c = 0;
    while (child.readProcessOutput (&c, 1) == 1 && c != '\n')
        line << c;
    output = line.toUTF8().trim();
    return juce::File::isAbsolutePath (output) ? juce::File (output) : juce::File();
}
} // namespace testsupport
