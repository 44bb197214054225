#pragma once

// What the style and melody-rhythm lists hold: the built-in entries, the user's files from their
// folders and the create and edit actions, under fixed item ids, and which item each list selects.
// Kept apart from the combo boxes so the contents can be read as data.

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace panel
{
namespace listid
{
inline constexpr int firstUserFile = 5001; // user file i of a list has id firstUserFile + i
inline constexpr int create = 9001;
inline constexpr int edit = 9002;
} // namespace listid

struct ListEntry
{
    enum class Kind
    {
        item,
        heading,
        separator
    };
    Kind kind = Kind::item;
    juce::String text;
    int id = 0; // 0 for headings and separators
};

struct ListContents
{
    std::vector<ListEntry> entries;
    int selectedId = 0; // 0: nothing selected, the box shows shownText instead
    juce::String shownText;
};

// The files of a folder matching a pattern ("*.qlstyle"), directly in it, in natural order of their
// names ("Groove 2" before "Groove 10"); none when the folder is missing or unreadable.
juce::Array<juce::File> userFilesInNaturalOrder (const juce::File& folder, const juce::String& pattern);

// The style list: create (and, while a user style is in use, edit), the user files under "User",
// then the built-in styles under a heading at every change of group. With a user style in use the
// file saved under its name is selected, else its name is shown; otherwise built-in styleIndex.
ListContents styleListContents (const juce::Array<juce::File>& files, bool userStyleInUse, const juce::String& userStyleName, int styleIndex);

// The melody-rhythm list: the six built-in rhythms, the user files under "Мои мелодии", a separator,
// create (and, while the user rhythm is in use, edit). Selection as for styles, with the built-in
// rhythm melRhythm (clamped to 0..5).
ListContents rhythmListContents (const juce::Array<juce::File>& files, bool userRhythmInUse, const juce::String& userRhythmName, int melRhythm);

// Refills a combo box with the contents without sending a change notification.
void fillList (juce::ComboBox& box, const ListContents& contents);
} // namespace panel
