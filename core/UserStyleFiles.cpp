#include "core/UserStyleFiles.h"

#include "core/SafeFile.h"

#include <filesystem>
#include <functional>

namespace userstyle
{

namespace
{

// Room for the extension and a " (NNN)" suffix inside the usual 255-byte limit of a file name.
constexpr int maxStemBytes = 200;
constexpr int maxSameStemFiles = 1000;

juce::String fileStem (const juce::String& name, const char* fallback)
{
    auto stem = juce::File::createLegalFileName (name.trim());

    // A name starting with a dot would make a hidden file that no menu lists.
    stem = stem.trimCharactersAtStart (".").trim();

    while (stem.getNumBytesAsUTF8() > (size_t) maxStemBytes)
        stem = stem.dropLastCharacters (1);

    stem = stem.trim();
    return stem.isEmpty() ? juce::String (fallback) : stem;
}

// Picks the file to write: the first of "stem", "stem (2)", ... that is free or already holds this
// very item (as `sameItem` tells), and writes the text into it.
juce::File saveNamed (const juce::String& text, const juce::File& folder, const juce::String& stem,
                      const char* extension, const std::function<bool (const juce::File&)>& sameItem)
{
    if (!folder.isDirectory() && !folder.createDirectory().wasOk())
        return {};

    for (int n = 1; n <= maxSameStemFiles; ++n)
    {
        const auto candidate = folder.getChildFile (n == 1 ? stem + extension
                                                           : stem + " (" + juce::String (n) + ")" + extension);

        if (candidate.exists() && !(candidate.existsAsFile() && sameItem (candidate)))
            continue;

        juce::String error;
        return safefile::replaceFile (candidate, text.toRawUTF8(), text.getNumBytesAsUTF8(), error) ? candidate : juce::File();
    }

    return {};
}

juce::Array<juce::File> filesMatching (const juce::File& folder, const char* pattern)
{
    auto files = folder.findChildFiles (juce::File::findFiles, false, pattern);
    files.sort();
    return files;
}

} // namespace

juce::String styleFileName (const juce::String& styleName)
{
    return fileStem (styleName, "Style") + styleFileExtension;
}

juce::String rhythmFileName (const juce::String& rhythmName)
{
    return fileStem (rhythmName, "Rhythm") + rhythmFileExtension;
}

bool readUserFileText (const juce::File& file, juce::String& text)
{
    // Only regular files: a pipe or a device in the folder would block or never end.
    std::error_code error;
    if (!std::filesystem::is_regular_file (file.getFullPathName().toStdString(), error) || file.getSize() > maxUserFileBytes)
        return false;

    juce::FileInputStream in (file);
    if (!in.openedOk())
        return false;

    // Read at most the limit even if the file grew since its size was looked at.
    juce::MemoryBlock data;
    in.readIntoMemoryBlock (data, (ssize_t) maxUserFileBytes + 1);
    if ((juce::int64) data.getSize() > maxUserFileBytes)
        return false;

    text = juce::String::createStringFromData (data.getData(), (int) data.getSize());
    return true;
}

juce::File saveGridFile (const Grid& grid, const juce::File& folder)
{
    return saveNamed (writeGrid (grid), folder, fileStem (grid.name, "Style"), styleFileExtension,
                      [&grid] (const juce::File& existing)
                      {
                          Grid other;
                          return loadGridFile (existing, other) && other.name == grid.name;
                      });
}

juce::File saveMelodyRhythmFile (const MelodyRhythm& rhythm, const juce::File& folder)
{
    return saveNamed (writeMelodyRhythm (rhythm), folder, fileStem (rhythm.name, "Rhythm"), rhythmFileExtension,
                      [&rhythm] (const juce::File& existing)
                      {
                          MelodyRhythm other;
                          return loadMelodyRhythmFile (existing, other) && other.name == rhythm.name;
                      });
}

bool loadGridFile (const juce::File& file, Grid& grid)
{
    juce::String text;
    return readUserFileText (file, text) && readGrid (text, grid);
}

bool loadMelodyRhythmFile (const juce::File& file, MelodyRhythm& rhythm)
{
    juce::String text;
    return readUserFileText (file, text) && readMelodyRhythm (text, rhythm);
}

juce::Array<juce::File> styleFiles (const juce::File& folder)
{
    return filesMatching (folder, styleFilePattern);
}

juce::Array<juce::File> rhythmFiles (const juce::File& folder)
{
    return filesMatching (folder, rhythmFilePattern);
}

} // namespace userstyle
