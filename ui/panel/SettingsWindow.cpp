/*
 * Builds the dialog in which the application's user picks audio devices and routes MIDI output.
 * openSettingsWindow() takes the device manager left by setApplicationDevices(), puts the
 * framework's selector and a MidiOutRows into one scaled component and launches it as a dialog.
 * The controls are filled once from the processor's state; after that a change goes straight back,
 * the mode, switches and channels as parameters and a device choice through openMidiDevice().
 * Changes made elsewhere while the window is open do not reach its controls.
 */
#include "ui/panel/SettingsWindow.h"

#include "i18n/Translate.h"
#include "processor/Parameters.h"
#include "processor/TonvexProcessor.h"
#include "ui/look/Fonts.h"
#include "ui/panel/FileMenu.h"
#include "ui/panel/MainPanel.h"

#include <algorithm>
#include <cmath>

namespace panel
{
namespace
{
// Not owned: null must be put back before the manager is destroyed, or openSettingsWindow() would
// use a dangling pointer.
juce::AudioDeviceManager* currentDevices = nullptr; // message thread

// At the full 250 px of rowsHeight the margins take 16, the title 30, the mode 32 + 6 and four
// rows 4 * (32 + 6) = 152, which leaves 14 px for the no-devices label.
constexpr int rowHeight = 32, rowGap = 6, sideMargin = 16, topMargin = 8, titleHeight = 30;
constexpr int toggleWidth = 130, channelWidth = 120;
// A ComboBox uses id 0 for no selection, so item ids start at 1 and device i has id i + 2.
constexpr int noDeviceItem = 1, firstDeviceItem = 2;

juce::String settingsText (const char* russian)
{
    return i18n::translate (russian);
}

// Takes the value in the parameter's own units. The gesture around the change lets a host record
// it as one edit; an unknown id changes nothing.
void setSettingParameter (TonvexProcessor& p, const char* id, float plain)
{
    if (auto* parameter = p.parameters.getParameter (id))
    {
        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
        parameter->endChangeGesture();
    }
}

float settingRawValue (const TonvexProcessor& p, const char* id)
{
    const auto* value = p.parameters.getRawParameterValue (id);
    return value != nullptr ? value->load() : 0.0f;
}
} // namespace

juce::AudioDeviceManager* applicationDevices()
{
    return currentDevices;
}

void setApplicationDevices (juce::AudioDeviceManager* devices)
{
    currentDevices = devices;
}

//==============================================================================
MidiOutRows::MidiOutRows (TonvexProcessor& p) : processor (p)
{
    outputs = p.midiPorts != nullptr ? p.midiPorts->listDevices() : juce::Array<juce::MidiDeviceInfo>();

    title.setText (settingsText ("MIDI-выход"), juce::dontSendNotification);
    title.setFont (look::skinFont (16.0f, true));
    addAndMakeVisible (title);
    if (outputs.isEmpty())
    {
        noDevices.setText (settingsText ("Нет MIDI-устройств"), juce::dontSendNotification);
        addAndMakeVisible (noDevices);
    }

    for (int mode = 0; mode < 3; ++mode)
        modeBox.addItem (settingsText (midiOutModeNames[mode]), mode + 1);
    // Modes 0 to 2 are items 1 to 3. The selection is set without a notification, so filling the
    // window does not write the parameter back.
    modeBox.setSelectedId (std::clamp ((int) settingRawValue (p, params::id::midiOut), 0, 2) + 1, juce::dontSendNotification);
    modeBox.onChange = [this]
    { setSettingParameter (processor, params::id::midiOut, (float) (modeBox.getSelectedId() - 1)); };
    addAndMakeVisible (modeBox);

    for (int part = 0; part < midiParts; ++part)
    {
        // The callbacks below keep this reference, which stays valid because `rows` is a fixed
        // array inside the component.
        auto& row = rows[(size_t) part];
        const char* outputId = params::partOutputIds[part];
        const char* channelId = params::partChannelIds[part];

        row.toggle.setButtonText (settingsText (midiPartNames[part]));
        const auto* on = p.parameters.getParameter (outputId);
        row.toggle.setToggleState (on != nullptr && on->getValue() > 0.5f, juce::dontSendNotification);
        row.toggle.onClick = [this, outputId, &row]
        { setSettingParameter (processor, outputId, row.toggle.getToggleState() ? 1.0f : 0.0f); };

        row.deviceBox.addItem (settingsText ("Не отправлять"), noDeviceItem);
        int selected = noDeviceItem;
        const auto open = p.midiOutDeviceNames[(size_t) part]; // written on this thread only
        for (int i = 0; i < outputs.size(); ++i)
        {
            row.deviceBox.addItem (outputs[i].name, firstDeviceItem + i);
            // Matched by identifier, since two devices may share a name. A device that is open but
            // not in the list leaves the do-not-send item selected.
            if (open.isNotEmpty() && outputs[i].identifier == open)
                selected = firstDeviceItem + i;
        }
        row.deviceBox.setSelectedId (selected, juce::dontSendNotification);
        row.deviceBox.onChange = [this, part, &row]
        {
            // Item 3 gives index 1, the second device; the do-not-send item gives -1 and so an
            // empty identifier.
            const int index = row.deviceBox.getSelectedId() - firstDeviceItem;
            processor.openMidiDevice (part, index >= 0 && index < outputs.size() ? outputs[index].identifier : juce::String());
        };

        for (int channel = 1; channel <= 16; ++channel)
            row.channelBox.addItem (settingsText ("Канал") + " " + juce::String (channel), channel);
        row.channelBox.setSelectedId ((int) settingRawValue (p, channelId), juce::dontSendNotification);
        row.channelBox.onChange = [this, channelId, &row]
        { setSettingParameter (processor, channelId, (float) row.channelBox.getSelectedId()); };

        addAndMakeVisible (row.toggle);
        addAndMakeVisible (row.deviceBox);
        addAndMakeVisible (row.channelBox);
    }
}

MidiOutRows::~MidiOutRows() = default;

void MidiOutRows::resized()
{
    auto area = getLocalBounds().reduced (sideMargin, topMargin);
    const auto take = [&area] (int height)
    { return area.removeFromTop (std::min (height, area.getHeight())); };
    title.setBounds (take (titleHeight));
    modeBox.setBounds (take (rowHeight));
    take (rowGap);
    for (auto& row : rows)
    {
        // The switch is cut from the left and the channel from the right, so the device box takes
        // the rest: 700 - 32 - 130 - 120 - 6 = 412 px at full width.
        auto strip = take (rowHeight);
        row.toggle.setBounds (strip.removeFromLeft (std::min (toggleWidth, strip.getWidth())));
        row.channelBox.setBounds (strip.removeFromRight (std::min (channelWidth, strip.getWidth())));
        strip.removeFromRight (std::min (rowGap, strip.getWidth()));
        row.deviceBox.setBounds (strip);
        take (rowGap);
    }
    noDevices.setBounds (area);
}

//==============================================================================
float AppSettingsContent::scaleFor (int userAreaHeight) noexcept
{
    // A user area 800 px high gives (800 - 90) / 658 = 1.08; 1040 gives 1.44, held to 1.35.
    // Without a display the height is 0 and the scale stays 1.
    const float fitting = (float) (userAreaHeight - 90) / (float) (rowsHeight + selectorHeight + gap);
    return std::clamp (fitting, 1.0f, 1.35f);
}

// The selector offers up to two inputs and two outputs as stereo pairs, and MIDI inputs, but no
// MIDI output: the rows below choose that for each part.
AppSettingsContent::AppSettingsContent (TonvexProcessor& p, juce::AudioDeviceManager& devices, int userAreaHeight)
    : selector (devices, 0, 2, 0, 2, true, false, true, false),
      rows (p)
{
    rows.setSize (contentWidth, rowsHeight);
    selector.setSize (contentWidth, selectorHeight);
    scaledArea.addAndMakeVisible (selector);
    scaledArea.addAndMakeVisible (rows);
    scaledArea.setSize (contentWidth, rows.getHeight() + selectorHeight + gap);

    scale = scaleFor (userAreaHeight);
    // The children keep their unscaled sizes and the transform enlarges them together, so this
    // component takes the scaled size itself: 945 x 888 at 1.35.
    scaledArea.setTransform (juce::AffineTransform::scale (scale));
    addAndMakeVisible (scaledArea);
    setSize (juce::roundToInt ((float) contentWidth * scale), juce::roundToInt ((float) scaledArea.getHeight() * scale));
}

AppSettingsContent::~AppSettingsContent() = default;

void AppSettingsContent::resized()
{
    scaledArea.setBounds (0, 0, contentWidth, scaledArea.getHeight());
    auto area = scaledArea.getLocalBounds();
    selector.setBounds (area.removeFromTop (std::min (selectorHeight, area.getHeight())));
    area.removeFromTop (std::min (gap, area.getHeight()));
    rows.setBounds (area);
}

//==============================================================================
void openSettingsWindow (MainPanel& panel)
{
    auto* devices = applicationDevices();
    if (devices == nullptr)
        return;
    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    const int userHeight = display != nullptr ? display->userArea.getHeight() : 0;

    juce::DialogWindow::LaunchOptions options;
    options.content.setOwned (new AppSettingsContent (panel.processor, *devices, userHeight));
    options.dialogTitle = settingsText ("Настройки звука и MIDI…").upToFirstOccurrenceOf (juce::String::fromUTF8 ("…"), false, false);
    options.componentToCentreAround = &panel;
    options.dialogBackgroundColour = juce::Colour (0xff2a2b30);
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = true;
    options.resizable = false;
    options.launchAsync();
}

void closeOpenDialogs()
{
    // The modal manager owns the windows it is to delete once dismissed; deleting the manager deletes
    // them, and the framework makes a new, empty one should anything ask for it later.
    juce::ModalComponentManager::deleteInstance();
}
} // namespace panel
