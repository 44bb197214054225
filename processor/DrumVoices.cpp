/*
 * Turns drum notes into kit sounds and mixes them from a fixed pool of voices. A note is first
 * looked up as a sound number, a hit then fills one voice, and each rendered block adds the active
 * voices to the output. A null sample pointer marks a voice as idle. Voices point into the kit's
 * buffers without owning them, so the kit has to stay alive until they end or are silenced.
 */
#include "processor/DrumVoices.h"

#include "instruments/DrumKits.h"

#include <algorithm>

namespace mixing
{
namespace
{
constexpr int firstTableNote = 35, lastTableNote = 82;

// General MIDI drum notes 35..82 and the sound each plays; -1 where no sound of the kits fits.
constexpr std::array<int, lastTableNote - firstTableNote + 1> noteSounds {
    //  35  36  37  38  39  40  41  42  43  44  45  46  47  48  49  50
    0,
    0,
    2,
    1,
    3,
    1,
    7,
    4,
    7,
    5,
    7,
    6,
    8,
    8,
    9,
    8,
    //  51  52  53  54  55  56  57  58  59  60  61  62  63  64  65  66
    10,
    9,
    11,
    12,
    9,
    13,
    9,
    -1,
    10,
    -1,
    -1,
    15,
    15,
    15,
    -1,
    -1,
    //  67  68  69  70  71  72  73  74  75  76  77  78  79  80  81  82
    -1,
    -1,
    14,
    14,
    -1,
    -1,
    -1,
    -1,
    16,
    16,
    16,
    -1,
    -1,
    -1,
    -1,
    14,
};

// Taken off once per output sample, so a choke lasts about 400 samples, or 9 ms at 44100 Hz.
constexpr float chokeStep = 0.0025f;
constexpr float drumHeadroom = 0.8f;

struct Layer
{
    float low, high;
};

// Velocity layers 0 (soft) to 2 (hard) and the velocity span each covers.
constexpr std::array<Layer, drums::velocityLayers> layers { { { 0.0f, 0.45f }, { 0.45f, 0.8f }, { 0.8f, 1.0f } } };

// A boundary belongs to the layer above it: velocity 57 (0.449) is soft, 58 (0.457) medium and 102
// (0.803) hard.
int layerFor (float v) noexcept
{
    return v < layers[1].low ? 0 : (v >= layers[2].low ? 2 : 1);
}
} // namespace

int drumNoteSound (int note) noexcept
{
    if (note < firstTableNote || note > lastTableNote)
        return -1;
    return noteSounds[(size_t) (note - firstTableNote)];
}

void startDrumHit (DrumVoices& voices, DrumRoundRobin& roundRobin, const drums::Kit& kit,
                   int sound, int velocity, int samplePosition) noexcept
{
    // Also catches the -1 that drumNoteSound returns for a note without a sound.
    if (!juce::isPositiveAndBelow (sound, theory::drumSoundCount))
        return;

    const float v = (float) velocity / 127.0f;
    const int layer = layerFor (v);
    auto& take = roundRobin[(size_t) sound];
    // Each sound has one counter for all its layers. It moves on even if the buffer turns out to
    // be empty.
    take = (take + 1) % drums::roundRobinTakes;
    const auto& buffer = kit.sound (sound, layer, take);

    if (buffer.getNumSamples() == 0 || buffer.getNumChannels() == 0)
        return;

    // A closed or pedal hi-hat closes the open hi-hat that still rings.
    if (sound == theory::drumClosedHat || sound == theory::drumPedalHat)
        for (auto& voice : voices)
            if (voice.sample != nullptr && voice.sound == theory::drumOpenHat)
            {
                voice.choking = true;
                // A choke already under way carries on from its current level instead of starting
                // again.
                voice.chokeLevel = std::min (voice.chokeLevel, 1.0f);
            }

    DrumVoice* chosen = nullptr;
    for (auto& voice : voices)
        if (voice.sample == nullptr)
        {
            chosen = &voice;
            break;
        }

    if (chosen == nullptr)
    {
        // With no idle voice, the one furthest into its sound is cut off. Hits still waiting to
        // start have negative positions and so go last.
        chosen = &voices[0];
        for (auto& voice : voices)
            if (voice.position > chosen->position)
                chosen = &voice;
    }

    const auto span = layers[(size_t) layer];
    // Velocity 80 (0.63) lies 0.51 of the way through the middle layer, which gives a gain of
    // 0.90.
    const float t = juce::jlimit (0.0f, 1.0f, (v - span.low) / (span.high - span.low));

    chosen->sample = &buffer;
    chosen->sound = sound;
    chosen->position = -(double) samplePosition;
    chosen->gain = 0.8f + 0.2f * t;
    chosen->chokeLevel = 1.0f;
    chosen->choking = false;
}

void renderDrumVoices (DrumVoices& voices, float* left, float* right, int numSamples,
                       float level, double increment) noexcept
{
    for (auto& voice : voices)
    {
        if (voice.sample == nullptr)
            continue;

        const auto& sample = *voice.sample;
        const float* l = sample.getReadPointer (0);
        const float* r = sample.getNumChannels() > 1 ? sample.getReadPointer (1) : l;
        const int length = sample.getNumSamples();
        const float voiceLevel = voice.gain * level * drumHeadroom;
        double position = voice.position;

        for (int i = 0; i < numSamples; ++i)
        {
            if (position < 0.0)
            {
                // The wait counts whole output samples, not kit samples, so it ignores the
                // increment. It may run on into later blocks.
                position += 1.0;
                continue;
            }

            const int j = (int) position;
            // Interpolation reads sample j + 1, so the voice ends before that index would leave
            // the buffer.
            if (j + 1 >= length)
            {
                voice.sample = nullptr;
                break;
            }

            if (voice.choking)
            {
                voice.chokeLevel -= chokeStep;
                if (voice.chokeLevel <= 0.0f)
                {
                    voice.sample = nullptr;
                    break;
                }
            }

            const float g = voiceLevel * voice.chokeLevel;
            // At position 10.25 the output is three quarters of sample 10 and one quarter of
            // sample 11.
            const float fraction = (float) (position - (double) j);
            left[i] += (l[j] + (l[j + 1] - l[j]) * fraction) * g;
            right[i] += (r[j] + (r[j + 1] - r[j]) * fraction) * g;
            position += increment;
        }

        voice.position = position;
    }
}

bool anyDrumVoicePlays (const DrumVoices& voices) noexcept
{
    for (const auto& voice : voices)
        if (voice.sample != nullptr)
            return true;
    return false;
}

// Cuts every voice at once, without a fade, and drops its pointer into the kit.
void silenceDrumVoices (DrumVoices& voices) noexcept
{
    for (auto& voice : voices)
        voice = DrumVoice {};
}

} // namespace mixing
