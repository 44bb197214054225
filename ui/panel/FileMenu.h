#pragma once

// The File menu and the MIDI output menu, built as data from what they show, and the one dispatcher
// of their item ids. The panel's File button, its MIDI output button, its settings button and the
// application's menu bar all show these menus and hand the chosen id to handleFileMenu.
//
// Item ids form one space: 1..11 File actions, 400..599 MIDI output devices, 900..902 the MIDI
// output mode, 910..913 part outputs, 920..983 part channels, 1000 + i the user presets. Ids that
// name an entry of a list (a preset, a device) are read against the list the menu showed, kept in
// the panel's FileMenuMemory, so a list that changed while the menu was open picks nothing else.

#include "ui/chain/ChainMenus.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <array>
#include <functional>

class TonvexProcessor;

namespace panel
{
class MainPanel;
using chords::MenuModel;

enum FileItem
{
    openPresetItem = 1,
    savePresetItem = 2,
    presetsFolderItem = 3,
    saveChainItem = 4,
    saveTakeMidiItem = 5,
    audioSettingsItem = 6,
    recordItem = 7,
    saveTakeAudioItem = 8,
    soundCheckItem = 9,
    midiHelpItem = 10,
    quitItem = 11, // the application's only
    midiDeviceItem = 400, // + 50 × part + entry (0 no device, k the k-th device shown)
    midiModeItem = 900, // + mode
    midiPartItem = 910, // + part
    midiChannelItem = 920, // + 16 × part + channel - 1
    presetItem = 1000 // + the preset's place in the list shown
};

inline constexpr int devicesPerPart = 50;
inline constexpr int devicesShown = 48; // rows per part; the rest of a longer list is not offered
inline constexpr int midiParts = 4; // chords, bass, melody, drums

// The Russian names of the modes and the parts, as the menus and the settings window show them.
inline constexpr const char* midiOutModeNames[3] { "Выкл", "MIDI и звук", "Только MIDI (без своего звука)" };
inline constexpr const char* midiPartNames[midiParts] { "Аккорды", "Бас", "Мелодия", "Ударные" };

// What the MIDI output menu shows, read from the processor when it opens.
struct MidiOutState
{
    bool application = false; // the mode rows and the devices
    int mode = 0; // the midiOut parameter, 0..2
    std::array<bool, midiParts> partOn {};
    std::array<int, midiParts> channel { 1, 2, 3, 10 };
    juce::Array<juce::MidiDeviceInfo> devices; // as the system lists them
    std::array<juce::String, midiParts> openDevice; // identifiers, empty for none
};

// What the File menu shows, read from the panel when it opens.
struct FileMenuState
{
    juce::StringArray presetNames; // the user's presets, in the order shown
    bool recording = false;
    bool takeAudioSaveable = false; // audio written, its writers closed and no take running
    bool takeMidiSaveable = false; // notes recorded and no take running
    bool application = false; // the MIDI output submenu
    bool midiOutOn = false; // its tick
    MidiOutState midiOut;
};

// The menus as data. The MIDI output menu's rows carry their ids and plain titles; the panel shows
// them as check rows that keep the menu open (MenuCheckRow).
MenuModel midiOutMenu (const MidiOutState& state);
MenuModel fileMenu (const FileMenuState& state);

// What the menus showed last: ids that point into a list are read against these.
struct FileMenuMemory
{
    juce::StringArray presetNames;
    juce::Array<juce::MidiDeviceInfo> devices;
};

// The states as they stand now. Reading them changes nothing.
MidiOutState midiOutState (const TonvexProcessor& processor, bool application);
// Whether MIDI goes out (the File menu's MIDI output row is ticked).
bool midiOutOn (const TonvexProcessor& processor);
FileMenuState fileMenuState (const MainPanel& panel);

// The File menu for a panel as it stands now; remembers the lists it shows.
MenuModel buildFileMenu (MainPanel& panel);
// The MIDI output menu as a popup of check rows (the panel's MIDI output button); remembers the
// devices it shows.
juce::PopupMenu midiOutPopup (MainPanel& panel);

// Carries out an item id of either menu; ids not listed above do nothing.
void handleFileMenu (MainPanel& panel, int id);

// The sound check's text from what it measured; `deviceName` empty when no device is open.
struct SoundCheck
{
    juce::String typeName, deviceName;
    double sampleRate = 0.0;
    int bufferSize = 0, outputChannels = 0;
    bool blocksAdvanced = false;
    float outputPeak = 0.0f;
};
juce::String soundCheckText (const SoundCheck& measured);

// Seams to the user presets: the names the presets code lists, and loading one of them into the
// processor as the open preset (false, with the user told, when it does not load). Installed by the
// presets code; while they are empty the menu lists no preset.
struct PresetSeam
{
    std::function<juce::StringArray()> listNames;
    std::function<bool (MainPanel&, const juce::String& name)> openByName;
    std::function<juce::File()> folder; // the user presets folder
    std::function<void (MainPanel&)> chooseOpen; // a preset file through a file dialog
};
PresetSeam& presetSeam();

// Installs the File menu, MIDI output menu and recording actions on a new panel.
void installFileActions (MainPanel& panel);
} // namespace panel
