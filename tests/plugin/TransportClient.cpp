/*
 * Drives a JACK server's transport from the test process and records what each cycle brought,
 * through library functions looked up at run time. `open` comes first, since the other calls go
 * through pointers it fills in. Once the client is active, JACK's own thread runs `process`, which
 * writes cycles and MIDI events into vectors of fixed size and then acts on the script held in
 * atomics: jump back, or stop. The test thread reads recorded entries below the count that
 * `process` publishes last.
 */
#include "tests/plugin/TransportClient.h"

#include <jack/jack.h>
#include <jack/midiport.h>
#include <jack/transport.h>

#include <dlfcn.h>

namespace jacktest
{
namespace
{
// Both vectors get their full size in the constructor, so the process thread doesn't allocate.
// 65536 cycles of 256 frames at 48000 Hz last about 349 seconds; after that nothing more is
// recorded, while the script goes on working.
constexpr size_t cycleCapacity = 1 << 16, eventCapacity = 1 << 16;
}

// The few libjack functions the client uses, found in the library loaded at run time.
struct TransportClient::Library
{
    void* handle = nullptr;
    // `decltype` takes just the type from the header, so the test binary needs no libjack when it
    // is linked or started.
    decltype (&jack_client_open) clientOpen = nullptr;
    decltype (&jack_client_close) clientClose = nullptr;
    decltype (&jack_activate) activate = nullptr;
    decltype (&jack_set_process_callback) setProcessCallback = nullptr;
    decltype (&jack_port_register) portRegister = nullptr;
    decltype (&jack_port_name) portName = nullptr;
    decltype (&jack_port_get_buffer) portGetBuffer = nullptr;
    decltype (&jack_midi_get_event_count) midiEventCount = nullptr;
    decltype (&jack_midi_event_get) midiEventGet = nullptr;
    decltype (&jack_transport_query) transportQuery = nullptr;
    decltype (&jack_transport_locate) transportLocate = nullptr;
    decltype (&jack_transport_start) transportStart = nullptr;
    decltype (&jack_transport_stop) transportStop = nullptr;
    decltype (&jack_connect) connect = nullptr;

