/*
 * Checks the drum kit table, the sample processing steps, the kit loader and the Ogg Vorbis
 * decoder against fixed numbers. The processing tests feed constants, ramps and short value lists
 * straight to one function at a time, while the loading tests call buildKit with a pack source and
 * inspect the buffers by sound, layer and take. One source returns null, so the sounds are
 * synthesised; another serves a pack written to a temporary file, with good, damaged and
 * misleading entries. Exact comparisons work because synthesis is seeded and repeatable, so a
 * change of seed or of arithmetic order can fail a test here.
 */
#include "instruments/DrumKits.h"

#include "instruments/DrumSynthesis.h"
#include "instruments/SamplesPack.h"
#include "instruments/SamplesPackWriter.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace drumkitstest
{
namespace
{
using Buffer = juce::AudioBuffer<float>;

// Expected lengths in samples at 44100 Hz, indexed by sound number: sound 0 lasts 39690 / 44100 =
// 0.9 s, sound 2 lasts 0.08 s. A new sound needs an entry, because the loading test indexes this
// array up to drumSoundCount.
constexpr int lengthOf808[] = { 39690, 15434, 3528, 19845, 5292, 5292, 39690, 26460, 26460,
                                97020, 70560, 52920, 13230, 15434, 6615, 15434, 5292 };

Buffer filled (int channels, int length, float value)
{
    Buffer b (channels, length);
    for (int ch = 0; ch < channels; ++ch)
        juce::FloatVectorOperations::fill (b.getWritePointer (ch), value, length);
    return b;
}

// Compares raw bytes rather than values, so 0.0 and -0.0 count as different. Shape is compared
// first because memcmp reads a's sample count from both buffers.
bool bitIdentical (const Buffer& a, const Buffer& b)
{
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return false;

    for (int ch = 0; ch < a.getNumChannels(); ++ch)
        if (std::memcmp (a.getReadPointer (ch), b.getReadPointer (ch), sizeof (float) * (size_t) a.getNumSamples()) != 0)
            return false;

    return true;
}

const drums::PackSource noPack = []
{ return static_cast<const synth::SamplePack*> (nullptr); };

// The ASSERT macros return from this function only, so a caller carries on after a failure here;
// they also require it to return void.
void expectComplete (const drums::Kit& kit, const std::string& what)
{
    for (int s = 0; s < theory::drumSoundCount; ++s)
        for (int l = 0; l < drums::velocityLayers; ++l)
            for (int t = 0; t < drums::roundRobinTakes; ++t)
            {
                const auto& b = kit.sound (s, l, t);
                ASSERT_EQ (b.getNumChannels(), 2) << what << " sound " << s;
                ASSERT_GT (b.getNumSamples(), 0) << what << " sound " << s;

                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < b.getNumSamples(); ++i)
                        ASSERT_TRUE (std::isfinite (b.getSample (ch, i))) << what << " sound " << s;
            }
}

// A synthesised 909 take, panned the way the loader places synthesised sounds.
Buffer panned909 (int sound, int layer, int take)
{
    std::vector<float> mono;
    drums::synthesizeDrum (mono, 909, sound, layer, take);
    // Pan runs from 0 (left) to 1 (right) and becomes an angle of up to a quarter turn, so cosine
    // and sine share the power between the channels. At 0.5 both gains are 0.7071 * 1.41 = 0.997;
    // at 0.3 they are about 1.256 left and 0.640 right.
    const double pan = drums::soundPans[(size_t) sound];
    Buffer b (2, (int) mono.size());

    for (size_t i = 0; i < mono.size(); ++i)
    {
        // The product is formed in double and rounded to float once. Tests compare the result bit
        // for bit with the loader's buffers, so reordering the factors or narrowing earlier could
        // change the last bit.
        b.setSample (0, (int) i, (float) (mono[i] * std::cos (pan * 1.5707963267948966) * 1.41));
        b.setSample (1, (int) i, (float) (mono[i] * std::sin (pan * 1.5707963267948966) * 1.41));
    }

    return b;
}

//----------------------------------------------------------------------------------------------
// Small Ogg Vorbis sounds for test packs.

Buffer testTone (int channels, int length, double hz, uint32_t noiseSeed = 0)
{
    Buffer b (channels, length);
    juce::Random random ((juce::int64) noiseSeed);

    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < length; ++i)
        {
            // Channel 1 sounds an octave above channel 0 (440 Hz gives 440 and 880), so swapped
            // channels are noticeable. Tone and noise peak at 0.4 each, which keeps the sum within
            // 0.8.
            const double tone = 0.4 * std::sin (6.283185307179586 * hz * (ch + 1) * i / 44100.0);
            const double noise = noiseSeed != 0 ? 0.4 * (random.nextFloat() * 2.0 - 1.0) : 0.0;
            b.setSample (ch, i, (float) (tone + noise));
        }

    return b;
}

