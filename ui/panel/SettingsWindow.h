#pragma once

// The application's audio and MIDI settings window: the framework's device selector above the MIDI
// output rows, scaled up on tall screens. The panel reaches the application's device manager through
// applicationDevices(), which the application sets while it runs (the plug-in never does).

#include <juce_audio_utils/juce_audio_utils.h>

#include <array>
#include <memory>

class TonvexProcessor;

namespace panel
{
class MainPanel;

// The application's audio device manager; null in the plug-in and before the application set it.
juce::AudioDeviceManager* applicationDevices();
void setApplicationDevices (juce::AudioDeviceManager* devices);

// The MIDI output mode, the four parts' switches, devices and channels.
class MidiOutRows : public juce::Component
{
public:
    explicit MidiOutRows (TonvexProcessor& processor);
    ~MidiOutRows() override;
    void resized() override;

    struct Row
    {
        juce::ToggleButton toggle;
        juce::ComboBox deviceBox, channelBox;
    };

    TonvexProcessor& processor;
    juce::Label title, noDevices;
    juce::ComboBox modeBox;
    std::array<Row, 4> rows;
    juce::Array<juce::MidiDeviceInfo> outputs; // listed once, when the window was built
};

class AppSettingsContent : public juce::Component
{
public:
    AppSettingsContent (TonvexProcessor& processor, juce::AudioDeviceManager& devices, int userAreaHeight);
    ~AppSettingsContent() override;
    void resized() override;

    // The scale for a display whose user area is this high: taller screens get a larger window.
    static float scaleFor (int userAreaHeight) noexcept;

    static constexpr int contentWidth = 700, selectorHeight = 400, rowsHeight = 250, gap = 8;

    class Holder : public juce::Component
    {
    };

    Holder scaledArea;
    juce::AudioDeviceSelectorComponent selector;
    MidiOutRows rows;
    float scale = 1.0f;
};

// Opens a new settings window over the panel (the application only; nothing without its devices).
void openSettingsWindow (MainPanel& panel);

// Deletes the dialogs and alerts still open (the settings windows, the framework's own settings
// dialog, message boxes). The application calls it on the way out while the devices they watch still
// exist: left open, they would go only at the framework's end, after the devices.
void closeOpenDialogs();
} // namespace panel
