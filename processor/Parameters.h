#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>

// The 54 host-visible parameters and the choice lists behind them. The choice-list functions give
// their texts in the calling thread's interface language; the layout is always built in English, so
// hosts see English names whatever language the interface speaks.
namespace params
{
inline constexpr int parameterCount = 54;

// The parameter ids, each spelled once: the table, the bindings and every lookup by id use these.
namespace id
{
#define QL_PARAMETER_ID(name) inline constexpr const char* name = #name;
QL_PARAMETER_ID (key)
QL_PARAMETER_ID (mode)
QL_PARAMETER_ID (style)
QL_PARAMETER_ID (octave)
QL_PARAMETER_ID (timeSig)
QL_PARAMETER_ID (velocity)
QL_PARAMETER_ID (bassVelocity)
QL_PARAMETER_ID (melody)
QL_PARAMETER_ID (voiceLead)
QL_PARAMETER_ID (sync)
QL_PARAMETER_ID (chordsOn)
QL_PARAMETER_ID (chordSound)
QL_PARAMETER_ID (melodySound)
QL_PARAMETER_ID (bassSound)
QL_PARAMETER_ID (bassStyle)
QL_PARAMETER_ID (recordChords)
QL_PARAMETER_ID (recordMelody)
QL_PARAMETER_ID (autoMelody)
QL_PARAMETER_ID (tempo)
QL_PARAMETER_ID (melIntensity)
QL_PARAMETER_ID (melComplexity)
QL_PARAMETER_ID (melSeed)
QL_PARAMETER_ID (melRhythm)
QL_PARAMETER_ID (voicing)
QL_PARAMETER_ID (underMelody)
QL_PARAMETER_ID (drumsOn)
QL_PARAMETER_ID (drumKit)
QL_PARAMETER_ID (drumStyle)
QL_PARAMETER_ID (drumComplexity)
QL_PARAMETER_ID (drumVolume)
QL_PARAMETER_ID (chordLo)
QL_PARAMETER_ID (chordHi)
QL_PARAMETER_ID (bassLo)
QL_PARAMETER_ID (bassHi)
QL_PARAMETER_ID (melLo)
QL_PARAMETER_ID (melHi)
QL_PARAMETER_ID (melodyVolume)
QL_PARAMETER_ID (reverb)
QL_PARAMETER_ID (swing)
QL_PARAMETER_ID (humanize)
QL_PARAMETER_ID (midiOut)
QL_PARAMETER_ID (recordBass)
QL_PARAMETER_ID (humanizeVel)
QL_PARAMETER_ID (whiteChords)
QL_PARAMETER_ID (whiteChordsAdd)
QL_PARAMETER_ID (midiOutChords)
QL_PARAMETER_ID (midiChChords)
QL_PARAMETER_ID (midiOutBass)
QL_PARAMETER_ID (midiChBass)
QL_PARAMETER_ID (midiOutMelody)
QL_PARAMETER_ID (midiChMelody)
QL_PARAMETER_ID (midiOutDrums)
QL_PARAMETER_ID (midiChDrums)
QL_PARAMETER_ID (dawBars)
#undef QL_PARAMETER_ID
} // namespace id

// The output parts in the order every per-part list uses: Chords 0, Bass 1, Melody 2, Drums 3.
inline constexpr int partCount = 4;
inline constexpr const char* partIdSuffixes[partCount] { "Chords", "Bass", "Melody", "Drums" };
inline constexpr const char* partOutputIds[partCount] { id::midiOutChords, id::midiOutBass, id::midiOutMelody, id::midiOutDrums };
inline constexpr const char* partChannelIds[partCount] { id::midiChChords, id::midiChBass, id::midiChMelody, id::midiChDrums };
inline constexpr int defaultPartChannels[partCount] { 1, 2, 3, 10 };

// The raw values the processor reads, lock-free, on every thread. Bound once, from the same table
// that builds the layout.
struct Values
{
    std::atomic<float>*key = nullptr, *mode = nullptr, *style = nullptr, *octave = nullptr, *timeSig = nullptr,
    *velocity = nullptr, *melody = nullptr, *voiceLead = nullptr, *sync = nullptr, *dawBars = nullptr,
    *chordsOn = nullptr, *chordSound = nullptr, *melodySound = nullptr, *melodyVolume = nullptr,
    *reverb = nullptr, *swing = nullptr, *humanize = nullptr, *humanizeVel = nullptr, *whiteChords = nullptr;
    std::atomic<float>*bassSound = nullptr, *bassStyle = nullptr, *recordChords = nullptr, *recordBass = nullptr,
    *recordMelody = nullptr;
    std::atomic<float>*chordLo = nullptr, *chordHi = nullptr, *bassLo = nullptr, *bassHi = nullptr, *melLo = nullptr,
    *melHi = nullptr, *autoMelody = nullptr, *tempo = nullptr;
    std::atomic<float>*melIntensity = nullptr, *melComplexity = nullptr, *melSeed = nullptr, *melRhythm = nullptr,
    *bassVelocity = nullptr, *voicing = nullptr, *underMelody = nullptr, *drumsOn = nullptr,
    *drumKit = nullptr, *drumStyle = nullptr, *drumComplexity = nullptr, *drumVolume = nullptr,
    *midiOut = nullptr;
    std::array<std::atomic<float>*, partCount> midiOutPart {}, midiChPart {};
    std::atomic<float>* whiteChordsAdd = nullptr;
};

juce::AudioProcessorValueTreeState::ParameterLayout buildParameterLayout();

/** Points every member of `values` at its parameter's raw value. Returns the number bound: every
    id of the table is looked up, so anything short of parameterCount names a missing parameter. */
int bindValues (Values& values, juce::AudioProcessorValueTreeState& state);

juce::StringArray modeNames();
juce::StringArray styleNames();
juce::StringArray timeSignatureNames();
juce::StringArray snapModeNames();
juce::StringArray soundNames();
juce::StringArray melodyRhythmNames();
juce::StringArray voicingNames();
juce::StringArray drumKitNames();
} // namespace params