juce::MemoryBlock ogg (const Buffer& audio)
{
    return synth::SamplesPackWriter::encodeOggVorbis (audio, 44100.0, 4);
}

// Ogg's page checksum: most significant bit first, starting from zero, with no final inversion.
// The caller has to zero the page's checksum field beforehand, since the value is defined over the
// page in that state.
uint32_t oggPageCrc (const uint8_t* data, size_t size)
{
    uint32_t crc = 0;

    for (size_t i = 0; i < size; ++i)
    {
        crc ^= (uint32_t) data[i] << 24;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x80000000u) != 0 ? (crc << 1) ^ 0x04c11db7u : crc << 1;
    }

    return crc;
}

// Rewrites the granule position of the last Ogg page (the stream's declared length) and fixes the
// page's checksum, so the lie is accepted by the decoder.
juce::MemoryBlock withDeclaredLength (juce::MemoryBlock file, uint64_t granule)
{
    auto* bytes = static_cast<uint8_t*> (file.getData());
    const size_t size = file.getSize();
    size_t position = 0, last = 0, lastLength = 0;

    // Steps from page to page by computed length. The size test comes first so that the fixed
    // 27-byte header, including the segment count at byte 26, lies inside the block before it is
    // read.
    while (position + 27 <= size && std::memcmp (bytes + position, "OggS", 4) == 0)
    {
        const size_t segments = bytes[position + 26];
        // A page is its header, a table with one length byte per segment, and the payload those
        // bytes add up to. Segments of 255, 255 and 10 give 27 + 3 + 520 = 550 bytes.
        size_t length = 27 + segments;
        for (size_t s = 0; s < segments; ++s)
            length += bytes[position + 27 + s];

        last = position;
        lastLength = length;
        position += length;
    }

    // Ending exactly at the size means the walk accounted for each byte, so "last" is the final
    // page and not one before an unrecognised stretch.
    EXPECT_EQ (position, size) << "test file is not a clean page sequence";

    for (int i = 0; i < 8; ++i)
        bytes[last + 6 + (size_t) i] = (uint8_t) (granule >> (8 * i));

    // Bytes 22 to 25 hold the checksum. They must be zero while it is computed, and the
    // computation has to follow the granule change, or the checksum would not match the page.
    std::memset (bytes + last + 22, 0, 4);
    const uint32_t crc = oggPageCrc (bytes + last, lastLength);
    for (int i = 0; i < 4; ++i)
        bytes[last + 22 + (size_t) i] = (uint8_t) (crc >> (8 * i));

    return file;
}

// Returns the length the framework's reader reports, or -1 if it cannot open the data. The stream
// refers to the block without copying it, so the block has to outlive the reader, which is local
// here.
juce::int64 declaredLength (const juce::MemoryBlock& file)
{
    juce::OggVorbisAudioFormat format;
    std::unique_ptr<juce::AudioFormatReader> reader (
        format.createReaderFor (new juce::MemoryInputStream (file, false), true));
    return reader != nullptr ? reader->lengthInSamples : -1;
}

// A pack on disk and the source a loader reads it through, counting how often it is asked.
struct TestPack
{
    // Members are destroyed in reverse order, so the pack goes before the temporary file is
    // deleted. Swapping the two declarations would delete the file while the pack still exists.
    juce::TemporaryFile file { ".samples" };
    synth::SamplePack pack;
    int asked = 0;

    explicit TestPack (const synth::SamplesPackWriter& writer)
    {
        EXPECT_TRUE (writer.writeToFile (file.getFile()));
        EXPECT_TRUE (pack.open (file.getFile()));
    }

    drums::PackSource source()
    {
        return [this]
        { ++asked; return &pack; };
    }
};
} // namespace

//==============================================================================================

