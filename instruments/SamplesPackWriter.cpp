/*
 * Collects keyed blocks in memory and lays them out as one pack whose table gives every block's
 * absolute offset. The table comes before the data, so write() works out the offsets from the key
 * and data sizes alone, and fileSize() sums the same sizes. writeToFile() wraps write(), while
 * encodeOggVorbis() keeps no state and yields a block that can be handed to add().
 */
#include "instruments/SamplesPackWriter.h"

#include "instruments/SamplesPack.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <limits>

namespace synth
{

bool SamplesPackWriter::add (std::string key, juce::MemoryBlock data)
{
    // write() stores the key length in 16 bits and the data size in 32, so a larger value would be
    // cut short there.
    if (key.size() > std::numeric_limits<uint16_t>::max() || data.getSize() > std::numeric_limits<uint32_t>::max())
        return false;

    entries.push_back ({ std::move (key), std::move (data) });
    return true;
}

uint64_t SamplesPackWriter::fileSize() const noexcept
{
    uint64_t size = packformat::headerSize;

    for (const auto& entry : entries)
        size += packformat::entryFixedSize + entry.key.size() + entry.data.getSize();

    return size;
}

bool SamplesPackWriter::write (juce::OutputStream& out) const
{
    // The first data byte follows the whole table: with keys of 3 and 5 bytes it lies at
    // headerSize + 2 * entryFixedSize + 8.
    uint64_t dataOffset = packformat::headerSize;

    for (const auto& entry : entries)
        dataOffset += packformat::entryFixedSize + entry.key.size();

    bool ok = out.write (packformat::magic, 4) && out.writeInt ((int) packformat::version) && out.writeInt ((int) (uint32_t) entries.size());

    for (const auto& entry : entries)
    {
        ok = ok && out.writeShort ((short) (uint16_t) entry.key.size()) && out.write (entry.key.data(), entry.key.size()) && out.writeInt64 ((juce::int64) dataOffset) && out.writeInt ((int) (uint32_t) entry.data.getSize());
        dataOffset += entry.data.getSize();
    }

    for (const auto& entry : entries)
        if (entry.data.getSize() > 0) // an empty block has no storage to point at
            ok = ok && out.write (entry.data.getData(), entry.data.getSize());

    out.flush();
    return ok;
}

bool SamplesPackWriter::writeToFile (const juce::File& file) const
{
    juce::TemporaryFile temp (file);

    {
        // The inner scope closes the stream before the target is replaced, because an open handle
        // can block that on Windows.
        juce::FileOutputStream out (temp.getFile());

        if (!out.openedOk() || !write (out))
            return false;

        out.flush();

        if (out.getStatus().failed())
            return false;
    }

    return temp.overwriteTargetFileWithTemporary();
}

juce::MemoryBlock SamplesPackWriter::encodeOggVorbis (const juce::AudioBuffer<float>& audio, double sampleRate,
                                                      int qualityIndex)
{
    juce::MemoryBlock encoded;
    juce::OggVorbisAudioFormat format;
    auto* stream = new juce::MemoryOutputStream (encoded, false);

    std::unique_ptr<juce::AudioFormatWriter> writer (
        format.createWriterFor (stream, sampleRate, (unsigned int) audio.getNumChannels(), 16, {}, qualityIndex));

    // The writer owns the stream only once it has been created; on failure it still belongs to
    // this function.
    if (writer == nullptr)
    {
        delete stream;
        return {};
    }

    writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
    writer.reset(); // finishes the stream into `encoded`
    return encoded;
}

} // namespace synth
