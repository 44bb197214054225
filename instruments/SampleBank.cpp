/*
 * Decodes sampled instruments on a background thread and hands the finished sets to the voices
 * through atomic slots. run() collects the table rows that the clients' providers name, loadRow()
 * passes over rows without samples or already published, and buildSet() looks up the row's pack
 * entries and has decodeZone() trim, loop and convert them to int16. A set goes into ownedSets
 * before its pointer goes into a slot, and is not altered from then on. clientLock guards the
 * client list and loadLock the building of sets; reading a slot takes neither.
 */
#include "instruments/SampleBank.h"

#include "instruments/ProcessShared.h"

#include "instruments/SamplesPack.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>

namespace synth
{
namespace
{
constexpr float silenceThreshold = 0.002f;
constexpr int samplesKeptBeforeOnset = 32;

// A damaged file may claim any length or rate (the framework's reader turns a failed length query
// into four billion samples); no recording in the pack comes near these limits, so a larger claim is
// cut rather than allocated.
constexpr double maxDecodedSeconds = 120.0;
// The time limit is the smaller one up to about 69.9 kHz, then this count takes over: 120 s are
// 5292000 samples at 44100 Hz, but 11520000 at 96 kHz, which is cut to 8388608.
constexpr juce::int64 maxDecodedSamples = (juce::int64) 1 << 23;
constexpr double minFileRate = 1000.0;
constexpr double maxFileRate = 768000.0;

float peakOf (const juce::AudioBuffer<float>& audio, int channels, int length) noexcept
{
    float peak = 0.0f;

    for (int c = 0; c < channels; ++c)
    {
        const auto* d = audio.getReadPointer (c);

        for (int i = 0; i < length; ++i)
            peak = std::max (peak, std::abs (d[i]));
    }

    return peak;
}

// Decodes one pack entry into `zone`; returns the peak the sound had before looping (0 when the
// zone stays empty). The set's sample rate follows every decoded file.
float decodeZone (const SamplePack& pack, const PackEntry& entry, bool loops, juce::OggVorbisAudioFormat& format,
                  SampleSet& set, int layer, int zoneIndex)
{
    auto stream = pack.openEntry (entry);

    if (stream == nullptr)
        return 0.0f;

    std::unique_ptr<juce::AudioFormatReader> reader (format.createReaderFor (stream.release(), true));

    if (reader == nullptr)
        return 0.0f;

    const double rate = reader->sampleRate;

    if (!std::isfinite (rate) || rate < minFileRate || rate > maxFileRate || reader->numChannels < 1)
        return 0.0f;

    const auto claimed = std::max ((juce::int64) 0, reader->lengthInSamples);
    const int length = (int) std::min ({ claimed, (juce::int64) (maxDecodedSeconds * rate), maxDecodedSamples });
    const int channels = (int) std::min (reader->numChannels, 2u);

    set.sampleRate = rate;

    if (length <= 0)
        return 0.0f;

    juce::AudioBuffer<float> audio (channels, length);
    audio.clear();

    if (!reader->read (&audio, 0, length, 0, true, channels > 1))
        return 0.0f;

    int n = length;
    // Channel 0 alone decides the cut, and both channels drop the same count so that they stay
    // aligned. A wholly silent sound of 1000 samples drops 968 and keeps 32.
    const int drop = leadingSilenceToDrop (audio.getReadPointer (0), n);

    if (drop > 0)
    {
        for (int c = 0; c < channels; ++c)
        {
            auto* d = audio.getWritePointer (c);
            std::memmove (d, d + drop, (size_t) (n - drop) * sizeof (float));
        }

        n -= drop;
    }

    // Taken before looping, which shortens the sound and blends its end; buildSet() derives the
    // set's gain from this value.
    const float peakBeforeLoop = peakOf (audio, channels, n);

    if (loops)
    {
        const auto loop = makeSeamlessLoop (audio.getArrayOfWritePointers(), channels, n, rate);
        set.loopStart[layer][zoneIndex] = loop.start;
        set.loopEnd[layer][zoneIndex] = loop.end;
        n = loop.newLength;
    }

    auto& zone = set.zones[layer][zoneIndex];
    // Measured again because the cross-fade can exceed the old peak: two samples of 0.8 blended at
    // t = 0.5 give about 1.13, which would overflow int16 if scaled by 0.8. A silent zone gets
    // scale 0 instead of a division by zero.
    const float peak = peakOf (audio, channels, n);
    zone.scale = peak > 0.0f ? peak / 32767.0f : 0.0f;
    const float toInt = peak > 0.0f ? 32767.0f / peak : 0.0f;

    for (int c = 0; c < channels; ++c)
    {
        const auto* d = audio.getReadPointer (c);
        auto& out = zone.data[c];
        out.resize ((size_t) n);

        for (int i = 0; i < n; ++i)
            out[(size_t) i] = (int16_t) std::lround (d[i] * toInt);
    }

    zone.channelCount = channels;
    zone.length = n;
    return peakBeforeLoop;
}
} // namespace

int leadingSilenceToDrop (const float* channel0, int length) noexcept
{
    int onset = 0;

    while (onset < length && std::abs (channel0[onset]) < silenceThreshold)
        ++onset;

    return onset > samplesKeptBeforeOnset ? onset - samplesKeptBeforeOnset : 0;
}

LoopPoints makeSeamlessLoop (float* const* channels, int channelCount, int length, double sampleRate) noexcept
{
    // The fractions are applied as exact ratios, so 0.35 s at 44100 Hz is 15435 samples and not
    // the 15434 that the binary 0.35 would give.
    const auto part = [sampleRate] (double numerator, double denominator)
    { return (int) std::trunc (sampleRate * numerator / denominator); };

    const int start = part (9, 10);
    const int fade = part (35, 100);
    const int end = std::min (part (29, 10), length - part (12, 100));

    LoopPoints none;
    none.newLength = length;

    // The first test keeps start - fade from going negative, the second keeps the blended stretch
    // clear of the samples it reads. At 44100 Hz (start 39690, fade 15435) a sound must be longer
    // than 75852 samples, about 1.72 s, to get a loop.
    if (!(fade < start && end - start > 2 * fade))
        return none;

    for (int c = 0; c < channelCount; ++c)
    {
        float* d = channels[c];

        for (int i = 0; i < fade; ++i)
        {
            const float t = (float) i / (float) fade;
            // The squares of the two weights add up to 1. At the last step t is nearly 1, so d[end
            // - 1] is almost d[start - 1] and the jump back to start carries straight on.
            d[end - fade + i] = std::sqrt (1.0f - t) * d[end - fade + i] + std::sqrt (t) * d[start - fade + i];
        }
    }

    return { start, end, end + 2 };
}

//==============================================================================
SampleBank::SampleBank (const SamplePack* pack)
    : juce::Thread ("Quellory samples"), chosenPack (pack)
{
    for (auto& slot : slots)
        slot.store (nullptr, std::memory_order_relaxed);

    startThread (juce::Thread::Priority::normal);
}

SampleBank::~SampleBank()
{
    // JUCE's stopThread kills a thread that outlasts its timeout, which could leave loadLock or
    // clientLock held and a set half built. The loader looks at the exit request between zones,
    // so waiting on is always short.
    end.stop (*this, stopWaitMs);
}

const SamplePack& SampleBank::samplePack()
{
    if (const auto* pack = chosenPack.load (std::memory_order_acquire))
        return *pack;
    const SamplePack* none = nullptr;
    // Two threads may get here together: the first exchange sticks and the other result is
    // dropped, so both return the same pack.
    chosenPack.compare_exchange_strong (none, &loadSamplePack(), std::memory_order_acq_rel);
    return *chosenPack.load (std::memory_order_acquire);
}

void SampleBank::addClient (const void* owner, std::vector<Provider> providers)
{
    const juce::ScopedLock sl (clientLock);
    clients.push_back ({ owner, std::move (providers) });
    notify();
}

// Providers run with clientLock held, so once it is gained here none of them is running. A
// provider must therefore not wait for a lock that the caller of this method holds, or both
// threads block.
void SampleBank::removeClient (const void* owner)
{
    const juce::ScopedLock sl (clientLock);
    clients.erase (std::remove_if (clients.begin(), clients.end(), [owner] (const Client& c)
                                   { return c.owner == owner; }),
                   clients.end());
}

void SampleBank::run()
{
    // Declared first so that the early return below signals the end too; the destructor's
    // end.stop() waits for it.
    const LoaderEnd::Finished finished (end);
    std::vector<int> wanted;

    while (!threadShouldExit())
    {
        bool anyClient = false;
        wanted.clear();

        {
            const juce::ScopedLock sl (clientLock);
            anyClient = !clients.empty();

            for (auto& client : clients)
                for (auto& provider : client.providers)
                    wanted.push_back (provider ? provider() : -1);
        }

        if (anyClient)
        {
            // Runs without clientLock, so clients can come and go during a long decode. A notify()
            // arriving meanwhile is remembered, and the wait below then returns at once.
            for (const int index : wanted)
            {
                loadRow (index);

                if (threadShouldExit())
                    return;
            }
        }

        // Until a client comes or an owner's wishes change (notify()), or the bank ends.
        wait (-1);
    }
}

void SampleBank::loadRow (int index)
{
    const auto& table = buildInstrumentTable();

    if (index < 0 || index >= (int) table.size() || index >= slotCount)
        return;

    const auto& row = table[(size_t) index];

    if (row.samplePrefix == nullptr || slots[(size_t) index].load (std::memory_order_acquire) != nullptr)
        return;

    const juce::ScopedLock sl (loadLock);

    if (slots[(size_t) index].load (std::memory_order_acquire) != nullptr)
        return;

    // Without a mapped pack this still yields a set, with empty zones; it is published like any
    // other and the row is not tried again.
    auto set = buildSet (row, samplePack(), [this]
                         { return threadShouldExit(); });

    if (set == nullptr)
        return; // stopped half way: nothing of it is kept

    ownedSets.push_back (std::move (set));
    // Pairs with the acquire load in loadedSet(), so a voice that sees the pointer sees the
    // finished set. Growth of ownedSets moves the unique_ptr, not the set.
    slots[(size_t) index].store (ownedSets.back().get(), std::memory_order_release);
}

std::unique_ptr<SampleSet> SampleBank::buildSet (const InstrumentDef& row, const SamplePack& pack,
                                                 const std::function<bool()>& shouldStop)
{
    auto set = std::make_unique<SampleSet>();
    set->lowestNote = row.lowestNote;
    set->zoneCount = std::clamp (row.noteCount, 0, maxZones);
    set->layers = std::clamp (row.layers, 1, maxLayers);

    juce::OggVorbisAudioFormat format;
    float largestPeak = 0.0f;

    for (int layer = 0; layer < set->layers; ++layer)
    {
        for (int z = 0; z < set->zoneCount; ++z)
        {
            if (shouldStop && shouldStop())
                return nullptr;

            if (row.samplePrefix == nullptr || !pack.isMapped())
                continue;

            // Zone 2 of a row starting at note 36 is note 42. A key the pack lacks leaves the zone
            // with channelCount 0.
            const auto key = instrumentSampleKey (row.samplePrefix, row.lowestNote + zoneSpacing * z, layer, set->layers);
            const auto entry = pack.find (key);

            if (!entry)
                continue;

            largestPeak = std::max (largestPeak, decodeZone (pack, *entry, row.loops != 0, format, *set, layer, z));
        }
    }

    // One gain for the whole set keeps the balance between notes and layers while bringing the
    // largest peak to 0.55; a peak of 0.8 gives 0.6875.
    set->gain = largestPeak > 0.0f ? 0.55f / largestPeak : 1.0f;
    return set;
}

std::shared_ptr<SampleBank> acquireSampleBank()
{
    return ProcessShared<SampleBank>::acquire ([]
                                               { return std::make_shared<SampleBank>(); });
}

} // namespace synth
