#pragma once

// Renders a processor's parts offline from a list of timed notes, block by block, the way the audio
// thread does: each block's notes are put into the part MIDI buffers and `renderParts` turns them
// into audio. Only `renderBlock` feeds the processor, so the same checks can later drive the whole
// `processBlock` of a known chain instead of hand-filled buffers.

#include "instruments/DrumBank.h"
#include "instruments/SampleBank.h"
#include "instruments/SamplesPack.h"
#include "instruments/Synthesis.h"
#include "processor/TonvexProcessor.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace rendertest
{

inline std::unique_ptr<TonvexProcessor> makeProcessor (juce::AudioProcessor::WrapperType type = juce::AudioProcessor::wrapperType_Standalone)
{
    juce::PluginHostType::jucePlugInClientCurrentWrapperType = type;
    juce::AudioProcessor::setTypeOfNextNewPlugin (type);
    auto p = std::make_unique<TonvexProcessor>();
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    return p;
}

inline void setParameter (TonvexProcessor& p, const juce::String& id, float plainValue)
{
    auto* parameter = p.parameters.getParameter (id);
    ASSERT_NE (parameter, nullptr) << id;
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
}

// Which part buffer a note goes to: what the sequencer generates (by channel: chords 1, bass 2,
// melody 3, drums 10) or what the user plays.
enum class Route
{
    generated,
    played
};

struct TimedEvent
{
    juce::int64 sample = 0;
    Route route = Route::generated;
    juce::MidiMessage message;
};

class RenderHarness
{
public:
    explicit RenderHarness (TonvexProcessor& processor, int outputChannels = 2)
        : p (processor), channels (outputChannels)
    {
        p.generatedMidi.ensureSize (8192);
        p.playedMidi.ensureSize (8192);
    }

    void note (int channel, int noteNumber, int velocity, double startSeconds, double lengthSeconds,
               Route route = Route::generated)
    {
        add (toSamples (startSeconds), route, juce::MidiMessage::noteOn (channel, noteNumber, (juce::uint8) velocity));
        add (toSamples (startSeconds + lengthSeconds), route, juce::MidiMessage::noteOff (channel, noteNumber));
    }

    void add (juce::int64 sample, Route route, const juce::MidiMessage& message)
    {
        events.push_back ({ sample, route, message });
        std::stable_sort (events.begin(), events.end(), [] (const auto& a, const auto& b)
                          { return a.sample < b.sample; });
    }

    juce::int64 toSamples (double seconds) const { return (juce::int64) std::llround (seconds * p.sampleRate); }

    // Renders the next `length` samples in blocks of `blockSize` and returns them. `eachBlock`
    // sees every block right after it was rendered.
    juce::AudioBuffer<float> render (juce::int64 length, int blockSize,
                                     const std::function<void (const juce::AudioBuffer<float>&)>& eachBlock = {})
    {
        juce::AudioBuffer<float> result (channels, (int) length);
        result.clear();
        juce::AudioBuffer<float> block (channels, blockSize);

        for (juce::int64 done = 0; done < length;)
        {
            const int n = (int) std::min<juce::int64> (blockSize, length - done);
            juce::AudioBuffer<float> view (block.getArrayOfWritePointers(), channels, n);
            renderBlock (view);
            for (int c = 0; c < channels; ++c)
                result.copyFrom (c, (int) done, view, c, 0, n);
            if (eachBlock)
                eachBlock (view);
            done += n;
        }
        return result;
    }

    // Allocations made inside renderParts since the harness began.
    juce::int64 allocationsWhileRendering = 0;

private:
    void renderBlock (juce::AudioBuffer<float>& block)
    {
        const int n = block.getNumSamples();
        p.generatedMidi.clear();
        p.playedMidi.clear();
        while (nextEvent < events.size() && events[nextEvent].sample < position + n)
        {
            const auto& e = events[nextEvent++];
            const int at = (int) std::max<juce::int64> (0, e.sample - position);
            (e.route == Route::played ? p.playedMidi : p.generatedMidi).addEvent (e.message, at);
        }

        block.clear();
        {
            testsupport::AllocationCounter counter;
            p.splitParts();
            p.renderParts (block);
            allocationsWhileRendering += counter.count();
        }
        p.renderClock.position += n * p.renderClock.quartersPerSample;
        position += n;
    }

    TonvexProcessor& p;
    const int channels;
    std::vector<TimedEvent> events;
    size_t nextEvent = 0;
    juce::int64 position = 0;
};

inline double rms (const juce::AudioBuffer<float>& b, int start = 0, int length = -1)
{
    if (length < 0)
        length = b.getNumSamples() - start;
    double sum = 0.0;
    for (int c = 0; c < b.getNumChannels(); ++c)
        for (int i = start; i < start + length; ++i)
            sum += (double) b.getSample (c, i) * b.getSample (c, i);
    return std::sqrt (sum / std::max (1, length * b.getNumChannels()));
}

inline bool allFinite (const juce::AudioBuffer<float>& b)
{
    for (int c = 0; c < b.getNumChannels(); ++c)
        for (int i = 0; i < b.getNumSamples(); ++i)
            if (!std::isfinite (b.getSample (c, i)))
                return false;
    return true;
}

inline bool anyVoiceActive (juce::Synthesiser& s)
{
    for (int i = 0; i < s.getNumVoices(); ++i)
        if (s.getVoice (i)->isVoiceActive())
            return true;
    return false;
}

// The instruments the rendering tests play. With a pack: sampled rows and a sampled kit. Without
// one, sampled rows fall silent once the bank has found nothing for them, so the synthesis-only
// renderings use the synthesised rows; the kits are synthesised by themselves.
struct Sounds
{
    int chordSound = 2; // electric piano
    int melodySound = 10; // flute
    int bassSound = 17; // double bass pizzicato (entry 0 of the bass list is "as the chords")
    int drumKit = 0;
};

inline Sounds synthesisedSounds()
{
    Sounds s;
    s.chordSound = 18; // synthesised electric piano
    s.melodySound = 23; // synthesised lead
    s.bassSound = 23; // synthesised pluck
    return s;
}

// Sets the sounds and waits until the banks have loaded them: the drum kit always, the sampled
// instruments when a pack is mapped. False after `seconds` without them.
inline bool loadSounds (TonvexProcessor& p, const Sounds& s, bool expectSamples, double seconds = 120.0)
{
    setParameter (p, "chordSound", (float) s.chordSound);
    setParameter (p, "melodySound", (float) s.melodySound);
    setParameter (p, "bassSound", (float) s.bassSound);
    setParameter (p, "drumKit", (float) s.drumKit);
    setParameter (p, "drumsOn", 1.0f);

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double> (seconds);
    while (std::chrono::steady_clock::now() < deadline)
    {
        const bool samplesReady = !expectSamples || (p.sampleBank->loadedSet (s.chordSound) != nullptr && p.sampleBank->loadedSet (s.melodySound) != nullptr && p.sampleBank->loadedSet (s.bassSound - 1) != nullptr);
        if (samplesReady && p.drumBank->kit (s.drumKit) != nullptr)
            return true;
        std::this_thread::sleep_for (std::chrono::milliseconds (20));
    }
    return false;
}

// Which sound a test plays: the samples pack set-up built, or synthesis only.
enum class Source
{
    pack,
    synthesis
};

inline void PrintTo (Source s, std::ostream* os) { *os << (s == Source::pack ? "pack" : "synthesis"); }

inline const char* sourceName (Source s) { return s == Source::pack ? "Pack" : "SynthesisOnly"; }

// Points the process at the built pack, or at none, for the banks made after it: the tests of both
// sources share a process, and a synthesis test after a pack test must not find the pack still chosen.
// Returns false (with the reason) when there is no pack to play from; a source that cannot be
// chosen fails the test.
inline bool chooseSource (Source source, std::string& reason)
{
    const auto file = juce::File (QL_BINARY_DIR).getChildFile (synth::samplePackFileName);
    if (source == Source::pack)
    {
        if (!file.existsAsFile())
        {
            reason = "no pack built in " QL_BINARY_DIR;
            return false;
        }
        synth::setSamplePackFile (file);
    }
    else
    {
        synth::useNoSamplePack();
    }
    const bool mapped = synth::loadSamplePack().isMapped();
    if (mapped != (source == Source::pack))
    {
        reason = mapped ? "the pack stayed chosen" : "the pack built by set-up did not open";
        ADD_FAILURE() << reason;
        return false;
    }
    return true;
}

// The banks of the pack's cases, kept from one test of a suite to the next as a second processor
// finds them: under the sanitizers each test would otherwise load the pack's rows again, for seconds.
// A suite lets them go at its end, before anything that needs fresh banks or no pack. Synthesis
// cases keep nothing.
class KeptBanks
{
public:
    void keep (const TonvexProcessor& p, Source source)
    {
        if (source == Source::pack)
        {
            samples = p.sampleBank;
            drums = p.drumBank;
        }
    }

    // Also leaves the process's pack as a new process finds it (the search folders), for the suites
    // that share the process after this one.
    void release()
    {
        samples.reset();
        drums.reset();
        synth::setSamplePackFile ({});
    }

private:
    std::shared_ptr<synth::SampleBank> samples;
    std::shared_ptr<drums::Bank> drums;
};

} // namespace rendertest