TEST (DrumKitTable, RowsAsListed)
{
    struct Row
    {
        const char* name;
        const char* prefix;
        int model;
        float level;
        int variant;
    };

    const Row rows[] = {
        { "Живые барабаны", "ac", 0, 0.62f, 0 },
        { "Лоу-фай барабаны", "lofi", 0, 0.72f, 4 },
        { "Драм-машина 808", nullptr, 808, 0.26f, 0 },
        { "Драм-машина 909", nullptr, 909, 0.28f, 0 },
        { "Pop", "ac", 0, 0.42f, 1 },
        { "Hip-Hop", "lofi", 0, 0.27f, 2 },
        { "IDM", "ac", 0, 0.25f, 3 },
    };

    const auto& table = drums::kitTable();
    ASSERT_EQ (table.size(), 7u);
    EXPECT_EQ (&table, &drums::buildKitTable());

    for (size_t i = 0; i < table.size(); ++i)
    {
        EXPECT_STREQ (table[i].name, rows[i].name) << i;
        if (rows[i].prefix == nullptr)
        {
            EXPECT_EQ (table[i].samplePrefix, nullptr) << i;
        }
        else
        {
            EXPECT_STREQ (table[i].samplePrefix, rows[i].prefix) << i;
        }
        EXPECT_EQ (table[i].model, rows[i].model) << i;
        EXPECT_EQ (table[i].level, rows[i].level) << i;
        EXPECT_EQ (table[i].variant, rows[i].variant) << i;
    }
}

TEST (DrumKitTable, SoundWordsPansAndNotes)
{
    // The arrays are in sound-number order, the index used across these tests: 0 is the kick, 3
    // the clap, 16 the claves. The clap's null word leaves it no name to look up in a pack, so it
    // is synthesised even in a sampled kit.
    const char* words[] = { "kick", "snare", "rim", nullptr, "hhc", "hhp", "hho", "toml", "tomh",
                            "crash", "ride", "bell", "tamb", "cowbell", "shaker", "conga", "claves" };
    const float pans[] = { 0.5f, 0.5f, 0.45f, 0.5f, 0.62f, 0.62f, 0.62f, 0.35f, 0.62f,
                           0.3f, 0.7f, 0.7f, 0.4f, 0.55f, 0.6f, 0.35f, 0.65f };
    const int notes[] = { 36, 38, 37, 39, 42, 44, 46, 45, 48, 49, 51, 53, 54, 56, 70, 63, 75 };

    for (size_t s = 0; s < 17; ++s)
    {
        if (words[s] == nullptr)
        {
            EXPECT_EQ (drums::soundNames[s], nullptr);
        }
        else
        {
            EXPECT_STREQ (drums::soundNames[s], words[s]) << s;
        }
        EXPECT_EQ (drums::soundPans[s], pans[s]) << s;
        EXPECT_EQ (theory::drumGmNotes[s], notes[s]) << s;
    }
}

//==============================================================================================

TEST (DrumProcessing, PitchChangesLengthAndInterpolates)
{
    struct Case
    {
        int length;
        double semitones;
        int expected;
    };

    // The expected length is floor (length / 2^(semitones / 12)) with a minimum of 1: three
    // samples raised by 48 semitones give 3 / 16 = 0.1875, which floors to 0 and is lifted to 1.
    const Case cases[] = {
        { 10000, 4.0, 7937 }, // floor (10000 / 2^(4/12))
        { 10000, -12.0, 20000 },
        { 10000, 12.0, 5000 },
        { 15434, -1.5, 16830 }, // floor (15434 / 2^(-1.5/12))
        { 1, 7.0, 1 }, // never shorter than one sample
        { 3, 48.0, 1 },
    };

    for (const auto& c : cases)
    {
        auto b = filled (2, c.length, 0.25f);
        drums::resampleSemitones (b, c.semitones);
        EXPECT_EQ (b.getNumSamples(), c.expected) << c.length << " " << c.semitones;
        EXPECT_EQ (b.getNumChannels(), 2);
    }

    // A ramp stays a ramp, read at j * 2^(st/12), held at the last input sample.
    Buffer ramp (1, 100);
    for (int i = 0; i < 100; ++i)
        ramp.setSample (0, i, (float) i);

    // An octave down reads the input in steps of 0.5, so output 3 falls at 1.5, halfway between
    // samples 1 and 2. Output 199 would read at 99.5, past the last sample, and so holds 99.
    drums::resampleSemitones (ramp, -12.0);
    ASSERT_EQ (ramp.getNumSamples(), 200);
    EXPECT_FLOAT_EQ (ramp.getSample (0, 0), 0.0f);
    EXPECT_FLOAT_EQ (ramp.getSample (0, 3), 1.5f);
    EXPECT_FLOAT_EQ (ramp.getSample (0, 197), 98.5f);
    EXPECT_FLOAT_EQ (ramp.getSample (0, 199), 99.0f);

    const double r = std::pow (2.0, 5.0 / 12.0);
    Buffer ramp2 (1, 100);
    for (int i = 0; i < 100; ++i)
        ramp2.setSample (0, i, (float) i);
    drums::resampleSemitones (ramp2, 5.0);
    ASSERT_EQ (ramp2.getNumSamples(), (int) std::floor (100 / r));
    for (int j = 0; j < ramp2.getNumSamples(); ++j)
        EXPECT_NEAR (ramp2.getSample (0, j), j * r, 1e-4) << j;
}

