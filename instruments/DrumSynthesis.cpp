/*
 * Computes drum sounds as mono samples from sines, square waves and seeded noise. synthesizeDrum
 * gathers the model's figures and the layer's and take's shaping into one Strike, then switches on
 * the sound to a recipe that replaces the buffer. Some helpers size the buffer themselves, while
 * tom and bell fill whatever length they are handed, so their callers assign it first. Filters run
 * in place once the samples exist. Noise and oscillator state lives only within a call, and the
 * seed comes from sound, layer and take, so equal arguments give an equal buffer.
 */
#include "instruments/DrumSynthesis.h"

#include "core/DrumSounds.h"

#include <algorithm>
#include <cmath>

namespace drums
{
namespace
{
constexpr double twoPi = 6.283185307179586476925286766559;

double timeOf (int i) noexcept
{
    return (double) i / drumSampleRate;
}

// The phase comes straight from the time, so this suits a fixed pitch only. At 540 Hz and 1 ms,
// 0.54 cycles have passed, which is the low half.
double square (double hz, double t) noexcept
{
    const double cycles = hz * t;
    return cycles - std::floor (cycles) < 0.5 ? 1.0 : -1.0;
}

// A sine whose phase is summed sample by sample, so its frequency may change as it plays.
struct AccumulatedSine
{
    // Counted in cycles, not radians: 441 Hz adds 0.01 per sample.
    double phase = 0.0;

