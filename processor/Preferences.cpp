#include "processor/Preferences.h"

#include "processor/Folders.h"

#include <memory>
#include <mutex>

namespace prefs
{
juce::PropertiesFile::Options appSettingsOptions()
{
    juce::PropertiesFile::Options o;
    o.applicationName = "Quellory preferences";
    o.filenameSuffix = ".settings";
    o.folderName = "Quellory";
    o.osxLibrarySubFolder = "Application Support";
    o.commonToAllUsers = false;
    o.ignoreCaseOfKeyNames = false;
    o.doNotSave = false;
    o.millisecondsBeforeSaving = -1;
    o.storageFormat = juce::PropertiesFile::storeAsXML;
    o.processLock = nullptr;
    return o;
}

juce::File preferencesFile()
{
    // JUCE 7 ignores the library sub-folder on Linux and would put the file straight under HOME,
    // so the file is placed in the configuration folder by hand, under the name the options give.
    const auto o = appSettingsOptions();
    return folders::config().getChildFile (o.applicationName + o.filenameSuffix);
}

SettingsFile& appPreferences()
{
    // The first file object is made while the holder is, so the holder goes before the framework's
    // count of live objects does, and the count sees it gone.
    struct Holder
    {
        std::mutex lock;
        std::unique_ptr<SettingsFile> file = std::make_unique<SettingsFile> (preferencesFile(), appSettingsOptions());
    };
    static Holder current;
    const std::lock_guard<std::mutex> guard (current.lock);
    if (const auto wanted = preferencesFile(); current.file->getFile() != wanted)
        current.file = std::make_unique<SettingsFile> (wanted, appSettingsOptions());
    return *current.file;
}

SettingsFile& reload()
{
    auto& p = appPreferences();
    // A file that no longer parses must not leave the last values in force: the user gets defaults,
    // and the next save writes a sound file over the damaged one.
    if (!p.reload())
        p.clear();
    return p;
}

float loadEditorScale (bool application)
{
    return editorScaleIn (reload(), application);
}

float editorScaleIn (const SettingsFile& p, bool application)
{
    const auto text = p.getValue (application ? "appScale" : "pluginScale", "0").trim();
    const auto value = text.getDoubleValue();
    return std::isfinite (value) ? (float) value : 0.0f;
}

int loadLanguage()
{
    return languageIn (reload());
}

int languageIn (const SettingsFile& p)
{
    // Text that is not a whole number would read as 0 (Russian); it counts as missing instead.
    const auto text = p.getValue ("language", "1").trim();
    if (text.isEmpty() || !text.containsOnly ("-0123456789"))
        return 1;
    const int language = text.getIntValue();
    return language >= 0 && language <= 7 ? language : 1;
}

bool setAndSave (const juce::String& key, const juce::var& value)
{
    auto& p = appPreferences();
    p.setValue (key, value);
    return p.saveIfNeeded();
}
} // namespace prefs
