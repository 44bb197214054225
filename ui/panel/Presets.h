#pragma once

// Preset files: the whole state of the program without what only concerns the window and without the
// sections, written twice under one name, as an Audio Unit preset (".aupreset", an XML property list)
// and as a VST 3 preset (".vstpreset"); either can be opened again, in either deliverable. User presets
// live in one folder of the settings folder, shared by the application and the plug-in. Message thread.

#include <juce_core/juce_core.h>

#include <optional>

class TonvexProcessor;

namespace panel
{
/** The presets folder of a maker: "Presets/<maker>" in the settings folder. */
juce::File presetsFolder (const juce::String& maker);

/** The user presets folder. Its first call in the process copies the presets of the older maker folder
    that the new one does not hold yet (`copyOlderPresets`). */
juce::File userPresetsFolder();

/** Copies the preset files directly inside `from` whose names `to` does not hold yet; creates `to`
    when there is something to copy. Files that fail to copy are left behind; `from` is never
    changed. */
void copyOlderPresets (const juce::File& from, const juce::File& to);

/** The names of the user presets (either file, each name once), in natural order. */
juce::StringArray listPresetNames();

/** The ".aupreset" files of the user presets folder, sorted by file name in natural order. */
juce::Array<juce::File> listUserPresets();

/** Applies a preset file to the processor; false, with the processor untouched, when the file is not
    a readable preset. */
bool loadPresetFile (TonvexProcessor& processor, const juce::File& file);

/** Writes the processor's preset as "<name>.aupreset" and "<name>.vstpreset" in the folder of `file`
    (created when missing), `name` being the file's name without extension. True when both were
    written; a file that could not be written keeps what it held before. */
bool savePresetFiles (TonvexProcessor& processor, const juce::File& file);

//==============================================================================
// The pieces of the two formats, for the functions above and their tests.

// Four-character codes as 32-bit integers, the first character in the highest byte.
constexpr juce::uint32 fourCharCode (const char (&code)[5]) noexcept
{
    return ((juce::uint32) (unsigned char) code[0] << 24) | ((juce::uint32) (unsigned char) code[1] << 16) | ((juce::uint32) (unsigned char) code[2] << 8) | (juce::uint32) (unsigned char) code[3];
}
inline constexpr juce::uint32 manufacturerCode = fourCharCode ("Mxvd");
inline constexpr juce::uint32 presetTypeCode = fourCharCode ("aumu");

/** The preset state made from a state block of the processor: the interface-only attributes and the
    sections removed. Empty when the block does not parse. */
juce::MemoryBlock presetState (const juce::MemoryBlock& fullState);

/** The ".aupreset" text for a state, a preset name and the plug-in code of the writing build. */
juce::String aupresetText (const juce::MemoryBlock& state, const juce::String& name, juce::uint32 pluginCode);

/** The ".vstpreset" bytes for a state and the plug-in code of the writing build. */
juce::MemoryBlock vstpresetBytes (const juce::MemoryBlock& state, juce::uint32 pluginCode);

/** The state a preset file's bytes carry (read as a property list when `asPropertyList`, otherwise as a
    VST 3 preset), or nothing when they carry none. The state itself is not checked here. */
std::optional<juce::MemoryBlock> stateFromPresetBytes (const juce::MemoryBlock& bytes, bool asPropertyList);

// Preset files larger than this are not read: a preset of the plug-in is at most its state limit; the
// application's may also carry a hosted instrument's state. Property lists hold the state as base64.
juce::int64 maxPresetFileBytes (bool withHostedInstrument);
} // namespace panel
