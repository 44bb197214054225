#pragma once

// The file this code was loaded from: the plug-in's library inside its bundle, or the program.
//
// The framework asks the loader which file holds its code and takes the answer relative to the
// current folder. For a program started by its bare name from a folder on the PATH the loader
// answers with that bare name, so the framework names a file in whatever folder the user was in.

#include <juce_core/juce_core.h>

namespace ownbinary
{

/** The library or program that holds this code, by its full path. */
juce::File file();

/** Which file a loader's name for our code stands for: a name with a folder in it is the one the
    library was opened by (relative to the folder the process started in); a bare name is the program
    itself, found on the PATH, which the process's own link names. */
juce::File resolve (const juce::String& loaderName, const juce::File& startFolder, const juce::File& program);

} // namespace ownbinary
