#pragma once

// A JACK client inside the test process that plays the musician at the transport: it locates,
// starts, stops and loops the transport of a JACK server, and records, cycle by cycle, where the
// transport stood and the MIDI that reached its input, so that every event can be placed on the
// transport's timeline exactly, however late a loaded machine runs the cycles. libjack is loaded at
// run time: where it is missing, the host tests skip instead of failing to start.

#include <juce_core/juce_core.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace jacktest
{

struct Cycle
{
    juce::int64 frame = 0; // the transport's position at the cycle's start
    int length = 0;
    bool rolling = false;
    bool hasBar = false; // a timebase master gave the position in bars and beats
    int firstEvent = 0, eventCount = 0;
};

struct MidiEvent
{
    int offset = 0; // samples into the cycle
    int size = 0;
    int status = 0, data1 = 0, data2 = 0;

    int channel() const { return (status & 0x0f) + 1; }
    bool isNoteOn() const { return size == 3 && (status & 0xf0) == 0x90 && data2 > 0; }
};

class TransportClient
{
public:
    TransportClient();
    ~TransportClient();
    TransportClient (const TransportClient&) = delete;
    TransportClient& operator= (const TransportClient&) = delete;

    /** Joins the named server as `name` with one MIDI input. Empty when it did, else why not. */
    std::string open (const std::string& server, const std::string& name);

    std::string inputPort() const;
    bool connect (const std::string& source, const std::string& destination);

    void locate (juce::int64 frame);
    void start();
    void stop();
    /** From now on the rolling transport jumps back from `loopEnd` (a cycle boundary) to
        `loopStart`, `laps` times, then plays on and stops once it has reached `stopFrame`. */
    void script (juce::int64 loopStart, juce::int64 loopEnd, int laps, juce::int64 stopFrame);

    int cyclesRecorded() const { return cycleCount.load (std::memory_order_acquire); }
    Cycle cycle (int index) const { return cycles[(size_t) index]; }
    MidiEvent event (int index) const { return events[(size_t) index]; }

private:
    struct Library;
    static int processCallback (unsigned int frames, void* self);
    int process (unsigned int frames);

    std::unique_ptr<Library> jack;
    void* client = nullptr;
    void* input = nullptr;

    std::vector<Cycle> cycles;
    std::vector<MidiEvent> events;
    std::atomic<int> cycleCount { 0 };
    int eventCount = 0;

    std::atomic<juce::int64> loopStart { 0 }, loopEnd { 0 }, stopFrame { 0 };
    std::atomic<int> lapsLeft { 0 };
    std::atomic<bool> finalPass { true }, stopRequested { false };
    juce::int64 lastRollingFrame = 0; // the process thread's own
};

} // namespace jacktest
