/*
 * Gathers facts about the running audio and MIDI setup and turns them into log text or yes/no
 * decisions. A status line is made in two steps: the device's and processor's values are first
 * copied into a plain record, then formatted from that record alone. The identifiers of MIDI
 * outputs being sent to have the form the loop search takes, which picks the inputs that would
 * feed the program's own notes back. Only the silence detector carries state from call to call;
 * log writes share one lock.
 */
#include "processor/Watchdog.h"

#include "processor/Folders.h"
#include "processor/TonvexProcessor.h"

#include <iomanip>
#include <locale>
#include <sstream>

namespace watchdog
{
bool isSet (const char* variable)
{
    // A variable that exists but is empty counts as not set, while "0" counts as set.
    return juce::SystemStats::getEnvironmentVariable (variable, {}).isNotEmpty();
}

// Text after the digits is ignored and text without leading digits gives 0: " -12 ms" yields -12,
// "ms 12" yields 0.
int leadingInteger (const juce::String& text)
{
    auto p = text.getCharPointer();
    while (juce::CharacterFunctions::isWhitespace (*p))
        ++p;
    bool negative = false;
    if (*p == '-' || *p == '+')
        negative = (p.getAndAdvance() == '-');
    if (!juce::CharacterFunctions::isDigit (*p))
        return 0;
    juce::int64 value = 0;
    while (juce::CharacterFunctions::isDigit (*p))
    {
        // Clamped at every digit, so the 64-bit value cannot overflow however long the text is:
        // "2147483648" stops at 2147483647, and with a minus sign at -2147483647.
        value = std::min<juce::int64> (value * 10 + (p.getAndAdvance() - '0'), std::numeric_limits<int>::max());
    }
    return (int) (negative ? -value : value);
}

//==============================================================================
juce::StringArray loopInputs (const juce::Array<juce::MidiDeviceInfo>& outputs, const juce::StringArray& sentTo,
                              const juce::Array<juce::MidiDeviceInfo>& inputs)
{
    // Outputs are selected by identifier but compared with inputs by name, since the two ends of
    // one port share a name rather than an identifier.
    juce::StringArray sentToNames;
    for (const auto& output : outputs)
        if (output.identifier.isNotEmpty() && sentTo.contains (output.identifier))
            sentToNames.add (output.name);

    juce::StringArray off;
    for (const auto& input : inputs)
        if (input.name.startsWith ("Quellory") || sentToNames.contains (input.name))
            off.add (input.identifier);
    return off;
}

juce::StringArray sentToIdentifiers (const juce::AudioDeviceManager& devices, const TonvexProcessor* processor)
{
    juce::StringArray ids;
    ids.add (devices.getDefaultMidiOutputIdentifier());
    // The parts' devices change only on the message thread, where this runs.
    if (processor != nullptr)
        for (const auto& id : processor->midiOutDeviceNames)
            ids.add (id);
    ids.removeEmptyStrings();
    return ids;
}

//==============================================================================
bool SilenceWatch::tick (bool devicePlaying, juce::int64 blocks)
{
    ++seconds;
    // Any change in the block count is progress, even a drop after a counter restart. A device
    // that reports playing with a frozen count is silent.
    const bool running = devicePlaying && blocks != lastBlocks;
    lastBlocks = blocks;
    if (running)
    {
        warned = false;
        return false;
    }
    // The tick count is not reset when audio resumes, so the grace period covers only the start; a
    // later stall warns on its first silent tick. Each stall warns once, until a running tick
    // rearms it.
    if (seconds >= 3 && !warned)
    {
        warned = true;
        return true;
    }
    return false;
}

//==============================================================================
juce::File audioLogFile() { return folders::logs().getChildFile ("Quellory audio.log"); }

void appendAudioLog (const juce::String& line)
{
    static juce::CriticalSection lock;
    const juce::ScopedLock sl (lock);
    juce::FileOutputStream out (audioLogFile(), 16384);
    // If the file cannot be opened, the line is dropped without notice to the caller.
    if (!out.openedOk())
        return;
    out.setPosition (out.getFile().getSize());
    out.writeText (line + "\r\n", false, false, nullptr);
}

juce::String generalNumber (double value)
{
    std::ostringstream text;
    // The classic locale keeps the decimal point a point whatever the user's region: 0.12345678
    // becomes "0.123457".
    text.imbue (std::locale::classic());
    text << std::setprecision (6) << value;
    return juce::String (text.str());
}

juce::String headerLine (juce::AudioDeviceManager& devices)
{
    juce::String line ("types:");
    for (auto* type : devices.getAvailableDeviceTypes())
    {
        // A device type must be scanned before its names are asked for; false selects the output
        // names.
        type->scanForDevices();
        line << " " << type->getTypeName() << " (" << type->getDeviceNames (false).joinIntoString (", ") << ");";
    }
    return line;
}

DeviceStatus readStatus (const juce::String& typeName, juce::AudioIODevice* device, const TonvexProcessor* processor)
{
    DeviceStatus status;
    status.typeName = typeName;
    if (device != nullptr)
    {
        status.deviceName = device->getName();
        status.playing = device->isPlaying();
        status.sampleRate = device->getCurrentSampleRate();
        status.bufferSize = device->getCurrentBufferSizeSamples();
        status.outputs = device->getActiveOutputChannels().countNumberOfSetBits();
    }
    if (processor != nullptr)
    {
        // Two separate loads, so the count and the peak may come from different audio blocks.
        status.blocks = processor->blockCounter.load();
        status.peak = processor->outputPeak.load();
    }
    return status;
}

juce::String statusLine (int number, const DeviceStatus& status)
{
    juce::String line;
    line << "second " << number << " | type " << status.typeName << " | device " << status.deviceName << " | playing "
         << (status.playing ? "yes" : "no") << " | rate " << generalNumber (status.sampleRate) << " | buffer " << status.bufferSize
         << " | outputs " << status.outputs << " | blocks " << status.blocks << " | peak " << generalNumber ((double) status.peak);
    return line;
}

juce::String statusLine (int number, const juce::String& typeName, juce::AudioIODevice* device, const TonvexProcessor* processor)
{
    return statusLine (number, readStatus (typeName, device, processor));
}
} // namespace watchdog
