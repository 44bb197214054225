/*
 * Times processBlock over ten minutes of music while a fake port factory counts outgoing MIDI
 * messages and opens no real device. Each benchmark builds a processor for one wrapper type, swaps
 * in the factory, applies the dense settings, prepares playback and opens its ports before the
 * timed loop runs. The ports share one counter owned by the factory, read when the loop ends. For
 * the plug-in a fake play head supplies the transport and moves on after each block; the
 * application runs on its own transport.
 */
#include "processor/TonvexProcessor.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace midioutputsbench
{
// The playback benchmark again with the MIDI outputs routed to ports that only count what they get:
// the plug-in recording through the virtual source while its host plays, and the application
// sending its four parts to four devices. Figures are shares of each block's duration (goal as for
// playback: average below 0.5 %, worst below 5 %), and the messages the ports received.

namespace
{
constexpr double rate = 48000.0;

// Keeps a reference to the factory's counter, so the factory has to outlive the ports it made.
// Relaxed order is enough because the count guards no other data.
class CountingPort final : public midiout::Port
{
public:
    explicit CountingPort (std::atomic<long>& target) : count (target) {}
    void sendNow (const juce::uint8*, int) override { count.fetch_add (1, std::memory_order_relaxed); }

private:
    std::atomic<long>& count;
};

class CountingPorts final : public midiout::PortFactory
{
public:
    std::unique_ptr<midiout::Port> createVirtual (const juce::String&) override { return std::make_unique<CountingPort> (sent); }
    std::unique_ptr<midiout::Port> openDevice (const juce::String&) override { return std::make_unique<CountingPort> (sent); }
    juce::Array<juce::MidiDeviceInfo> listDevices() override { return {}; }
    std::atomic<long> sent { 0 };
};

// Reports a transport that is already playing. The position does not move by itself: the block
// loop has to advance samples, or the processor meets the same beat again.
class PlayingHost final : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setIsPlaying (true);
        info.setBpm (120.0);
        // Position in quarter notes: 24000 samples make one quarter at this tempo and rate, so a
        // 512-sample block moves it by about 0.021.
        info.setPpqPosition ((double) samples * 120.0 / (60.0 * rate));
        info.setTimeSignature (TimeSignature { 4, 4 });
        return info;
    }
    juce::int64 samples = 0;
};

// JUCE hands the wrapper type to the next processor constructed, so it is set just before and put
// back to undefined afterwards, which keeps it from reaching processors built elsewhere.
std::unique_ptr<TonvexProcessor> makeProcessor (juce::AudioProcessor::WrapperType type)
{
    juce::PluginHostType::jucePlugInClientCurrentWrapperType = type;
    juce::AudioProcessor::setTypeOfNextNewPlugin (type);
    auto p = std::make_unique<TonvexProcessor>();
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    return p;
}

