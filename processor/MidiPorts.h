#pragma once

// Where the processor's MIDI leaves it besides the host: the virtual source a host can record from
// and the MIDI devices of the application. Both are reached through `midiout::Port`, made by a
// `midiout::PortFactory` (the system's, or a fake in tests), and fed by a `midiout::Sender` thread
// from a lock-free queue, so that the audio thread never calls into a MIDI driver, never allocates,
// never locks and never waits.

#include "processor/Ring.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

#if JUCE_LINUX
#include <semaphore.h>
#endif

namespace midiout
{

/** One open output: a virtual source or a device. Used by one thread at a time. */
class Port
{
public:
    virtual ~Port() = default;
    /** Sends one whole message at once: a short one (one to three bytes) or a system exclusive one. */
    virtual void sendNow (const juce::uint8* bytes, int size) = 0;
};

/** Opens ports. Message thread. */
class PortFactory
{
public:
    virtual ~PortFactory() = default;
    /** A new virtual source with this name, or null when the system cannot make one. */
    virtual std::unique_ptr<Port> createVirtual (const juce::String& name) = 0;
    /** The device with this identifier, or null when it is absent or does not open. */
    virtual std::unique_ptr<Port> openDevice (const juce::String& identifier) = 0;
    /** The MIDI output devices there are now, each with its name and identifier, in the system's
        order; empty where the system has no MIDI. */
    virtual juce::Array<juce::MidiDeviceInfo> listDevices() = 0;
};

/** The system's MIDI outputs through the framework (on Linux the ALSA sequencer). */
std::unique_ptr<PortFactory> systemPorts();

/** A message due at a time of the high-resolution millisecond counter: a short one in `bytes`, or
    a long one (system exclusive) whose `longSize` bytes wait in its queue's byte store. */
struct TimedMessage
{
    std::array<juce::uint8, 3> bytes {};
    juce::uint8 size = 0; // 1 to 3 for a short message, 0 for a long one
    juce::uint32 longSize = 0;
    double dueMs = 0.0;
};

/** Wakes a waiting thread without a lock on the signalling side (a counting semaphore where the
    system has one), so the audio thread may signal. */
class WakeSignal
{
public:
    WakeSignal();
    ~WakeSignal();
    WakeSignal (const WakeSignal&) = delete;
    WakeSignal& operator= (const WakeSignal&) = delete;

    /** Lock-free and wait-free; safe on the audio thread. */
    void signal() noexcept;
    /** Waits until signalled or `ms` milliseconds have passed; consumes the signals. */
    void wait (double ms) noexcept;

private:
#if JUCE_LINUX
    sem_t semaphore;
#else
    std::atomic<bool> pending { false };
#endif
};

/** A single-producer, single-consumer queue of timed messages that keeps room for note-offs.

    The producer side counts, per channel and note, the note-ons it let in and not yet ended. A
    message is let in only when the room left afterwards still holds a note-off for each of those
    notes; a note-off for a note it let in is therefore always let in, and a note-off for a note it
    never let in is dropped (the receiver has nothing to end). All Notes Off ends a channel's count.
    So a full queue may drop new notes, but never leaves one hanging.

    System exclusive messages keep their place in the order; their bytes wait in a byte store of
    fixed size beside the queue, so neither side allocates. */
class TimedQueue
{
public:
    static constexpr int capacity = 4096;
    /** Bytes of system exclusive messages that may wait at once; also the longest one that passes. */
    static constexpr int longCapacity = 16384;

    /** Producer: queues a short message. False when it was dropped. */
    bool push (const TimedMessage& message) noexcept;
    /** Producer: queues a system exclusive message (0xF0 ... 0xF7), copied whole. False when it was
        dropped: malformed, longer than the byte store, or no room beside what note-offs keep. */
    bool pushLong (const juce::uint8* data, int size, double dueMs) noexcept;

    /** Consumer: the oldest message, without removing it. */
    bool peek (TimedMessage& message) const noexcept;
    /** Consumer: copies the bytes of the oldest message, a long one, into `destination` (room for
        `longCapacity` bytes). Returns their count, 0 when the oldest is not a long one. */
    int readLong (juce::uint8* destination) const noexcept;
    /** Consumer: removes the oldest message (with its bytes in the store). */
    void pop() noexcept;

    /** Producer: a note-off, due at `dueMs`, for every note let in and not yet ended. Always fits. */
    void endAllNotes (double dueMs) noexcept;

    int size() const noexcept { return fifo.getNumReady(); }
    /** Notes let in and not yet ended (producer side). */
    int soundingNotes() const noexcept { return sounding; }
    /** Empties the queue and forgets every note. Only while neither side runs. */
    void reset() noexcept;

private:
    bool write (const TimedMessage& message) noexcept;

    juce::AbstractFifo fifo { capacity };
    UntouchedSlots<TimedMessage, (size_t) capacity> items;
    juce::AbstractFifo longFifo { longCapacity + 1 }; // a fifo holds one less than its size
    std::array<juce::uint8, (size_t) longCapacity + 1> longBytes; // written before read, never zeroed (see UntouchedSlots)
    std::array<std::array<juce::uint16, 128>, 16> counts {};
    int sounding = 0;
};

/** A thread that sends a queue's messages to a port when they are due.

    Stopped by signalling and joined, never killed. The port is set only while the thread is
    stopped. */
class Sender : public juce::Thread
{
public:
    explicit Sender (const juce::String& name = "Quellory MIDI device");
    ~Sender() override;

    /** Audio thread: queues a message and wakes the thread. False when it was dropped. */
    bool push (const TimedMessage& message) noexcept;
    /** Audio thread: queues a system exclusive message and wakes the thread. False when it was dropped. */
    bool pushLong (const juce::uint8* data, int size, double dueMs) noexcept;

    /** Audio thread: ends every note this sender's port was given and not yet ended. */
    void endAllNotes (double dueMs) noexcept;

    /** Message thread: starts sending to `port` (which must outlive the thread) from an empty queue. */
    void startSending (Port& port);
    /** Message thread: ends the thread (signal, wake, join), sends the waiting note-offs at once and
        forgets the port and the rest of the queue. */
    void stopSending();

    bool isSending() const noexcept { return target != nullptr; }
    TimedQueue& queue() noexcept { return pending; }

    void run() override;

    // Longest rest while nothing waits, and the shortest and longest sleep before a due message.
    static constexpr double idleWaitMs = 250.0;
    static constexpr int shortestSleepMs = 1, longestSleepMs = 4;

private:
    TimedQueue pending;
    WakeSignal wake;
    Port* target = nullptr;
    std::array<juce::uint8, (size_t) TimedQueue::longCapacity> longMessage; // the sender thread's copy, written before read
};

/** A short message for a queue; `size` of 1 to 3 bytes. */
TimedMessage timed (int status, int data1, int data2, double dueMs) noexcept;

} // namespace midiout
