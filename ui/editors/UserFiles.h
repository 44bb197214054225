#pragma once

// The files behind the style and melody-rhythm editors: where a style or rhythm of a name lives,
// writing one so that a failure is known, telling whether a file holds something else of the same
// file name, moving a file to the freedesktop Trash (creating the Trash on a fresh account), and the
// two questions both editors ask before they replace or throw away a file.

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace chords
{
/** The file of a user style of this name ("Style" for a blank name) in the user styles folder. */
juce::File userStyleFile (const juce::String& name);

/** The file of a user melody rhythm of this name ("Rhythm" for a blank name). */
juce::File userRhythmFile (const juce::String& name);

/** Writes UTF-8 text without a byte-order mark and with "\r\n" line ends, creating the folder when
    missing. False when the folder or the file could not be written whole; an existing file then
    stays as it was (safefile::replaceWithText). */
bool writeUserFile (const juce::File& file, const juce::String& text);

/** True when the file exists but does not hold a style (or rhythm) of exactly this name: another
    name that maps to the same file name, or something unreadable. */
bool fileHoldsAnotherStyle (const juce::File& file, const juce::String& name);
bool fileHoldsAnotherRhythm (const juce::File& file, const juce::String& name);

/** The freedesktop Trash: "Trash" in $XDG_DATA_HOME when that is an absolute path, else in
    ~/.local/share. Only forms the path. */
juce::File trashFolder();

/** Moves a file into the freedesktop Trash ($XDG_DATA_HOME/Trash, else ~/.local/share/Trash): the
    file goes into "files" under a free name and a ".trashinfo" with its old path and the time goes
    into "info"; both folders are created when missing. False, with the file left in place, when
    anything fails. */
bool moveToTrash (const juce::File& file);

/** Asks whether to replace a file that holds another style or rhythm; `replace` runs on "Заменить"
    while `owner` still exists. */
void askToReplace (juce::Component& owner, const juce::File& file, std::function<void()> replace);

/** Asks `question` about the file of `name`; on "Удалить" moves it to the Trash and runs `trashed`
    while `owner` still exists. A failed move is reported and `trashed` does not run. */
void askToTrash (juce::Component& owner, const juce::String& question, const juce::String& name,
                 const juce::File& file, std::function<void()> trashed);
} // namespace chords
