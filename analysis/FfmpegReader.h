#pragma once

// A small audio reader over FFmpeg's libraries for the containers the framework does not read here:
// M4A (MP4 audio), raw AAC (ADTS) and CAF. It decodes forward, converting every frame to 32-bit float
// at the file's own rate and channel count; a read before the current position starts again from the
// beginning of the file. Only the file protocol and those three containers are allowed, so a file
// whose contents claim another demuxer (a playlist, a concatenation script) is refused, not followed.

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace audiochords
{
/** Whether the FFmpeg reader is the one for this file's extension (m4a, aac, caf; any case). */
bool ffmpegHandles (const juce::File& file);

/** A reader for the file, or null when FFmpeg cannot open it as audio of those containers. */
std::unique_ptr<juce::AudioFormatReader> openWithFfmpeg (const juce::File& file);
} // namespace audiochords
