#pragma once

// Test signals for the chord analysis, made in double precision and stored as the analysis takes
// them: mono floats at a given rate.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <initializer_list>
#include <vector>

namespace signals
{
inline constexpr double rate = 11025.0;
inline constexpr double pi = 3.14159265358979323846;

inline size_t samplesFor (double seconds, double sampleRate = rate)
{
    return (size_t) std::llround (seconds * sampleRate);
}

inline std::vector<float> silence (size_t count) { return std::vector<float> (count, 0.0f); }

inline void addSine (std::vector<float>& out, double hz, double amplitude, double sampleRate = rate,
                     size_t from = 0, size_t to = (size_t) -1)
{
    for (size_t i = from; i < out.size() && i < to; ++i)
        out[i] += (float) (amplitude * std::sin (2.0 * pi * hz * (double) i / sampleRate));
}

inline std::vector<float> sine (double hz, size_t count, double amplitude = 0.5, double sampleRate = rate)
{
    auto out = silence (count);
    addSine (out, hz, amplitude, sampleRate);
    return out;
}

inline double noteHz (double note) { return 440.0 * std::pow (2.0, (note - 69.0) / 12.0); }

// A tone with five harmonics falling off as 1/h, like a plucked or bowed note.
inline void addTone (std::vector<float>& out, int note, double amplitude, size_t from, size_t to, double sampleRate = rate)
{
    for (int h = 1; h <= 5; ++h)
        if (noteHz (note) * h < sampleRate / 2)
            addSine (out, noteHz (note) * h, amplitude / h, sampleRate, from, to);
}

// Chords held for one beat each (with a short decay so that each beat has an onset), one list of
// MIDI notes per beat, repeated until `count` samples are filled.
inline std::vector<float> beatChords (const std::vector<std::vector<int>>& chords, double bpm, size_t count, double sampleRate = rate)
{
    auto out = silence (count);
    const double beat = 60.0 / bpm * sampleRate;
    for (long b = 0;; ++b)
    {
        const auto from = (size_t) std::llround ((double) b * beat);
        if (from >= count)
            break;
        const auto to = std::min (count, (size_t) std::llround ((double) (b + 1) * beat));
        for (int note : chords[(size_t) b % chords.size()])
            addTone (out, note, 0.1, from, to, sampleRate);
        for (size_t i = from; i < to; ++i)
            out[i] *= (float) std::exp (-3.0 * (double) (i - from) / beat);
    }
    return out;
}

// Short noise-free clicks (a decaying 2 kHz burst of 10 ms) on every beat from `offset` seconds.
inline std::vector<float> clicks (double bpm, size_t count, double offset = 0.0, double sampleRate = rate)
{
    auto out = silence (count);
    const double beat = 60.0 / bpm;
    const auto burst = (size_t) (0.01 * sampleRate);
    for (double t = offset; t * sampleRate < (double) count; t += beat)
    {
        const auto from = (size_t) std::llround (t * sampleRate);
        for (size_t i = 0; i < burst && from + i < count; ++i)
            out[from + i] += (float) (0.8 * std::exp (-(double) i / (0.2 * (double) burst)) * std::sin (2.0 * pi * 2000.0 * (double) i / sampleRate));
    }
    return out;
}
} // namespace signals
