// Loads the built plug-in bundles the way a host does and checks what a host sees.
#include "tests/processor/PlaybackHarness.h"
#include "tests/plugin/BundleFixture.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

namespace pluginloadtests
{
namespace
{
using namespace testsupport;

class PluginBundle : public BundleTest
{
};

TEST_P (PluginBundle, HostSeesAMidiEffectThatProcessesBlocks)
{
    juce::PluginDescription description;
    auto* plugin = load (description);
    ASSERT_NE (plugin, nullptr);

    EXPECT_EQ (description.name, "Quellory MIDI");
    EXPECT_EQ (plugin->getName(), "Quellory MIDI");
    EXPECT_TRUE (plugin->acceptsMidi());
    EXPECT_TRUE (plugin->producesMidi());
    EXPECT_EQ (plugin->getTotalNumInputChannels(), 0);
    EXPECT_EQ (plugin->getTotalNumOutputChannels(), 0);
    EXPECT_FALSE (description.isInstrument);

    plugin->prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> audio (0, 512);
    juce::MidiBuffer midi;
    for (int block = 0; block < 20; ++block)
    {
        midi.clear();
        plugin->processBlock (audio, midi);
    }
    plugin->releaseResources();
}

INSTANTIATE_TEST_SUITE_P (Formats, PluginBundle,
                          bothFormats(),
                          [] (const auto& testInfo)
                          { return std::string (testInfo.param.formatName); });

// A host may load both of our bundles. Each module keeps its own process-wide banks; while the modules
// exported more than their entry points, the two shared them and the process crashed at its exit.
TEST (PluginBundles, BothFormatsInOneHostProcess)
{
    const int threadsBefore = testsupport::processThreadCount();
    {
        juce::LV2PluginFormat lv2;
        juce::VST3PluginFormat vst3;
        juce::PluginDescription lv2Description, vst3Description;
        auto first = loadPlugin (lv2, BundleCase { "LV2", QL_LV2_BUNDLE }, lv2Description);
        auto second = loadPlugin (vst3, BundleCase { "VST3", QL_VST3_BUNDLE }, vst3Description);
        ASSERT_NE (first, nullptr);
        ASSERT_NE (second, nullptr);

        juce::AudioBuffer<float> audio (0, 512);
        juce::MidiBuffer midi;
        for (auto* plugin : { first.get(), second.get() })
        {
            plugin->prepareToPlay (48000.0, 512);
            plugin->processBlock (audio, midi);
            plugin->releaseResources();
        }
    }
    EXPECT_TRUE (testsupport::waitForThreadCountAtMost (threadsBefore, 10000));
}

// A label as JUCE 7.0.5's LV2 host reads it: it takes the description's UTF-8 bytes one by one as
// characters, so "→" comes back as three. Other hosts read the same bytes as UTF-8.
juce::String asTheLv2HostReadsIt (const juce::String& label)
{
    juce::String read;
    for (const char* byte = label.toRawUTF8(); *byte != 0; ++byte)
        read += (juce::juce_wchar) (unsigned char) *byte;
    return read;
}

// An LV2 host reads every parameter's range, default and scale points from the bundle's description
// (JUCE's own LV2 host reads them through lilv, as others do). Each choice and switch must be
// labelled at the value the plug-in takes for it, and the default shown as the plug-in's default.
TEST (PluginBundles, AnLv2HostLabelsEveryChoiceAtTheValueThePluginTakes)
{
    const int threadsBefore = testsupport::processThreadCount();
    {
        juce::LV2PluginFormat lv2;
        juce::PluginDescription description;
        auto plugin = loadPlugin (lv2, BundleCase { "LV2", QL_LV2_BUNDLE }, description);
        ASSERT_NE (plugin, nullptr);
        const auto ours = playtest::makeProcessor (deliverable::Kind::plugin);

        // The host names a parameter by the description's property, which ends in the parameter's id.
        std::map<juce::String, juce::AudioPluginInstance::HostedParameter*> hosted;
        for (auto* parameter : plugin->getParameters())
            if (auto* h = dynamic_cast<juce::AudioPluginInstance::HostedParameter*> (parameter))
                hosted[h->getParameterID().fromLastOccurrenceOf (":", false, false)] = h;

        int checked = 0;
        for (auto* parameter : ours->getParameters())
        {
            auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter);
            auto* choice = dynamic_cast<juce::AudioParameterChoice*> (parameter);
            auto* toggle = dynamic_cast<juce::AudioParameterBool*> (parameter);
            if (withId == nullptr || (choice == nullptr && toggle == nullptr))
                continue;
            SCOPED_TRACE (withId->paramID.toStdString());
            auto* host = hosted[withId->paramID];
            ASSERT_NE (host, nullptr) << "the host does not see the parameter";

            const juce::StringArray labels = choice != nullptr ? choice->choices
                                                               : juce::StringArray { parameter->getText (0.0f, 100), parameter->getText (1.0f, 100) };
            ASSERT_EQ (host->getNumSteps(), labels.size());
            for (int i = 0; i < labels.size(); ++i)
            {
                const float value = (float) i / (float) (labels.size() - 1);
                const auto label = asTheLv2HostReadsIt (labels[i]);
                EXPECT_EQ (host->getText (value, 100), label) << "choice " << i;
                EXPECT_NEAR (host->getValueForText (label), value, 1e-4f) << labels[i];
            }
            EXPECT_EQ (host->getText (host->getDefaultValue(), 100), asTheLv2HostReadsIt (parameter->getText (parameter->getDefaultValue(), 100)))
                << "the default";
            ++checked;
        }
        EXPECT_GT (checked, 0);
    }
    EXPECT_TRUE (testsupport::waitForThreadCountAtMost (threadsBefore, 10000));
}
} // namespace
} // namespace pluginloadtests
