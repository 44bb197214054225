/*
 * Holds settings in memory through the framework's class but does all writing itself, in save. A
 * change marks the values pending, then starts the timer, saves at once or waits to be asked;
 * timer, destructor and direct calls pass through saveIfNeeded, which skips save when nothing is
 * pending. The lock covers the values, the pending mark and the error text.
 */
#include "processor/SettingsFile.h"

#include "core/SafeFile.h"

namespace prefs
{
namespace
{
juce::PropertiesFile::Options withoutItsOwnSaving (juce::PropertiesFile::Options o)
{
    o.doNotSave = true;
    o.millisecondsBeforeSaving = -1;
    o.storageFormat = juce::PropertiesFile::storeAsXML;
    return o;
}
} // namespace

SettingsFile::SettingsFile (const juce::File& f, const Options& wanted)
    : juce::PropertiesFile (f, withoutItsOwnSaving (wanted)), delayMs (wanted.millisecondsBeforeSaving)
{
}

SettingsFile::~SettingsFile()
{
    // The timer stops first so that no callback starts a save while the object is going.
    timer.stopTimer();
    saveIfNeeded();
}

void SettingsFile::propertyChanged()
{
    juce::PropertiesFile::propertyChanged(); // tells the listeners and marks the values pending
    // Each change restarts the delay, so a burst leads to one save after its last change.
    if (delayMs > 0)
        timer.startTimer (delayMs);
    else if (delayMs == 0)
        saveIfNeeded();
}

bool SettingsFile::saveIfNeeded()
{
    // The lock is re-entrant, so save can take it again.
    const juce::ScopedLock sl (getLock());
    return !needsToBeSaved() || save();
}

bool SettingsFile::save()
{
    const juce::ScopedLock sl (getLock());
    timer.stopTimer();

    const auto& target = getFile();
    if (target == juce::File() || !target.getParentDirectory().createDirectory())
    {
        error = "the folder of " + target.getFullPathName() + " cannot be made";
        return false;
    }

    // The framework's own layout, so that its reader (and an older version of the program) reads it.
    juce::XmlElement doc ("PROPERTIES");
    const auto& values = getAllProperties();
    for (int i = 0; i < values.size(); ++i)
    {
        auto* e = doc.createNewChildElement ("VALUE");
        e->setAttribute ("name", values.getAllKeys()[i]);
        if (auto asXml = juce::parseXML (values.getAllValues()[i]))
            e->addChildElement (asXml.release());
        else
            e->setAttribute ("val", values.getAllValues()[i]);
    }

    if (!safefile::replaceWithText (target, doc.toString(), error))
        return false;
    error.clear();
    setNeedsToBeSaved (false);
    return true;
}

juce::String SettingsFile::lastError() const
{
    const juce::ScopedLock sl (getLock());
    return error;
}
} // namespace prefs
