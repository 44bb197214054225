#pragma once

#include "processor/Deliverable.h"

#include <juce_audio_processors/juce_audio_processors.h>

// The processor behind both deliverables: one instance per plug-in instance or application.
class TonvexProcessor : public juce::AudioProcessor
{
public:
    TonvexProcessor();
    ~TonvexProcessor() override;

    deliverable::Kind getDeliverable() const noexcept { return kind; }

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return true; }
    bool isMidiEffect() const override { return kind == deliverable::Kind::plugin; }
    double getTailLengthSeconds() const override { return 0.0; }

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    juce::AudioProcessorValueTreeState& getParameters() noexcept { return parameters; }

private:
    static BusesProperties busesFor (deliverable::Kind k);
    static juce::AudioProcessorValueTreeState::ParameterLayout buildParameterLayout();

    const deliverable::Kind kind;
    juce::AudioProcessorValueTreeState parameters;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TonvexProcessor)
};
