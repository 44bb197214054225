#pragma once

#include <cstdint>

namespace synth
{

// One patch of the virtual analogue voice (category 8). 33 fields of 4 bytes, in this order;
// waveforms are polyBlepOscillator numbers (0 saw, 1 square, 2 pulse, 3 sine, other triangle).
struct VintagePatch
{
    int32_t waveform;
    int32_t osc2Waveform;
    float osc2Level;
    float osc2Semitones;
    int32_t unisonVoices;
    float detuneCents;
    float stereoWidth;
    float subLevel;
    float pulseWidth;
    float pwmRate; // Hz
    float pwmDepth;
    float cutoff; // Hz; 15000 or more: no filter
    float resonance;
    float envAmount; // octaves
    float keyTracking;
    float velocityAmount;
    float filterAttack; // s
    float filterDecay; // s
    float filterSustain;
    float filterRelease; // s
    float ampAttack; // s
    float ampDecay; // s
    float ampSustain;
    float ampRelease; // s
    float pitchEnvSemitones;
    float pitchEnvTime; // s
    float vibratoRate; // Hz
    float vibratoCents;
    float vibratoDelay; // s
    float filterLfoRate; // Hz
    float filterLfoDepth; // octaves
    float drive;
    float level;
};

static_assert (sizeof (VintagePatch) == 33 * 4, "a vintage patch is 33 fields of 4 bytes");

inline constexpr int vintagePatchCount = 14;

// Rows by patch number: 0 Juno pad, 1 Solina strings, 2 Prophet brass, 3 OB jump brass, 4 Moog bass,
// 5 acid 303, 6 JP-8000 supersaw, 7 Hoover, 8 Minimoog lead, 9 8-bit, 10 808 sub, 11 rave stab,
// 12 Oxygène sweep, 13 CS-80 pad.
extern const VintagePatch vintagePatches[vintagePatchCount];

// The row for a table entry's patch number, clamped to the valid rows.
const VintagePatch& vintagePatchFor (int patch) noexcept;

} // namespace synth
