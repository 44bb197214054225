#include "processor/MidiPorts.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <ctime>
#include <limits>

namespace midiout
{
namespace
{
class FrameworkPort final : public Port
{
public:
    explicit FrameworkPort (std::unique_ptr<juce::MidiOutput> output) : out (std::move (output)) {}

    void sendNow (const juce::uint8* bytes, int size) override
    {
        // A message of three bytes or fewer lives inside the message object: nothing is allocated.
        out->sendMessageNow (juce::MidiMessage (bytes, size));
    }

private:
    std::unique_ptr<juce::MidiOutput> out;
};

// The framework reaches MIDI on Linux through the ALSA sequencer. Where the system has none, asking
// it anyway leaves its sequencer client object behind (reported as a leak at exit) on every try.
bool systemHasMidi()
{
#if JUCE_LINUX
    return juce::File ("/dev/snd/seq").exists();
#else
    return true;
#endif
}

class FrameworkPorts final : public PortFactory
{
public:
    std::unique_ptr<Port> createVirtual (const juce::String& name) override
    {
        if (!systemHasMidi())
            return nullptr;
        if (auto out = juce::MidiOutput::createNewDevice (name))
            return std::make_unique<FrameworkPort> (std::move (out));
        return nullptr;
    }

    std::unique_ptr<Port> openDevice (const juce::String& identifier) override
    {
        if (identifier.isEmpty() || !systemHasMidi())
            return nullptr;
        if (auto out = juce::MidiOutput::openDevice (identifier))
            return std::make_unique<FrameworkPort> (std::move (out));
        return nullptr;
    }

