#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace panel
{
// The actions behind the panel's command buttons that live with the presets, the catalogue, the
// recording, the File menu, the hosted instrument and the score. Their owners install them on the
// panel after it is built; a button whose action is not installed does nothing. Menus are given
// the button they open under.
struct PanelActions
{
    std::function<void (juce::Component& button)> showFileMenu;
    std::function<void (int item)> handleFileMenu; // item 6 opens the audio and MIDI settings
    std::function<void (juce::Component& button)> showMidiOutMenu;
    std::function<void()> toggleRecording; // the application only
    std::function<bool()> isRecording; // a take is being recorded

    std::function<void()> showMoodMenu;
    std::function<void (int step)> stepPreset; // -1 previous, +1 next
    std::function<void()> savePreset; // into the open user preset, or as a new one
    std::function<void()> chooseSavePreset; // as a new preset, through a file dialog

    // Finds the chords of an audio or MIDI file the user chose from the mood menu, as a dropped file's.
    std::function<void (const juce::File& file)> analyseAudio;
    // Starts listening to the host's side chain (the plug-in, when it has an input bus).
    std::function<void()> startSideChain;

    std::function<void()> randomChain;
    std::function<void()> clearChain;

    std::function<void()> showHostMenu; // the application's instrument plug-in
    std::function<void()> openHostWindow;

    std::function<void (juce::Component& button)> showScoreLayoutMenu;
    std::function<void (juce::Component& button)> showScoreExportMenu;
};
} // namespace panel
