#include "core/OwnBinary.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <unistd.h>

namespace ownbinarytest
{
namespace
{
const juce::String marker = "own binary: ";

juce::File thisProgram()
{
    return juce::File ("/proc/self/exe").getLinkedTarget();
}

// Runs this test binary as a shell does for a bare command name: found through the PATH, from a
// folder that is not the binary's.
juce::String runByBareName (const juce::StringArray& testArgs)
{
    const auto program = thisProgram();
    const auto elsewhere = juce::File (juce::SystemStats::getEnvironmentVariable ("HOME", {})).getChildFile ("elsewhere");
    elsewhere.createDirectory();

    const juce::String oldPath = juce::SystemStats::getEnvironmentVariable ("PATH", {});
    const auto oldFolder = juce::File::getCurrentWorkingDirectory();
    ::setenv ("PATH", (program.getParentDirectory().getFullPathName() + ":" + oldPath).toRawUTF8(), 1);
    elsewhere.setAsCurrentWorkingDirectory();

    juce::StringArray args { program.getFileName() };
    args.addArray (testArgs);
    juce::ChildProcess child;
    const bool started = child.start (args);

    ::setenv ("PATH", oldPath.toRawUTF8(), 1);
    oldFolder.setAsCurrentWorkingDirectory();
    if (!started)
        return {};
    auto output = child.readAllProcessOutput();
    child.waitForProcessToFinish (60000);
    return output;
}
} // namespace

// Started by ctest through its full path.
TEST (OwnBinary, IsThisProgram)
{
    EXPECT_EQ (ownbinary::file(), thisProgram());
}

// Run only as the child of the test below.
TEST (OwnBinary, DISABLED_PrintsItself)
{
    std::cout << marker << ownbinary::file().getFullPathName() << std::endl;
}

// A program installed on the PATH and started by its name: the framework would name a file of that
// name in the folder the user was in, where neither the pack nor the plug-in scan's child lives.
TEST (OwnBinary, IsThisProgramWhenStartedByItsBareNameFromThePath)
{
    const auto output = runByBareName ({ "--gtest_filter=OwnBinary.DISABLED_PrintsItself", "--gtest_also_run_disabled_tests" });
    ASSERT_TRUE (output.contains (marker)) << output;
    const auto printed = output.fromFirstOccurrenceOf (marker, false, false).upToFirstOccurrenceOf ("\n", false, false).trim();
    EXPECT_EQ (printed, thisProgram().getFullPathName());
}
} // namespace ownbinarytest
