// What hosting an instrument plug-in costs beside the built-in sound: the same busy minute of
// chords and bass rendered once by the built-in voices and once through Debian's mda-lv2 Piano.

#include "processor/TonvexProcessor.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <vector>

namespace hostedrenderbench
{
namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;
constexpr double minute = 60.0;
constexpr const char* pianoUri = "http://drobilla.net/plugins/mda/Piano";

struct Event
{
    // Counted from the start of the minute. renderMinute turns it into an offset within a block.
    juce::int64 sample;
    juce::MidiMessage message;
};

// Four-note chords and a bass note on every eighth at 120 bpm.
std::vector<Event> chordsAndBass()
{
    std::vector<Event> events;
    const double eighth = 0.25;
    const int roots[] { 60, 57, 53, 55 };
    // Takes times in seconds and stores them as samples: 0.25 s becomes 12000.
    auto note = [&] (int channel, int n, double at, double length)
    {
        events.push_back ({ (juce::int64) (at * rate), juce::MidiMessage::noteOn (channel, n, (juce::uint8) 90) });
        events.push_back ({ (juce::int64) ((at + length) * rate), juce::MidiMessage::noteOff (channel, n) });
    };
    // The last step starts before second 59, which leaves the final second for the notes to ring
    // out.
    for (int step = 0; step * eighth < minute - 1.0; ++step)
    {
        // The root changes every eight eighths, so each lasts 2 s and the four repeat every 8 s.
        const int root = roots[(step / 8) % 4];
        for (int offset : { 0, 4, 7, 11 })
            note (1, root + offset, step * eighth, eighth * 0.9);
        note (2, root - 24, step * eighth, eighth * 0.8);
    }
    // Each note-off was appended right behind its note-on, so the list is out of order: the first
    // chord note ends at sample 10800, yet the next one starts at 0. renderMinute walks the list
    // with one index and needs it sorted by time. The stable sort keeps the order of insertion for
    // equal samples.
    std::stable_sort (events.begin(), events.end(), [] (const auto& a, const auto& b)
                      { return a.sample < b.sample; });
    return events;
}

juce::int64 threadNanoseconds() noexcept
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (juce::int64) t.tv_sec * 1000000000 + t.tv_nsec;
}

// Thread CPU seconds spent in renderParts for the minute.
double renderMinute (TonvexProcessor& p, const std::vector<Event>& events)
{
    p.prepareToPlay (rate, blockSize);
    juce::AudioBuffer<float> block (2, blockSize);
    size_t next = 0;
    double spent = 0.0;
    // 60 s at 48000 Hz are exactly 5625 blocks.
    for (juce::int64 position = 0; position < (juce::int64) (minute * rate); position += blockSize)
    {
        // Both buffers are emptied for each block, or the events of the one before would still be
        // in them.
        p.generatedMidi.clear();
        p.playedMidi.clear();
        // Takes the events that fall before the end of this block. Sample 12000 belongs to the
        // block starting at 11776 and gets offset 224.
        for (; next < events.size() && events[next].sample < position + blockSize; ++next)
            p.generatedMidi.addEvent (events[next].message, (int) std::max<juce::int64> (0, events[next].sample - position));
        // The clock starts after the events are queued, so it covers only clearing the buffer and
        // rendering.
        const auto start = threadNanoseconds();
        block.clear();
        p.renderParts (block);
        spent += (double) (threadNanoseconds() - start) * 1.0e-9;
    }
    return spent;
}

void setParameter (TonvexProcessor& p, const juce::String& id, float value)
{
    auto* parameter = p.parameters.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

// Renders the same events twice with one processor, first with the host slot empty and then with
// the piano loaded. The figures are CPU time of this thread, so work a plug-in does on other
// threads is not in them.
void BM_HostedPianoBesideBuiltInSound (benchmark::State& state)
{
    juce::PluginHostType::jucePlugInClientCurrentWrapperType = juce::AudioProcessor::wrapperType_Standalone;
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
    auto p = std::make_unique<TonvexProcessor>();
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    setParameter (*p, "chordSound", 18.0f); // synthesised electric piano: needs no samples pack
    setParameter (*p, "bassSound", 0.0f); // the bass takes the chords' sound, so the piano plays it too
    setParameter (*p, "reverb", 0.0f);

    const auto events = chordsAndBass();
    double builtIn = 0.0, hosted = 0.0;
    bool pianoLoaded = false;
    for (auto _ : state)
    {
        // An empty slot is what makes the first render use the built-in voices.
        p->hostSlot.unload();
        builtIn = renderMinute (*p, events);

        p->hostSlot.scanOne ("LV2", pianoUri);
        // Set by the load callback. If the scan did not find the piano, no load starts and the
        // wait below runs its full 20 seconds.
        bool finished = false;
        for (const auto& type : p->hostSlot.knownPlugins().getTypes())
            if (type.fileOrIdentifier == pianoUri)
                p->hostSlot.load (type, {}, [&] (juce::String)
                                  { finished = true; });
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (20);
        // Loading is asynchronous, so this thread keeps the message loop running in slices of 5 ms
        // for the callback to arrive.
        while (!finished && std::chrono::steady_clock::now() < deadline)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        // The second render runs even if loading failed. This flag then marks the printed line, so
        // its hosted figure is not taken for the piano's.
        pianoLoaded = p->hostSlot.isLoaded();
        hosted = renderMinute (*p, events);
    }

    // CPU seconds against the 60 s of audio: 0.6 s spent is 1 % of one core.
    state.counters["built_in_cpu_percent"] = 100.0 * builtIn / minute;
    state.counters["hosted_cpu_percent"] = 100.0 * hosted / minute;
    std::printf ("\nChords and bass for one minute at 48 kHz, 512-sample blocks (thread CPU time):\n"
                 "  built-in voices %.2f %% of one core, through mda-lv2 Piano %.2f %%%s (%.2f x)\n",
                 100.0 * builtIn / minute, 100.0 * hosted / minute, pianoLoaded ? "" : " (PIANO NOT LOADED)",
                 hosted / std::max (1.0e-9, builtIn));
}
BENCHMARK (BM_HostedPianoBesideBuiltInSound)->Unit (benchmark::kMillisecond)->Iterations (1);
} // namespace
} // namespace hostedrenderbench
