#pragma once

// Offline rendering and measuring helpers for the tests of the built-in voices.

#include "instruments/SampleBank.h"
#include "instruments/SamplesPack.h"
#include "instruments/SamplesPackWriter.h"
#include "instruments/SynthVoice.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace voicetest
{

struct NoteRequest
{
    int row = 17;
    int note = 69;
    float velocity = 0.8f;
    double holdSeconds = 0.5; // note-off after this time (negative: never)
    double totalSeconds = 1.0; // length of the rendering
    double rate = 44100.0;
    int channels = 2;
    int blockSize = 256;
    const synth::SampleBank* bank = nullptr;
    int indexOffset = 0;
    std::optional<float> parameterValue; // the raw parameter value instead of row
};

struct Rendering
{
    juce::AudioBuffer<float> audio;
    int activeAfterSamples = -1; // first block end at which the voice was free again (-1: never)
    int noteSamples = 0; // sample of the note-off
    const synth::SampleSet* set = nullptr;
    int zone = -1, layer = -1, category = -1, unisonCount = 0;
    bool stereo = false;
    float gain = 0.0f;
};

// Renders one note through a framework synthesiser with one voice, block by block.
inline Rendering renderNote (const NoteRequest& r)
{
    std::atomic<float> parameter { r.parameterValue.value_or ((float) r.row) };
    juce::Synthesiser synthesiser;
    auto* voice = new synth::Voice (&parameter, r.bank, r.indexOffset);
    synthesiser.addVoice (voice);
    synthesiser.addSound (new synth::Sound());
    synthesiser.setCurrentPlaybackSampleRate (r.rate);

    const int total = (int) std::lround (r.totalSeconds * r.rate);
    const int off = r.holdSeconds < 0 ? -1 : (int) std::lround (r.holdSeconds * r.rate);

    Rendering out;
    out.audio.setSize (r.channels, total);
    out.audio.clear();
    out.noteSamples = off;

    // Notes are started and stopped through the synthesiser's own calls, so velocities arrive as
    // given rather than rounded to 7-bit MIDI values.
    for (int start = 0; start < total; start += r.blockSize)
    {
        const int n = std::min (r.blockSize, total - start);

        if (start == 0)
            synthesiser.noteOn (1, r.note, r.velocity);

        if (off >= start && off < start + n)
        {
            synthesiser.renderNextBlock (out.audio, {}, start, off - start);
            synthesiser.noteOff (1, r.note, 0.0f, true);
            synthesiser.renderNextBlock (out.audio, {}, off, start + n - off);
        }
        else
        {
            synthesiser.renderNextBlock (out.audio, {}, start, n);
        }

        if (start == 0)
        {
            out.set = voice->noteSet();
            out.zone = voice->noteZone();
            out.layer = voice->noteLayer();
            out.category = voice->noteCategory();
            out.unisonCount = voice->noteUnisonCount();
            out.stereo = voice->noteIsStereo();
            out.gain = voice->noteGain();
        }

        if (out.activeAfterSamples < 0 && start > 0 && !voice->isVoiceActive())
            out.activeAfterSamples = start + n;
    }

    return out;
}

inline double rms (const juce::AudioBuffer<float>& a, int channel, double fromSeconds, double toSeconds, double rate)
{
    const int from = std::clamp ((int) (fromSeconds * rate), 0, a.getNumSamples());
    const int to = std::clamp ((int) (toSeconds * rate), from, a.getNumSamples());

    if (to <= from)
        return 0.0;

    double sum = 0.0;
    const float* d = a.getReadPointer (channel);

    for (int i = from; i < to; ++i)
        sum += (double) d[i] * d[i];

    return std::sqrt (sum / (to - from));
}

// A Hann-windowed stretch of signal whose strength at any frequency can be asked (Goertzel).
class Spectrum
{
public:
    Spectrum (const float* x, int n, double sampleRate) : windowed ((size_t) n), rate (sampleRate)
    {
        for (int i = 0; i < n; ++i)
            windowed[(size_t) i] = (0.5 - 0.5 * std::cos (juce::MathConstants<double>::twoPi * i / (n - 1))) * x[i];
    }

    double at (double f) const
    {
        const double w = juce::MathConstants<double>::twoPi * f / rate;
        const double coefficient = 2.0 * std::cos (w);
        double s1 = 0.0, s2 = 0.0;

        for (double v : windowed)
        {
            const double s0 = v + coefficient * s1 - s2;
            s2 = s1;
            s1 = s0;
        }

        const double power = s1 * s1 + s2 * s2 - coefficient * s1 * s2;
        return std::sqrt (std::max (power, 0.0)) / (double) windowed.size();
    }

private:
    std::vector<double> windowed;
    double rate;
};

inline double magnitudeAt (const float* x, int n, double rate, double f)
{
    return Spectrum (x, n, rate).at (f);
}

// The strongest frequency between lo and hi Hz, found on a coarse grid and refined.
inline double dominantFrequency (const juce::AudioBuffer<float>& a, int channel, double fromSeconds, double seconds,
                                 double rate, double lo, double hi)
{
    const int from = (int) (fromSeconds * rate);
    const int n = std::min ((int) (seconds * rate), a.getNumSamples() - from);
    const Spectrum spectrum (a.getReadPointer (channel) + from, n, rate);

    double best = lo, bestMag = -1.0;
    double step = (hi - lo) / 200.0;

    for (double f = lo; f <= hi; f += step)
    {
        const double m = spectrum.at (f);
        if (m > bestMag)
        {
            bestMag = m;
            best = f;
        }
    }

    for (int pass = 0; pass < 3; ++pass)
    {
        const double centre = best;
        const double newStep = step / 10.0;

        for (double f = centre - step; f <= centre + step; f += newStep)
        {
            const double m = spectrum.at (f);
            if (m > bestMag)
            {
                bestMag = m;
                best = f;
            }
        }

        step = newStep;
    }

    return best;
}

inline double noteFrequency (double note)
{
    return 440.0 * std::pow (2.0, (note - 69.0) / 12.0);
}

// Every value finite and none denormal.
inline ::testing::AssertionResult cleanAudio (const juce::AudioBuffer<float>& a)
{
    for (int c = 0; c < a.getNumChannels(); ++c)
    {
        const float* d = a.getReadPointer (c);

        for (int i = 0; i < a.getNumSamples(); ++i)
        {
            if (!std::isfinite (d[i]))
                return ::testing::AssertionFailure() << "not finite at channel " << c << " sample " << i;

            if (d[i] != 0.0f && std::abs (d[i]) < std::numeric_limits<float>::min())
                return ::testing::AssertionFailure() << "denormal at channel " << c << " sample " << i;
        }
    }

    return ::testing::AssertionSuccess();
}

inline bool allZeroFrom (const juce::AudioBuffer<float>& a, int from)
{
    for (int c = 0; c < a.getNumChannels(); ++c)
        for (int i = std::max (from, 0); i < a.getNumSamples(); ++i)
            if (a.getSample (c, i) != 0.0f)
                return false;

    return true;
}

// A sine of the given frequency and amplitude, optionally after `silence` samples of zeros.
inline juce::AudioBuffer<float> sineBuffer (int channels, double seconds, double rate, double frequency, float amplitude,
                                            int silence = 0)
{
    const int n = silence + (int) (seconds * rate);
    juce::AudioBuffer<float> b (channels, n);
    b.clear();

    for (int c = 0; c < channels; ++c)
        for (int i = silence; i < n; ++i)
            b.setSample (c, i, amplitude / (float) (c + 1) * (float) std::sin (juce::MathConstants<double>::twoPi * frequency * (i - silence) / rate));

    return b;
}

inline juce::MemoryBlock ogg (const juce::AudioBuffer<float>& audio, double rate = 44100.0)
{
    return synth::SamplesPackWriter::encodeOggVorbis (audio, rate, 5);
}

// A pack written to a temporary file and opened as a SamplePack of its own.
class TestPack
{
public:
    synth::SamplesPackWriter writer;

    const synth::SamplePack& open()
    {
        EXPECT_TRUE (writer.writeToFile (file.getFile()));
        EXPECT_TRUE (pack.open (file.getFile()));
        return pack;
    }

    synth::SamplePack pack;

private:
    juce::TemporaryFile file { ".samples" };
};

// Waits until the bank has published the row (or gives up after a generous while).
inline const synth::SampleSet* waitForSet (const synth::SampleBank& bank, int row, double seconds = 60.0)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double> (seconds);

    while (std::chrono::steady_clock::now() < until)
    {
        if (auto* s = bank.loadedSet (row))
            return s;

        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }

    return bank.loadedSet (row);
}

} // namespace voicetest