TEST (DrumProcessing, FadeOutShortensAndNeverFadesLongerThanItKeeps)
{
    auto longer = filled (2, 30000, 1.0f);
    // The arguments are the length to keep and the fade length, in samples. The fade begins at
    // 19845 - 1764 = 18081 with gain 1 and falls by 1 / 1764 per sample, so the last sample is 1 /
    // 1764 and not zero.
    drums::processing::fadeOut (longer, 19845, 1764);
    ASSERT_EQ (longer.getNumSamples(), 19845);
    EXPECT_EQ (longer.getSample (1, 19845 - 1764 - 1), 1.0f);
    EXPECT_EQ (longer.getSample (1, 19845 - 1764), 1.0f);
    EXPECT_FLOAT_EQ (longer.getSample (0, 19844), 1.0f / 1764.0f);

    // Shorter than the fade: the whole sound fades, and it keeps its length.
    auto shorter = filled (2, 100, 1.0f);
    drums::processing::fadeOut (shorter, 200, 1764);
    ASSERT_EQ (shorter.getNumSamples(), 100);
    for (int k = 0; k < 100; ++k)
        EXPECT_NEAR (shorter.getSample (0, k), 1.0 - k / 100.0, 1e-6) << k;

    // Between the two: kept length wins, fade is its own length.
    auto between = filled (1, 5000, 1.0f);
    drums::processing::fadeOut (between, 4000, 441);
    ASSERT_EQ (between.getNumSamples(), 4000);
    EXPECT_EQ (between.getSample (0, 3558), 1.0f);
    EXPECT_FLOAT_EQ (between.getSample (0, 3559), 1.0f);
    EXPECT_FLOAT_EQ (between.getSample (0, 3999), 1.0f / 441.0f);
}

TEST (DrumProcessing, SampleShapers)
{
    Buffer b (2, 6);
    const float values[] = { 1.0f, -1.0f, 0.5f, -0.25f, 0.0f, 0.1f };
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 6; ++i)
            b.setSample (ch, i, values[i]);

    auto saturated = b;
    // The curve is tanh (drive * x) / tanh (drive); the divisor brings full scale back to 1. With
    // drive 3, 0.5 becomes 0.9051 / 0.9951 = 0.910.
    drums::processing::saturate (saturated, 3.0);
    EXPECT_FLOAT_EQ (saturated.getSample (0, 0), 1.0f); // full scale stays full scale
    EXPECT_FLOAT_EQ (saturated.getSample (1, 1), -1.0f);
    EXPECT_FLOAT_EQ (saturated.getSample (0, 2), (float) (std::tanh (1.5) / std::tanh (3.0)));

    // Quantising rounds halves away from zero: 0.25 * 2 = 0.5 -> 1, -0.25 * 2 -> -1.
    auto quantised = b;
    drums::processing::quantise (quantised, 2.0);
    EXPECT_EQ (quantised.getSample (0, 3), -0.5f);
    EXPECT_EQ (quantised.getSample (0, 5), 0.0f);
    EXPECT_EQ (quantised.getSample (0, 2), 0.5f);

    auto gained = b;
    drums::processing::gain (gained, 0.62);
    EXPECT_FLOAT_EQ (gained.getSample (1, 2), 0.31f);
}