    double next (double hz) noexcept
    {
        phase += hz / drumSampleRate;
        return std::sin (twoPi * phase);
    }
};

// The two machines differ only in these figures.
struct Model
{
    // Pitches are in Hz and decays are time constants in seconds: a level falls to about 37% after
    // one of them.
    double kickStartHz, kickEndHz, kickPitchDecay, kickAmpDecay, kickClick, kickClickDecay;
    double snareNoiseHighPass, snareToneDecay, snareToneLevel, snareNoiseDecay;
    double openHatDecay;
};

//                               Fs     Fe   Tp     Ta    K     Tk      Fn      Dt    Lt    Dn    Dh
constexpr Model model808 { 125.0, 46.0, 0.05, 0.45, 0.08, 0.002, 1200.0, 0.09, 0.8, 0.10, 0.35 };
constexpr Model model909 { 170.0, 52.0, 0.035, 0.22, 0.25, 0.004, 1800.0, 0.06, 0.55, 0.13, 0.25 };

// Sounds 7, 8 and 15: each hit starts half again higher and settles within a few tens of ms.
void tom (std::vector<float>& out, double baseHz, double decay, double pitch, double amplitude, uint32_t seed)
{
    DrumNoise noise (seed);
    AccumulatedSine sine;

    // The length is the size the caller gave the buffer; an empty one stays empty.
    for (size_t i = 0; i < out.size(); ++i)
    {
        const double t = timeOf ((int) i);
        // A 95 Hz tom starts at 142.5 Hz and is down to about 112 Hz after 30 ms.
        const double s = sine.next (baseHz * pitch * (1.0 + 0.5 * std::exp (-t / 0.03)));
        const double n = noise.next();
        out[i] = (float) ((std::exp (-t / decay) * s + std::exp (-t / 0.004) * 0.1 * n) * amplitude);
    }
}

// Sounds 11 and 13: two squares, then one high-pass and one low-pass pass.
template <typename Envelope>
void bell (std::vector<float>& out, double hz1, double hz2, double amplitude, Envelope envelope, double highPassHz,
           double lowPassHz)
{
    for (size_t i = 0; i < out.size(); ++i)
    {
        const double t = timeOf ((int) i);
        // The two squares add up to -2, 0 or 2, so the factor 0.3 keeps the peak at 0.6 before the
        // amplitude.
        out[i] = (float) ((square (hz1, t) + square (hz2, t)) * 0.3 * amplitude * envelope (t));
    }

    highPass (out.data(), (int) out.size(), highPassHz);
    lowPass (out.data(), (int) out.size(), lowPassHz);
}

// The noise of the snare and the clap is made and filtered in a buffer of its own before mixing.
std::vector<double> noiseStream (int count, uint32_t seed)
{
    std::vector<double> stream ((size_t) count);
    DrumNoise noise (seed);

    for (auto& x : stream)
        x = noise.next();

    return stream;
}

void highPassStream (std::vector<double>& x, double cornerHz) noexcept
{
    // A higher corner gives a smaller coefficient: 900 Hz gives about 0.88, 1200 Hz about 0.84.
    const double c = std::exp (-twoPi * cornerHz / drumSampleRate);
    double y = 0.0, previous = 0.0;

    for (auto& v : x)
    {
        y = c * (y + v - previous);
        // The unfiltered input must be saved before the next line overwrites it, because the
        // filter works on the difference between neighbouring inputs.
        previous = v;
        v = y;
    }
}

void lowPassStream (std::vector<double>& x, double cornerHz) noexcept
{
    // The weights c and 1 - c add up to one, so a constant input settles at its own level.
    const double c = std::exp (-twoPi * cornerHz / drumSampleRate);
    double y = 0.0;

    for (auto& v : x)
        v = y = c * y + (1.0 - c) * v;
}
} // namespace

// Filters in place, with the running value kept in double and rounded only when stored. Each call
// starts from zero state, so a sound has to be passed whole; split into blocks, it would restart
// the filter at each boundary. A corner of 0 Hz makes c 1 and lets the signal through.
void highPass (float* samples, int count, double cornerHz) noexcept
{
    const double c = std::exp (-twoPi * cornerHz / drumSampleRate);
    double y = 0.0, previous = 0.0;

    for (int i = 0; i < count; ++i)
    {
        const double x = samples[i];
        y = c * (y + x - previous);
        previous = x;
        samples[i] = (float) y;
    }
}

// Also restarts from zero on each call. Here a corner of 0 Hz makes c 1, which leaves no weight
// for the input and gives silence.
void lowPass (float* samples, int count, double cornerHz) noexcept
{
    const double c = std::exp (-twoPi * cornerHz / drumSampleRate);
    double y = 0.0;

    for (int i = 0; i < count; ++i)
    {
        y = c * y + (1.0 - c) * samples[i];
        samples[i] = (float) y;
    }
}

void metallicNoise (std::vector<float>& out, int count, uint32_t seed, double pitch, double decaySeconds,
                    double highPassHz, double gain)
{
    static constexpr double partials[] = { 205.3, 304.4, 369.6, 522.7, 540.0, 800.0 };

    // A negative count is treated as zero and gives an empty buffer.
    out.assign ((size_t) std::max (0, count), 0.0f);
    DrumNoise noise (seed);

    for (size_t i = 0; i < out.size(); ++i)
    {
        const double t = timeOf ((int) i);
        double squares = 0.0;

        for (const double hz : partials)
            squares += square (hz * pitch, t);

        // Six squares reach at most 6 * 0.12 = 0.72 and the noise adds up to 0.25, so the mix
        // stays within 0.97 before gain and filtering.
        const double n = noise.next();
        out[i] = (float) (std::exp (-t / decaySeconds) * (0.12 * squares + 0.25 * n) * gain);
    }

    // One pass falls by only 6 dB per octave below the corner; the second doubles the slope and
    // thins out the low partials further.
    highPass (out.data(), (int) out.size(), highPassHz);
    highPass (out.data(), (int) out.size(), highPassHz);
}

void synthesizeKick (std::vector<float>& out, const KickRecipe& recipe, double amplitude, double brightness,
                     uint32_t seed)
{
    // The recipe's length must not be negative, since the cast would turn it into a huge size.
    out.assign ((size_t) recipe.length, 0.0f);
    DrumNoise noise (seed);
    AccumulatedSine sine;

    for (size_t i = 0; i < out.size(); ++i)
    {
        const double t = timeOf ((int) i);
        const double s = sine.next (recipe.endHz + recipe.sweepHz * std::exp (-t / recipe.pitchDecay));
        double body = s * std::exp (-t / recipe.ampDecay);

        // The curve is applied after the decay, so the loud start is flattened (1.0 becomes about
        // 0.92) while the quiet tail is merely raised by nearly 1.6.
        if (recipe.saturated)
            body = std::tanh (1.6 * body);

        // The click joins after the saturation, so it keeps its own shape, and brightness scales
        // it without touching the body.
        const double click = noise.next() * recipe.clickLevel * brightness * std::exp (-t / recipe.clickDecay);
        out[i] = (float) ((body + click) * amplitude);
    }
}

namespace
{
/** One hit to synthesise: the machine's model and the layer's and take's shaping. */
struct Strike
{
    // Refers to one of the two constant models above, which outlive every strike.
    const Model& model;
    bool is909;
    double amplitude; // the layer's loudness
    double brightness; // the layer's share of noise and click
    double pitch; // the take's pitch factor
    uint32_t seed;
};

// Sizes the buffer, then calls sampleAt once per sample in rising order. The order matters because
// callers pass lambdas that advance a noise generator or an oscillator on each call.
template <typename SampleAt>
void fillWith (std::vector<float>& out, int length, SampleAt sampleAt)
{
    out.assign ((size_t) length, 0.0f);

    for (int i = 0; i < length; ++i)
        out[(size_t) i] = (float) sampleAt (i, timeOf (i));
}

void synthesizeSnare (std::vector<float>& out, const Strike& hit)
{
    // 0.35 s. The noise stream is made to the same length because the lambda reads it by index.
    constexpr int length = 15434;
    const Model& m = hit.model;
    auto noise = noiseStream (length, hit.seed);
    highPassStream (noise, m.snareNoiseHighPass);
    AccumulatedSine low, high;

    fillWith (out, length, [&] (int i, double t)
              {
        const double tone = low.next (185.0 * hit.pitch) + 0.6 * high.next (330.0 * hit.pitch);
        // Brightness scales the noise but not the tone, so harder layers sound sharper as well as
        // louder: the factor is 0.75 for layer 0 and 1.05 for layer 2.
        return (1.1 * hit.brightness * noise[(size_t) i] * std::exp (-t / m.snareNoiseDecay)
                + m.snareToneLevel * tone * std::exp (-t / m.snareToneDecay))
               * hit.amplitude * 0.9; });
}

void synthesizeClap (std::vector<float>& out, const Strike& hit)
{
    constexpr int length = 19845;
    auto noise = noiseStream (length, hit.seed);
    // Together the two filters leave a band of noise roughly between 900 and 3200 Hz.
    highPassStream (noise, 900.0);
    lowPassStream (noise, 3200.0);

    fillWith (out, length, [&] (int i, double t)
              {
        // The remainder restarts every 10 ms, giving three bursts at 0, 10 and 20 ms. At 12.5 ms
        // the second one is 2.5 ms old and down to 37%. From 30 ms on only the longer tail
        // remains.
        const double bursts = t < 0.03 ? std::exp (-std::fmod (t, 0.01) / 0.0025) : 0.0;
        return 1.4 * noise[(size_t) i] * (0.7 * std::exp (-t / 0.12) + bursts) * hit.amplitude * 0.9; });
}

void synthesizeRide (std::vector<float>& out, const Strike& hit)
{
    // This call sizes the buffer and filters it, so the ping has to be added afterwards and is not
    // filtered itself.
    metallicNoise (out, 70560, hit.seed, 1.35 * hit.pitch, 0.5, 5000.0, 0.45 * hit.amplitude);

    // The ride's ping keeps its pitch across takes.
    for (size_t i = 0; i < out.size(); ++i)
    {
        const double t = timeOf ((int) i);
        out[i] = (float) (out[i] + 0.12 * hit.amplitude * std::sin (twoPi * 3100.0 * t) * std::exp (-t / 0.3));
    }
}

void synthesizeTambourine (std::vector<float>& out, const Strike& hit)
{
    constexpr int length = 13230;
    DrumNoise noise (hit.seed);
    // The lambda advances the generator by reference, once per sample, so its state afterwards is
    // where the shell's noise ended; the jingle's seed below relies on that.
    fillWith (out, length, [&] (int, double t)
              { return noise.next() * std::exp (-t / 0.07) * hit.amplitude * 0.55; });
    highPass (out.data(), length, 6000.0);
    highPass (out.data(), length, 5000.0);

    // The jingle continues the shell's noise sequence, offset so the two do not correlate.
    std::vector<float> jingle;
    metallicNoise (jingle, length, noise.state + 5u, 1.7 * hit.pitch, 0.08, 7000.0, 0.35 * hit.amplitude);

    for (int i = 0; i < length; ++i)
        out[(size_t) i] += jingle[(size_t) i];
}

void synthesizeShaker (std::vector<float>& out, const Strike& hit)
{
    constexpr int length = 6615;
    DrumNoise noise (hit.seed);
    fillWith (out, length, [&] (int, double t)
              {
        // A straight rise over 15 ms, then a decay. Both branches equal 1 at 15 ms, so the level
        // does not jump where they meet.
        const double envelope = t < 0.015 ? t / 0.015 : std::exp (-(t - 0.015) / 0.035);
        return noise.next() * envelope * hit.amplitude * 0.55; });
    highPass (out.data(), length, 5000.0);
    highPass (out.data(), length, 5000.0);
}
} // namespace

void synthesizeDrum (std::vector<float>& out, int modelNumber, int sound, int layer, int take)
{
    // Checked first, so the seed and the switch below only see sounds from the table.
    if (sound < 0 || sound >= theory::drumSoundCount)
    {
        out.assign (441, 0.0f);
        return;
    }

    const bool is909 = modelNumber == 909;
    // The steps 97, 13 and 7 give each combination of three layers and two takes its own seed:
    // within a sound the offsets reach 33, well short of the next sound's 97. Snare, layer 2, take
    // 1 gives 1234 + 97 + 26 + 7 = 1364, if the snare is sound 1.
    const Strike hit { is909 ? model909 : model808, is909, drumAmplitude (layer), drumBrightness (layer), drumPitchFactor (take),
                       1234u + 97u * (uint32_t) sound + 13u * (uint32_t) layer + 7u * (uint32_t) take };
    const Model& m = hit.model;
    const double amplitude = hit.amplitude;
    const double pitch = hit.pitch;

    switch (sound)
    {
        case theory::drumKick:
        {
            // The sweep is the distance from start to end pitch, so a take moves only the start:
            // the 808 sweeps 79 Hz in take 0 and 80.5 Hz in take 1, both ending at 46 Hz.
            const KickRecipe kick { is909 ? 22050 : 39690, m.kickEndHz, pitch * m.kickStartHz - m.kickEndHz,
                                    m.kickPitchDecay, m.kickAmpDecay, is909, m.kickClick, m.kickClickDecay };
            synthesizeKick (out, kick, amplitude, hit.brightness, hit.seed);
            break;
        }

        case theory::drumSnare: synthesizeSnare (out, hit); break;

        case theory::drumRim:
            // The 510 Hz body stays put across takes; only the crack follows the take's pitch.
            fillWith (out, 3528, [&] (int, double t)
                      { return (0.6 * std::sin (twoPi * 1720.0 * pitch * t) + 0.5 * std::sin (twoPi * 510.0 * t)) * amplitude * std::exp (-t / 0.012); });
            break;

        case theory::drumClap: synthesizeClap (out, hit); break;

        case theory::drumClosedHat:
            // Harder hits ring longer: 30, 40 and 50 ms for layers 0 to 2.
            metallicNoise (out, 5292, hit.seed, pitch, 0.03 + 0.01 * layer, 7000.0, 0.9 * amplitude);
            break;

        case theory::drumPedalHat:
            metallicNoise (out, 5292, hit.seed, pitch, 0.025, 6500.0, 0.6 * amplitude);
            break;

        case theory::drumOpenHat:
            metallicNoise (out, 39690, hit.seed, pitch, m.openHatDecay, 6500.0, 0.8 * amplitude);
            break;

        case theory::drumLowTom:
            // 0.6 s, assigned here because tom takes its length from the buffer.
            out.assign (26460, 0.0f);
            tom (out, 95.0, 0.25, pitch, amplitude, hit.seed);
            break;

        case theory::drumHighTom:
            out.assign (26460, 0.0f);
            tom (out, 150.0, 0.25, pitch, amplitude, hit.seed);
            break;

        case theory::drumCrash:
            metallicNoise (out, 97020, hit.seed, 1.1 * pitch, 0.7, 4500.0, 0.9 * amplitude);
            break;

        case theory::drumRide: synthesizeRide (out, hit); break;

        case theory::drumRideBell:
            out.assign (52920, 0.0f);
            bell (
                out, 820.0 * pitch, 1230.0 * pitch, amplitude, [] (double t)
                { return std::exp (-t / 0.35); },
                400.0, 6000.0);
            break;

        case theory::drumTambourine: synthesizeTambourine (out, hit); break;

        case theory::drumCowbell:
            out.assign (15434, 0.0f);
            // The envelope holds full level for 20 ms before it decays, which gives the strike its
            // firm front.
            bell (
                out, 540.0 * pitch, 800.0 * pitch, amplitude,
                [] (double t)
                { return t < 0.02 ? 1.0 : std::exp (-(t - 0.02) / 0.09); },
                400.0, 4000.0);
            break;

        case theory::drumShaker: synthesizeShaker (out, hit); break;

        case theory::drumConga:
            out.assign (15434, 0.0f);
            tom (out, 230.0, 0.12, pitch, amplitude, hit.seed);
            break;

        case theory::drumClaves:
            fillWith (out, 5292, [&] (int, double t)
                      { return std::sin (twoPi * 2500.0 * pitch * t) * 0.7 * amplitude * std::exp (-t / 0.025); });
            break;

        default:
            // A sound without a case of its own still replaces the old contents, with 10 ms of
            // silence.
            out.assign (441, 0.0f);
            break;
    }
}

} // namespace drums
