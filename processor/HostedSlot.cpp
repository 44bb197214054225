/*
 * Holds one plug-in instrument: scans for installed ones, creates the wanted one, saves and
 * restores it, and renders its sound block by block. A restore passes through a posted message,
 * the scanned list and an asynchronous creation before the instance is swapped in. The instance,
 * its description, the render buffers and the saved element change under one lock, which rendering
 * tries and never waits for. A generation number, raised by each unload and accepted restore, lets
 * late results see that they are out of date. Instances are moved out under the lock but destroyed
 * after it is released.
 */
#include "processor/HostedSlot.h"

#include "core/SafeFile.h"
#include "i18n/Translate.h"
#include "processor/Folders.h"

#include <cmath>
#include <utility>

namespace pluginhost
{
namespace
{
constexpr const char* hostedTag = "HOSTED";
// Must equal the tag that PluginDescription::createXml gives its element: writeState adds that
// element unchanged and restore looks it up by this name.
constexpr const char* pluginTag = "PLUGIN";
constexpr const char* stateAttribute = "state";
constexpr const char* knownPluginsTag = "KNOWNPLUGINS";
// Room reserved ahead, so that filling the MIDI buffer during rendering need not allocate until a
// block's events outgrow it.
constexpr int renderMidiBytes = 8192;
// Chords on channel 1 and bass on channel 2: where an all-notes-off has to reach.
constexpr int notesChannels[] { 1, 2 };

// An instance on its way out: stopped and destroyed when this goes, also when a change callback
// throws in between.
struct Retired
{
    // Declare a Retired before the scope that takes the lock: it then outlives that scope, and the
    // slow teardown does not keep rendering out.
    std::unique_ptr<juce::AudioPluginInstance> instance;
    ~Retired()
    {
        if (instance != nullptr)
            instance->releaseResources();
    }
};

// True when no sample in the first `channels` channels is NaN or infinite; the first bad one ends
// the search.
bool allFinite (const juce::AudioBuffer<float>& buffer, int channels, int numSamples) noexcept
{
    for (int c = 0; c < channels; ++c)
    {
        const float* samples = buffer.getReadPointer (c);
        for (int i = 0; i < numSamples; ++i)
            if (!std::isfinite (samples[i]))
                return false;
    }
    return true;
}
} // namespace

juce::File pluginListFile() { return folders::config().getChildFile ("Plugins.xml"); }
// The scanner notes here the plug-in it is about to try. If that plug-in crashes the process, the
// name stays behind and the next scan blacklists it.
juce::File pluginScanPedalFile() { return folders::config().getChildFile ("Plugins scanning.txt"); }

Slot::Slot()
{
    // The weak reference's shared part is made here, not on whichever thread restores first.
    juce::WeakReference<Slot> touch (this);
    renderBuffer.setSize (renderChannels, blockSize);
    renderMidi.ensureSize (renderMidiBytes);
}

Slot::~Slot()
{
    Retired old;
    {
        const juce::ScopedLock sl (lock);
        old.instance = std::move (instance);
        loaded = false;
    }
}

void addPlatformFormats (juce::AudioPluginFormatManager& manager)
{
#if JUCE_PLUGINHOST_LV2
    manager.addFormat (new juce::LV2PluginFormat());
#endif
#if JUCE_PLUGINHOST_VST3
    manager.addFormat (new juce::VST3PluginFormat());
#endif
}

juce::AudioPluginFormatManager& Slot::formats()
{
    if (!formatsAdded)
    {
        // Set once for the slot's life, since adding the formats again would list each of them
        // twice.
        formatsAdded = true;
        addPlatformFormats (formatManager);
    }
    return formatManager;
}

juce::String Slot::takeNotice()
{
    // Hands the stored message over and empties it in one step, so a message is returned once.
    return std::exchange (notice, {});
}

// With a listener the message goes straight there and is not stored. Without one it waits for
// takeNotice, and a later message replaces it.
void Slot::tell (const juce::String& message)
{
    if (onNotice)
        onNotice (message);
    else
        notice = message;
}

//==============================================================================
juce::KnownPluginList& Slot::knownPlugins()
{
    if (!knownRead)
    {
        // Set before the read, so a missing or unreadable file is not parsed again on every call;
        // reloadKnownPlugins clears it to force a new read.
        knownRead = true;
        // An unreadable or foreign file leaves the list empty: nothing is allowed until a scan.
        if (auto xml = juce::parseXML (pluginListFile()); xml != nullptr && xml->hasTagName (knownPluginsTag))
            known.recreateFromXml (*xml);
    }
    return known;
}

void Slot::reloadKnownPlugins()
{
    known.clear();
    // Clearing the list leaves its blacklist in place, so that is emptied separately before the
    // file is read again.
    known.clearBlacklistedFiles();
    knownRead = false;
    knownPlugins();
}

void Slot::writeKnownPlugins()
{
    // A list that cannot be written whole leaves the last one in place.
    if (auto xml = known.createXml())
        if (juce::String error; !safefile::replaceWithText (pluginListFile(), xml->toString(), error))
            tell (i18n::translate ("Не получилось сохранить файл.") + " " + error);
}

// Gives null for a format this build did not add; both scans then return 0 and write nothing.
static juce::AudioPluginFormat* formatNamed (juce::AudioPluginFormatManager& manager, const juce::String& name)
{
    for (auto* format : manager.getFormats())
        if (format->getName() == name)
            return format;
    return nullptr;
}

// Returns how far the list grew, not how many files were tried: from 10 entries to 12 gives 2, and
// plug-ins already listed add nothing.
int Slot::scan (const juce::String& formatName, const juce::FileSearchPath& where)
{
    auto* format = formatNamed (formats(), formatName);
    if (format == nullptr)
        return 0;
    auto& list = knownPlugins();
    const int before = list.getNumTypes();
    {
        juce::PluginDirectoryScanner scanner (list, *format, where, true, pluginScanPedalFile(), false);
        juce::String name;
        while (scanner.scanNextFile (true, name))
        {
        }
    }
    writeKnownPlugins();
    return list.getNumTypes() - before;
}

int Slot::scanOne (const juce::String& formatName, const juce::String& fileOrIdentifier)
{
    auto* format = formatNamed (formats(), formatName);
    if (format == nullptr)
        return 0;
    auto& list = knownPlugins();
    const int before = list.getNumTypes();
    juce::OwnedArray<juce::PluginDescription> found;
    // The result is again taken from the list's growth; `found` is there because the call needs
    // somewhere to put its descriptions.
    list.scanAndAddFile (fileOrIdentifier, true, found, *format);
    writeKnownPlugins();
    return list.getNumTypes() - before;
}

// isDuplicateOf compares the identifier and unique id but not the format, hence the separate
// format test. The result is a copy, so it stays valid when the list is cleared or reloaded.
std::optional<juce::PluginDescription> Slot::findKnown (const juce::PluginDescription& named)
{
    for (const auto& type : knownPlugins().getTypes())
        if (type.pluginFormatName == named.pluginFormatName && type.isDuplicateOf (named))
            return type;
    return std::nullopt;
}

//==============================================================================
void Slot::load (const juce::PluginDescription& wanted, const juce::MemoryBlock& state,
                 std::function<void (juce::String)> onDone)
{
    double rate;
    int size;
    {
        const juce::ScopedLock sl (lock);
        rate = sampleRate;
        size = blockSize;
    }
    // Remembered now and compared in install once the instance is ready. Loading does not raise
    // the number itself.
    const int generationAtRequest = generation.load();
    juce::WeakReference<Slot> weak (this);
    formats().createPluginInstanceAsync (
        wanted, rate, size,
        [weak, wanted, state, onDone, generationAtRequest] (std::unique_ptr<juce::AudioPluginInstance> created,
                                                            const juce::String& error)
        {
            // The slot may be gone by the time creation ends. The new instance is then dropped
            // with the callback's argument, and onDone is not called.
            auto* slot = weak.get();
            if (slot == nullptr)
                return;
            if (created == nullptr)
            {
                // An empty string means success to onDone, so a failure without a text is passed
                // on as "?".
                if (onDone)
                    onDone (error.isEmpty() ? juce::String ("?") : error);
                return;
            }
            slot->install (std::move (created), wanted, state, onDone, generationAtRequest);
        });
}

void Slot::install (std::unique_ptr<juce::AudioPluginInstance> created, const juce::PluginDescription& from,
                    const juce::MemoryBlock& state, std::function<void (juce::String)> onDone, int generationAtRequest)
{
    // Takes the new instance on every refusal. It is destroyed when install returns, after onDone
    // has been told, and the instrument already in the slot stays untouched.
    Retired refused;
    auto fail = [&] (const juce::String& error)
    {
        refused.instance = std::move (created);
        if (onDone)
            onDone (error);
    };

    // The instrument plays on the bus layout it reports for itself; one it cannot take back, or
    // one without outputs or with more channels than an instrument needs, is not installed.
    const auto ownLayout = created->getBusesLayout();
    if (!created->checkBusesLayoutSupported (ownLayout) || !created->setBusesLayout (ownLayout))
        return fail ("The plug-in refuses its own bus layout");
    const int inputs = created->getTotalNumInputChannels();
    const int outputs = created->getTotalNumOutputChannels();
    if (outputs <= 0)
        return fail ("The plug-in has no audio outputs");
    if (std::max (inputs, outputs) > maxHostedChannels)
        return fail ("The plug-in asks for " + juce::String (std::max (inputs, outputs)) + " channels");

    double rate;
    int size;
    {
        const juce::ScopedLock sl (lock);
        rate = sampleRate;
        size = blockSize;
    }
    // Preparation and state loading can be slow, so they happen before the lock is taken and the
    // previous instrument keeps playing. The size and rate used here are compared again at the
    // swap.
    created->setRateAndBufferSizeDetails (rate, size);
    created->prepareToPlay (rate, size);
    if (state.getSize() > 0)
        created->setStateInformation (state.getData(), (int) state.getSize());

    // An unload or a restore after this load was asked for has the last word.
    if (generation.load() != generationAtRequest)
        return fail ("Replaced by a later change");

    // The instance it replaces goes only after the change callback, which closes an editor window
    // that still shows it.
    Retired old;
    {
        const juce::ScopedLock sl (lock);
        old.instance = std::move (instance);
        instance = std::move (created);
        description = from;
        // The instance works in place on one buffer, which needs the larger of its input and
        // output counts, and at least a stereo pair. No inputs and one output give 2 render
        // channels and 1 render output.
        renderChannels = std::max ({ 2, inputs, outputs });
        renderOutputs = outputs;
        if (!juce::approximatelyEqual (rate, sampleRate) || size != blockSize)
        {
            // The device changed while the instance was being made.
            instance->setRateAndBufferSizeDetails (sampleRate, blockSize);
            instance->prepareToPlay (sampleRate, blockSize);
        }
        sizeRenderBuffers();
        // From here on a save asks the live instance for its state instead of repeating the
        // element that was restored.
        restoredElement.reset();
        // Set last, when the instance and buffers are ready, because render tests it before trying
        // the lock.
        loaded = true;
    }
    if (onChange)
        onChange();
    if (onDone)
        onDone ({});
}

// Called with the lock held, since render uses both buffers. The last argument keeps memory that
// is already large enough.
void Slot::sizeRenderBuffers()
{
    renderBuffer.setSize (renderChannels, std::max (1, blockSize), false, false, true);
    renderMidi.ensureSize (renderMidiBytes);
}

// With `forgetRestored` false the saved element survives, so a plug-in that could not be loaded is
// still named in the next save. The generation is left to the caller.
void Slot::takeOut (bool forgetRestored)
{
    Retired old;
    {
        const juce::ScopedLock sl (lock);
        old.instance = std::move (instance);
        description = {};
        loaded = false;
        if (forgetRestored)
            restoredElement.reset();
    }
    if (onChange)
        onChange();
}

void Slot::unload()
{
    // Raised before the removal, so a load still under way is refused by install instead of
    // bringing an instrument back.
    ++generation;
    takeOut (true);
}

void Slot::prepare (double newSampleRate, int newBlockSize)
{
    // Waits for a block being rendered; while the lock is held, render returns false and the
    // built-in voices play. A block size of 0 or less becomes 1.
    const juce::ScopedLock sl (lock);
    sampleRate = newSampleRate;
    blockSize = std::max (1, newBlockSize);
    if (instance != nullptr)
    {
        instance->setRateAndBufferSizeDetails (sampleRate, blockSize);
        instance->prepareToPlay (sampleRate, blockSize);
    }
    sizeRenderBuffers();
}

//==============================================================================
void Slot::restore (const juce::XmlElement& hosted)
{
    const auto* pluginXml = hosted.getChildByName (pluginTag);
    juce::PluginDescription named;
    // Leaves before the generation is raised: an element without a readable description changes
    // nothing, and the current instrument stays.
    if (pluginXml == nullptr || !named.loadFromXml (*pluginXml))
        return;

    juce::MemoryBlock state;
    // A state that does not decode becomes empty. Install then skips setStateInformation, and the
    // plug-in starts with its own defaults.
    if (!state.fromBase64Encoding (hosted.getStringAttribute (stateAttribute)))
        state.reset();

    // Two restores in quick succession take, say, 5 and 6; the message of the first finds 6 and
    // does nothing.
    const int generationAtRequest = ++generation;
    {
        const juce::ScopedLock sl (lock);
        // Kept until an instance is installed, so a save made before that writes back what was
        // read.
        restoredElement = std::make_unique<juce::XmlElement> (hosted);
    }

    // Loaded after the state reader has returned, on the message thread, even when the reader
    // runs there.
    juce::WeakReference<Slot> weak (this);
    juce::MessageManager::callAsync ([weak, named, state, generationAtRequest]
                                     {
                                         if (auto* slot = weak.get())
                                             slot->loadRestored (named, state, generationAtRequest); });
}

void Slot::loadRestored (const juce::PluginDescription& named, const juce::MemoryBlock& state, int generationAtRequest)
{
    if (generation.load() != generationAtRequest)
        return;

    // Only the scanned list's own entry is loaded; the path in the state is never used. What the
    // state asked for stays in it, so the next save still names it.
    const auto allowed = findKnown (named);
    if (!allowed)
    {
        // The instrument from before the restore goes too, so it does not play on in place of the
        // one that was asked for.
        takeOut (false);
        tell (i18n::translate ("Этого синтезатора нет в списке найденных плагинов, аккорды играют встроенные звуки:") + " " + named.name);
        return;
    }

    juce::WeakReference<Slot> weak (this);
    const auto name = allowed->name;
    load (*allowed, state, [weak, name, generationAtRequest] (juce::String error)
          {
              auto* slot = weak.get();
              // The generation test also catches install's refusal of an outdated load: that error
              // is not shown, and whatever came later is not taken out.
              if (slot == nullptr || error.isEmpty() || slot->generation.load() != generationAtRequest)
                  return;
              slot->takeOut (false);
              slot->tell (i18n::translate ("Не получилось загрузить") + " " + name + ": " + error); });
}

void Slot::restoreNone()
{
    // Raised even when the slot is empty, because a load may still be on its way. The change
    // callback runs only if there was something to remove.
    ++generation;
    bool anything;
    {
        const juce::ScopedLock sl (lock);
        anything = instance != nullptr || restoredElement != nullptr;
    }
    if (anything)
        takeOut (true);
}

void Slot::writeState (juce::XmlElement& root)
{
    // Held while the plug-in writes its state, so blocks rendered meanwhile fall back to the
    // built-in voices.
    const juce::ScopedLock sl (lock);
    if (restoredElement != nullptr)
    {
        // The parent takes ownership of its children, so it gets a copy and the slot keeps its own
        // for later saves.
        root.addChildElement (new juce::XmlElement (*restoredElement));
        return;
    }
    if (instance == nullptr)
        return;

    juce::MemoryBlock state;
    instance->getStateInformation (state);
    auto* hosted = root.createNewChildElement (hostedTag);
    hosted->setAttribute (stateAttribute, state.toBase64Encoding());
    hosted->addChildElement (description.createXml().release());
}

//==============================================================================
bool Slot::render (const juce::MidiBuffer& notes, juce::AudioBuffer<float>& bus, int numSamples, bool silent) noexcept
{
    // False tells the caller to play the notes itself. With no instrument loaded, that costs no
    // lock.
    if (!loaded.load (std::memory_order_acquire))
        return false;

    const juce::ScopedTryLock tl (lock);
    if (!tl.isLocked() || instance == nullptr)
    {
        // The built-in voices take this block's notes, note-offs included.
        owesNotesOff = true;
        return false;
    }

    // Longer blocks than prepared grow the buffer here, as the part buses do.
    if (renderBuffer.getNumSamples() < numSamples || renderBuffer.getNumChannels() < renderChannels)
        renderBuffer.setSize (renderChannels, numSamples, false, false, true);
    // A view of exactly this block's length over memory that may be longer. It is cleared because
    // the instance reads its inputs from the same channels.
    juce::AudioBuffer<float> block (renderBuffer.getArrayOfWritePointers(), renderChannels, numSamples);
    block.clear();

    renderMidi.clear();
    // True only in the block where silence begins: for silent values false, true, true, the
    // all-notes-off goes out in the second block alone.
    const bool silenceStarts = silent && !wasSilent;
    wasSilent = silent;
    if (owesNotesOff || silenceStarts)
    {
        // Added ahead of the block's notes: events at the same sample keep their order, so a note
        // starting at sample 0 follows the all-notes-off and is not cut by it.
        for (int channel : notesChannels)
            renderMidi.addEvent (juce::MidiMessage::allNotesOff (channel), 0);
        owesNotesOff = false;
    }
    if (!silent)
        renderMidi.addEvents (notes, 0, numSamples, 0);

    // Runs in silent blocks too, without notes, so releases and effect tails go on to their end.
    instance->processBlock (block, renderMidi);

    // One bad sample drops the whole block before it reaches the bus. True is still returned, so
    // the caller does not play the same notes on the built-in voices.
    if (!allFinite (block, renderOutputs, numSamples))
    {
        mutedBlocks.fetch_add (1, std::memory_order_relaxed);
        return true;
    }
    // Mixes into the first two bus channels. With one output, min(1, 0) picks channel 0 for both
    // sides; with six, outputs 0 and 1 are heard.
    for (int c = 0; c < 2; ++c)
        bus.addFrom (c, 0, block, std::min (c, renderOutputs - 1), 0, numSamples);
    return true;
}
} // namespace pluginhost
