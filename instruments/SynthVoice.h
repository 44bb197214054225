#pragma once

#include "instruments/FmPatches.h"
#include "instruments/SampleBank.h"
#include "instruments/Synthesis.h"
#include "instruments/VintagePatches.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <cstdint>

namespace synth
{

// The one sound of the built-in synthesisers: every note, every channel.
class Sound : public juce::SynthesiserSound
{
public:
    bool appliesToNote (int) override { return true; }
    bool appliesToChannel (int) override { return true; }
};

// The voice of the built-in instruments. At every note start it reads its sound parameter and
// plays the row's loaded sample set, or, while the row has none (or is synthesised only), the
// synthesis algorithm of the row's category. Audio thread only; no locks, no allocation.
class Voice : public juce::SynthesiserVoice
{
public:
    // soundParameter: the current value of the sound choice this voice follows (a table index,
    // plus indexOffset). bank may be null: sampled rows then always synthesise.
    Voice (const std::atomic<float>* soundParameter, const SampleBank* bank, int indexOffset) noexcept;

    bool canPlaySound (juce::SynthesiserSound*) override;
    void startNote (int midiNoteNumber, float velocity, juce::SynthesiserSound*, int currentPitchWheelPosition) override;
    void stopNote (float velocity, bool allowTailOff) override;
    void pitchWheelMoved (int) override {}
    void controllerMoved (int, int) override {}
    void renderNextBlock (juce::AudioBuffer<float>& outputBuffer, int startSample, int numSamples) override;
    using juce::SynthesiserVoice::renderNextBlock;

    // What the current (or last) note chose, for inspection.
    const SampleSet* noteSet() const noexcept { return set; }
    int noteZone() const noexcept { return zone; }
    int noteLayer() const noexcept { return layer; }
    int noteCategory() const noexcept { return category; }
    float noteGain() const noexcept { return gain; }
    bool noteIsStereo() const noexcept { return stereo; }
    int noteUnisonCount() const noexcept { return unisonCount; }
    double noteIncrement() const noexcept { return increment; }

private:
    // Synthesis path (categories 0-7 in Synthesis.cpp, 8 in VintagePatches.cpp, 9 in FmPatches.cpp).
    void startSynthesis (int midiNote, const InstrumentDef& row) noexcept;
    void startCategory (int midiNote) noexcept;
    void startVintage (int midiNote, int patch) noexcept;
    void startFm (int midiNote, int patch) noexcept;
    void setEnvelope (float attack, float decay, float sustain, float release) noexcept;
    float synthesiseSample (float& right) noexcept; // left value; right differs only for a stereo vintage note
    float categorySample (float t) noexcept;
    float vintageSample (float t, float& right) noexcept;
    float fmSample() noexcept;
    void startSampled (int midiNote, float velocity, const InstrumentDef& row) noexcept;

    // Shell.
    const std::atomic<float>* soundParameter;
    const SampleBank* bank;
    int32_t indexOffset;
    const SampleSet* set = nullptr;
    int32_t zone = 0;
    int32_t layer = 0;
    float rightSample = 0.0f;
    double position = 0.0;
    double increment = 0.0;
    bool finished = false;
    int32_t category = 0;
    double outputRate = 44100.0;
    float frequency = 440.0f;
    float noteVelocity = 0.0f;
    float gain = 0.0f;
    int64_t sampleCounter = 0;
    juce::ADSR envelope;

    // Fixed algorithms.
    struct Partial
    {
        float c = 1.0f, s = 0.0f, cr = 1.0f, sr = 0.0f;
    };

    Oscillator oscillators[3];
    Partial partials[10];
    float partialAmplitude[10] = {};
    float partialDecay[10] = {};
    int32_t partialCount = 0;
    float filterState[2] = {};
    float filterCoefficients[3] = {};
    float fmPhases[3] = {};
    float decayLevels[3] = {};
    float decayFactors[3] = {};

    // Patch voices.
    const VintagePatch* vintagePatch = nullptr;
    const FmPatch* fmPatch = nullptr;
    Oscillator unison[7];
    Oscillator osc2;
    Oscillator sub;
    float filterStateRight[2] = {};
    float filterCoefficientsRight[3] = {};
    juce::ADSR filterEnvelope;
    int32_t unisonCount = 1;
    int32_t noteNumber = 60;
    float filterLfoPhase = 0.0f, pwmPhase = 0.0f;
    float pitchEnvLevel = 1.0f, pitchEnvFactor = 0.0f;
    bool stereo = false;

    // Per-note constants of a vintage note, worked out once at its start instead of per sample.
    float unisonRatios[7] = {};
    float osc2Ratio = 1.0f;
    float driveNormal = 1.0f;

    void updateVintageFilter (float filterEnvelopeValue) noexcept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Voice)
};

} // namespace synth
