/*
 * Stands in for a host around a real processor. The constructor prepares the processor with a
 * stopped transport, hostPlays() anchors a song position to the current sample clock, and block()
 * derives the position from that anchor, passes MIDI in, processes, and records what comes out at
 * absolute samples. The clock moves on only at the end of a block, so everything within it shares
 * the same start. The free functions then judge the recorded events or build chains for the tests.
 */
#include "tests/processor/PlaybackHarness.h"

namespace playtest
{

// The processor's base class picks up its wrapper type during construction, so both type settings
// come before make_unique. The second is reset afterwards so that it does not leak into a
// processor created later.
std::unique_ptr<TonvexProcessor> makeProcessor (deliverable::Kind kind)
{
    const auto type = kind == deliverable::Kind::application ? juce::AudioProcessor::wrapperType_Standalone
                                                             : juce::AudioProcessor::wrapperType_VST3;
    juce::PluginHostType::jucePlugInClientCurrentWrapperType = type;
    juce::AudioProcessor::setTypeOfNextNewPlugin (type);
    auto p = std::make_unique<TonvexProcessor>();
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    return p;
}

Harness::Harness (deliverable::Kind kind, int maxBlock, double sampleRate)
    : rate (sampleRate), proc (makeProcessor (kind))
{
    // The processor keeps a plain pointer to the play head. The head is declared before the
    // processor in the class and so outlives it.
    proc->setPlayHead (&head);
    proc->prepareToPlay (rate, maxBlock);
    // Room for larger blocks than the tests mostly use, reserved once; block() enlarges it only
    // for longer ones.
    audio.setSize (proc->getTotalNumOutputChannels(), 8192);
    midi.ensureSize (1 << 16);
    head.info.setIsPlaying (false);
    // Nothing humanised: results must not depend on the random sources.
    set ("humanize", 0.0f);
    set ("humanizeVel", 0.0f);
    // The application sends MIDI to its host only when asked to.
    if (kind == deliverable::Kind::application)
        set ("midiOut", 1.0f);
}

// Takes the value in the parameter's own units and sets it as a host does, in 0..1. For "timeSig",
// with 7 choices, 2 becomes 2/6. An unknown ID fails the test and changes nothing.
void Harness::set (const char* id, float value)
{
    auto* parameter = proc->parameters.getParameter (id);
    ASSERT_NE (parameter, nullptr) << id;
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

// Only moves the anchor; the processor sees it at the next block. Called again while playing, it
// acts as a jump or a tempo change.
void Harness::hostPlays (double ppq, double bpm)
{
    hostPlaying = true;
    hostStartPpq = ppq;
    hostBpm = bpm;
    hostStartClock = clock;
}

void Harness::hostStops()
{
    hostPlaying = false;
    head.info.setIsPlaying (false);
}

void Harness::block (int n, const std::vector<Event>& incoming)
{
    if (hostPlaying)
    {
        // Computed from the anchor instead of summed per block, so rounding does not build up and
        // block sizes do not matter. At 120 BPM and 48000 Hz a quarter is 24000 samples: 12000
        // samples after a start at 1.5 give 2.0.
        const double ppq = hostStartPpq + (double) (clock - hostStartClock) * hostBpm / (60.0 * rate);
        head.info.setIsPlaying (true);
        head.info.setBpm (hostBpm);
        head.info.setPpqPosition (ppq);
        head.info.setTimeSignature (juce::AudioPlayHead::TimeSignature { 4, 4 });
        // Bars are 4 quarters long: position 37.25 lies in bar 9, which starts at 36. Rounding
        // down also holds before zero, where -0.5 belongs to bar -1, starting at -4.
        head.info.setPpqPositionOfLastBarStart (std::floor (ppq / 4.0) * 4.0);
        head.info.setBarCount ((juce::int64) std::floor (ppq / 4.0));
    }

    // Called after the position is filled in, so the callback can overwrite any of it for this
    // block.
    if (beforeBlock)
        beforeBlock (*this);

    // The same buffer carries input and output, so the last block's output must go before the new
    // input is added.
    midi.clear();
    for (const auto& e : incoming)
    {
        const juce::uint8 bytes[3] { (juce::uint8) e.status, (juce::uint8) e.data1, (juce::uint8) e.data2 };
        // Absolute samples become offsets within the block. A size left at 0 means three bytes.
        midi.addEvent (bytes, e.size > 0 ? e.size : 3, (int) (e.sample - clock));
    }

    if (n > audio.getNumSamples())
        audio.setSize (audio.getNumChannels(), n);
    // A view of exactly n samples on the larger buffer's memory, since the processor takes the
    // block length from it.
    juce::AudioBuffer<float> view (audio.getArrayOfWritePointers(), audio.getNumChannels(), 0, n);
    proc->processBlock (view, midi);

    for (const auto meta : midi)
    {
        if (!record)
            break;
        Event e;
        e.sample = clock + meta.samplePosition;
        e.size = meta.numBytes;
        e.status = meta.data[0];
        e.data1 = meta.numBytes > 1 ? meta.data[1] : 0;
        e.data2 = meta.numBytes > 2 ? meta.data[2] : 0;
        events.push_back (e);
    }
    clock += n;
}

void Harness::run (juce::int64 samples, const std::vector<int>& sizes)
{
    // The last block is cut to end exactly on time: 48000 samples in blocks of 512 are 93 full
    // blocks and one of 384. The list of sizes must not be empty.
    const juce::int64 end = clock + samples;
    for (size_t i = 0; clock < end; ++i)
        block ((int) std::min<juce::int64> (sizes[i % sizes.size()], end - clock));
}

// Counts starts minus ends, so a note started twice and ended once is still reported. An end
// without a start is ignored, and controllers 120 and 123 silence their whole channel.
std::map<std::pair<int, int>, int> sounding (const std::vector<Event>& events)
{
    std::map<std::pair<int, int>, int> on;
    for (const auto& e : events)
    {
        const auto key = std::make_pair (e.channel(), e.data1);
        if (e.isNoteOn())
            ++on[key];
        else if (e.isNoteOff() && on[key] > 0)
            --on[key];
        else if (e.size == 3 && e.type() == 0xb0 && (e.data1 == 123 || e.data1 == 120))
            for (auto& [k, count] : on)
                if (k.first == e.channel())
                    count = 0;
    }
    // Lookups leave entries with a count of zero behind; they are removed so that an empty map
    // means silence.
    for (auto it = on.begin(); it != on.end();)
        it = it->second == 0 ? on.erase (it) : std::next (it);
    return on;
}

void expectWellFormed (const std::vector<Event>& events)
{
    std::map<std::pair<int, int>, int> on;
    for (const auto& e : events)
    {
        ASSERT_GE (e.status, 0x80);
        ASSERT_LT (e.data1, 128);
        ASSERT_LT (e.data2, 128);
        const auto key = std::make_pair (e.channel(), e.data1);
        if (e.isNoteOn())
        {
            EXPECT_EQ (on[key], 0) << "note " << e.data1 << " on channel " << e.channel() << " started again at "
                                   << e.sample << " while it sounds";
            ++on[key];
        }
        else if (e.isNoteOff())
        {
            // Ending a note that is not sounding is accepted; only a second start counts as a
            // failure.
            on[key] = 0;
        }
        else if (e.size == 3 && e.type() == 0xb0 && (e.data1 == 123 || e.data1 == 120))
        {
            for (auto& [k, count] : on)
                if (k.first == e.channel())
                    count = 0;
        }
    }
}

std::vector<Event> notesOnly (const std::vector<Event>& events)
{
    std::vector<Event> notes;
    for (const auto& e : events)
        if (e.isNoteOn() || e.isNoteOff())
            notes.push_back (e);
    return notes;
}

// The degrees repeat after four slots, so five slots get 0, 4, 5, 3, 0.
theory::Progression chainOf (int count, double bars)
{
    const int degrees[] { 0, 4, 5, 3 };
    theory::Progression chain;
    chain.count = count;
    for (int i = 0; i < count; ++i)
    {
        chain.slots[(size_t) i].degree = degrees[i % 4];
        chain.slots[(size_t) i].bars = bars;
    }
    return chain;
}

} // namespace playtest