TEST (DrumProcessing, CrushHoldsPairs)
{
    for (const int length : { 10, 11 })
    {
        Buffer b (2, length);
        juce::Random random (length);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < length; ++i)
                b.setSample (ch, i, random.nextFloat() * 2.0f - 1.0f);

        const auto original = b;
        drums::processing::crush (b, 1024.0);

        for (int ch = 0; ch < 2; ++ch)
        {
            for (int i = 0; i + 1 < length; i += 2)
            {
                EXPECT_EQ (b.getSample (ch, i), b.getSample (ch, i + 1));
                // The pair takes the quantised first sample and the second is dropped: 0.3 becomes
                // round (307.2) / 1024 = 0.2998 in both places.
                EXPECT_FLOAT_EQ (b.getSample (ch, i), (float) (std::round (original.getSample (ch, i) * 1024.0) / 1024.0));
            }

            if (length % 2 != 0)
            {
                EXPECT_FLOAT_EQ (b.getSample (ch, length - 1),
                                 (float) (std::round (original.getSample (ch, length - 1) * 1024.0) / 1024.0));
            }
        }
    }
}

TEST (DrumProcessing, AddedLayerLengthensAShortSound)
{
    auto b = filled (2, 10, 1.0f);
    const std::vector<float> layer (20, 2.0f);
    // Adds layer * gain to both channels, growing the buffer with silence when the layer is
    // longer: 1 + 2 * 0.25 = 1.5 inside the old ten samples, 0 + 0.5 = 0.5 after them.
    drums::processing::addLayer (b, layer, 0.25);
    ASSERT_EQ (b.getNumSamples(), 20);
    EXPECT_EQ (b.getSample (0, 9), 1.5f);
    EXPECT_EQ (b.getSample (1, 10), 0.5f);

    // A longer sound keeps its length; only the layer's span changes.
    auto longer = filled (1, 30, 1.0f);
    drums::processing::addLayer (longer, layer, 0.25);
    ASSERT_EQ (longer.getNumSamples(), 30);
    EXPECT_EQ (longer.getSample (0, 19), 1.5f);
    EXPECT_EQ (longer.getSample (0, 20), 1.0f);
}

TEST (DrumProcessing, GeneratedKickLayers)
{
    std::vector<float> k909, k808;
    drums::processing::kick909Layer (k909, 1, 0);
    drums::processing::kick808Layer (k808, 1, 0);
    EXPECT_EQ (k909.size(), 22050u);
    EXPECT_EQ (k808.size(), 39690u);

    // Take 0's generated kicks are the machines' own kicks (same seed, sweep and decays).
    std::vector<float> machine;
    drums::synthesizeDrum (machine, 909, 0, 1, 0);
    EXPECT_EQ (machine, k909);
    drums::synthesizeDrum (machine, 808, 0, 1, 0);
    EXPECT_EQ (machine, k808);

    std::vector<float> take1;
    drums::processing::kick909Layer (take1, 1, 1);
    EXPECT_NE (take1, k909);
}

TEST (DrumProcessing, LoFiKickLoudestLayerReusesTheMiddleLayersGeneratedKick)
{
    const auto processed = [] (int variant, int layer)
    {
        // One silent sample as input leaves just what the variant generates, since the buffer
        // grows to the length of the added layer.
        Buffer silent (2, 1);
        silent.clear();
        drums::processing::applyVariant (silent, variant, 0, layer, 0);
        return silent;
    };

    EXPECT_TRUE (bitIdentical (processed (drums::variantLoFi, 1), processed (drums::variantLoFi, 2)));
    // The two negative checks show that layers can differ, so the match above belongs to lo-fi
    // layers 1 and 2 and does not come from processing that ignores its layer argument.
    EXPECT_FALSE (bitIdentical (processed (drums::variantLoFi, 0), processed (drums::variantLoFi, 1)));
    EXPECT_FALSE (bitIdentical (processed (drums::variantHipHop, 1), processed (drums::variantHipHop, 2)));

    // The lo-fi kick ends with the crush and a low-pass, so it is 18522 samples long.
    EXPECT_EQ (processed (drums::variantLoFi, 2).getNumSamples(), 18522);
}

