#include "processor/PlaybackBlock.h"

#include "processor/Preferences.h"

#include <algorithm>
#include <thread>

// The virtual source a host records from (plug-in) and the MIDI devices of the parts (application).
// The audio thread puts timed messages into the sender threads' queues; the message thread opens and
// closes the ports. Parts are, in this order everywhere: Chords 0, Bass 1, Melody 2, Drums 3.

namespace
{
// The virtual source's channel of each part: the channels of the processor's own input that the
// input stage reads as recorded notes coming back.
constexpr std::array<int, 4> sourceChannels { 15, 16, 14, 13 };

// The loop probe: two controllers on channel 16 that carry an id the input stage looks for.
constexpr int probeChannel = 16, probeHighController = 118, probeLowController = 119;
constexpr double probeIntervalMs = 200.0, echoHoldMs = 700.0;
constexpr int risingEdgeVelocity = 90;

// Device messages leave this long after the block's start, so the sender can keep their spacing.
constexpr double deviceLatencyMs = 10.0;

int outputPartOfChannel (int status) noexcept
{
    if (status < 0x80 || status >= 0xf0)
        return 0;
    switch ((status & 0x0f) + 1)
    {
        case 2: return 1;
        case 3: return 2;
        case 10: return 3;
        default: return 0;
    }
}

bool tryTake (std::atomic<int>& lock) noexcept
{
    int expected = 0;
    return lock.compare_exchange_strong (expected, 1, std::memory_order_acquire);
}

// Message thread only: the audio thread holds these for one block stage at most.
void take (std::atomic<int>& lock) noexcept
{
    while (!tryTake (lock))
        std::this_thread::yield();
}

void release (std::atomic<int>& lock) noexcept { lock.store (0, std::memory_order_release); }
} // namespace

//==============================================================================
void TonvexProcessor::portStage (const Block& b, int offset)
{
    const auto isOn = [] (const std::atomic<float>* v)
    { return v->load (std::memory_order_relaxed) > 0.5f; };
    const bool chords = isOn (param.recordChords), bass = isOn (param.recordBass);
    const bool melody = b.autoMelody && isOn (param.recordMelody);
    const std::array<bool, 4> recorded { chords, bass, melody, chords };
    const bool anyRecorded = chords || bass || melody;

    const bool echoed = b.nowMs - loopEchoTime < echoHoldMs;
    const bool active = portActive.load();
    const bool live = active && b.hostPlaying && b.sync && anyRecorded && echoed;
    const bool wasLive = portLiveWas.load();
    midiLoopDetected.store (echoed);
    portLive.store (live);
    hostRecording.store (b.hostRecording);

    // Closing clears portActive and then waits for this lock: a stage that saw the source open
    // before that looks again once it holds the lock, so it never pushes into a sender being stopped.
    if (active && tryTake (portLock))
    {
        if (portActive.load())
            feedVirtualSource (b, offset, live, wasLive, recorded);
        release (portLock);
    }

    portLiveWas.store (live);
}

