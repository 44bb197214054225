#pragma once

#include <cstdint>
#include <vector>

namespace drums
{

// Every drum sound is made and kept at this rate, whatever the device runs at.
inline constexpr double drumSampleRate = 44100.0;

// The drum machines' only random source: a 32-bit linear congruential generator, so a kit is
// bit-identical on every load and on every platform.
struct DrumNoise
{
    uint32_t state = 0;

    explicit DrumNoise (uint32_t seed) noexcept : state (seed) {}

    // Steps once, then maps 15 bits of the state to [-1, 1).
    double next() noexcept
    {
        state = state * 1664525u + 1013904223u;
        return (double) ((state >> 9) & 0x7FFFu) * (1.0 / 16384.0) - 1.0;
    }
};

// Per-take figures shared by the machines and the sampled kits' generated layers.
inline double drumAmplitude (int layer) noexcept { return 0.42 + 0.29 * layer; }
inline double drumBrightness (int layer) noexcept { return 0.75 + 0.15 * layer; }
inline double drumPitchFactor (int take) noexcept { return take == 0 ? 1.0 : 1.012; }

// The kick: an accumulated sine swept from endHz + sweepHz down to endHz, with a noise click.
// The 909 flavour saturates its body.
struct KickRecipe
{
    int length;
    double endHz, sweepHz, pitchDecay, ampDecay;
    bool saturated;
    double clickLevel, clickDecay;
};

void synthesizeKick (std::vector<float>& out, const KickRecipe& recipe, double amplitude, double brightness,
                     uint32_t seed);

// Replaces `out` with one take of drum sound `sound` (0-16) of the 808 or 909 model: any model
// other than 909 is the 808. Mono, 44100 Hz, a fixed length per sound; out-of-table sounds give
// 441 samples of silence.
void synthesizeDrum (std::vector<float>& out, int model, int sound, int layer, int take);

// Six detuned square waves and noise under an exponential decay, high-passed twice: the hats,
// cymbals and jingles.
void metallicNoise (std::vector<float>& out, int count, uint32_t seed, double pitch, double decaySeconds,
                    double highPassHz, double gain);

// One-pole filters over a whole buffer, state starting at zero.
void highPass (float* samples, int count, double cornerHz) noexcept;
void lowPass (float* samples, int count, double cornerHz) noexcept;

} // namespace drums
