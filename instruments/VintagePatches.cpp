/*
 * Stores the vintage patches and renders the voice that plays them. The table is written field by
 * field and transposed at compile time into one struct per patch. Starting a note selects a patch
 * and leaves its address, pitch ratios, phases, envelope and cleared filter states in the voice;
 * the sample code then reads and advances that state, refreshing the filter every eighth sample. A
 * note therefore has to be started before a sample is asked for, with outputRate and noteVelocity
 * already set.
 */
#include "instruments/VintagePatches.h"

#include "instruments/SynthVoice.h"

#include <algorithm>
#include <cmath>

namespace synth
{
namespace
{
constexpr int vintageFieldCount = 33;

// The patches as they are usually written down: one line per field, one column per patch.
constexpr float vintageColumns[vintageFieldCount][vintagePatchCount] = {
    // field                                columns: patch 0, 1, 2, ...
    /*  0 waveform                     */ { 2, 0, 0, 0, 0, 0, 0, 2, 0, 2, 3, 0, 0, 0 },
    /*  1 osc2Waveform                 */ { 0, 0, 0, 0, 1, 0, 0, 0, 1, 2, 4, 1, 2, 0 },
    /*  2 osc2Level                    */ { 0.6f, 0.8f, 0.9f, 1, 0.7f, 0, 0, 0.8f, 0.7f, 0, 0.15f, 0.8f, 0.7f, 1 },
    /*  3 osc2Semitones                */ { 0, 12, 0.07f, 0.1f, -12, 0, 0, -12, 0.08f, 0, 0, 7.02f, 0.05f, 0.12f },
    /*  4 unisonVoices                 */ { 2, 3, 2, 2, 1, 1, 7, 4, 1, 1, 1, 3, 2, 2 },
    /*  5 detuneCents                  */ { 9, 22, 7, 12, 0, 0, 28, 30, 0, 0, 0, 18, 10, 8 },
    /*  6 stereoWidth                  */ { 0.9f, 1, 0.5f, 0.8f, 0, 0, 1, 1, 0, 0, 0, 0.8f, 0.9f, 1 },
    /*  7 subLevel                     */ { 0.3f, 0, 0, 0.2f, 0.5f, 0, 0.3f, 0.4f, 0, 0, 0, 0, 0.2f, 0.2f },
    /*  8 pulseWidth                   */ { 0.45f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.3f, 0.5f, 0.125f, 0.5f, 0.5f, 0.35f, 0.5f },
    /*  9 pwmRate (Hz)                 */ { 0.6f, 0, 0, 0, 0, 0, 0, 4, 0, 0, 0, 0, 0.3f, 0 },
    /* 10 pwmDepth                     */ { 0.15f, 0, 0, 0, 0, 0, 0, 0.2f, 0, 0, 0, 0, 0.2f, 0 },
    /* 11 cutoff (Hz)                  */ { 1100, 3200, 450, 2400, 220, 300, 6000, 2800, 1500, 16000, 16000, 700, 500, 700 },
    /* 12 resonance                    */ { 0.15f, 0.05f, 0.2f, 0.1f, 0.3f, 0.82f, 0.08f, 0.2f, 0.3f, 0, 0, 0.35f, 0.45f, 0.25f },
    /* 13 envAmount (octaves)          */ { 1, 0, 2.6f, 0.8f, 2.4f, 3, 0, 0.5f, 1.6f, 0, 0, 2.8f, 0.4f, 1.6f },
    /* 14 keyTracking                  */ { 0.3f, 0.2f, 0.4f, 0.3f, 0.5f, 0.4f, 0.2f, 0.2f, 0.5f, 0, 0, 0.3f, 0.3f, 0.3f },
    /* 15 velocityAmount               */ { 0.6f, 0.4f, 1, 0.6f, 1.2f, 1.6f, 0.4f, 0.4f, 0.8f, 0, 0, 1, 0.4f, 1.2f },
    /* 16 filterAttack (s)             */ { 0.6f, 0.01f, 0.06f, 0.005f, 0.002f, 0.001f, 0.01f, 0.01f, 0.004f, 0.001f, 0.001f, 0.001f, 0.8f, 0.35f },
    /* 17 filterDecay (s)              */ { 1.2f, 0.1f, 0.5f, 0.3f, 0.28f, 0.22f, 0.1f, 0.4f, 0.35f, 0.1f, 0.1f, 0.18f, 1, 1.5f },
    /* 18 filterSustain                */ { 0.5f, 1, 0.45f, 0.6f, 0.2f, 0, 1, 0.7f, 0.5f, 1, 1, 0.1f, 0.6f, 0.55f },
    /* 19 filterRelease (s)            */ { 1.2f, 0.5f, 0.3f, 0.2f, 0.1f, 0.1f, 0.4f, 0.3f, 0.2f, 0.1f, 0.1f, 0.1f, 1, 1.5f },
    /* 20 ampAttack (s)                */ { 0.45f, 0.28f, 0.04f, 0.004f, 0.002f, 0.002f, 0.01f, 0.01f, 0.004f, 0.001f, 0.002f, 0.002f, 0.6f, 0.25f },
    /* 21 ampDecay (s)                 */ { 0.5f, 0.3f, 0.3f, 0.2f, 0.2f, 0.3f, 0.2f, 0.2f, 0.2f, 0.1f, 1.2f, 0.35f, 0.5f, 0.8f },
    /* 22 ampSustain                   */ { 0.9f, 1, 0.9f, 1, 1, 0.85f, 1, 1, 0.95f, 0.8f, 0.35f, 0, 0.9f, 0.9f },
    /* 23 ampRelease (s)               */ { 1.3f, 0.7f, 0.3f, 0.25f, 0.12f, 0.08f, 0.45f, 0.3f, 0.18f, 0.06f, 0.25f, 0.15f, 1.6f, 1.8f },
    /* 24 pitchEnvSemitones            */ { 0, 0, 0, 0, 0, 0, 0, -7, 0, 0, 12, 0, 0, 0 },
    /* 25 pitchEnvTime                 */ { 0, 0, 0, 0, 0, 0, 0, 0.18f, 0, 0, 0.04f, 0, 0, 0 },
    /* 26 vibratoRate (Hz)             */ { 0, 5.5f, 5, 0, 0, 0, 0, 0, 5.5f, 0, 0, 0, 0, 5 },
    /* 27 vibratoCents                 */ { 0, 6, 5, 0, 0, 0, 0, 0, 12, 0, 0, 0, 0, 9 },
    /* 28 vibratoDelay (s)             */ { 0, 0.2f, 0.4f, 0, 0, 0, 0, 0, 0.35f, 0, 0, 0, 0, 0.6f },
    /* 29 filterLfoRate (Hz)           */ { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0.12f, 0 },
    /* 30 filterLfoDepth (octaves)     */ { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2.2f, 0 },
    /* 31 drive                        */ { 1, 1, 1.3f, 1.2f, 1.8f, 2.2f, 1, 1.5f, 1.6f, 1, 1.4f, 1.6f, 1.1f, 1.2f },
    /* 32 level                        */ { 0.13f, 0.1f, 0.14f, 0.13f, 0.21f, 0.2f, 0.08f, 0.09f, 0.15f, 0.11f, 0.33f, 0.14f, 0.13f, 0.12f },
};

constexpr VintagePatch vintageColumn (int p)
{
    const auto f = [p] (int field)
    { return vintageColumns[field][p]; };
    // The braces fill the struct by position, so the row numbers have to follow its member order;
    // two swapped float rows would still compile. The casts are needed because braces refuse to
    // narrow a float to an integer.
    return VintagePatch { (int32_t) f (0), (int32_t) f (1), f (2), f (3), (int32_t) f (4), f (5), f (6),
                          f (7), f (8), f (9), f (10), f (11), f (12), f (13), f (14), f (15), f (16),
                          f (17), f (18), f (19), f (20), f (21), f (22), f (23), f (24), f (25), f (26),
                          f (27), f (28), f (29), f (30), f (31), f (32) };
}
} // namespace

// A new patch needs a value in every row above, a higher vintagePatchCount and a line here; a
// forgotten line would leave an all-zero patch.
constexpr VintagePatch vintagePatches[vintagePatchCount] = {
    vintageColumn (0),
    vintageColumn (1),
    vintageColumn (2),
    vintageColumn (3),
    vintageColumn (4),
    vintageColumn (5),
    vintageColumn (6),
    vintageColumn (7),
    vintageColumn (8),
    vintageColumn (9),
    vintageColumn (10),
    vintageColumn (11),
    vintageColumn (12),
    vintageColumn (13),
};

const VintagePatch& vintagePatchFor (int patch) noexcept
{
    // Patch 20 gives row 13 and patch -3 gives row 0.
    return vintagePatches[std::clamp (patch, 0, vintagePatchCount - 1)];
}

//==============================================================================
// The vintage engine of the voice: up to seven detuned unison oscillators spread over the stereo
// field, a second oscillator, a square sub-oscillator, two filter lanes and drive.

void Voice::startVintage (int midiNote, int patch) noexcept
{
    const auto& p = vintagePatchFor (patch);
    vintagePatch = &p;
    unisonCount = std::clamp (p.unisonVoices, 1, 7);

    auto& random = synthesisRandom();

    // Random phases keep the detuned copies from starting in step. The order of the draws in this
    // method decides which phase gets which number, so changing it changes what a given seed
    // produces.
    for (auto& osc : unison)
        osc.phase = random.nextFloat();

    osc2.phase = random.nextFloat();
    sub.phase = 0.0f;
    filterState[0] = filterState[1] = 0.0f;
    filterStateRight[0] = filterStateRight[1] = 0.0f;

    filterEnvelope.setSampleRate (outputRate);
    filterEnvelope.setParameters ({ p.filterAttack, p.filterDecay, p.filterSustain, p.filterRelease });
    filterEnvelope.reset();
    filterEnvelope.noteOn();

    filterLfoPhase = random.nextFloat();
    pwmPhase = random.nextFloat();
    pitchEnvLevel = 1.0f;
    // About 6% of the offset is left after pitchEnvTime, since exp(-1 / 0.35) is 0.057: patch 7
    // starts 7 semitones low and is 0.4 low after 0.18 s. With a factor of 0 the offset lasts one
    // sample.
    pitchEnvFactor = p.pitchEnvTime > 0.0f ? decayFactor (0.35 * p.pitchEnvTime, outputRate) : 0.0f;
    noteNumber = midiNote;
    stereo = p.unisonVoices > 1 && p.stereoWidth > 0.0f;

    const int n = unisonCount;

    for (int j = 0; j < n; ++j)
    {
        // Runs evenly from -1 to 1, so detuneCents is the distance between the outermost voices:
        // patch 1, with 3 voices and 22 cents, gets -11, 0 and +11. A single voice stays in tune,
        // without a division by zero.
        const float spread = n >= 2 ? 2.0f * (float) j / (float) (n - 1) - 1.0f : 0.0f;
        unisonRatios[j] = std::exp2 (spread * p.detuneCents / 2.0f / 1200.0f);
    }

    osc2Ratio = std::exp2 (p.osc2Semitones / 12.0f);
    driveNormal = p.drive > 1.0f ? std::tanh (p.drive) : 1.0f;

    // The filter's first due update is the 8th sample; starting from the note's own settings keeps
    // the first samples from running through the coefficients of the voice's previous note.
    updateVintageFilter (0.0f);

    gain = p.level;
    setEnvelope (p.ampAttack, p.ampDecay, p.ampSustain, p.ampRelease);
}

void Voice::updateVintageFilter (float e) noexcept
{
    const auto& p = *vintagePatch;
    // The modulation adds up in octaves, with note 60 and velocity 0.6 as neutral points. Patch 2
    // at note 72, velocity 0.6 and e = 1 gets 2.6 + 0.4 + 0 = 3 octaves: 450 Hz becomes 3600 Hz.
    float x = e * p.envAmount + (float) (noteNumber - 60) * p.keyTracking / 12.0f + (noteVelocity - 0.6f) * p.velocityAmount;

    // The cosine term runs from 0 to 1, so this LFO raises the cutoff and never lowers it.
    if (p.filterLfoDepth > 0.0f)
        x += p.filterLfoDepth * (1.0f - std::cos (twoPi * filterLfoPhase)) / 2.0f;

    const float fc = std::max (std::min (p.cutoff * std::exp2 (x), (float) (0.45 * outputRate)), 30.0f);
    // Damping falls as resonance rises: 0 gives 1.67 and 0.82 gives 0.125. The 0.6 keeps the
    // divisor above zero without resonance.
    const float k = 1.0f / (9.0f * p.resonance + 0.6f);
    setFilterCoefficients (filterCoefficients, fc, k, outputRate);

    for (int i = 0; i < 3; ++i)
        filterCoefficientsRight[i] = filterCoefficients[i];
}

// Returns the left sample and hands out the right one through the reference and rightSample. Each
// call moves the phases and envelopes on by one step, so it has to run once per output sample. The
// time t is in seconds; sampleCounter is read here but not advanced.
float Voice::vintageSample (float t, float& right) noexcept
{
    const auto& p = *vintagePatch;

    float m = 1.0f;

    if (p.pitchEnvSemitones != 0.0f)
    {
        m = std::exp2 (p.pitchEnvSemitones * pitchEnvLevel / 12.0f);
        pitchEnvLevel *= pitchEnvFactor;
    }

    // The depth fades in over half a second after the delay, so the pitch doesn't jump: patch 1
    // has 3 of its 6 cents at 0.45 s and all of them from 0.7 s.
    if (p.vibratoCents > 0.0f && t > p.vibratoDelay)
        m *= std::exp2 (std::sin (twoPi * p.vibratoRate * t) * p.vibratoCents * std::min (2.0f * (t - p.vibratoDelay), 1.0f) / 1200.0f);

    float w = p.pulseWidth;

    if (p.pwmDepth > 0.0f)
    {
        w = std::clamp (p.pulseWidth + p.pwmDepth * std::sin (twoPi * pwmPhase), 0.05f, 0.95f);
        pwmPhase = advance (pwmPhase, (float) (p.pwmRate / outputRate));
    }

    const float b = (float) (m * frequency / outputRate);
    const int n = unisonCount;
    float left = 0.0f;
    right = 0.0f;

    for (int j = 0; j < n; ++j)
    {
        unison[j].increment = unisonRatios[j] * b;
        const float s = polyBlepOscillator (unison[j], p.waveform, w);
        // The right channel's share of this voice. Even voices lean left and odd ones right: at
        // width 0.5, voice 0 sends 0.25 to the right and 0.75 to the left.
        const float r = n == 1 ? 0.5f : ((j & 1) != 0 ? 0.5f + p.stereoWidth / 2.0f : 0.5f - p.stereoWidth / 2.0f);
        right += r * s;
        left += (1.0f - r) * s;
    }

    // The 2 makes up for the half share of a centred voice, so one voice keeps its full level. The
    // root allows for detuned voices adding up by power rather than amplitude.
    const float unisonScale = 2.0f / std::sqrt ((float) n);
    left *= unisonScale;
    right *= unisonScale;

    if (p.osc2Level > 0.0f)
    {
        osc2.increment = osc2Ratio * b;
        const float s = p.osc2Level * polyBlepOscillator (osc2, p.osc2Waveform, w);
        left += s;
        right += s;
    }

    if (p.subLevel > 0.0f)
    {
        sub.increment = b / 2.0f;
        const float s = p.subLevel * polyBlepOscillator (sub, squareWave, w);
        left += s;
        right += s;
    }

    // Steps on every sample, even if the filter is bypassed or not due, so the envelope keeps its
    // timing.
    const float e = filterEnvelope.getNextSample();
    const bool filtered = p.cutoff < 15000.0f;

    if (filtered && sampleCounter % 8 == 0)
        updateVintageFilter (e);

    if (p.filterLfoRate > 0.0f)
        filterLfoPhase = advance (filterLfoPhase, (float) (p.filterLfoRate / outputRate));

    if (filtered)
    {
        left = runFilter (filterState, filterCoefficients, left);
        right = runFilter (filterStateRight, filterCoefficientsRight, right);
    }

    // Dividing by tanh(drive) maps an input of 1 back to 1 while quieter input is lifted: at drive
    // 2.2, 0.5 becomes about 0.82.
    if (p.drive > 1.0f)
    {
        left = std::tanh (left * p.drive) / driveNormal;
        right = std::tanh (right * p.drive) / driveNormal;
    }

    if (!stereo)
        right = left;

    rightSample = right;
    return left;
}

} // namespace synth
