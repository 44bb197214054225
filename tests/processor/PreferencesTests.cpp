/*
 * Exercises the preferences through the real settings file: its place and options, the round trip
 * through the loaders, and the defaults used for values that are missing, out of range or
 * unreadable. Writes go through setAndSave or the shared object returned by appPreferences, while
 * a second PropertiesFile on the same path stands in for an outside reader or writer.
 */
#include "processor/Folders.h"
#include "processor/Preferences.h"

#include <gtest/gtest.h>

namespace preferencestests
{
TEST (Preferences, FileLivesInTheConfigurationFolder)
{
    EXPECT_EQ (prefs::preferencesFile().getFileName(), "Quellory preferences.settings");
    EXPECT_EQ (prefs::preferencesFile().getParentDirectory(), folders::config());
    const auto o = prefs::appSettingsOptions();
    // A negative delay turns off the timed save of PropertiesFile, so a change waits for an
    // explicit save or the object's destruction.
    EXPECT_EQ (o.millisecondsBeforeSaving, -1);
    EXPECT_EQ (o.storageFormat, juce::PropertiesFile::storeAsXML);
}

TEST (Preferences, ValuesSurviveARoundTripAndEveryReadReloads)
{
    prefs::setAndSave ("language", 5);
    prefs::setAndSave ("appScale", 1.2);
    EXPECT_TRUE (prefs::preferencesFile().existsAsFile());
    EXPECT_EQ (prefs::loadLanguage(), 5);
    EXPECT_FLOAT_EQ (prefs::loadEditorScale (true), 1.2f);
    EXPECT_FLOAT_EQ (prefs::loadEditorScale (false), 0.0f) << "application and plug-in scales are separate";

    // Another process (or the user) edits the file: the next read sees it.
    juce::PropertiesFile other (prefs::preferencesFile(), prefs::appSettingsOptions());
    other.setValue ("language", 3);
    other.save();
    EXPECT_EQ (prefs::loadLanguage(), 3);
}

TEST (Preferences, LanguageOutsideTheRangeGivesEnglish)
{
    // Converted to an integer, the text would give 0, which is a valid language, so the loader has
    // to tell text from a number.
    for (auto stored : { juce::var (8), juce::var (-1), juce::var ("nonsense") })
    {
        prefs::setAndSave ("language", stored);
        EXPECT_EQ (prefs::loadLanguage(), 1) << stored.toString();
    }
    prefs::appPreferences().removeValue ("language");
    prefs::appPreferences().save();
    EXPECT_EQ (prefs::loadLanguage(), 1);
}

TEST (Preferences, DamagedFileIsReadAsDefaultsAndRewrittenOnSave)
{
    // The XML breaks off inside an attribute, so it cannot be parsed.
    prefs::preferencesFile().replaceWithText ("<?xml version=\"1.0\"?><PROPERTIES><VALUE name=\"lang");
    EXPECT_EQ (prefs::loadLanguage(), 1);
    EXPECT_FLOAT_EQ (prefs::loadEditorScale (false), 0.0f);
    prefs::setAndSave ("skin", 4);
    // A separate object has to parse the file from disk, so reading 4 proves the damaged text was
    // replaced and not merely that the value is in memory.
    juce::PropertiesFile reread (prefs::preferencesFile(), prefs::appSettingsOptions());
    EXPECT_EQ (reread.getIntValue ("skin"), 4);
}
} // namespace preferencestests
