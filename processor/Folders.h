#pragma once

#include <juce_core/juce_core.h>

// Where this system keeps its files on Linux (XDG folders, each under a "Quellory" folder), created on
// first use. Everything that reads or writes user files asks here, so no other code knows the layout.
namespace folders
{
juce::File config(); // settings, preferences, favourites, presets, Styles, Rhythms, Plugins.xml
juce::File logs(); // "Quellory audio.log", "drops.log"
juce::File userData(); // $XDG_DATA_HOME/Quellory
juce::File privateTemp(); // exports for drag-out: private to the user (mode 0700)
juce::File takes(); // take audio, on disk: $XDG_CACHE_HOME/Quellory/Takes, private (mode 0700); none when
    // it cannot be made private

// The folder a file chooser opens in, for a chooser that would open in `wanted` (a desktop or music
// folder, which a fresh account may not have): `wanted` when it exists, else the nearest folder above
// it that exists, and home when only the root lies above it, or nothing was wanted.
juce::File chooserStart (const juce::File& wanted);
} // namespace folders