    juce::Array<juce::MidiDeviceInfo> listDevices() override
    {
        if (!systemHasMidi())
            return {};
        return juce::MidiOutput::getAvailableDevices();
    }
};

bool isChannelMessage (int status) noexcept { return status >= 0x80 && status < 0xf0; }
} // namespace

std::unique_ptr<PortFactory> systemPorts()
{
    return std::make_unique<FrameworkPorts>();
}

TimedMessage timed (int status, int data1, int data2, double dueMs) noexcept
{
    TimedMessage m;
    m.bytes = { (juce::uint8) status, (juce::uint8) (data1 & 0x7f), (juce::uint8) (data2 & 0x7f) };
    m.size = (juce::uint8) juce::MidiMessage::getMessageLengthFromFirstByte ((juce::uint8) status);
    m.dueMs = dueMs;
    return m;
}

//==============================================================================
#if JUCE_LINUX
WakeSignal::WakeSignal()
{
    sem_init (&semaphore, 0, 0);
}
WakeSignal::~WakeSignal() { sem_destroy (&semaphore); }

void WakeSignal::signal() noexcept
{
    // An atomic increment, and a futex wake only when a thread waits: no lock, no allocation. At
    // the counter's ceiling the post fails, which only means a wake is already pending.
    sem_post (&semaphore);
}

void WakeSignal::wait (double ms) noexcept
{
    timespec until {};
    clock_gettime (CLOCK_MONOTONIC, &until);
    const auto nanos = (long long) until.tv_nsec + (long long) (std::max (0.0, ms) * 1.0e6);
    until.tv_sec += (time_t) (nanos / 1000000000LL);
    until.tv_nsec = (long) (nanos % 1000000000LL);
    while (sem_clockwait (&semaphore, CLOCK_MONOTONIC, &until) != 0 && errno == EINTR)
    {
    }
    // Signals that piled up while the thread was busy wake it once, not once each.
    while (sem_trywait (&semaphore) == 0)
    {
    }
}
#else
WakeSignal::WakeSignal() = default;
WakeSignal::~WakeSignal() = default;

void WakeSignal::signal() noexcept { pending.store (true); }

void WakeSignal::wait (double ms) noexcept
{
    const double until = juce::Time::getMillisecondCounterHiRes() + ms;
    while (!pending.exchange (false) && juce::Time::getMillisecondCounterHiRes() < until)
        juce::Thread::sleep (1);
}
#endif

//==============================================================================
bool TimedQueue::write (const TimedMessage& message) noexcept
{
    const auto scope = fifo.write (1);
    if (scope.blockSize1 + scope.blockSize2 < 1)
        return false;
    items.store ((size_t) (scope.blockSize1 > 0 ? scope.startIndex1 : scope.startIndex2), message);
    return true;
}

bool TimedQueue::push (const TimedMessage& message) noexcept
{
    if (message.size < 1 || message.size > 3)
        return false;

    const int status = message.bytes[0];
    const int room = fifo.getFreeSpace();
    if (isChannelMessage (status))
    {
        const int type = status & 0xf0;
        auto& row = counts[(size_t) (status & 0x0f)];
        auto& count = row[(size_t) (message.bytes[1] & 0x7f)];
        const bool hasVelocity = message.size == 3;

        if (hasVelocity && (type == 0x80 || (type == 0x90 && message.bytes[2] == 0)))
        {
            // Room for this one is always kept while the note counts.
            if (count == 0 || !write (message))
                return false;
            --count;
            --sounding;
            return true;
        }

        if (hasVelocity && type == 0x90)
        {
            // It needs a place, and its note-off one more.
            if (room < sounding + 2 || count == std::numeric_limits<juce::uint16>::max() || !write (message))
                return false;
            ++count;
            ++sounding;
            return true;
        }

        if (type == 0xb0 && message.size == 3 && (message.bytes[1] == 123 || message.bytes[1] == 120))
        {
            int onChannel = 0;
            for (auto c : row)
                onChannel += c;
            if (room < 1 || room - 1 < sounding - onChannel || !write (message))
                return false;
            row.fill (0);
            sounding -= onChannel;
            return true;
        }
    }

    return room >= sounding + 1 && write (message);
}

bool TimedQueue::pushLong (const juce::uint8* data, int size, double dueMs) noexcept
{
    if (data == nullptr || size < 2 || size > longCapacity || data[0] != 0xf0 || data[size - 1] != 0xf7)
        return false;
    // One place in the queue beside those kept for note-offs, and room for every byte.
    if (fifo.getFreeSpace() < sounding + 1 || longFifo.getFreeSpace() < size)
        return false;

    // The bytes first, so the consumer finds them complete once it sees the message.
    {
        const auto scope = longFifo.write (size);
        std::copy (data, data + scope.blockSize1, longBytes.begin() + scope.startIndex1);
        std::copy (data + scope.blockSize1, data + scope.blockSize1 + scope.blockSize2,
                   longBytes.begin() + scope.startIndex2);
    }
    TimedMessage message;
    message.bytes = { 0xf0, 0, 0 };
    message.size = 0;
    message.longSize = (juce::uint32) size;
    message.dueMs = dueMs;
    return write (message); // cannot fail: its place was checked above
}

void TimedQueue::endAllNotes (double dueMs) noexcept
{
    for (int channel = 0; channel < 16 && sounding > 0; ++channel)
        for (int note = 0; note < 128; ++note)
            while (counts[(size_t) channel][(size_t) note] > 0)
                if (!push (timed (0x80 | channel, note, 0, dueMs)))
                    return; // cannot happen: each counted note has its place kept
}

bool TimedQueue::peek (TimedMessage& message) const noexcept
{
    if (fifo.getNumReady() < 1)
        return false;
    int start1 = 0, size1 = 0, start2 = 0, size2 = 0;
    fifo.prepareToRead (1, start1, size1, start2, size2);
    message = items.load ((size_t) (size1 > 0 ? start1 : start2));
    return size1 + size2 > 0;
}

int TimedQueue::readLong (juce::uint8* destination) const noexcept
{
    TimedMessage message;
    if (!peek (message) || message.longSize == 0)
        return 0;
    const int size = (int) message.longSize;
    int start1 = 0, size1 = 0, start2 = 0, size2 = 0;
    longFifo.prepareToRead (size, start1, size1, start2, size2);
    std::copy (longBytes.begin() + start1, longBytes.begin() + start1 + size1, destination);
    std::copy (longBytes.begin() + start2, longBytes.begin() + start2 + size2, destination + size1);
    return size1 + size2;
}

void TimedQueue::pop() noexcept
{
    TimedMessage message;
    if (!peek (message))
        return;
    if (message.longSize > 0)
        longFifo.finishedRead (std::min ((int) message.longSize, longFifo.getNumReady()));
    fifo.finishedRead (1);
}

void TimedQueue::reset() noexcept
{
    fifo.reset();
    longFifo.reset();
    for (auto& row : counts)
        row.fill (0);
    sounding = 0;
}

//==============================================================================
Sender::Sender (const juce::String& name) : juce::Thread (name) {}

Sender::~Sender()
{
    stopSending();
}

bool Sender::push (const TimedMessage& message) noexcept
{
    const bool queued = pending.push (message);
    if (queued)
        wake.signal();
    return queued;
}

bool Sender::pushLong (const juce::uint8* data, int size, double dueMs) noexcept
{
    const bool queued = pending.pushLong (data, size, dueMs);
    if (queued)
        wake.signal();
    return queued;
}

void Sender::endAllNotes (double dueMs) noexcept
{
    if (pending.soundingNotes() == 0)
        return;
    pending.endAllNotes (dueMs);
    wake.signal();
}

void Sender::startSending (Port& port)
{
    stopSending();
    pending.reset();
    target = &port;
    startThread (juce::Thread::Priority::high);
}

void Sender::stopSending()
{
    // Asked, woken and waited for: a thread killed in a driver call could leave the driver's lock held.
    signalThreadShouldExit();
    wake.signal();
    waitForThreadToExit (-1);

    // What would end a note still goes out now; everything else waiting is dropped.
    TimedMessage message;
    while (pending.peek (message))
    {
        pending.pop();
        const int type = message.bytes[0] & 0xf0;
        const bool endsNotes = message.size == 3 && (type == 0x80 || (type == 0x90 && message.bytes[2] == 0) || (type == 0xb0 && (message.bytes[1] == 123 || message.bytes[1] == 120)));
        if (endsNotes && target != nullptr)
            target->sendNow (message.bytes.data(), message.size);
    }
    target = nullptr;
    pending.reset();
}

void Sender::run()
{
    while (!threadShouldExit())
    {
        TimedMessage message;
        if (!pending.peek (message))
        {
            wake.wait (idleWaitMs);
            continue;
        }

        const double now = juce::Time::getMillisecondCounterHiRes();
        if (!(message.dueMs > now) || !std::isfinite (message.dueMs))
        {
            if (message.longSize > 0)
            {
                if (const int size = pending.readLong (longMessage.data()); size > 0)
                    target->sendNow (longMessage.data(), size);
            }
            else
            {
                target->sendNow (message.bytes.data(), message.size);
            }
            pending.pop();
            continue;
        }

        // Not due yet: short naps keep the rhythm without spinning.
        const int nap = (int) std::clamp (std::floor (message.dueMs - now), (double) shortestSleepMs, (double) longestSleepMs);
        juce::Thread::sleep (nap);
    }
}

} // namespace midiout