// Takes the value in the parameter's own units and converts it to the 0 to 1 range the host call
// expects. The id must name an existing parameter, as the pointer is used directly.
void setParameter (TonvexProcessor& p, const char* id, float value)
{
    auto* parameter = p.parameters.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

void denseChain (TonvexProcessor& p)
{
    // Held for the whole rewrite, so another holder of this lock cannot meet the new count with
    // old slots.
    const juce::SpinLock::ScopedLockType sl (p.progressionLock);
    p.progression.count = theory::maxSlots;
    for (int i = 0; i < theory::maxSlots; ++i)
    {
        theory::Slot s;
        // Degrees run 0, 3, 6, 2, 5, 1, 4 while types cycle through five values, so a pair comes
        // back only after 35 slots.
        s.degree = (i * 3) % 7;
        s.type = i % 5;
        p.progression.slots[(size_t) i] = s;
    }
}

void denseSettings (TonvexProcessor& p)
{
    denseChain (p);
    setParameter (p, "autoMelody", 1.0f);
    setParameter (p, "underMelody", 1.0f);
    setParameter (p, "melIntensity", 1.0f);
    setParameter (p, "melComplexity", 1.0f);
    setParameter (p, "drumsOn", 1.0f);
    setParameter (p, "drumComplexity", 0.95f);
    setParameter (p, "humanize", 0.5f);
    setParameter (p, "humanizeVel", 0.5f);
    // Comes last so that the melody is made with the chain and settings above in place.
    p.regenerateMelody();
}

// Ten minutes block by block; the shares of the block duration and the messages sent.
void playTenMinutes (benchmark::State& state, TonvexProcessor& p, CountingPorts& ports, PlayingHost* host, int blockSize)
{
    juce::AudioBuffer<float> audio (p.getTotalNumOutputChannels(), blockSize);
    juce::MidiBuffer midi;
    midi.ensureSize (1 << 16);
    const int blocks = (int) (600.0 * rate / blockSize);
    double total = 0.0, worst = 0.0;
    for (int i = 0; i < blocks; ++i)
    {
        midi.clear();
        const auto start = std::chrono::steady_clock::now();
        p.processBlock (audio, midi);
        const double seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
        total += seconds;
        worst = std::max (worst, seconds);
        if (host != nullptr)
            host->samples += blockSize;
    }
    // A 512-sample block lasts about 10.67 ms, so an average of 0.0533 ms per block reads as 0.5
    // %.
    const double blockSeconds = blockSize / rate;
    state.counters["avg_%"] = 100.0 * total / blocks / blockSeconds;
    state.counters["worst_%"] = 100.0 * worst / blockSeconds;
    state.counters["queued"] = (double) ports.sent.load();
}

void BM_PluginRecordsThroughTheVirtualSource (benchmark::State& state)
{
    const int blockSize = (int) state.range (0);
    for (auto _ : state)
    {
        auto p = makeProcessor (juce::AudioProcessor::wrapperType_VST3);
        auto fake = std::make_unique<CountingPorts>();
        // Taken before the move: moving the unique_ptr leaves the factory at the same address, so
        // the counter stays readable through this reference.
        auto& ports = *fake;
        p->midiPorts = std::move (fake);
        PlayingHost host;
        p->setPlayHead (&host);
        denseSettings (*p);
        p->prepareToPlay (rate, blockSize);
        p->updateMidiOutPort();
        // The host records the source: its probes count as come back for the whole run.
        p->loopEchoTime = 1.0e300;
        playTenMinutes (state, *p, ports, &host, blockSize);
        // The host is declared after the processor and is destroyed first, so the processor must
        // let go of the pointer here.
        p->setPlayHead (nullptr);
    }
}
BENCHMARK (BM_PluginRecordsThroughTheVirtualSource)->Arg (512)->Arg (64)->Iterations (1)->Unit (benchmark::kMillisecond);

void BM_ApplicationSendsToFourDevices (benchmark::State& state)
{
    const int blockSize = (int) state.range (0);
    for (auto _ : state)
    {
        auto p = makeProcessor (juce::AudioProcessor::wrapperType_Standalone);
        auto fake = std::make_unique<CountingPorts>();
        auto& ports = *fake;
        p->midiPorts = std::move (fake);
        denseSettings (*p);
        // No play head is set in this benchmark, so sync is turned off and ownPlaying starts the
        // transport instead.
        setParameter (*p, "sync", 0.0f);
        setParameter (*p, "midiOut", 2.0f); // MIDI only: the built-in instruments stay silent
        p->prepareToPlay (rate, blockSize);
        for (int part = 0; part < 4; ++part)
            p->openMidiDevice (part, "bench-device-" + juce::String (part));
        p->ownPlaying.store (true);
        playTenMinutes (state, *p, ports, nullptr, blockSize);
        for (int part = 0; part < 4; ++part)
            p->openMidiDevice (part, {});
    }
}
BENCHMARK (BM_ApplicationSendsToFourDevices)->Arg (512)->Arg (64)->Iterations (1)->Unit (benchmark::kMillisecond);
} // namespace
} // namespace midioutputsbench
