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
// Take audio, on disk: this running instance's own folder inside $XDG_CACHE_HOME/Quellory/Takes, private
// (mode 0700) like the folder around it; none when that cannot be made private. The instance owns
// it through a lock on its mark file, which the system lets go when the process ends in any way,
// crashes included; at a normal end of the process the folder goes with it.
juce::File takes();
// Removes from the takes folder what no running instance owns: the folders of instances that have
// ended (crashed ones included) and loose files that earlier versions left there. The folders of
// instances that run, this one's included, stay. Returns how many entries it removed.
int removeUnownedTakes();

// The folder a file chooser opens in, for a chooser that would open in `wanted` (a desktop or music
// folder, which a fresh account may not have): `wanted` when it exists, else the nearest folder above
// it that exists, and home when only the root lies above it, or nothing was wanted.
juce::File chooserStart (const juce::File& wanted);
} // namespace folders
