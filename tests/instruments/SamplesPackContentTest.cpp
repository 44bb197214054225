// Checks the pack that the build's set-up made with the pack builder, when there is one: every key
// that the instruments and the sampled drum kits ask for is present and decodes, sustained rows are
// long enough for their loop, and the two round-robin takes of each drum sound differ.

#include "core/DrumSounds.h"
#include "instruments/DrumKits.h"
#include "instruments/InstrumentTable.h"
#include "instruments/SamplesPack.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace samplespackcontenttest
{
namespace
{
// Opens the built pack afresh for each test, because the test framework creates a new fixture
// object every time. The helpers decode an entry by key and list the keys that a drum kit needs.
class SamplesPackContent : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const auto file = juce::File (QL_BINARY_DIR).getChildFile (synth::samplePackFileName);

        // A build without a pack skips these tests, whereas a pack that exists but cannot be
        // opened fails them in the line below.
        if (!file.existsAsFile())
            GTEST_SKIP() << "no pack built in " << QL_BINARY_DIR;

        ASSERT_TRUE (pack.open (file));
    }

    // Returns an empty buffer when the key is missing or the data cannot be decoded, and leaves
    // rate untouched in that case. Callers must check the number of samples before using the
    // result.
    juce::AudioBuffer<float> decode (const std::string& key, double* rate = nullptr)
    {
        juce::AudioBuffer<float> out;
        const auto entry = pack.find (key);

        if (!entry.has_value())
            return out;

        // release hands the stream over to the format. The final true makes createReaderFor delete
        // it if no reader can be made; otherwise the reader owns it.
        std::unique_ptr<juce::AudioFormatReader> reader (format.createReaderFor (pack.openEntry (*entry).release(), true));

        if (reader == nullptr)
            return out;

        if (rate != nullptr)
            *rate = reader->sampleRate;

        out.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
        reader->read (&out, 0, out.getNumSamples(), 0, true, true);
        return out;
    }

    // Lists the keys of every named sound in the range, including lastSound, for each velocity
    // layer and take. Sounds with a null name have no samples and are left out.
    static std::vector<std::string> drumKeys (int firstSound, int lastSound, const char* kitWord)
    {
        std::vector<std::string> keys;

        for (int s = firstSound; s <= lastSound; ++s)
            if (drums::soundNames[(size_t) s] != nullptr)
                for (int layer = 0; layer < drums::velocityLayers; ++layer)
                    for (int take = 0; take < drums::roundRobinTakes; ++take)
                        keys.push_back (synth::drumSampleKey (kitWord, drums::soundNames[(size_t) s], layer, take));

        return keys;
    }

    synth::SamplePack pack;
    juce::OggVorbisAudioFormat format;
};

TEST_F (SamplesPackContent, HoldsEveryInstrumentKey)
{
    size_t expected = 0;

    for (const auto& row : synth::buildInstrumentTable())
    {
        if (row.samplePrefix == nullptr)
            continue;

        // The zone count is capped at maxZones, and expected is raised in the loop header, so it
        // counts each key that is looked up.
        for (int layer = 0; layer < row.layers; ++layer)
            for (int z = 0; z < std::min (row.noteCount, synth::maxZones); ++z, ++expected)
            {
                // The number of layers is part of the call because it changes the key: a
                // single-layer row has no layer part, as in flute_60_ogg, while others do, as in
                // strings_leg_60_v1_ogg.
                const auto key = synth::instrumentSampleKey (row.samplePrefix, row.lowestNote + synth::zoneSpacing * z,
                                                             layer, row.layers);
                EXPECT_TRUE (pack.find (key).has_value()) << key;
            }
    }

    // Keeps the test from passing on an empty or badly shortened table, where the loop would check
    // next to nothing.
    EXPECT_GT (expected, 1000u);
}

TEST_F (SamplesPackContent, HoldsEveryDrumKeyOfTheSampledKits)
{
    std::set<std::string> kitWords;

    for (const auto& kit : drums::kitTable())
        if (kit.model == 0 && kit.samplePrefix != nullptr)
            kitWords.insert (kit.samplePrefix);

    ASSERT_FALSE (kitWords.empty());
    // The sounds from tambourine to claves are stored once under "perc"; the kick to ride bell
    // range exists separately for each kit word.
    std::vector<std::string> keys = drumKeys (theory::drumTambourine, theory::drumClaves, "perc");

    for (const auto& word : kitWords)
        for (auto& key : drumKeys (theory::drumKick, theory::drumRideBell, word.c_str()))
            keys.push_back (key);

    for (const auto& key : keys)
        EXPECT_TRUE (pack.find (key).has_value()) << key;
}

TEST_F (SamplesPackContent, SustainedRowsAreLongEnoughToLoop)
{
    // At 44.1 kHz the loop needs more than 75852 samples after the loader trims leading silence
    // (first sample of magnitude 0.002 or more, keeping 32 before it).
    for (const auto& row : synth::buildInstrumentTable())
    {
        if (row.samplePrefix == nullptr || row.loops == 0)
            continue;

        const int zones = std::min (row.noteCount, synth::maxZones);

        for (int layer = 0; layer < row.layers; ++layer)
            for (const int z : { 0, zones - 1 })
            {
                const auto key = synth::instrumentSampleKey (row.samplePrefix, row.lowestNote + synth::zoneSpacing * z,
                                                             layer, row.layers);
                double rate = 0;
                const auto audio = decode (key, &rate);
                ASSERT_GT (audio.getNumSamples(), 0) << key;
                // The limit of 75852 samples holds at 44.1 kHz only, so another rate would make
                // the length check below meaningless.
                EXPECT_EQ (rate, 44100.0) << key;

                int first = 0;

                while (first < audio.getNumSamples() && std::abs (audio.getSample (0, first)) < 0.002f)
                    ++first;

                // Repeats the loader's trimming. With the first audible sample at 1000, 968
                // samples are dropped; up to 32 nothing is.
                const int trimmed = audio.getNumSamples() - (first >= 33 ? first - 32 : 0);
                EXPECT_GT (trimmed, 75852) << key;
            }
    }
}

TEST_F (SamplesPackContent, DrumTakesDecodeAndDiffer)
{
    for (const char* kitWord : { "ac", "lofi" })
        for (const auto& key : drumKeys (theory::drumKick, theory::drumRideBell, kitWord))
        {
            // Starts from take 0 only, so that each pair is compared once.
            if (key.find ("_r0_") == std::string::npos)
                continue;

            auto other = key;
            other.replace (other.find ("_r0_"), 4, "_r1_");

            const auto a = decode (key);
            const auto b = decode (other);
            ASSERT_GT (a.getNumSamples(), 0) << key;
            ASSERT_GT (b.getNumSamples(), 0) << other;

            double diff = 0, energy = 0;

            // Takes may differ in length, so only the part they share is compared.
            for (int i = 0; i < std::min (a.getNumSamples(), b.getNumSamples()); ++i)
            {
                const double x = a.getSample (0, i), y = b.getSample (0, i);
                diff += (x - y) * (x - y);
                energy += x * x;
            }

            // The difference is measured against the first take's energy, so quiet and loud drums
            // face the same test. A copy 3 % louder gives 0.0009 and fails; one 5 % louder gives
            // 0.0025 and passes. Two silent takes fail as well, since 0 is not greater than 0.
            EXPECT_GT (diff, energy * 1.0e-3) << key << " and " << other << " are the same hit";
        }
}
} // namespace
} // namespace samplespackcontenttest
