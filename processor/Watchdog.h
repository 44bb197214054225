#pragma once

// What the application's one-second watchdog decides, apart from the window that runs it: which MIDI
// inputs to switch off so that sent notes never come back in, when to warn that no audio flows, when
// to quit by itself, and the lines of the audio log ("Quellory audio.log" in the logs folder) that
// QL_DIAG asks for.

#include <juce_audio_devices/juce_audio_devices.h>

#include <vector>

class TonvexProcessor;

namespace watchdog
{
// An environment variable present with a non-empty value.
bool isSet (const char* variable);
// The leading decimal integer of a text (optional white space and sign, then digits); 0 otherwise.
int leadingInteger (const juce::String& text);

//==============================================================================
// The MIDI loop guard. `outputs` and `inputs` are the devices listed now; `sentTo` the identifiers of
// the outputs the program sends to (the default MIDI output and the parts' devices). Returns the
// identifiers of the inputs to switch off: those named "Quellory…" (case-sensitive) and those whose
// name equals the name of an output the program sends to.
juce::StringArray loopInputs (const juce::Array<juce::MidiDeviceInfo>& outputs, const juce::StringArray& sentTo,
                              const juce::Array<juce::MidiDeviceInfo>& inputs);
// The identifiers the program sends to: the device manager's default output and the processor's
// part devices (none without a processor). Message thread.
juce::StringArray sentToIdentifiers (const juce::AudioDeviceManager& devices, const TonvexProcessor* processor);

//==============================================================================
// The no-audio warning: audio runs when there is a playing device and the block counter moved since
// the last tick. From the third tick on, a silent tick warns once; a running tick re-arms it.
struct SilenceWatch
{
    int seconds = 0;
    juce::int64 lastBlocks = -1;
    bool warned = false;

    // One tick; true when the warning is to be shown now.
    bool tick (bool devicePlaying, juce::int64 blocks);
};

//==============================================================================
// The audio log.
juce::File audioLogFile();
// Appends one line (and "\r\n"); a file that cannot be written loses the line silently. Lines of
// several threads never mix.
void appendAudioLog (const juce::String& line);

// A number in general notation with at most six significant digits and a point, whatever the
// locale: 44100, 0.5, 1e-05.
juce::String generalNumber (double value);

// "types: ALSA (a, b); JACK (system);" over the device manager's types, scanned first if need be.
juce::String headerLine (juce::AudioDeviceManager& devices);

// What one status line reports, copied from the device and the processor.
struct DeviceStatus
{
    juce::String typeName;
    juce::String deviceName { "none" };
    bool playing = false;
    double sampleRate = 0.0;
    int bufferSize = 0;
    int outputs = 0;
    juce::int64 blocks = -1;
    float peak = -1.0f;
};

// Copies the values and formats nothing, so that a reader holding the device manager's audio callback
// lock (which the audio thread takes for every block) lets go of it at once. The device may be null,
// and so may the processor.
DeviceStatus readStatus (const juce::String& typeName, juce::AudioIODevice* device, const TonvexProcessor* processor);

// "second N | type … | device … | playing … | rate … | buffer … | outputs … | blocks … | peak …".
juce::String statusLine (int number, const DeviceStatus& status);
// The same, read from the device and the processor on the calling thread.
juce::String statusLine (int number, const juce::String& typeName, juce::AudioIODevice* device, const TonvexProcessor* processor);
} // namespace watchdog
