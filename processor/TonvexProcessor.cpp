#include "processor/TonvexProcessor.h"

TonvexProcessor::BusesProperties TonvexProcessor::busesFor (deliverable::Kind k)
{
    if (deliverable::hasAudioOutput (k))
        return BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true);
    return BusesProperties();
}

juce::AudioProcessorValueTreeState::ParameterLayout TonvexProcessor::buildParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { "chordsOn", 1 }, "Chords", true));
    return layout;
}

TonvexProcessor::TonvexProcessor()
    : juce::AudioProcessor (busesFor (deliverable::kindBeingCreated())),
      kind (deliverable::kindBeingCreated()),
      parameters (*this, nullptr, "PARAMS", buildParameterLayout())
{
}

TonvexProcessor::~TonvexProcessor() = default;

const juce::String TonvexProcessor::getName() const
{
    return deliverable::productName (kind);
}

void TonvexProcessor::prepareToPlay (double, int) {}

void TonvexProcessor::releaseResources() {}

bool TonvexProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    if (! deliverable::hasAudioOutput (kind))
        return layouts.inputBuses.isEmpty() && layouts.outputBuses.isEmpty();
    const auto out = layouts.getMainOutputChannelSet();
    return layouts.getMainInputChannelSet().isDisabled()
           && (out == juce::AudioChannelSet::stereo() || out == juce::AudioChannelSet::mono());
}

void TonvexProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;
    buffer.clear();
}

juce::AudioProcessorEditor* TonvexProcessor::createEditor()
{
    return new juce::GenericAudioProcessorEditor (*this);
}

void TonvexProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    if (auto xml = parameters.copyState().createXml())
        copyXmlToBinary (*xml, destData);
}

void TonvexProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (auto xml = getXmlFromBinary (data, sizeInBytes))
        if (xml->hasTagName (parameters.state.getType()))
            parameters.replaceState (juce::ValueTree::fromXml (*xml));
}

// The framework's wrappers create the processor through this entry point.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new TonvexProcessor();
}
