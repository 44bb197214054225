/*
 * Turns one note into audio, either by reading a loaded sample set at a variable speed or by
 * calling the synthesis code once per sample. startNote() picks the path and leaves the choice in
 * set, which renderNextBlock() tests for every sample: null means synthesis. Both paths share the
 * envelope, the gain and the velocity factor, and the result is added to the output buffer. The
 * note ends when the envelope has run out or the sample data has.
 */
#include "instruments/SynthVoice.h"

#include <algorithm>
#include <cmath>

namespace synth
{

Voice::Voice (const std::atomic<float>* parameter, const SampleBank* sampleBank, int offset) noexcept
    : soundParameter (parameter), bank (sampleBank), indexOffset (offset)
{
    // Voices are made before any audio block; building the table here keeps its one-time set-up
    // off the audio thread.
    buildInstrumentTable();
}

bool Voice::canPlaySound (juce::SynthesiserSound* s)
{
    return dynamic_cast<Sound*> (s) != nullptr;
}

void Voice::startNote (int midiNoteNumber, float velocity, juce::SynthesiserSound*, int)
{
    const auto& table = buildInstrumentTable();
    const float value = soundParameter != nullptr ? soundParameter->load (std::memory_order_relaxed) : 0.0f;

    // Truncation toward zero of whatever the parameter holds, then the table's range; a value that
    // is not a number counts as 0.
    const double truncated = std::isfinite (value) ? std::trunc ((double) value) : 0.0;
    // The clamp is done in double, before the cast, so a huge parameter value cannot overflow the
    // int. With an offset of 2, a value of 5.9 becomes 5 and then row 3, and a value of 1 becomes
    // row 0.
    const int index = (int) std::clamp (truncated - indexOffset, 0.0, (double) table.size() - 1.0);
    const auto& row = table[(size_t) index];

    category = std::clamp (row.category, 0, 9);
    // Envelope times and pitch steps are derived from this rate, so it must be positive even
    // before the host has set one.
    outputRate = getSampleRate() > 0.0 ? getSampleRate() : 44100.0;
    finished = false;

    const SampleSet* loaded = nullptr;

    // The table may hold more rows than the bank has slots, so the index is checked before the
    // bank is asked.
    if (row.samplePrefix != nullptr && index < SampleBank::slotCount && bank != nullptr)
        loaded = bank->loadedSet (index);

    if (loaded != nullptr)
    {
        set = loaded;
        startSampled (midiNoteNumber, velocity, row);
        return;
    }

    noteVelocity = velocity;
    startSynthesis (midiNoteNumber, row);
}

void Voice::startSampled (int midiNote, float v, const InstrumentDef& row) noexcept
{
    const int lastZone = std::max (set->zoneCount - 1, 0);
    // Picks the zone whose root is nearest. A note exactly zoneSpacing above lowestNote gives zone
    // 1, and notes beyond either end use the outermost zone, transposed further.
    zone = std::clamp ((int) std::round ((midiNote - set->lowestNote) / (double) zoneSpacing), 0, lastZone);

    switch (set->layers)
    {
        case 1: layer = 0; break;
        case 2: layer = v >= 0.6f ? 1 : 0; break;
        default: layer = v < 0.42f ? 0 : (v < 0.78f ? 1 : 2); break;
    }

    layer = std::clamp (layer, 0, maxLayers - 1);

    // A zone without data in the chosen layer falls back to the lowest layer.
    if (set->zones[layer][zone].length == 0)
        layer = 0;

    position = 0.0;
    // Source frames per output frame: the distance from the zone's root in semitones, times the
    // ratio of the rates. On the root itself, a 22050 Hz set played at 44100 Hz gives 0.5; an
    // octave higher gives 1.0.
    increment = std::pow (2.0, (midiNote - set->lowestNote - zoneSpacing * zone) / 12.0) * set->sampleRate / outputRate;

    noteVelocity = v;
    const float curve = set->layers == 1 ? 0.75f * v * v + 0.25f : 0.45f * v + 0.55f;
    // The divisor equals the velocity factor that renderNextBlock() multiplies in, so the two
    // cancel and curve alone sets the loudness. With one layer, velocity 0.5 gives 0.4375 and full
    // velocity gives 1.
    gain = set->gain * row.level * curve / (0.65f * v + 0.35f);

    setEnvelope (0.003f, 0.0f, 1.0f, row.releaseSeconds);
}

void Voice::setEnvelope (float attack, float decay, float sustain, float release) noexcept
{
    envelope.setSampleRate (outputRate);
    envelope.setParameters ({ attack, decay, sustain, release });
    envelope.reset();
    envelope.noteOn();
}

void Voice::stopNote (float, bool allowTailOff)
{
    if (!allowTailOff)
    {
        envelope.reset();
        clearCurrentNote();
        return;
    }

    // The note is not cleared here: renderNextBlock() keeps it sounding through the release and
    // frees the voice when the envelope goes inactive.
    if (envelope.isActive())
        envelope.noteOff();
}

void Voice::renderNextBlock (juce::AudioBuffer<float>& outputBuffer, int startSample, int numSamples)
{
    if (numSamples <= 0 || !isVoiceActive())
        return;

    const int channels = outputBuffer.getNumChannels();

    if (channels <= 0)
        return;

    // Decays run on towards zero while a key is held; without this their tails turn denormal.
    const juce::ScopedNoDenormals noDenormals;

    float* out0 = outputBuffer.getWritePointer (0);
    float* out1 = channels > 1 ? outputBuffer.getWritePointer (1) : nullptr;
    const float velocityFactor = 0.65f * noteVelocity + 0.35f;

    for (int i = 0; i < numSamples; ++i)
    {
        const float e = envelope.getNextSample();
        const float g = velocityFactor * e * gain;
        float left = 0.0f, right = 0.0f;

        if (set != nullptr)
        {
            const auto& z = set->zones[layer][zone];
            rightSample = 0.0f;

            if (z.length >= 2)
            {
                const int loopS = set->loopStart[layer][zone];
                const int loopE = set->loopEnd[layer][zone];

                // Equal ends mean no loop. Subtracting the loop length keeps the fraction, so the
                // pitch stays steady: with a loop from 1000 to 5000, position 5000.5 becomes
                // 1000.5.
                if (loopE != loopS && loopS <= loopE && position >= loopE)
                    position -= loopE - loopS;

                // Interpolation reads frame k + 1, so the position must stay below the last frame.
                // With 100 frames, 98.5 blends frames 98 and 99, while 99 ends the note.
                if (position >= z.length - 1)
                {
                    finished = true;
                }
                else
                {
                    const auto k = (size_t) position;
                    const float f = (float) (position - (double) k);
                    const auto* d0 = z.data[0].data();
                    left = ((float) d0[k] + ((float) d0[k + 1] - (float) d0[k]) * f) * z.scale;

                    if (z.channelCount == 2)
                    {
                        const auto* d1 = z.data[1].data();
                        right = ((float) d1[k] + ((float) d1[k + 1] - (float) d1[k]) * f) * z.scale;
                    }
                    else
                    {
                        right = left;
                    }

                    rightSample = right;
                    position += increment;
                }
            }
        }
        else
        {
            left = synthesiseSample (right);
        }

        left *= g;
        right *= g;

        if (out1 == nullptr)
        {
            out0[startSample + i] += (left + right) * 0.5f;
        }
        else
        {
            out0[startSample + i] += left;
            out1[startSample + i] += right;
        }

        // The current frame is already mixed. Returning leaves the rest of the block as the other
        // voices made it, which is right because this voice only adds.
        if (!envelope.isActive() || finished)
        {
            finished = false;
            clearCurrentNote();
            return;
        }
    }
}

} // namespace synth
