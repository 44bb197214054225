#pragma once

#include "processor/SettingsFile.h"

#include <juce_data_structures/juce_data_structures.h>

// The preferences file shared by the application and the plug-in: settings that belong to the user
// rather than to a song (language, skin, editor scale, MIDI output devices, interface flags).
namespace prefs
{
juce::PropertiesFile::Options appSettingsOptions();

// "Quellory preferences.settings" in the configuration folder.
juce::File preferencesFile();

// The process-wide file object of preferencesFile(), created on first use (and again when that file
// changes, as it does only between tests). Readers reload it before reading; writers set a value
// and then call save(), which keeps the file as it was when the write fails.
SettingsFile& appPreferences();

// Reloads the file from disk; a damaged file reads as empty (all defaults).
SettingsFile& reload();

// Reloads the file and reads "appScale" (application) or "pluginScale"; 0 when missing or not a number.
float loadEditorScale (bool application);
// The same from a file already reloaded.
float editorScaleIn (const SettingsFile& file, bool application);

// Reloads the file and reads the interface language, 1 (English) when missing or outside 0..7.
int loadLanguage();
// The same from a file already reloaded.
int languageIn (const SettingsFile& file);

// Sets a key and saves the file at once; false (the file unchanged) when it cannot be written.
bool setAndSave (const juce::String& key, const juce::var& value);
} // namespace prefs
