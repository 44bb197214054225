#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// The 54 host-visible parameters and the choice lists behind them. The choice-list functions give
// their texts in the calling thread's interface language; the layout is always built in English, so
// hosts see English names whatever language the interface speaks.
namespace params
{
inline constexpr int parameterCount = 54;

juce::AudioProcessorValueTreeState::ParameterLayout buildParameterLayout();

juce::StringArray modeNames();
juce::StringArray styleNames();
juce::StringArray timeSignatureNames();
juce::StringArray snapModeNames();
juce::StringArray soundNames();
juce::StringArray melodyRhythmNames();
juce::StringArray voicingNames();
juce::StringArray drumKitNames();

// The output parts in the order every per-part list uses: Chords 0, Bass 1, Melody 2, Drums 3.
inline constexpr int partCount = 4;
inline constexpr const char* partIdSuffixes[partCount] { "Chords", "Bass", "Melody", "Drums" };
inline constexpr int defaultPartChannels[partCount] { 1, 2, 3, 10 };
} // namespace params