void TonvexProcessor::feedVirtualSource (const Block& b, int offset, bool live, bool wasLive,
                                         const std::array<bool, 4>& recorded)
{
    const bool anyRecorded = recorded[0] || recorded[1] || recorded[2];
    const double now = b.nowMs;
    // A section of a longer host block starts `offset` samples after the block's own time.
    const double msPerSample = 1000.0 / sampleRate;
    const double sectionStart = now + offset * msPerSample;

    if (anyRecorded && now - lastProbeTime > probeIntervalMs)
    {
        const int id = (int) ((juce::uint32) probeRandom.nextInt() >> 18);
        loopProbes[(size_t) loopProbeIndex] = { id, now };
        loopProbeIndex = (loopProbeIndex + 1) % (int) loopProbes.size();
        const int status = 0xb0 | (probeChannel - 1);
        portSender.push (midiout::timed (status, probeHighController, id >> 7, now));
        portSender.push (midiout::timed (status, probeLowController, id & 127, now));
        lastProbeTime = now;
    }

    if (!live && wasLive)
    {
        // Everything the source was given and not yet ended ends now, whatever the switches say.
        for (int i = 0; i < heldNotes.size(); ++i)
        {
            const auto& held = heldNotes[i];
            const int channel = sourceChannels[(size_t) outputPartOfChannel (0x90 | (held.channel - 1))];
            portSender.push (midiout::timed (0x80 | (channel - 1), held.note, 0, sectionStart));
        }
        portSender.endAllNotes (sectionStart);
    }

    if (live && !wasLive)
    {
        // Recording starts in the middle of the chord: what sounds now is sent at once.
        for (int i = 0; i < heldNotes.size(); ++i)
        {
            const auto& held = heldNotes[i];
            const int part = outputPartOfChannel (0x90 | (held.channel - 1));
            if (playback::notetag::isGenerated (held.tag) && recorded[(size_t) part])
                portSender.push (midiout::timed (0x90 | (sourceChannels[(size_t) part] - 1), held.note,
                                                 risingEdgeVelocity, sectionStart));
        }
    }

    if (live)
    {
        for (const auto meta : generatedMidi)
        {
            if (meta.numBytes != 3)
                continue;
            const int status = meta.data[0], type = status & 0xf0;
            const bool noteOn = type == 0x90 && meta.data[2] > 0;
            const bool noteOff = type == 0x80 || (type == 0x90 && meta.data[2] == 0);
            if (!noteOn && !noteOff)
                continue;
            const int part = outputPartOfChannel (status);
            // A note-off always goes: the queue drops it only when its note never went out, so
            // a switch turned off while a note sounds cannot leave it hanging.
            if (noteOn && !recorded[(size_t) part])
                continue;
            const int channelBits = sourceChannels[(size_t) part] - 1;
            const double due = sectionStart + (b.numSamples + meta.samplePosition) * msPerSample;
            portSender.push (noteOn ? midiout::timed (0x90 | channelBits, meta.data[1], meta.data[2], due)
                                    : midiout::timed (0x80 | channelBits, meta.data[1], 0, due));
        }
    }
}

void TonvexProcessor::sendDeviceMidi()
{
    bool anyEvents = false;
    for (const auto& buffer : deviceMidi)
        anyEvents = anyEvents || !buffer.isEmpty();

    // Busy only while a device is being switched on or off; that part's device is then silenced
    // by its All Notes Off, and the others' events are already out of the question for one block.
    if (anyEvents && tryTake (midiDevicesLock))
    {
        const double start = millisecondClock() + deviceLatencyMs;
        const double msPerSample = 1000.0 / sampleRate;
        for (size_t part = 0; part < deviceMidi.size(); ++part)
        {
            if (!deviceOpen[part])
                continue;
            for (const auto meta : deviceMidi[part])
            {
                if (meta.numBytes > 3)
                {
                    // System exclusive, copied whole into the sender's byte store.
                    deviceSenders[part]->pushLong (meta.data, meta.numBytes, start + meta.samplePosition * msPerSample);
                    continue;
                }
                if (meta.numBytes < 1)
                    continue;
                midiout::TimedMessage m;
                for (int i = 0; i < meta.numBytes; ++i)
                    m.bytes[(size_t) i] = (juce::uint8) (i == 0 ? meta.data[0] : meta.data[i] & 0x7f);
                m.size = (juce::uint8) meta.numBytes;
                m.dueMs = start + meta.samplePosition * msPerSample;
                deviceSenders[part]->push (m);
            }
        }
        release (midiDevicesLock);
    }

    for (auto& buffer : deviceMidi)
        buffer.clear();
}

void TonvexProcessor::prepareMidiOutputs (int maximumBlockSize)
{
    // A device buffer holds at most what goes to the host, so it gets the same room.
    const int section = std::clamp (maximumBlockSize, 1, defaultSectionSamples);
    for (auto& buffer : deviceMidi)
        buffer.ensureSize ((size_t) (9 * (4096 + section)));
}

