#pragma once

#include "core/DrumSounds.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

namespace drums
{
struct Kit;
}

// The application's drum sampler: a fixed pool of voices that play the loaded kit's sound buffers
// to their end (or to the end of a hi-hat choke). Audio thread only; no allocation.
namespace mixing
{

struct DrumVoice
{
    const juce::AudioBuffer<float>* sample = nullptr; // a sound buffer of the loaded kit; null: idle
    int sound = 0; // drum sound index 0..16
    double position = 0.0; // in kit samples; negative before the hit starts
    float gain = 0.0f; // from the velocity
    float chokeLevel = 1.0f;
    bool choking = false;
};

inline constexpr int drumVoiceCount = 48;
using DrumVoices = std::array<DrumVoice, drumVoiceCount>;
using DrumRoundRobin = std::array<int, theory::drumSoundCount>;

// Kit sounds are stored at this rate whatever the device's rate.
inline constexpr double kitSampleRate = 44100.0;

// The drum sound a General MIDI drum note plays, or -1 for none (notes outside 35..82 included).
int drumNoteSound (int note) noexcept;

// Starts a hit of `sound` at MIDI velocity `velocity`, `samplePosition` samples into the block:
// picks the velocity layer and the next round-robin take, lets a closed or pedal hi-hat choke the
// open hi-hats, and takes the first idle voice (else the oldest). A missing buffer starts nothing.
void startDrumHit (DrumVoices& voices, DrumRoundRobin& roundRobin, const drums::Kit& kit,
                   int sound, int velocity, int samplePosition) noexcept;

// Adds `numSamples` of every playing voice into `left` and `right`, at `level`, stepping through
// the kit sounds by `increment` kit samples per output sample. Voices that end become idle.
void renderDrumVoices (DrumVoices& voices, float* left, float* right, int numSamples,
                       float level, double increment) noexcept;

bool anyDrumVoicePlays (const DrumVoices& voices) noexcept;

void silenceDrumVoices (DrumVoices& voices) noexcept;

// Time spent in each rendering stage, added up over blocks (benchmarks only).
struct StageTimes
{
    enum Stage
    {
        voices,
        drums,
        mix,
        reverb,
        clipAndMeter,
        count
    };
    std::array<juce::int64, count> ticks {};
    juce::int64 (*clock)() noexcept = nullptr; // null: the high-resolution tick counter
};

} // namespace mixing
