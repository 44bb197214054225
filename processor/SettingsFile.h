#pragma once

#include <juce_data_structures/juce_data_structures.h>

// A settings file (the framework's properties file, in its XML form) whose every save goes through
// safefile::replaceWithText: written beside the file, checked byte for byte, then put in its place.
// A save that fails leaves the file as it was, keeps the values pending and says why in lastError();
// the framework's own unchecked saving is switched off.
namespace prefs
{
class SettingsFile final : public juce::PropertiesFile
{
public:
    /** Saves as the options ask: after `millisecondsBeforeSaving` (above 0), at once (0) or only when
        asked (below 0); and when the object goes, if anything is pending. XML storage only. */
    SettingsFile (const juce::File& file, const Options& wanted);
    ~SettingsFile() override;

    // These hide the framework's, which do nothing here: call them on a SettingsFile.
    bool saveIfNeeded();
    bool save();

    /** Why the last save failed; empty after a save that succeeded. */
    juce::String lastError() const;

protected:
    void propertyChanged() override;

private:
    struct SaveTimer final : juce::Timer
    {
        explicit SaveTimer (SettingsFile& f) : owner (f) {}
        void timerCallback() override { owner.saveIfNeeded(); }
        SettingsFile& owner;
    };

    const int delayMs;
    SaveTimer timer { *this };
    juce::String error;

    JUCE_DECLARE_NON_COPYABLE (SettingsFile)
};
} // namespace prefs
