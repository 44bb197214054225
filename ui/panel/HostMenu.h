#pragma once

// The application's instrument menu as data: which scanned plug-ins it offers and in what order.
// The panel's showHostMenu builds it from the user's scanned list at every opening.

#include "ui/chain/ChainMenus.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

namespace panel
{
inline constexpr int hostBuiltInItem = 1;
inline constexpr int hostScanItem = 2;
inline constexpr int hostFirstEntryItem = 100; // + the entry's index

// Natural order (runs of digits by value), ignoring case, of the maker's name followed by the name.
bool comparePluginsByMaker (const juce::PluginDescription& a, const juce::PluginDescription& b);

// The instruments of a scanned list that the menu offers: no effects and nothing of our own (a name
// holding "Quellory" in any case), duplicates merged, sorted by comparePluginsByMaker.
std::vector<juce::PluginDescription> hostedInstrumentEntries (const juce::Array<juce::PluginDescription>& scanned);

// Item 1 (the built-in sounds, ticked when nothing is hosted), a separator, one sub-menu per maker
// ("?" for none; makers in character-code order) with the entries in their order, each followed by
// its format's name, and item 2, the scan. `hostedName` is the hosted instance's name, empty when none.
chords::MenuModel hostMenu (const std::vector<juce::PluginDescription>& entries, const juce::String& hostedName);
} // namespace panel
