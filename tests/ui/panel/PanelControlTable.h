/*
 * Names the main panel's parameter-driven controls as a table and supplies the helpers that drive
 * and watch the parameters behind them. A test walks boundControls(), reaches each live control
 * through its get function and finds the parameter by parameterId. It then moves the parameter
 * with setFromHost(), reads it back with plainValue(), or acts on the control while a GestureLog
 * notes what the parameter hears. Values go in and out in the parameter's own units; the
 * conversion to JUCE's 0 to 1 range stays inside the two helpers.
 */
#pragma once

#include "processor/Parameters.h"
#include "tests/ui/panel/PanelTestSupport.h"
#include "ui/panel/MainPanel.h"

#include <algorithm>
#include <string>
#include <vector>

namespace testsupport
{
// One control of the main panel that a parameter drives, by its member name.
struct BoundControl
{
    // Tells a caller which JUCE class it may cast the result of get to, since get returns a plain
    // Component.
    enum class Kind
    {
        combo,
        slider,
        toggle
    };

    const char* name;
    const char* parameterId;
    Kind kind;
    // True in the tempo row alone. The table is the same for either build, so a caller that walks
    // it for the plug-in has to check this flag itself.
    bool applicationOnly;
    // A lambda without captures converts to this plain function pointer, so a row holds no panel
    // and can be used on whichever panel is alive.
    juce::Component& (*get) (panel::MainPanel&);
};

// The member name becomes both the printed name and the access in the lambda, so the two cannot
// drift apart, and a renamed member or id stops the build.
#define QL_BOUND(member, parameter, kind, applicationOnly)                         \
    BoundControl                                                                   \
    {                                                                              \
#member, params::id::parameter, BoundControl::Kind::kind, applicationOnly, \
            [](panel::MainPanel & p) -> juce::Component& { return p.member; }      \
    }

// Every parameter-bound control of the panel, in the order the panel builds them.
inline const std::vector<BoundControl>& boundControls()
{
    // Built on the first call and kept until the program ends, so references to its rows stay
    // valid.
    static const std::vector<BoundControl> table {
        QL_BOUND (keyBox, key, combo, false),
        QL_BOUND (modeBox, mode, combo, false),
        QL_BOUND (timeSigBox, timeSig, combo, false),
        QL_BOUND (melodyModeBox, melody, combo, false),
        QL_BOUND (chordSoundBox, chordSound, combo, false),
        QL_BOUND (melodySoundBox, melodySound, combo, false),
        QL_BOUND (bassSoundBox, bassSound, combo, false),
        QL_BOUND (bassStyleBox, bassStyle, combo, false),
        QL_BOUND (chordVolumeSlider, velocity, slider, false),
        QL_BOUND (bassVolumeSlider, bassVelocity, slider, false),
        QL_BOUND (melodyVolumeSlider, melodyVolume, slider, false),
        QL_BOUND (reverbSlider, reverb, slider, false),
        QL_BOUND (swingSlider, swing, slider, false),
        QL_BOUND (humanizeSlider, humanize, slider, false),
        QL_BOUND (humanizeVelSlider, humanizeVel, slider, false),
        QL_BOUND (voiceLeadToggle, voiceLead, toggle, false),
        QL_BOUND (syncToggle, sync, toggle, false),
        QL_BOUND (chordsOnToggle, chordsOn, toggle, false),
        QL_BOUND (recordChordsToggle, recordChords, toggle, false),
        QL_BOUND (recordBassToggle, recordBass, toggle, false),
        QL_BOUND (autoMelodyToggle, autoMelody, toggle, false),
        QL_BOUND (recordMelodyToggle, recordMelody, toggle, false),
        QL_BOUND (tempoSlider, tempo, slider, true),
        QL_BOUND (melIntensitySlider, melIntensity, slider, false),
        QL_BOUND (melComplexitySlider, melComplexity, slider, false),
        QL_BOUND (drumsOnToggle, drumsOn, toggle, false),
        QL_BOUND (drumKitBox, drumKit, combo, false),
        QL_BOUND (drumStyleBox, drumStyle, combo, false),
        QL_BOUND (drumComplexitySlider, drumComplexity, slider, false),
        QL_BOUND (drumVolumeSlider, drumVolume, slider, false),
        QL_BOUND (voicingBox, voicing, combo, false),
        QL_BOUND (underMelodyToggle, underMelody, toggle, false),
        QL_BOUND (whiteChordsToggle, whiteChords, toggle, false),
        QL_BOUND (whiteChordsAddToggle, whiteChordsAdd, toggle, false),
    };
    return table;
}

#undef QL_BOUND

// A parameter's value in its own units (a choice index, a level, a tempo).
inline float plainValue (juce::RangedAudioParameter& parameter)
{
    // getValue() is normalised: for a range of 0 to 127 a stored 0.5 reads as 63.5 here, before
    // any snapping the range does.
    return parameter.convertFrom0to1 (parameter.getValue());
}

// Sets a parameter the way a host does: no gesture.
inline void setFromHost (juce::RangedAudioParameter& parameter, float plain)
{
    // Listeners are called before this returns, so a test can look at the parameter right after
    // it.
    parameter.setValueNotifyingHost (parameter.convertTo0to1 (plain));
}

// What a parameter heard, in order: "begin", "value", "end".
class GestureLog : private juce::AudioProcessorParameter::Listener
{
public:
    // Keeps a reference and registers itself, so the parameter has to outlive the log.
    explicit GestureLog (juce::RangedAudioParameter& p) : parameter (p) { parameter.addListener (this); }
    ~GestureLog() override { parameter.removeListener (this); }

    // Open to the tests, which clear it between steps to look at one change at a time.
    std::vector<std::string> events;

    // A change that came as one complete gesture with at least one value inside it.
    bool wasOneGesture() const
    {
        // "begin, value, value, end" passes. "begin, end" is too short, and "begin, value, end,
        // begin, value, end" fails on its second begin.
        return events.size() >= 3 && events.front() == "begin" && events.back() == "end" && std::count (events.begin(), events.end(), "begin") == 1;
    }

private:
    void parameterValueChanged (int, float) override { events.push_back ("value"); }
    void parameterGestureChanged (int, bool starting) override { events.push_back (starting ? "begin" : "end"); }

    juce::RangedAudioParameter& parameter;
};
} // namespace testsupport
