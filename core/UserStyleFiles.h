#pragma once

// The user's style and melody-rhythm files: one file per style or rhythm, named after it, in a folder
// the caller gives (the processor side knows where the folders live).
//
// Saving never destroys another style's file: two names can make the same file name ("A/B" and "AB"
// both give "AB"), so an existing file is replaced only when it holds a style of exactly the same
// name; otherwise the next free name ("AB (2)", "AB (3)", ...) is taken.

#include "core/UserStyle.h"
#include "core/UserStyleRhythm.h"

#include <juce_core/juce_core.h>

namespace userstyle
{

inline constexpr const char* styleFileExtension = ".qlstyle";
inline constexpr const char* rhythmFileExtension = ".qlrhythm";
inline constexpr const char* styleFilePattern = "*.qlstyle";
inline constexpr const char* rhythmFilePattern = "*.qlrhythm";

/** Files larger than this are refused unread; the largest real one is a few kilobytes. */
inline constexpr juce::int64 maxUserFileBytes = 1 << 20;

/** The file name a style of this name is saved under first: the name without surrounding white
    space, made a legal file name (no "/" or other reserved characters, no leading dots that would
    hide the file, short enough for the file system), "Style" when nothing is left, plus ".qlstyle". */
juce::String styleFileName (const juce::String& styleName);

/** The same for a rhythm, with "Rhythm" and ".qlrhythm". */
juce::String rhythmFileName (const juce::String& rhythmName);

/** Writes the grid's JSON into `folder` (created when missing). Gives the file written, or a default
    File when nothing could be written. */
juce::File saveGridFile (const Grid& grid, const juce::File& folder);

/** Writes the rhythm's JSON into `folder` (created when missing), as saveGridFile() does. */
juce::File saveMelodyRhythmFile (const MelodyRhythm& rhythm, const juce::File& folder);

/** Reads a style file; false, with the grid untouched, when it is missing, too large or unreadable. */
bool loadGridFile (const juce::File& file, Grid& grid);

/** Reads a rhythm file; false, with the record untouched, when it is missing, too large or unreadable. */
bool loadMelodyRhythmFile (const juce::File& file, MelodyRhythm& rhythm);

/** The style files in a folder, sorted by name. */
juce::Array<juce::File> styleFiles (const juce::File& folder);

/** The rhythm files in a folder, sorted by name. */
juce::Array<juce::File> rhythmFiles (const juce::File& folder);

/** The text of a small file (UTF-8, or UTF-16 with a byte-order mark); false when it is missing, not a
    regular file or larger than maxUserFileBytes. */
bool readUserFileText (const juce::File& file, juce::String& text);

} // namespace userstyle
