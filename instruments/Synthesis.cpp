/*
 * Provides the oscillator, filter, decay and random helpers, and the voice's synthesis for the
 * categories other than vintage and fm. startSynthesis() runs once per note, resets shared state
 * and hands over to the starter for the category; synthesiseSample() then runs once per output
 * frame. Each of its calls moves phases, decay levels and filter memory on by one step, so it must
 * be called exactly once per frame. A case in categorySample() depends on the fields that the same
 * case in startCategory() has filled, so the two must be changed together.
 */
#include "instruments/Synthesis.h"

#include "instruments/SynthVoice.h"

#include <algorithm>
#include <cmath>

namespace synth
{
namespace
{
const float tanhOfQuarter = std::tanh (0.25f); // bias of the reed piano's drive

// Smooths the saw's jump over one phase step on either side of the wrap; elsewhere it is zero. It
// is -1 at phase 0 and nears 1 just before the wrap, so after saw() subtracts it both sides meet
// at 0, the middle of the jump. This reduces aliasing.
float blep (float p, float dt) noexcept
{
    if (p < dt)
    {
        const float t = p / dt;
        return t + t - t * t - 1.0f;
    }

    if (p > 1.0f - dt)
    {
        const float t = (p - 1.0f) / dt;
        return t * t + t + t + 1.0f;
    }

    return 0.0f;
}

// Takes off one cycle at most, which is enough for a sum below 2: 0.7 + 0.5 becomes 0.2.
float wrapUnit (float p) noexcept
{
    return p >= 1.0f ? p - 1.0f : p;
}

float saw (float p, float dt) noexcept
{
    return 2.0f * p - 1.0f - blep (p, dt);
}

} // namespace

float polyBlepOscillator (Oscillator& osc, int waveform, float pulseWidth) noexcept
{
    const float p = osc.phase;
    const float dt = osc.increment;
    float value;

    switch (waveform)
    {
        case sawWave:
            value = saw (p, dt);
            break;
        case squareWave:
            // Two saws half a cycle apart cancel each other's slope and leave a square at -0.5 and
            // 0.5, half the height of the saw.
            value = (saw (p, dt) - saw (wrapUnit (p + 0.5f), dt)) * 0.5f;
            break;
        case pulseWave:
            // The added term removes the offset that an uneven width causes, so the levels stay at
            // -0.5 and 0.5. At width 0.25 and phase 0.25, away from the edges, this is (-0.5 - 0)
            // * 0.5 - 0.25 = -0.5.
            value = (saw (p, dt) - saw (wrapUnit (p + pulseWidth), dt)) * 0.5f + (pulseWidth - 0.5f);
            break;
        case sineWave:
            value = std::sin (twoPi * p);
            break;
        default:
            // A triangle, 1 at phase 0 and -1 at phase 0.5. It has no jump, so it goes without the
            // correction.
            value = 4.0f * std::abs (p - 0.5f) - 1.0f;
            break;
    }

    osc.phase += dt;

    // A step of a whole cycle or more (a high note at a low sample rate) must still wrap.
    if (osc.phase >= 1.0f)
        osc.phase -= std::floor (osc.phase);

    return value;
}

// Per-sample multiplier for an exponential decay that falls to 1/e, about 0.37, after the given
// seconds. Half a second at 44100 Hz spreads that over 22050 multiplications. Both arguments must
// be positive.
float decayFactor (double seconds, double rate) noexcept
{
    return (float) std::exp (-1.0 / (seconds * rate));
}

float limitCutoff (float cutoff, double rate) noexcept
{
    // The tangent in setFilterCoefficients() grows without bound towards half the sample rate, so
    // the cutoff stops at 0.45 of the rate, which is 19845 Hz at 44100. The 20 Hz floor is applied
    // last and wins at very low rates.
    return std::max (std::min (cutoff, (float) (0.45 * rate)), 20.0f);
}

// Coefficients of a two-pole state-variable filter. damping is the reciprocal of the resonance Q,
// so callers that write 1.0f / 0.7f ask for a Q of 0.7. The tangent makes the digital cutoff land
// on the requested frequency.
void setFilterCoefficients (float* a, float cutoff, float damping, double rate) noexcept
{
    const float g = (float) std::tan (juce::MathConstants<double>::pi * cutoff / rate);
    a[0] = 1.0f / (1.0f + g * (g + damping));
    a[1] = g * a[0];
    a[2] = g * a[1];
}

// Runs one step of that filter and returns its low-pass output. s holds the two integrator states,
// so each channel needs its own pair, cleared at note start to keep the last note from ringing on.
float runFilter (float* s, const float* a, float x) noexcept
{
    const float h = x - s[1];
    const float band = a[0] * s[0] + a[1] * h;
    const float low = s[1] + a[1] * s[0] + a[2] * h;
    s[0] = 2.0f * band - s[0];
    s[1] = 2.0f * low - s[1];
    return low;
}

SynthesisRandom::SynthesisRandom() noexcept
    : seed (juce::Time::getHighResolutionTicks() ^ (juce::int64) (juce::pointer_sized_int) this)
{
}

int SynthesisRandom::nextInt() noexcept
{
    // One step of the framework's 48-bit generator, taken atomically: threads that draw at once
    // each get their own step.
    auto current = seed.load (std::memory_order_relaxed);
    juce::int64 next;
    do
        next = (juce::int64) ((((juce::uint64) current) * 0x5deece66dULL + 11) & 0xffffffffffffULL);
    while (!seed.compare_exchange_weak (current, next, std::memory_order_relaxed));
    return (int) (next >> 16);
}

float SynthesisRandom::nextFloat() noexcept
{
    // The unsigned cast moves negative draws to the upper half of the range instead of below zero.
    // The divisor is 2^32, and the largest draws round up to exactly 1 as floats, which the next
    // line pulls back below 1.
    const auto result = static_cast<float> (static_cast<juce::uint32> (nextInt())) / (static_cast<float> (std::numeric_limits<juce::uint32>::max()) + 1.0f);
    return result == 1.0f ? 1.0f - std::numeric_limits<float>::epsilon() : result;
}

namespace
{
// Made when the library loads, before any audio thread exists.
SynthesisRandom processRandom;
} // namespace

SynthesisRandom& synthesisRandom() noexcept
{
    return processRandom;
}

//==============================================================================
void Voice::startSynthesis (int midiNote, const InstrumentDef& row) noexcept
{
    // A null set is what makes renderNextBlock() take the synthesis branch, even if the last note
    // was sampled.
    set = nullptr;
    frequency = 440.0f * std::pow (2.0f, (midiNote - 69) / 12.0f);
    sampleCounter = 0;
    filterState[0] = filterState[1] = 0.0f;
    stereo = false;
    rightSample = 0.0f;
    vintagePatch = nullptr;
    fmPatch = nullptr;

    auto& random = synthesisRandom();

    // Random start phases keep detuned oscillators from lining up at every note start, so repeated
    // notes differ slightly.
    for (auto& osc : oscillators)
        osc.phase = random.nextFloat();

    if (category == (int) Category::vintage)
        startVintage (midiNote, row.patch);
    else if (category == (int) Category::fm)
        startFm (midiNote, row.patch);
    else
        startCategory (midiNote);
}

void Voice::startCategory (int midiNote) noexcept
{
    const double rate = outputRate;
    const float fi = (float) (frequency / rate);
    const float v = noteVelocity;
    const auto& settings = categorySettings[category];

    switch ((Category) category)
    {
        case Category::piano:
        {
            const double w = juce::MathConstants<double>::twoPi * frequency / rate;
            // Low notes ring longer: 4.5 s at note 48, half that 20 semitones higher, kept between
            // 0.6 and 7 s.
            const double t0 = std::clamp (4.5 * std::pow (2.0, (midiNote - 48) / -20.0), 0.6, 7.0);
            const float u = 0.65f * v + 0.35f;
            auto& random = synthesisRandom();
            partialCount = 0;

            for (int i = 1; i <= 10; ++i)
            {
                // Stretches the partials slightly, as stiff strings do: the tenth lies at 10.35
                // times the fundamental instead of 10.
                const double factor = i * (1.0 + 0.00035 * i * i);

                // Factors rise with i, so once one partial is too close to half the sample rate,
                // all later ones are too. partialCount then tells the render loop how many slots
                // are filled.
                if (frequency * factor > 0.45 * rate)
                    break;

                const double phi = 6.28 * random.nextFloat();
                // Each partial is a point on the unit circle turned by this fixed angle per
                // sample, so rendering needs no sine calls.
                const double angle = factor * w;
                auto& p = partials[partialCount];
                p.c = (float) std::cos (phi);
                p.s = (float) std::sin (phi);
                p.cr = (float) std::cos (angle);
                p.sr = (float) std::sin (angle);
                // Softer notes lose their upper partials faster. The second has 0.42 at full
                // velocity, but 0.35 * 0.42, about 0.15, as velocity nears zero.
                partialAmplitude[partialCount] = std::pow (u, (float) (i - 1)) * std::pow ((float) i, -1.25f);
                partialDecay[partialCount] = decayFactor (t0 / (1.0 + 0.55 * (i - 1)), rate);
                ++partialCount;
            }
            break;
        }

        case Category::electricPiano:
            fmPhases[0] = fmPhases[1] = fmPhases[2] = 0.0f;
            decayFactors[0] = decayFactor (std::clamp (3.0 * std::pow (2.0, (midiNote - 48) / -24.0), 0.8, 3.5), rate);
            decayFactors[1] = decayFactor (0.5, rate);
            decayFactors[2] = decayFactor (0.04, rate);
            decayLevels[0] = decayLevels[1] = decayLevels[2] = 1.0f;
            break;

        case Category::pad:
            oscillators[0].increment = fi;
            // The outer oscillators sit about 12 cents above and below the note, so the three beat
            // slowly against each other.
            oscillators[1].increment = 1.0071f * fi;
            oscillators[2].increment = 0.9931f * fi;
            setFilterCoefficients (filterCoefficients, limitCutoff (700.0f + 1600.0f * v, rate), 1.25f, rate);
            break;

        case Category::strings:
            oscillators[0].increment = fi;
            oscillators[1].increment = 1.0042f * fi;
            setFilterCoefficients (filterCoefficients, limitCutoff (1800.0f + 2200.0f * v, rate), 1.0f / 0.7f, rate);
            break;

        case Category::organ:
        {
            constexpr float harmonics[] = { 1.0f, 2.0f, 3.0f, 4.0f, 8.0f };
            constexpr float amplitudes[] = { 0.8f, 0.6f, 0.3f, 0.25f, 0.12f };
            const double w = juce::MathConstants<double>::twoPi * frequency / rate;
            partialCount = 0;

            for (int i = 0; i < 5; ++i)
            {
                if (frequency * harmonics[i] > 0.45 * rate)
                    break;

                auto& p = partials[partialCount];
                p.c = 1.0f;
                p.s = 0.0f;
                p.cr = (float) std::cos (harmonics[i] * w);
                p.sr = (float) std::sin (harmonics[i] * w);
                partialAmplitude[partialCount] = amplitudes[i];
                // A factor of 1 holds the level, so the envelope alone ends an organ note. The
                // piano shares this render loop but gives its partials real decays.
                partialDecay[partialCount] = 1.0f;
                ++partialCount;
            }
            break;
        }

        case Category::pluck:
            oscillators[0].increment = fi;
            oscillators[1].increment = 1.003f * fi;
            decayFactors[0] = decayFactor (0.9, rate);
            decayFactors[1] = decayFactor (0.16, rate);
            decayLevels[0] = decayLevels[1] = 1.0f;
            // The first coefficients are due on the 16th sample; computing them now as well keeps the
            // note's first samples from running through whatever filter the voice had last.
            setFilterCoefficients (filterCoefficients, limitCutoff ((5200.0f * v + 600.0f) + 250.0f, rate), 1.0f / 0.9f, rate);
            break;

        case Category::lead:
            oscillators[0].increment = fi;
            // Slots 0 and 2 are the pair that categorySample() runs for this category.
            oscillators[2].increment = 1.005f * fi;
            setFilterCoefficients (filterCoefficients, limitCutoff (1500.0f + 3000.0f * v, rate), 1.0f / 1.1f, rate);
            break;

        case Category::reedPiano:
            fmPhases[0] = fmPhases[1] = fmPhases[2] = 0.0f;
            decayFactors[0] = decayFactor (std::clamp (2.2 * std::pow (2.0, (midiNote - 48) / -24.0), 0.5, 2.6), rate);
            decayFactors[1] = decayFactor (0.22, rate);
            decayFactors[2] = decayFactor (0.012, rate);
            decayLevels[0] = decayLevels[1] = decayLevels[2] = 1.0f;
            break;

        case Category::vintage:
        case Category::fm:
            break;
    }

    gain = settings.gain;
    // Comes last because it also triggers the envelope's attack.
    setEnvelope (settings.attack, settings.decay, settings.sustain, settings.release);
}

float Voice::synthesiseSample (float& right) noexcept
{
    // Time is taken from an integer count rather than summed up, so rounding errors do not build
    // up in long notes.
    const float t = (float) ((double) sampleCounter / outputRate);
    ++sampleCounter;

    if (category == (int) Category::vintage)
        return vintageSample (t, right);

    const float value = category == (int) Category::fm ? fmSample() : categorySample (t);
    // These algorithms are mono, so the right side copies the left; a vintage note writes its own
    // right value.
    right = value;
    return value;
}

float Voice::categorySample (float t) noexcept
{
    const float fi = (float) (frequency / outputRate);
    const float v = noteVelocity;

    switch ((Category) category)
    {
        case Category::piano:
        case Category::organ:
        {
            float sum = 0.0f;

            for (int i = 0; i < partialCount; ++i)
            {
                auto& p = partials[i];
                float s = p.s * p.cr + p.c * p.sr;
                float c = p.c * p.cr - p.s * p.sr;
                // Rounding would slowly grow or shrink the rotating point. This approximates 1 /
                // sqrt(x) near x = 1 and pulls its length back: a squared length of 1.0002 gives a
                // factor of 0.9999.
                const float n = 1.5f - (s * s + c * c) * 0.5f;
                p.s = s * n;
                p.c = c * n;
                sum += partialAmplitude[i] * p.s;
                partialAmplitude[i] *= partialDecay[i];
            }

            return sum;
        }

        case Category::electricPiano:
        {
            const float m = std::sin (twoPi * fmPhases[0]);
            // Oscillator 0 modulates the phase of oscillator 1. The depth follows velocity and
            // decayLevels[1], so the tone starts bright and mellows within about half a second,
            // while 0.15 of the modulation remains.
            const float c = std::sin (twoPi * fmPhases[1] + m * ((2.2f * v + 0.25f) * decayLevels[1] + 0.15f));
            const float value = c * decayLevels[0] + std::sin (twoPi * fmPhases[2]) * v * 0.22f * decayLevels[2];
            fmPhases[0] = advance (fmPhases[0], fi);
            fmPhases[1] = advance (fmPhases[1], fi);
            fmPhases[2] = advance (fmPhases[2], 14.0f * fi);

            for (int i = 0; i < 3; ++i)
                decayLevels[i] *= decayFactors[i];

            return value;
        }

        case Category::pad:
        {
            const float x = polyBlepOscillator (oscillators[0], sawWave, 0.5f) + polyBlepOscillator (oscillators[1], sawWave, 0.5f) + polyBlepOscillator (oscillators[2], sawWave, 0.5f);
            return 0.6f * runFilter (filterState, filterCoefficients, x);
        }

        case Category::strings:
        {
            // Vibrato at 5.5 Hz that fades in over the first half second to 0.3 percent, about 5
            // cents. Both increments are rewritten per sample, which keeps their detuning ratio.
            const float r = 1.0f + std::sin (twoPi * 5.5f * t) * std::min (2.0f * t, 1.0f) * 0.003f;
            oscillators[0].increment = fi * r;
            oscillators[1].increment = 1.0042f * fi * r;
            const float x = polyBlepOscillator (oscillators[0], sawWave, 0.5f) + polyBlepOscillator (oscillators[1], sawWave, 0.5f);
            return 0.7f * runFilter (filterState, filterCoefficients, x);
        }

        case Category::pluck:
        {
            // The tangent is costly, so the falling cutoff is updated once in 16 samples. At full
            // velocity it starts at 6050 Hz and sinks towards 250 Hz, subject to limitCutoff().
            if (sampleCounter % 16 == 0)
                setFilterCoefficients (filterCoefficients, limitCutoff ((5200.0f * v + 600.0f) * decayLevels[1] + 250.0f, outputRate),
                                       1.0f / 0.9f, outputRate);

            const float x = polyBlepOscillator (oscillators[0], sawWave, 0.5f) + 0.6f * polyBlepOscillator (oscillators[1], squareWave, 0.5f);
            const float value = decayLevels[0] * runFilter (filterState, filterCoefficients, x);
            decayLevels[0] *= decayFactors[0];
            decayLevels[1] *= decayFactors[1];
            return value;
        }

        case Category::lead:
        {
            const float x = 0.5f * polyBlepOscillator (oscillators[2], sawWave, 0.5f) + polyBlepOscillator (oscillators[0], squareWave, 0.5f);
            return runFilter (filterState, filterCoefficients, x);
        }

        case Category::reedPiano:
        {
            const float level1 = decayLevels[1];
            const float index = (1.6f * v + 0.35f) * level1 + 0.45f;
            // Drive into the tanh below. At full velocity it falls from 4.5 to about 2.2 as the
            // level decays; it is never below 1, so the division by tanh(d) cannot hit zero.
            const float d = (0.65f * level1 + 0.35f) * 3.5f * v * v + 1.0f;
            const float c = std::sin (twoPi * fmPhases[1] + std::sin (twoPi * fmPhases[0]) * index);
            // The 0.25 bias bends the two half-waves differently, which adds even harmonics.
            // Subtracting its tanh makes a zero carrier give zero output, and the division evens
            // out loudness as the drive changes.
            const float reed = (std::tanh (c * d + 0.25f) - tanhOfQuarter) / std::tanh (d);
            // Swings the level between 0.9 and 1.0, so the tremolo only ever lowers it.
            const float tremolo = 1.0f - 0.1f * (0.5f + 0.5f * std::sin (twoPi * 5.6f * t));
            const float value = (decayLevels[0] * reed + std::sin (twoPi * fmPhases[2]) * v * 0.18f * decayLevels[2]) * tremolo;
            fmPhases[0] = advance (fmPhases[0], fi);
            fmPhases[1] = advance (fmPhases[1], fi);
            fmPhases[2] = advance (fmPhases[2], 6.8f * fi);

            for (int i = 0; i < 3; ++i)
                decayLevels[i] *= decayFactors[i];

            return value;
        }

        case Category::vintage:
        case Category::fm:
            break;
    }

    return 0.0f;
}

} // namespace synth
