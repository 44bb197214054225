#pragma once

// MIDI ports that remember what they were sent, for tests of the virtual source and the devices.
// The ports are used on the senders' threads, so every read here takes their lock.

#include "processor/MidiPorts.h"

#include "processor/TonvexProcessor.h"

#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

namespace playtest
{

struct SentMessage
{
    int status = 0, data1 = 0, data2 = 0, size = 0;
    double atMs = 0.0; // when the sender handed it over
    std::vector<juce::uint8> bytes; // the whole message (system exclusive included)

    int channel() const { return (status & 0x0f) + 1; }
    int type() const { return status & 0xf0; }
    bool isNoteOn() const { return size == 3 && type() == 0x90 && data2 > 0; }
    bool isNoteOff() const { return size == 3 && (type() == 0x80 || (type() == 0x90 && data2 == 0)); }
    bool isController (int number) const { return size == 3 && type() == 0xb0 && data1 == number; }
};

// What one port received. Outlives the port (the processor owns and destroys the port).
class PortLog
{
public:
    void add (const juce::uint8* bytes, int size)
    {
        SentMessage m;
        m.size = size;
        m.status = size > 0 ? bytes[0] : 0;
        m.data1 = size > 1 ? bytes[1] : 0;
        m.data2 = size > 2 ? bytes[2] : 0;
        m.atMs = juce::Time::getMillisecondCounterHiRes();
        m.bytes.assign (bytes, bytes + size);
        const std::lock_guard<std::mutex> lock (mutex);
        messages.push_back (m);
    }

    std::vector<SentMessage> all() const
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return messages;
    }

    void clear()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        messages.clear();
    }

    bool closed = false; // set when the port was destroyed (message thread)

private:
    mutable std::mutex mutex;
    std::vector<SentMessage> messages;
};

class FakePort final : public midiout::Port
{
public:
    explicit FakePort (std::shared_ptr<PortLog> target) : log (std::move (target)) {}
    ~FakePort() override { log->closed = true; }
    void sendNow (const juce::uint8* bytes, int size) override { log->add (bytes, size); }

private:
    std::shared_ptr<PortLog> log;
};

// Makes fake ports. The virtual source opens unless `virtualFails`; a device opens only when its
// identifier is in `presentDevices`. Each port made gets a fresh log, kept in `virtualLogs` or
// `deviceLogs` (by identifier, last one wins).
class FakePorts final : public midiout::PortFactory
{
public:
    std::unique_ptr<midiout::Port> createVirtual (const juce::String& name) override
    {
        ++virtualAttempts;
        virtualName = name;
        if (virtualFails)
            return nullptr;
        virtualLogs.push_back (std::make_shared<PortLog>());
        return std::make_unique<FakePort> (virtualLogs.back());
    }

    std::unique_ptr<midiout::Port> openDevice (const juce::String& identifier) override
    {
        if (presentDevices.count (identifier) == 0)
            return nullptr;
        auto log = std::make_shared<PortLog>();
        deviceLogs[identifier] = log;
        return std::make_unique<FakePort> (log);
    }

    // The devices the system lists, in its order; listing asks nothing else.
    juce::Array<juce::MidiDeviceInfo> listDevices() override { return listedDevices; }

    // Lists `count` devices "Synth 1".. with identifiers "id-1".., each of which opens.
    void addDevices (int count)
    {
        for (int i = 1; i <= count; ++i)
        {
            listedDevices.add ({ "Synth " + juce::String (i), "id-" + juce::String (i) });
            presentDevices.insert ("id-" + juce::String (i));
        }
    }

    bool virtualFails = false;
    juce::Array<juce::MidiDeviceInfo> listedDevices;
    int virtualAttempts = 0;
    juce::String virtualName;
    std::set<juce::String> presentDevices;
    std::vector<std::shared_ptr<PortLog>> virtualLogs;
    std::map<juce::String, std::shared_ptr<PortLog>> deviceLogs;
};

// Installs fake ports in a processor and returns them (owned by the processor).
inline FakePorts& useFakePorts (TonvexProcessor& p)
{
    auto fake = std::make_unique<FakePorts>();
    auto& ref = *fake;
    p.midiPorts = std::move (fake);
    return ref;
}

} // namespace playtest
