#pragma once

// The built-in progressions and the user's presets as the panel offers them: one flat list that the
// picker button's arrows step through, the picker button's text, the mood menu and the mood search,
// each built as data from the state at the moment of asking, so tests read them without opening
// anything. Also the two whole-chain edits of the transport row: clearing and drawing a random chain.

#include "core/Catalogue.h"
#include "ui/chain/ChainMenus.h"
#include "ui/look/SearchPicker.h"

#include <optional>
#include <vector>

namespace panel
{
//==============================================================================
// The picker list

// One position of the list: a catalogue entry, or a user preset file (category and index -1).
struct PresetEntry
{
    int category = -1;
    int index = -1;
    juce::File file;

    bool isUserPreset() const noexcept { return category < 0; }
};

/** Pinned categories in stored order, then the moods, then the genres, each category's entries by
    number of chords (fewest first, ties in stored order); then `userPresets`. */
std::vector<PresetEntry> presetEntries (const juce::Array<juce::File>& userPresets);
/** The same with the user presets folder's files. */
std::vector<PresetEntry> presetEntries();

/** A category's entry indices by number of chords, fewest first, ties in stored order. */
std::vector<int> entriesByChordCount (const catalogue::ProgressionCategory& category);

/** The picker button's text for the list position shown (-1 none) and the open user preset. */
juce::String presetButtonText (const std::vector<PresetEntry>& entries, int selectedPreset, const juce::File& currentPresetFile);

/** The position a step of ±1 leads to in a list of `size` positions; wraps both ways. */
int steppedPosition (int selectedPreset, int direction, int size) noexcept;

/** The last position of a catalogue entry, or of a user preset file; -1 when none. */
int positionOf (const std::vector<PresetEntry>& entries, int category, int index);
int positionOf (const std::vector<PresetEntry>& entries, const juce::File& file);

//==============================================================================
// The mood menu and the search

// Menu ids: the two mode rules, the search, saving, the two ways to find chords, catalogue entries
// and user presets.
enum MoodItem
{
    moodKeepsModeOffItem = 1, // catalogue entries switch major and minor
    moodKeepsModeOnItem = 2, // catalogue entries keep the user's mode
    moodSearchItem = 3,
    moodSavePresetItem = 4,
    moodAudioFileItem = 5,
    moodSideChainItem = 6,
    moodHintItem = -1,
    moodUserPresetBase = 60000
};

constexpr int catalogueId (int category, int index) noexcept { return 1000 + 100 * category + index; }
// The (category, entry) pair of a catalogue id; nothing for an id outside the catalogue.
std::optional<std::pair<int, int>> catalogueEntryOf (int id);

/** The favourites file's key of a catalogue entry: "mood:<category>:<entry>". */
juce::String moodFavouriteKey (int category, int index);

/** The chord symbols of an entry in key `key`, read as it would be applied under the mode rule;
    at most `limit` chords (all when negative). */
juce::StringArray entryChordSymbols (const catalogue::BuiltinProgression& entry, int key, int mode, bool moodSetsMode, int limit);

/** A catalogue item's text: the name when it has one, then the first eight chords, "  …" after them
    when there are more. */
juce::String moodItemText (int key, int mode, bool moodSetsMode, const catalogue::BuiltinProgression& entry);

/** "4 аккорда", "8 аккордов": the header above entries of that many chords. */
juce::String chordCountHeader (int chords);

// What the mood menu shows, read when it opens.
struct MoodMenuState
{
    int key = 0, mode = 0;
    bool moodSetsMode = true;
    juce::StringArray favourites; // favourite keys
    juce::StringArray userPresetNames; // the user presets folder's ".aupreset" files, in list order
    bool offerSideChain = false; // the plug-in with an input bus
};

chords::MenuModel moodMenu (const MoodMenuState& state);

/** Every catalogue entry for the search picker, in catalogue order, with all its chords. */
std::vector<look::PickerEntry> moodSearchEntries (int key, int mode, bool moodSetsMode);

//==============================================================================
// Whole-chain edits

/** The chain emptied: no slots, every slot reset. */
theory::Progression clearedChain();

/** Four or eight one-bar diatonic chords moving along the usual next degrees, starting on the tonic
    or the sixth degree. Draws from `random` in a fixed order: the length, the first degree, then for
    each slot its type and the next degree. */
theory::Progression randomChain (juce::Random& random);
} // namespace panel
