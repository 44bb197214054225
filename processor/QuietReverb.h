#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <optional>

// The reverb of the application's mix, which rests while there is nothing to reverberate.
namespace mixing
{

// JUCE's reverb (a Freeverb) costs the same over silence as over music, and once fed it never
// returns to digital zero: its filters round their state to steps of about 7e-9 to keep clear of
// denormals, and the rounding holds a small cycle going for ever, a floor that no longer decays
// (near -133 dBFS at the default amount, about -110 dBFS with the reverb turned fully up). When its
// input has been silent for longer than its tail (by then the echo itself has died away by 120 dB)
// and its output has stayed below `floor`, or below that rounding floor where the wet level puts
// it higher, over a whole period of its longest delay, this clears the reverb and leaves the
// output untouched (and clear) until sound comes back. So its output differs from the full
// reverb's only below -120 dBFS or by the full reverb's own rounding floor, and an idle or
// MIDI-only application spends nothing on it. Audio thread only; no allocation.
//
// The framework's reverb allocates its delay lines as it is made, so it is made by the first
// setSampleRate(): a processor that never plays (a plug-in, or one a host only scans) never pays for
// it. Until then process() leaves the buffer as it is.
class QuietReverb
{
public:
    // -120 dBFS.
    static constexpr float floor = 1.0e-6f;

    QuietReverb();

    // Every block, before process(). Cheap when nothing changed.
    void setParameters (const juce::Reverb::Parameters& newParameters) noexcept;
    const juce::Reverb::Parameters& getParameters() const noexcept { return parameters; }

    // Makes or sizes the delay lines (allocates the first time and when the rate changes) and
    // clears them.
    void setSampleRate (double newSampleRate);

    // Clears the delay lines: the reverb rests until sound comes.
    void reset() noexcept;

    // One output channel: mono reverb of channel 0; two or more: stereo reverb of channels 0 and 1
    // (further channels get none). A buffer whose channels are all zero is silent input.
    void process (juce::AudioBuffer<float>& buffer, int numSamples) noexcept;

    // Whether the reverb rested in the last block (nothing was processed).
    bool isResting() const noexcept { return resting; }

    // Samples of silent input after which the reverb's own echo has died away by 120 dB, for the
    // current room size and sample rate; -1 when it never does (freeze).
    juce::int64 tailSamples() const noexcept { return tail; }

private:
    // The delays, glide and tail at a rate, without touching the delay lines.
    void measure (double newSampleRate) noexcept;
    void updateTail() noexcept;
    void run (juce::AudioBuffer<float>& buffer, int numSamples) noexcept;

    std::optional<juce::Reverb> reverb;
    juce::Reverb::Parameters parameters;
    double sampleRate = 44100.0;
    juce::int64 tail = 0;
    float restingLevel = floor; // the output level under which a silent reverb may rest
    int longestDelay = 0; // samples of the longest comb filter
    int smoothingSamples = 0; // how long the reverb glides to new levels

    bool resting = true;
    juce::int64 silentFor = 0; // input samples in a row that were all zero
    juce::int64 quietFor = 0; // of those, output samples in a row below the floor
    int glideLeft = 0; // resting: samples the reverb still glides towards changed levels
};

} // namespace mixing