TEST (DrumProcessing, VariantsLeaveUnlistedSoundsAlone)
{
    struct Case
    {
        int variant, sound;
    };

    // Pairs of variant and sound: variant 0, sounds a variant has no recipe for, sound 99 outside
    // the table, and variant 7, which has no kit row. They have to pass through with length and
    // bits intact.
    const Case untouched[] = { { 0, 0 }, { 0, 9 }, { 1, 2 }, { 1, 3 }, { 1, 9 }, { 1, 16 }, { 3, 11 }, { 3, 12 }, { 3, 16 }, { 4, 99 }, { 7, 0 } };

    for (const auto& c : untouched)
    {
        auto b = filled (2, 1000, 0.3f);
        drums::processing::applyVariant (b, c.variant, c.sound, 1, 0);
        EXPECT_TRUE (bitIdentical (b, filled (2, 1000, 0.3f))) << c.variant << " " << c.sound;
    }
}

//==============================================================================================

TEST (DrumKitLoading, WithoutAPackEveryKitIsCompleteAndTheLiveKitIsThe909)
{
    std::unique_ptr<drums::Kit> kits[drums::kitCount];

    for (int k = 0; k < drums::kitCount; ++k)
    {
        kits[k] = drums::buildKit (k, noPack);
        ASSERT_NE (kits[k], nullptr);
        EXPECT_EQ (kits[k]->kitIndex, k);
        expectComplete (*kits[k], "kit " + std::to_string (k));
    }

    // Kit 0 has model 0 in the table, which synthesizeDrum would render as the 808, so the 909
    // fallback is the loader's own choice. The two rows also differ in level, 0.62 and 0.28, so
    // equal bits mean that the level is not applied to the buffers.
    for (int s = 0; s < theory::drumSoundCount; ++s)
        for (int l = 0; l < 3; ++l)
            for (int t = 0; t < 2; ++t)
            {
                EXPECT_TRUE (bitIdentical (kits[0]->sound (s, l, t), kits[3]->sound (s, l, t))) << s;
                EXPECT_TRUE (bitIdentical (kits[3]->sound (s, l, t), panned909 (s, l, t))) << s;
                EXPECT_EQ (kits[2]->sound (s, l, t).getNumSamples(), lengthOf808[s]) << s;
            }

    // Lengths the variants give the 909 stand-ins.
    struct Case
    {
        int kit, sound, length;
    };

    // Expected lengths at layer 2, take 1. A pitch change comes before the cut: the lo-fi snare
    // grows to 15434 * 2^(2/12) = 17324 samples and is then shortened to 0.32 s, 14112 samples.
    const Case lengths[] = {
        { 4, 0, 19845 }, // pop kick: 22050 faded to 0.45 s
        { 4, 1, 19845 }, // pop snare: lengthened by the clap layer, shorter than its fade-out
        { 4, 7, 26460 }, // pop toms are shorter than 0.7 s
        { 6, 1, 9702 }, // IDM snare: +4 semitones, then 0.22 s
        { 6, 2, 2354 }, // IDM rim: floor (3528 / 2^(7/12)), under its 0.12 s fade
        { 6, 4, 2205 },
        { 6, 9, 35280 },
        { 6, 16, 5292 },
        { 5, 1, 16830 }, // hip-hop snare a semitone and a half lower
        { 5, 0, 24255 },
        { 1, 0, 18522 }, // lo-fi kick
        { 1, 1, 14112 },
        { 1, 4, 3969 },
        { 1, 6, 39690 },
    };

    for (const auto& c : lengths)
        EXPECT_EQ (kits[c.kit]->sound (c.sound, 2, 1).getNumSamples(), c.length) << "kit " << c.kit << " sound " << c.sound;

    // Loading twice gives the same kit, bit for bit.
    const auto again = drums::buildKit (1, noPack);
    for (int s = 0; s < theory::drumSoundCount; ++s)
        EXPECT_TRUE (bitIdentical (again->sound (s, 2, 0), kits[1]->sound (s, 2, 0))) << s;
}

TEST (DrumKitLoading, OutOfTableKitsAreNotBuilt)
{
    EXPECT_EQ (drums::buildKit (7, noPack), nullptr);
    EXPECT_EQ (drums::buildKit (-1, noPack), nullptr);
}

TEST (DrumKitLoading, StopRequestIsHonouredBetweenSounds)
{
    // The request first says stop on its sixth poll. A count of 6 shows that the loader does not
    // ask again after that, and the null result that no partly filled kit is handed out.
    int polls = 0;
    const auto kit = drums::buildKit (6, noPack, [&polls]
                                      { return ++polls > 5; });
    EXPECT_EQ (kit, nullptr);
    EXPECT_EQ (polls, 6);
}

