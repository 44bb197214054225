// Loads the built plug-in bundles the way a host does and checks what a host sees.
#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

namespace
{
struct BundleCase
{
    const char* formatName;
    const char* bundlePath;
};

void PrintTo (const BundleCase& c, std::ostream* os) { *os << c.formatName; }

std::unique_ptr<juce::AudioPluginFormat> makeFormat (const juce::String& name)
{
    if (name == "LV2")
        return std::make_unique<juce::LV2PluginFormat>();
    return std::make_unique<juce::VST3PluginFormat>();
}

class PluginBundle : public ::testing::TestWithParam<BundleCase>
{
protected:
    std::unique_ptr<juce::AudioPluginInstance> load (juce::PluginDescription& found)
    {
        const auto param = GetParam();
        const juce::File bundle (juce::String::fromUTF8 (param.bundlePath));
        EXPECT_TRUE (bundle.exists()) << bundle.getFullPathName();

        format = makeFormat (param.formatName);
        juce::OwnedArray<juce::PluginDescription> types;
        // LV2 is found by URI on a search path; VST3 by the bundle's path.
        if (juce::String (param.formatName) == "LV2")
        {
            for (auto& id : format->searchPathsForPlugins (juce::FileSearchPath (bundle.getParentDirectory().getFullPathName()), false, false))
                format->findAllTypesForFile (types, id);
        }
        else
            format->findAllTypesForFile (types, bundle.getFullPathName());

        if (types.isEmpty())
            return {};
        found = *types[0];
        juce::String error;
        auto instance = format->createInstanceFromDescription (found, 48000.0, 512, error);
        EXPECT_TRUE (error.isEmpty()) << error;
        return instance;
    }

    std::unique_ptr<juce::AudioPluginFormat> format;
};

TEST_P (PluginBundle, HostSeesAMidiEffectThatProcessesBlocks)
{
    juce::PluginDescription description;
    auto instance = load (description);
    ASSERT_NE (instance, nullptr);

    EXPECT_EQ (description.name, "Quellory MIDI");
    EXPECT_EQ (instance->getName(), "Quellory MIDI");
    EXPECT_TRUE (instance->acceptsMidi());
    EXPECT_TRUE (instance->producesMidi());
    EXPECT_EQ (instance->getTotalNumInputChannels(), 0);
    EXPECT_EQ (instance->getTotalNumOutputChannels(), 0);
    EXPECT_FALSE (description.isInstrument);

    instance->prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> audio (0, 512);
    juce::MidiBuffer midi;
    for (int block = 0; block < 20; ++block)
    {
        midi.clear();
        instance->processBlock (audio, midi);
    }
    instance->releaseResources();
}

INSTANTIATE_TEST_SUITE_P (Formats, PluginBundle,
                          ::testing::Values (BundleCase { "LV2", QL_LV2_BUNDLE }, BundleCase { "VST3", QL_VST3_BUNDLE }),
                          [] (const auto& testInfo) { return std::string (testInfo.param.formatName); });
} // namespace
