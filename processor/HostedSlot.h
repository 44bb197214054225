#pragma once

// The application's slot for one instrument plug-in that plays the chords (and the bass when it
// takes the chords' sound) in place of the built-in voices.
//
// Threads: the message thread creates, installs, removes and restores instances; the audio thread
// only tries `lock` once per block and plays the block without the instrument when it is busy.
// Instances are installed and taken out under `lock` and destroyed outside it, so the audio thread
// never sees a destroyed instance.
//
// Safety: a saved state or preset names the plug-in it wants. Only a plug-in found in the user's
// scanned list (Plugins.xml in the settings folder) is loaded for it, and the list's own entry is
// used, so no code is ever loaded from a path that only a state or a preset names.

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace pluginhost
{
// The scanned plug-in list and the file that names the plug-in being examined during a scan (a
// plug-in that crashed a scan is found there at the next one and skipped).
juce::File pluginListFile();
juce::File pluginScanPedalFile();

// Channel counts beyond this are refused: no instrument needs them and they would not fit the
// render buffer's channel table without allocating.
inline constexpr int maxHostedChannels = 32;

// Adds this platform's plug-in formats (LV2 and VST3) to a format manager.
void addPlatformFormats (juce::AudioPluginFormatManager& manager);

class Slot
{
public:
    Slot();
    ~Slot();

    // The plug-in formats of this platform (LV2 and VST3), added on first use: building them reads
    // every installed LV2 bundle, which a processor that never hosts anything should not pay for.
    juce::AudioPluginFormatManager& formats();

    // Called on the message thread after the instance changed.
    std::function<void()> onChange;
    // Called on the message thread with a message for the user (already in the interface language).
    // While it is not set the latest message waits in `takeNotice`.
    std::function<void (const juce::String&)> onNotice;
    juce::String takeNotice();

    // The plug-ins the user's scans found; read from Plugins.xml on first use. Message thread.
    juce::KnownPluginList& knownPlugins();
    // Reads Plugins.xml again (a scan starts from the file as it stands), and writes the list.
    void reloadKnownPlugins();
    void saveKnownPlugins() { writeKnownPlugins(); }
    // Scans `where` with the format named `formatName` (e.g. "LV2", "VST3"), adds what it finds to
    // the list and writes Plugins.xml. Returns how many plug-ins the list gained. Message thread.
    int scan (const juce::String& formatName, const juce::FileSearchPath& where);
    // Adds the plug-ins of one file or identifier (an LV2 URI, a VST3 bundle). Message thread.
    int scanOne (const juce::String& formatName, const juce::String& fileOrIdentifier);
    // The list's own entry for a description that a state names, or nothing.
    std::optional<juce::PluginDescription> findKnown (const juce::PluginDescription& named);

    // Starts creating an instance; returns at once. `onDone` (may be empty) is later called on the
    // message thread with an empty text on success or an error text. A failure leaves the slot as
    // it was. Message thread.
    void load (const juce::PluginDescription& description, const juce::MemoryBlock& state,
               std::function<void (juce::String)> onDone);
    // Removes the instance (also forgets a restored element that could not be loaded). Message thread.
    void unload();

    // The state reader's calls, on the thread that restores (the load itself happens on the message
    // thread afterwards). A HOSTED element: load the plug-in it names, if the scanned list has it.
    void restore (const juce::XmlElement& hosted);
    // A state of this application without a HOSTED element: it hosts nothing.
    void restoreNone();
    // Adds the HOSTED element: the instance's own state and description, or, while a restored
    // element waits or could not be loaded, that element unchanged so that a save loses nothing.
    void writeState (juce::XmlElement& root);

    // Rate and block size for the instance and for instances created later. Message thread.
    void prepare (double sampleRate, int blockSize);

    // Audio thread, once per block. Plays `notes` through the instance and adds its first two output
    // channels into `bus`. Returns false when no instance played the
    // block (none loaded, or the slot is busy): the built-in voices play the notes then. `silent`
    // (MIDI only mode) lets the instance ring out without new notes. A block with a non-finite
    // sample is muted.
    bool render (const juce::MidiBuffer& notes, juce::AudioBuffer<float>& bus, int numSamples, bool silent) noexcept;

    bool isLoaded() const noexcept { return loaded.load (std::memory_order_acquire); }
    // Blocks whose output was muted because the instance returned a non-finite sample.
    std::atomic<int> mutedBlocks { 0 };

    // Guards `instance`, `description`, the render buffers, the play settings and the restored
    // element. Recursive; the audio thread only tries it.
    juce::CriticalSection lock;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    juce::PluginDescription description;

private:
    void install (std::unique_ptr<juce::AudioPluginInstance> created, const juce::PluginDescription& from,
                  const juce::MemoryBlock& state, std::function<void (juce::String)> onDone, int generationAtRequest);
    void takeOut (bool forgetRestored);
    void loadRestored (const juce::PluginDescription& named, const juce::MemoryBlock& state, int generationAtRequest);
    void tell (const juce::String& message);
    void writeKnownPlugins();
    void sizeRenderBuffers();

    juce::AudioPluginFormatManager formatManager;
    bool formatsAdded = false;
    juce::KnownPluginList known;
    bool knownRead = false;

    juce::AudioBuffer<float> renderBuffer;
    juce::MidiBuffer renderMidi;
    int renderChannels = 2, renderOutputs = 1;
    double sampleRate = 44100.0;
    int blockSize = 512;

    std::unique_ptr<juce::XmlElement> restoredElement; // a restored HOSTED element not (yet) in force
    std::atomic<int> generation { 0 }; // moves on with every restore and unload: older loads are dropped
    std::atomic<bool> loaded { false };
    juce::String notice;

    // Audio thread only: whether the previous block went through the instance, and whether it owes
    // the instance an all-notes-off (its note-offs went to the built-in voices meanwhile).
    bool owesNotesOff = false;
    bool wasSilent = false;

    JUCE_DECLARE_WEAK_REFERENCEABLE (Slot)
    JUCE_DECLARE_NON_COPYABLE (Slot)
};
} // namespace pluginhost