//==============================================================================
void TonvexProcessor::updateMidiOutPort()
{
    const auto isOn = [] (const std::atomic<float>* v)
    { return v->load() > 0.5f; };
    const bool wanted = kind == deliverable::Kind::plugin && (isOn (param.recordChords) || isOn (param.recordBass) || (isOn (param.autoMelody) && isOn (param.recordMelody)));

    if (!wanted)
    {
        // While notes may still go out, the source stays open so that the falling edge can end them.
        if (virtualPort != nullptr && !portLive.load() && !portLiveWas.load())
        {
            portActive.store (false);
            // A port stage in progress finishes its pushes before the sender goes.
            take (portLock);
            release (portLock);
            portSender.stopSending();
            virtualPort.reset();
        }
        return;
    }

    if (virtualPort == nullptr)
    {
        // Fails where the system has no MIDI sequencer; the next timer tick tries again.
        if (auto port = midiPorts->createVirtual ("Quellory"))
        {
            virtualPort = std::move (port);
            portSender.startSending (*virtualPort);
            portActive.store (true);
        }
    }
}

juce::String TonvexProcessor::savedMidiDevice (int part)
{
    return prefs::reload().getValue ("midiDev" + juce::String (part));
}

void TonvexProcessor::openMidiDevice (int part, const juce::String& identifier, bool keepSavedChoice)
{
    const auto index = (size_t) std::clamp (part, 0, 3);
    auto device = identifier.isNotEmpty() ? midiPorts->openDevice (identifier) : nullptr;
    const bool opened = device != nullptr;

    // The audio thread stops feeding this part's sender before the sender and its port change.
    take (midiDevicesLock);
    deviceOpen[index] = false;
    release (midiDevicesLock);

    if (deviceSenders[index] != nullptr)
        deviceSenders[index]->stopSending();
    auto previous = std::move (midiOutDevices[index]);
    midiOutDevices[index] = std::move (device);
    if (opened)
    {
        if (deviceSenders[index] == nullptr)
            deviceSenders[index] = std::make_unique<midiout::Sender>();
        deviceSenders[index]->startSending (*midiOutDevices[index]);
    }

    take (midiDevicesLock);
    deviceOpen[index] = opened;
    midiOutDeviceNames[index] = opened ? identifier : juce::String();
    release (midiDevicesLock);

    if (previous != nullptr)
    {
        // Whatever the old device still sounds ends on the part's channel in force.
        const int channel = playback::HeldNotes::midiChannel (sentMidiChannels[index]);
        const auto off = juce::MidiMessage::allNotesOff (channel);
        previous->sendNow (off.getRawData(), off.getRawDataSize());
        previous.reset();
    }

    // A device missing at start-up keeps the user's choice, so it plays again once it is back.
    if (opened || !keepSavedChoice)
        prefs::setAndSave ("midiDev" + juce::String ((int) index), midiOutDeviceNames[index]);
}

void TonvexProcessor::openSavedMidiDevices()
{
    if (savedDevicesOpened || !deliverable::hasDeviceSettings (kind))
        return;
    savedDevicesOpened = true;
    for (int part = 0; part < 4; ++part)
    {
        const auto identifier = savedMidiDevice (part);
        if (identifier.isNotEmpty())
            openMidiDevice (part, identifier, true);
    }
}

void TonvexProcessor::closeMidiOutputs()
{
    portActive.store (false);
    take (portLock);
    release (portLock);
    portSender.stopSending();
    virtualPort.reset();

    take (midiDevicesLock);
    deviceOpen.fill (false);
    release (midiDevicesLock);
    for (size_t part = midiOutDevices.size(); part-- > 0;)
    {
        if (deviceSenders[part] != nullptr)
            deviceSenders[part]->stopSending();
        midiOutDevices[part].reset();
    }
}
