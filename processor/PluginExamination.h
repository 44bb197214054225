#pragma once

// Examining one plug-in file in a child process, so that a plug-in that crashes or hangs while it is
// being read takes down only the child. The parent starts its own executable with
// `examineArguments`; the child's `main` hands such a command line to `examineFromCommandLine`, which
// writes what it found into the result file and returns the exit code. A result file that is missing
// or not whole after the child ended means the plug-in failed.

#include <juce_audio_processors/juce_audio_processors.h>

namespace pluginhost
{
inline constexpr const char* examineFlag = "--examine-plugin";

// The command line after the executable: the flag, the format's name, the plug-in's file or
// identifier and the file for the result.
juce::StringArray examineArguments (const juce::String& formatName, const juce::String& fileOrIdentifier,
                                    const juce::File& resultFile);
bool isExamineCommandLine (const juce::StringArray& arguments);
// Runs in the child, on its message thread. 0 when the result file was written.
int examineFromCommandLine (const juce::StringArray& arguments);

// The descriptions a result file holds; false when the file is missing or not one the child finished.
bool readExamineResult (const juce::File& resultFile, juce::OwnedArray<juce::PluginDescription>& found);
} // namespace pluginhost
