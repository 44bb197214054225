#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <cmath>
#include <cstdint>

namespace synth
{
inline constexpr float twoPi = juce::MathConstants<float>::twoPi;

// One step of an oscillator phase that runs from 0 to 1.
inline float advance (float phase, float increment) noexcept
{
    phase += increment;
    return phase - std::floor (phase);
}


// A phase accumulator: phase in [0, 1), increment in cycles per sample.
struct Oscillator
{
    float phase = 0.0f;
    float increment = 0.0f;
};

// Waveform numbers understood by polyBlepOscillator (anything else is a triangle).
enum Waveform : int32_t
{
    sawWave = 0,
    squareWave = 1,
    pulseWave = 2,
    sineWave = 3,
    triangleWave = 4
};

// Value of the oscillator at its current phase (band-limited with PolyBLEP for the saw, square
// and pulse), then advances the phase by one increment.
float polyBlepOscillator (Oscillator& osc, int waveform, float pulseWidth) noexcept;

// Per-sample factor of an exponential decay with time constant `seconds`.
float decayFactor (double seconds, double rate) noexcept;

// Low-pass state-variable filter (trapezoidal integration). Coefficients a1, a2, a3 in an array of 3,
// states s1, s2 in an array of 2, so a voice can keep them as plain members.
void setFilterCoefficients (float* coefficients, float cutoff, float damping, double rate) noexcept;
float runFilter (float* state, const float* coefficients, float input) noexcept;

// The cutoff limits of the fixed algorithms: at most 0.45 of the rate, at least 20 Hz.
float limitCutoff (float cutoff, double rate) noexcept;

// Envelope and gain of a fixed-algorithm category (0-7).
struct CategorySettings
{
    float attack, decay, sustain, release; // seconds, seconds, level, seconds
    float gain;
};

inline constexpr int fixedCategoryCount = 8;

//                                                   attack  decay  sustain release  gain
inline constexpr CategorySettings categorySettings[fixedCategoryCount] = {
    /* 0 piano          */ { 0.002f, 0.0f, 1.0f, 0.28f, 0.32f },
    /* 1 electric piano */ { 0.002f, 0.0f, 1.0f, 0.35f, 0.3f },
    /* 2 pad            */ { 0.55f, 1.0f, 0.8f, 1.3f, 0.14f },
    /* 3 strings        */ { 0.16f, 0.3f, 0.85f, 0.5f, 0.14f },
    /* 4 organ          */ { 0.006f, 0.0f, 1.0f, 0.07f, 0.16f },
    /* 5 pluck          */ { 0.001f, 0.0f, 1.0f, 0.15f, 0.22f },
    /* 6 lead           */ { 0.008f, 0.25f, 0.8f, 0.16f, 0.15f },
    /* 7 reed piano     */ { 0.001f, 0.0f, 1.0f, 0.28f, 0.25f },
};

// The random source of the synthesis start: the framework's generator (same sequence for the same
// seed), shared by every thread through one atomic state. It needs no per-thread storage, so its
// first use on a host's brand-new audio thread allocates nothing; draws never lock or wait.
// Reseeding it makes the next notes repeatable.
class SynthesisRandom
{
public:
    SynthesisRandom() noexcept;
    void setSeed (juce::int64 newSeed) noexcept { seed.store (newSeed, std::memory_order_relaxed); }
    int nextInt() noexcept;
    float nextFloat() noexcept;

private:
    std::atomic<juce::int64> seed;
};

SynthesisRandom& synthesisRandom() noexcept;

} // namespace synth
