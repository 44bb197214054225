// The built plug-in bundles, loaded the way a host loads them, restore damaged states of our own:
// sections that claim impossible sizes and a text far beyond what the program writes. The host's
// state wraps ours as each format does; the wrappers' own data stays intact.
#include "tests/plugin/BundleFixture.h"
#include "tests/processor/StateTestSupport.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

namespace damagedstatebundletests
{
namespace
{
using namespace testsupport;


// The host's state for the instance with our own state replaced: VST3 keeps the component's state
// as base64 in an "IComponent" element; LV2 keeps ours as a base64 string literal in its Turtle.
juce::MemoryBlock hostStateWith (juce::AudioPluginInstance& instance, const juce::String& format, const juce::MemoryBlock& ours)
{
    juce::MemoryBlock hostState;
    instance.getStateInformation (hostState);
    if (format == "VST3")
    {
        juce::XmlElement head ("VST3PluginState");
        head.createNewChildElement ("IComponent")->addTextElement (ours.toBase64Encoding());
        juce::MemoryBlock out;
        juce::AudioProcessor::copyXmlToBinary (head, out);
        return out;
    }

    const auto turtle = hostState.toString();
    // The literal that holds our state is the one in the framework's "<size>.<characters>" form.
    int start = -1;
    for (int at = turtle.indexOfChar ('"'); at >= 0; at = turtle.indexOfChar (at + 1, '"'))
    {
        const auto rest = turtle.substring (at + 1);
        if (rest.initialSectionContainingOnly ("0123456789").isNotEmpty() && rest[rest.initialSectionContainingOnly ("0123456789").length()] == '.')
        {
            start = at + 1;
            break;
        }
    }
    EXPECT_GE (start, 0) << turtle;
    const int end = turtle.indexOfChar (start, '"');
    const auto replaced = turtle.substring (0, start) + ours.toBase64Encoding() + turtle.substring (end);
    return juce::MemoryBlock (replaced.toRawUTF8(), replaced.getNumBytesAsUTF8());
}

class DamagedStateInBundle : public BundleTest
{
};

TEST_P (DamagedStateInBundle, RestoresWithoutTakingTheHostDown)
{
    juce::PluginDescription description;
    ASSERT_NE (load (description), nullptr);
    instance->prepareToPlay (48000.0, 512);

    juce::String huge;
    {
        juce::MemoryOutputStream out;
        out << "<PARAMS explore=\"";
        for (int i = 0; i < 80000; ++i)
            out << "&lt;&gt;&amp;";
        out << "\"/>";
        huge = out.toString();
    }
    const juce::String damaged[] {
        R"(<PARAMS><VARIANTS><V i="1" data="-1."/></VARIANTS></PARAMS>)",
        R"(<PARAMS><VARIANTS><V i="1" data="3000000000."/></VARIANTS></PARAMS>)",
        R"(<PARAMS><VARIANTS><V i="1" data="2147483000.QUJD"/><V i="2" data="2147483000.QUJD"/></VARIANTS></PARAMS>)",
        huge,
    };

    juce::AudioBuffer<float> audio (0, 512);
    juce::MidiBuffer midi;
    for (const auto& text : damaged)
    {
        const auto state = hostStateWith (*instance, GetParam().formatName, statetest::wrappedText (text));
        instance->setStateInformation (state.getData(), (int) state.getSize());
        midi.clear();
        instance->processBlock (audio, midi);

        // The next save is as small as a state without sections.
        juce::MemoryBlock saved;
        instance->getStateInformation (saved);
        EXPECT_LT (saved.getSize(), (size_t) 256 * 1024) << text.substring (0, 80);
    }
    instance->releaseResources();
}

INSTANTIATE_TEST_SUITE_P (Formats, DamagedStateInBundle,
                          bothFormats(),
                          [] (const auto& testInfo)
                          { return std::string (testInfo.param.formatName); });
} // namespace
} // namespace damagedstatebundletests
