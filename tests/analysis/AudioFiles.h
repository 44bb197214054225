#pragma once

// Audio and MIDI files the analysis tests and benchmarks make for themselves: written by the
// framework (WAV, FLAC, Ogg Vorbis, MIDI) and converted by Debian's ffmpeg command (MP3, M4A, AAC, CAF).

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <functional>
#include <memory>

namespace analysistest
{
// The value of channel `channel` at frame `frame`.
using Wave = std::function<float (juce::int64 frame, int channel)>;

inline Wave sine (double hz, double rate, float level = 0.5f)
{
    return [hz, rate, level] (juce::int64 frame, int)
    { return level * (float) std::sin (juce::MathConstants<double>::twoPi * hz * (double) frame / rate); };
}

// A chord of MIDI notes, each an equal sine.
inline Wave chord (std::vector<int> notes, double rate, float level = 0.2f)
{
    return [notes, rate, level] (juce::int64 frame, int)
    {
        double sum = 0.0;
        for (int n : notes)
            sum += std::sin (juce::MathConstants<double>::twoPi * 440.0 * std::pow (2.0, (n - 69) / 12.0) * (double) frame / rate);
        return level * (float) sum;
    };
}

// Writes a file through the format that its extension names (wav, aiff, flac, ogg); true on success.
inline bool writeAudio (const juce::File& file, double rate, int channels, juce::int64 frames, const Wave& wave, int bits = 16)
{
    std::unique_ptr<juce::AudioFormat> format;
    if (file.hasFileExtension ("wav"))
        format = std::make_unique<juce::WavAudioFormat>();
    else if (file.hasFileExtension ("aif;aiff"))
        format = std::make_unique<juce::AiffAudioFormat>();
    else if (file.hasFileExtension ("flac"))
        format = std::make_unique<juce::FlacAudioFormat>();
    else if (file.hasFileExtension ("ogg"))
        format = std::make_unique<juce::OggVorbisAudioFormat>();
    if (format == nullptr)
        return false;
    file.deleteFile();
    file.getParentDirectory().createDirectory();
    auto stream = file.createOutputStream();
    if (stream == nullptr)
        return false;
    const int quality = file.hasFileExtension ("ogg") ? 5 : 0;
    std::unique_ptr<juce::AudioFormatWriter> writer (format->createWriterFor (stream.get(), rate, (unsigned int) channels, bits, {}, quality));
    if (writer == nullptr)
        return false;
    stream.release();
    constexpr int block = 8192;
    juce::AudioBuffer<float> buffer (channels, block);
    for (juce::int64 start = 0; start < frames; start += block)
    {
        const int n = (int) std::min ((juce::int64) block, frames - start);
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < n; ++i)
                buffer.setSample (c, i, wave (start + i, c));
        if (!writer->writeFromAudioSampleBuffer (buffer, 0, n))
            return false;
    }
    return true;
}

// Converts a file with Debian's ffmpeg command; `options` go between input and output. True when the
// output exists afterwards.
inline bool convertWithFfmpeg (const juce::File& input, const juce::File& output, const juce::StringArray& options = {})
{
    output.deleteFile();
    juce::StringArray command { "ffmpeg", "-nostdin", "-v", "error", "-y", "-i", input.getFullPathName() };
    command.addArray (options);
    command.add (output.getFullPathName());
    juce::ChildProcess process;
    if (!process.start (command, juce::ChildProcess::wantStdErr))
        return false;
    process.readAllProcessOutput();
    return process.waitForProcessToFinish (60000) && process.getExitCode() == 0 && output.existsAsFile();
}

// A MIDI file of one track: the tempo at tick 0 (microseconds per quarter, none when 0), then the
// messages at their ticks (960 per quarter).
inline bool writeMidi (const juce::File& file, int microsecondsPerQuarter, const std::vector<std::pair<int, juce::MidiMessage>>& events)
{
    juce::MidiMessageSequence track;
    if (microsecondsPerQuarter > 0)
        track.addEvent (juce::MidiMessage::tempoMetaEvent (microsecondsPerQuarter), 0.0);
    for (const auto& [tick, message] : events)
        track.addEvent (message, (double) tick);
    track.updateMatchedPairs();
    juce::MidiFile midi;
    midi.setTicksPerQuarterNote (960);
    midi.addTrack (track);
    file.deleteFile();
    file.getParentDirectory().createDirectory();
    juce::FileOutputStream out (file);
    return out.openedOk() && midi.writeTo (out);
}

// A note as two events: on at `tick`, off `length` ticks later.
inline void addNote (std::vector<std::pair<int, juce::MidiMessage>>& events, int channel, int pitch, int velocity, int tick, int length)
{
    events.emplace_back (tick, juce::MidiMessage::noteOn (channel, pitch, (juce::uint8) velocity));
    events.emplace_back (tick + length, juce::MidiMessage::noteOff (channel, pitch));
}
} // namespace analysistest