TEST (DrumKitLoading, PackSoundsAreDecodedAndMissingOrDamagedOnesSynthesised)
{
    const auto stereoSnare = testTone (2, 3000, 440.0);
    const auto monoTamb = testTone (1, 2500, 880.0);
    const auto shortKick = testTone (1, 1000, 60.0);
    const auto longKick = testTone (2, 30000, 55.0);
    const auto liar = testTone (2, 20000, 300.0, 77);

    // 0xF0000000 is 4026531840 samples, too many for a signed 32-bit count and about 32 GB as
    // stereo floats, so a buffer must not be sized from this figure.
    const auto liarFile = withDeclaredLength (ogg (liar), 0xF0000000ull);
    ASSERT_GT (declaredLength (liarFile), (juce::int64) 4000000000); // the framework's reader believes it

    auto truncated = ogg (stereoSnare);
    truncated.setSize (100);
    juce::MemoryBlock garbage (4000);
    juce::Random (5).fillBitsRandomly (garbage.getData(), garbage.getSize());
    std::memcpy (garbage.getData(), "OggS", 4);

    synth::SamplesPackWriter writer;
    // Entry names join the kit prefix, sound word, velocity layer and take: this one is served as
    // sound (1, 0, 0). Percussion shared between kits has "perc" as its prefix.
    writer.add ("dk_ac_snare_v0_r0_ogg", ogg (stereoSnare));
    writer.add ("dk_perc_tamb_v1_r0_ogg", ogg (monoTamb));
    writer.add ("dk_ac_kick_v0_r0_ogg", ogg (shortKick));
    writer.add ("dk_ac_kick_v1_r0_ogg", ogg (longKick));
    writer.add ("dk_ac_kick_v2_r1_ogg", garbage);
    writer.add ("dk_ac_snare_v2_r1_ogg", truncated);
    writer.add ("dk_ac_hhc_v0_r0_ogg", juce::MemoryBlock());
    writer.add ("dk_ac_rim_v0_r0_ogg", liarFile);
    writer.add ("dk_ac_clap_v0_r0_ogg", ogg (stereoSnare)); // the clap is never looked up
    writer.add ("dk_lofi_snare_v0_r0_ogg", ogg (stereoSnare));
    TestPack pack (writer);

    // Each sampled kit asks for the pack once; the drum machines never do.
    std::unique_ptr<drums::Kit> kits[drums::kitCount];
    const int asksPerKit[] = { 1, 1, 0, 0, 1, 1, 1 };

    for (int k = 0; k < drums::kitCount; ++k)
    {
        const int before = pack.asked;
        kits[k] = drums::buildKit (k, pack.source());
        ASSERT_NE (kits[k], nullptr);
        EXPECT_EQ (pack.asked - before, asksPerKit[k]) << k;
        expectComplete (*kits[k], "kit " + std::to_string (k) + " with a pack");
    }

    const auto& live = kits[0];

    // Decoded: stereo keeps its two channels, a mono file fills both; the file's own length.
    const auto& snare = live->sound (1, 0, 0);
    ASSERT_EQ (snare.getNumSamples(), 3000);
    // Vorbis is lossy, so the largest error is checked instead of equality. A limit of 0.1 against
    // a tone peak of 0.4 still catches swapped channels or a shift of several samples.
    double error = 0.0;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 3000; ++i)
            error = std::max (error, (double) std::abs (snare.getSample (ch, i) - stereoSnare.getSample (ch, i)));
    EXPECT_LT (error, 0.1);

    const auto& tamb = live->sound (12, 1, 0);
    ASSERT_EQ (tamb.getNumSamples(), 2500);
    for (int i = 0; i < 2500; ++i)
        ASSERT_EQ (tamb.getSample (0, i), tamb.getSample (1, i));

    // The lying entry decodes to the audio it really holds.
    const auto& rim = live->sound (2, 0, 0);
    // The end cannot be trimmed exactly when the final page claims far more, so some extra samples
    // of the last block may remain. 8192 is the largest block Vorbis allows, which bounds that
    // surplus.
    EXPECT_GE (rim.getNumSamples(), 20000);
    EXPECT_LE (rim.getNumSamples(), 20000 + 8192);

    // Missing, damaged, truncated and empty entries, and the clap, are the 909's sounds.
    EXPECT_TRUE (bitIdentical (live->sound (0, 2, 1), panned909 (0, 2, 1)));
    EXPECT_TRUE (bitIdentical (live->sound (1, 2, 1), panned909 (1, 2, 1)));
    EXPECT_TRUE (bitIdentical (live->sound (4, 0, 0), panned909 (4, 0, 0)));
    EXPECT_TRUE (bitIdentical (live->sound (3, 0, 0), panned909 (3, 0, 0)));
    EXPECT_TRUE (bitIdentical (live->sound (16, 1, 1), panned909 (16, 1, 1)));

    // Pop: the short sampled kick grows to the 909 layer's length before its fade-out; the long one
    // keeps its length until the fade-out.
    const auto& popKit = kits[4];
    EXPECT_EQ (popKit->sound (0, 0, 0).getNumSamples(), 19845);
    EXPECT_EQ (popKit->sound (0, 1, 0).getNumSamples(), 19845);
    EXPECT_EQ (popKit->sound (1, 0, 0).getNumSamples(), 19845); // 3000 samples + the 19845-sample clap

    // IDM: the sampled snare is pitched up 4 semitones, under its 0.22 s fade-out.
    const auto& idmKit = kits[6];
    EXPECT_EQ (idmKit->sound (1, 0, 0).getNumSamples(), (int) std::floor (3000 / std::pow (2.0, 4.0 / 12.0)));
    EXPECT_EQ (idmKit->sound (0, 0, 0).getNumSamples(), 13230);

    // Lo-fi uses its own kit word for its own sounds and "perc" for the shared ones.
    const auto& lofiKit = kits[1];
    EXPECT_EQ (lofiKit->sound (1, 0, 0).getNumSamples(), 3367); // floor (3000 / 2^(-2/12)), under 0.32 s
    EXPECT_EQ (lofiKit->sound (12, 1, 0).getNumSamples(), 2500);

    // The hip-hop kit shares the lo-fi samples: its snare is the sample a semitone and a half lower.
    EXPECT_EQ (kits[5]->sound (1, 0, 0).getNumSamples(), (int) std::floor (3000 / std::pow (2.0, -1.5 / 12.0)));
}

