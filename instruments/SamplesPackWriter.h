#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <string>
#include <vector>

namespace synth
{

// Builds a "Quellory.samples" file: the header, the entry table in the order the entries were
// added, then their data back to back in the same order.
class SamplesPackWriter
{
public:
    // False (and nothing added) when the key does not fit the format (longer than 65535 bytes)
    // or the data is 4 GiB or more.
    bool add (std::string key, juce::MemoryBlock data);

    size_t entryCount() const noexcept { return entries.size(); }

    // Total size of the file that write() produces.
    uint64_t fileSize() const noexcept;

    bool write (juce::OutputStream& out) const;

    // Writes through a temporary file beside the target, so a failed run never leaves a
    // half-written pack under the real name.
    bool writeToFile (const juce::File& file) const;

    // One complete Ogg Vorbis file of the buffer (all its channels). qualityIndex is an index
    // into the framework's Ogg Vorbis quality options (0 = smallest).
    static juce::MemoryBlock encodeOggVorbis (const juce::AudioBuffer<float>& audio, double sampleRate,
                                              int qualityIndex);

private:
    struct Entry
    {
        std::string key;
        juce::MemoryBlock data;
    };

    std::vector<Entry> entries;
};

} // namespace synth
