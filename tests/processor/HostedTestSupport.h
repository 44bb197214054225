/*
 * Gives hosted-instrument tests a way to get an instrument into a pluginhost::Slot and to wait for
 * the result. A test either scans an installed LV2 instrument with scanned() or registers the
 * faulty ones with addFaultyInstruments(), then passes a description to loadAndWait(). For a
 * faulty instrument the fault's name travels as the description's identifier: FaultyFormat turns
 * it back into a Fault and builds a FaultyInstrument that misbehaves accordingly, or reports an
 * error. The waiting functions turn the message loop themselves, so they belong on the message
 * thread.
 */
#pragma once

// What the hosted-instrument tests share: Debian's mda-lv2 instruments, a stand-in plug-in format
// whose instruments misbehave on purpose, and waiting for the message thread's work.

#include "processor/TonvexProcessor.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <limits>

namespace hostedtest
{
inline constexpr const char* pianoUri = "http://drobilla.net/plugins/mda/Piano";
inline constexpr const char* electricPianoUri = "http://drobilla.net/plugins/mda/EPiano";

inline bool mdaInstalled() { return juce::File ("/usr/lib/lv2/mda.lv2/Piano.ttl").existsAsFile(); }

// Runs the message loop until `done` holds or `seconds` have passed; returns `done()`.
inline bool waitUntil (const std::function<bool()>& done, double seconds = 20.0)
{
    // `done` is asked once per turn: it may take what it checks (a notice).
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double> (seconds);
    for (;;)
    {
        // Asked before the clock is read, so a condition that already holds succeeds even with
        // zero seconds, and one that came true in the last turn still counts.
        if (done())
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        // Delivers pending messages for about 5 ms; sleeping here instead would hold up the very
        // callbacks that `done` may be waiting for.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }
}

// Lets posted messages run for a while (for checks that something does NOT happen).
inline void settle (int milliseconds = 200)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

// Adds an mda-lv2 instrument to the user's scanned list and returns the list's entry.
inline juce::PluginDescription scanned (pluginhost::Slot& slot, const char* uri)
{
    slot.scanOne ("LV2", uri);
    for (const auto& type : slot.knownPlugins().getTypes())
        if (type.fileOrIdentifier == uri)
            return type;
    // Marks the test as failed but carries on, as a function that returns a value can't use the
    // fatal assertions; the caller then gets an empty description.
    ADD_FAILURE() << "not found by the scan: " << uri;
    return {};
}

// Loads a description and waits for the outcome: the error text, empty on success.
inline juce::String loadAndWait (pluginhost::Slot& slot, const juce::PluginDescription& description,
                                 const juce::MemoryBlock& state = {})
{
    bool finished = false;
    juce::String outcome;
    // Works whether the callback runs inside load() or later from the message loop: the flag
    // outlives the call, and the first check in waitUntil() sees one that is already up.
    slot.load (description, state, [&] (juce::String error)
               {
                   outcome = error;
                   finished = true; });
    if (!waitUntil ([&]
                    { return finished; }))
        return "timed out";
    return outcome;
}

//==============================================================================
// Instruments that go wrong in one way each.
enum class Fault
{
    none,
    failsToInstantiate,
    noOutputs,
    refusesItsOwnLayout,
    tooManyChannels,
    returnsNaN
};

// These strings are also the plug-in identifiers that FaultyFormat compares, so they must stay
// distinct, and a new fault needs its own case here.
inline const char* faultName (Fault f)
{
    switch (f)
    {
        case Fault::none: return "none";
        case Fault::failsToInstantiate: return "failsToInstantiate";
        case Fault::noOutputs: return "noOutputs";
        case Fault::refusesItsOwnLayout: return "refusesItsOwnLayout";
        case Fault::tooManyChannels: return "tooManyChannels";
        case Fault::returnsNaN: return "returnsNaN";
    }
    return "?";
}

// GoogleTest finds this by argument-dependent lookup and prints the fault's name in its messages,
// not the number.
inline void PrintTo (Fault f, std::ostream* os) { *os << faultName (f); }

class FaultyInstrument : public juce::AudioPluginInstance
{
public:
    // busesFor() is static because the base class needs the buses before `fault` is initialised.
    explicit FaultyInstrument (Fault f) : juce::AudioPluginInstance (busesFor (f)), fault (f) {}

    static BusesProperties busesFor (Fault f)
    {
        if (f == Fault::noOutputs)
            return BusesProperties();
        if (f == Fault::tooManyChannels)
            return BusesProperties().withOutput ("Out", juce::AudioChannelSet::discreteChannels (40), true);
        return BusesProperties().withOutput ("Out", juce::AudioChannelSet::stereo(), true);
    }

    void fillInPluginDescription (juce::PluginDescription& d) const override
    {
        d.name = "Faulty";
        d.pluginFormatName = "Faulty";
        d.fileOrIdentifier = faultName (fault);
        d.isInstrument = true;
    }
    // Refuses every layout for that fault, including the stereo one the instrument was constructed
    // with.
    bool isBusesLayoutSupported (const BusesLayout&) const override { return fault != Fault::refusesItsOwnLayout; }

    const juce::String getName() const override { return "Faulty"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override
    {
        // A steady tone, or for the faulty one a block of not-a-number.
        const float value = fault == Fault::returnsNaN ? std::numeric_limits<float>::quiet_NaN() : 0.25f;
        // Fills every channel and ignores the MIDI, so the output doesn't depend on a note being
        // played.
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (c), value, buffer.getNumSamples());
    }
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

    const Fault fault;
};

// A plug-in format whose identifiers are fault names.
class FaultyFormat : public juce::AudioPluginFormat
{
public:
    juce::String getName() const override { return "Faulty"; }
    void findAllTypesForFile (juce::OwnedArray<juce::PluginDescription>& results, const juce::String& id) override
    {
        // An unknown identifier matches nothing and leaves the results empty. failsToInstantiate
        // is listed here, so it can be found and fails later, on creation.
        for (auto f : { Fault::none, Fault::failsToInstantiate, Fault::noOutputs, Fault::refusesItsOwnLayout,
                        Fault::tooManyChannels, Fault::returnsNaN })
            if (id == faultName (f))
                results.add (new juce::PluginDescription (describe (f)));
    }
    bool fileMightContainThisPluginType (const juce::String&) override { return true; }
    juce::String getNameOfPluginFromIdentifier (const juce::String& id) override { return id; }
    bool pluginNeedsRescanning (const juce::PluginDescription&) override { return false; }
    bool doesPluginStillExist (const juce::PluginDescription&) override { return true; }
    bool canScanForPlugins() const override { return true; }
    bool isTrivialToScan() const override { return true; }
    juce::StringArray searchPathsForPlugins (const juce::FileSearchPath&, bool, bool) override { return {}; }
    juce::FileSearchPath getDefaultLocationsToSearch() override { return {}; }
    bool requiresUnblockedMessageThreadDuringCreation (const juce::PluginDescription&) const override { return false; }

    static juce::PluginDescription describe (Fault f)
    {
        juce::PluginDescription d;
        d.name = juce::String ("Faulty ") + faultName (f);
        // Must equal FaultyFormat::getName(), by which JUCE picks the format that creates the
        // instance.
        d.pluginFormatName = "Faulty";
        d.fileOrIdentifier = faultName (f);
        // Follows the enum's order: noOutputs is 2 and gets 1002, so reordering the faults changes
        // the ids.
        d.uniqueId = 1000 + (int) f;
        d.isInstrument = true;
        return d;
    }

protected:
    void createPluginInstance (const juce::PluginDescription& d, double, int, PluginCreationCallback callback) override
    {
        // failsToInstantiate is not in this list, so it drops through to the error below, as does
        // an unknown identifier. The return keeps it to one callback per request.
        for (auto f : { Fault::none, Fault::noOutputs, Fault::refusesItsOwnLayout, Fault::tooManyChannels, Fault::returnsNaN })
            if (d.fileOrIdentifier == faultName (f))
                return callback (std::make_unique<FaultyInstrument> (f), {});
        callback (nullptr, "the instrument refused to start");
    }
};

// Gives the slot the faulty format and puts every faulty instrument in the scanned list.
inline void addFaultyInstruments (pluginhost::Slot& slot)
{
    slot.formats().addFormat (new FaultyFormat());
    // The descriptions go in directly, without a scan; the format added above is what lets the
    // slot create them later.
    for (auto f : { Fault::none, Fault::failsToInstantiate, Fault::noOutputs, Fault::refusesItsOwnLayout,
                    Fault::tooManyChannels, Fault::returnsNaN })
        slot.knownPlugins().addType (FaultyFormat::describe (f));
}
} // namespace hostedtest