TEST (DrumKitLoading, DecoderRejectsWhatIsNotOggVorbis)
{
    Buffer out (2, 10);
    EXPECT_FALSE (drums::decodeDrumSample (nullptr, 0, out));
    EXPECT_EQ (out.getNumSamples(), 0);

    const char text[] = "OggS but not really an Ogg Vorbis file at all";
    EXPECT_FALSE (drums::decodeDrumSample (text, sizeof (text), out));

    const auto file = ogg (testTone (2, 5000, 200.0, 3));
    // Cuts inside the first page, after its fixed header, after the whole first page (27 + 1 + 30
    // bytes) and part way into the stream. None leaves enough to decode.
    for (const size_t cut : { (size_t) 1, (size_t) 27, (size_t) 58, file.getSize() / 8 })
        EXPECT_FALSE (drums::decodeDrumSample (file.getData(), cut, out)) << cut;

    // Damage in the middle of the audio pages must not crash; whatever decodes is bounded.
    for (int round = 0; round < 40; ++round)
    {
        auto damaged = file;
        juce::Random random (round + 1);
        auto* bytes = static_cast<uint8_t*> (damaged.getData());
        // Each round damages a fresh copy with one more hit than the last. The XOR value is 1 to
        // 255, so a hit always alters its byte, and the seed per round makes a failure repeatable.
        for (int hits = 0; hits < 1 + round; ++hits)
            bytes[(size_t) random.nextInt ((int) damaged.getSize())] ^= (uint8_t) (1 + random.nextInt (255));

        if (drums::decodeDrumSample (damaged.getData(), damaged.getSize(), out))
        {
            EXPECT_EQ (out.getNumChannels(), 2);
            EXPECT_LE (out.getNumSamples(), drums::maxDecodedSamples);
        }
    }

    // The same output buffer, after many failed or partial decodes, must still get the exact
    // length: nothing from an earlier call may carry over.
    ASSERT_TRUE (drums::decodeDrumSample (file.getData(), file.getSize(), out));
    EXPECT_EQ (out.getNumSamples(), 5000);
}
} // namespace drumkitstest