    bool load()
    {
        // Never unloaded: its threads and the server's shared memory outlive the client.
        handle = dlopen ("libjack.so.0", RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr)
            return false;
        bool all = true;
        // Casts to the pointer's own declared type. One missing name leaves `all` false, whatever
        // the later lookups give.
        const auto find = [&] (auto& function, const char* name)
        {
            function = reinterpret_cast<std::remove_reference_t<decltype (function)>> (dlsym (handle, name));
            all = all && function != nullptr;
        };
        find (clientOpen, "jack_client_open");
        find (clientClose, "jack_client_close");
        find (activate, "jack_activate");
        find (setProcessCallback, "jack_set_process_callback");
        find (portRegister, "jack_port_register");
        find (portName, "jack_port_name");
        find (portGetBuffer, "jack_port_get_buffer");
        find (midiEventCount, "jack_midi_get_event_count");
        find (midiEventGet, "jack_midi_event_get");
        find (transportQuery, "jack_transport_query");
        find (transportLocate, "jack_transport_locate");
        find (transportStart, "jack_transport_start");
        find (transportStop, "jack_transport_stop");
        find (connect, "jack_connect");
        return all;
    }
};

TransportClient::TransportClient()
    : jack (std::make_unique<Library>()), cycles (cycleCapacity), events (eventCapacity)
{
}

// Closes while the vectors still exist, because the callback writes to them until the client is
// gone.
TransportClient::~TransportClient()
{
    if (client != nullptr)
        jack->clientClose (static_cast<jack_client_t*> (client));
}

// Keeps `client` as soon as it exists, so a failure further down still leaves it for the
// destructor to close.
std::string TransportClient::open (const std::string& server, const std::string& name)
{
    if (!jack->load())
        return "libjack.so.0 cannot be loaded: " + std::string (dlerror() != nullptr ? dlerror() : "");
    jack_status_t status {};
    // With `JackNoStartServer` a missing server is an error and none is launched. `JackServerName`
    // makes JACK read the extra argument after the status.
    auto* c = jack->clientOpen (name.c_str(), (jack_options_t) (JackNoStartServer | JackServerName), &status, server.c_str());
    if (c == nullptr)
        return "no JACK client on server " + server + " (status " + std::to_string ((int) status) + ")";
    client = c;
    input = jack->portRegister (c, "in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
    if (input == nullptr)
        return "no MIDI input port";
    // The callback has to be set before activation, and `client` and `input` before that, as
    // `process` uses both from its first cycle.
    jack->setProcessCallback (c, &TransportClient::processCallback, this);
    if (jack->activate (c) != 0)
        return "the client does not activate";
    return {};
}

// Asks JACK for the full "client:port" name, as the server may have changed the client's name to
// keep it unique.
std::string TransportClient::inputPort() const
{
    return input != nullptr ? jack->portName (static_cast<jack_port_t*> (input)) : "";
}

// False on any non-zero result, which includes two ports that are already connected.
bool TransportClient::connect (const std::string& source, const std::string& destination)
{
    return jack->connect (static_cast<jack_client_t*> (client), source.c_str(), destination.c_str()) == 0;
}

// JACK counts frames in 32 unsigned bits, so `frame` must lie between 0 and 4294967295.
void TransportClient::locate (juce::int64 frame)
{
    jack->transportLocate (static_cast<jack_client_t*> (client), (jack_nframes_t) frame);
}

void TransportClient::start()
{
    jack->transportStart (static_cast<jack_client_t*> (client));
}

void TransportClient::stop()
{
    jack->transportStop (static_cast<jack_client_t*> (client));
}

void TransportClient::script (juce::int64 newLoopStart, juce::int64 newLoopEnd, int laps, juce::int64 newStopFrame)
{
    loopStart.store (newLoopStart);
    loopEnd.store (newLoopEnd);
    lapsLeft.store (laps);
    // Holds the stop back until the laps are played, since `stopFrame` may lie inside the loop.
    // With a loop from 0 to 96000, 2 laps and a stop at 48000, the first two passes run through
    // 48000 and the third stops there.
    finalPass.store (laps == 0);
    stopFrame.store (newStopFrame);
    stopRequested.store (false);
}

int TransportClient::processCallback (unsigned int frames, void* self)
{
    return static_cast<TransportClient*> (self)->process (frames);
}

int TransportClient::process (unsigned int frames)
{
    auto* c = static_cast<jack_client_t*> (client);
    jack_position_t position {};
    const bool rolling = jack->transportQuery (c, &position) == JackTransportRolling;

    const int index = cycleCount.load (std::memory_order_relaxed);
    if ((size_t) index < cycles.size())
    {
        // Stopped cycles are recorded too. The cycle's events are the `eventCount` entries from
        // `firstEvent` on.
        Cycle cycle { (juce::int64) position.frame, (int) frames, rolling, (position.valid & JackPositionBBT) != 0, eventCount, 0 };
        void* buffer = jack->portGetBuffer (static_cast<jack_port_t*> (input), frames);
        const auto count = jack->midiEventCount (buffer);
        for (uint32_t i = 0; i < count && (size_t) eventCount < events.size(); ++i)
        {
            jack_midi_event_t midi {};
            // Skipped before a slot is taken, so a cycle's events stay contiguous.
            if (jack->midiEventGet (&midi, buffer, i) != 0 || midi.size == 0)
                continue;
            MidiEvent& e = events[(size_t) eventCount++];
            e.offset = (int) midi.time;
            // Keeps the full length, though at most three bytes are stored: a longer message shows
            // by its size.
            e.size = (int) midi.size;
            e.status = midi.buffer[0];
            e.data1 = midi.size > 1 ? midi.buffer[1] : 0;
            e.data2 = midi.size > 2 ? midi.buffer[2] : 0;
            ++cycle.eventCount;
        }
        cycles[(size_t) index] = cycle;
        // Published after the cycle and its events are written: a reader that sees the new count
        // through `cyclesRecorded` also sees them.
        cycleCount.store (index + 1, std::memory_order_release);
    }

    if (!rolling)
        return 0;
    const juce::int64 at = position.frame;
    // Back at the loop's start after the last lap asked for: the pass that plays on to the stop.
    if (at < lastRollingFrame && lapsLeft.load() == 0)
        finalPass.store (true);
    // Updated after the comparison above, which needs the previous rolling position to notice a
    // jump back.
    lastRollingFrame = at;

    // A locate takes effect two cycles after it is asked for: asked here, the cycle after this one
    // is the last before the loop's end.
    const juce::int64 end = loopEnd.load();
    // With 256 frames and an end at 96000 this holds at 95488 alone: 95232 + 512 falls short of
    // the end, and 95744 + 256 already reaches it. An end of 0 means no loop.
    if (end > 0 && at + frames < end && at + 2 * (juce::int64) frames >= end && lapsLeft.load() > 0)
    {
        lapsLeft.fetch_sub (1);
        jack->transportLocate (c, (jack_nframes_t) loopStart.load());
    }
    const juce::int64 stopAt = stopFrame.load();
    // The exchange stands last, so the flag is set just when the other conditions hold, and the
    // cycles that still roll afterwards don't ask again.
    if (stopAt > 0 && at >= stopAt && finalPass.load() && !stopRequested.exchange (true))
        jack->transportStop (c);
    return 0;
}

} // namespace jacktest
