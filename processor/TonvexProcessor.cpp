#include "processor/TonvexProcessor.h"

#include "core/DrumStyles.h"
#include "core/Styles.h"
#include "instruments/DrumBank.h"
#include "i18n/Translate.h"
#include "instruments/SampleBank.h"
#include "instruments/SamplesPack.h"
#include "instruments/SynthVoice.h"
#include "processor/Folders.h"
#include "processor/Parameters.h"
#include "processor/Preferences.h"
#include "processor/ProcessLife.h"
#include "ui/panel/TonvexEditor.h"

TonvexProcessor::BusesProperties TonvexProcessor::busesFor (deliverable::Kind k, InputBus input)
{
    BusesProperties buses;
    if (input == InputBus::sideChain)
        buses = buses.withInput ("Sidechain", juce::AudioChannelSet::stereo(), true);
    if (deliverable::hasAudioOutput (k))
        buses = buses.withOutput ("Output", juce::AudioChannelSet::stereo(), true);
    return buses;
}

namespace
{
// The parameters the loaders' providers read.
constexpr const char* soundChoiceIds[] { params::id::chordSound, params::id::melodySound, params::id::bassSound,
                                         params::id::drumsOn, params::id::drumKit };

// The parameter tree copies the parameters' values into its ValueTree on a timer of its own, which
// stopTimer() in its destructor does not wait for: a host that deletes the plug-in on its own thread
// (an LV2 host does) frees the tree under a running flush. Nothing here reads the tree live; the
// state is only read through copyState(), which flushes first, so the timer is stopped for good
// before it first fires. The timer is a private base, reached by the one cast the language allows
// for that.
void stopTreeFlushTimer (juce::AudioProcessorValueTreeState& tree) noexcept
{
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-cstyle-cast,google-readability-casting)
    ((juce::Timer*) &tree)->stopTimer();
}
} // namespace

TonvexProcessor::TonvexProcessor() : TonvexProcessor (InputBus::none)
{
}

TonvexProcessor::TonvexProcessor (InputBus input)
    : juce::AudioProcessor (busesFor (deliverable::kindBeingCreated(), input)),
      parameters (*this, nullptr, "PARAMS", params::buildParameterLayout()),
      kind (deliverable::kindBeingCreated())
{
    processlife::processorStarted();

    // One reading of the preferences file for both.
    const auto& stored = prefs::reload();
    const float storedScale = prefs::editorScaleIn (stored, false);
    uiScale = storedScale > 0.0f ? storedScale : 0.8f;
    interfaceLanguage = prefs::languageIn (stored);

    drumBank = drums::acquireBank();
    sampleBank = synth::acquireSampleBank();

    reverbUnit.setParameters ({ 0.5f, 0.5f, 0.33f, 0.4f, 1.0f, 0.0f });

    stopTreeFlushTimer (parameters);
    bindParameters();

    if (deliverable::hasAudioOutput (kind))
        addSoundProviders();

    // Takes that ended instances (a crash, say) left behind go at the application's start; those of
    // instances still running stay theirs.
    if (deliverable::recordsTakes (kind))
        folders::removeUnownedTakes();

    for (auto& row : playedMap)
        row.fill (-1);

    // The audio thread's melody copy has room for the longest melody a chain can have (reserved,
    // not filled: the system hands over its pages only as a melody uses them), and its block
    // buffers have room before any host prepares them.
    melodyCopy.notes.reserve ((size_t) theory::maxMelodyNotes);
    reserveBlockBuffers (defaultSectionSamples);
    prepareMidiOutputs (defaultSectionSamples);

    // The chain is still empty: this composes (and remembers) the melody of no chain.
    regenerateMelody();

    startTimer (250);
    updateMidiOutPort();

    // The default chain: I, iii7, vi, IV, one bar each. Nobody else can see the processor yet.
    const std::pair<int, int> defaults[] { { 0, 0 }, { 2, 3 }, { 5, 0 }, { 3, 0 } };
    for (auto [degree, type] : defaults)
    {
        if (progression.count >= theory::maxSlots)
            break;
        theory::Slot slot;
        slot.degree = degree;
        slot.type = type;
        progression.slots[(size_t) progression.count++] = slot;
    }
}

TonvexProcessor::~TonvexProcessor()
{
    // Hosts destroy plug-ins on threads of their own. Both timers are stopped for good, and a
    // callback that is recomposing the melody or switching a section is waited for, before anything
    // it reads goes.
    releaseTimer();
    variantTimer.releaseTimer();
    stopTakeWriters();
    // A take nobody saved goes with the processor: nothing could save it any more.
    takes::discardTakeFiles (*this);
    // The writers' thread gets its 2000 ms and then as long as it needs: killing it could leave a
    // lock held or unwind through code that must not throw.
    takeThread.signalThreadShouldExit();
    takeThread.notify();
    if (!takeThread.waitForThreadToExit (2000))
        takeThread.waitForThreadToExit (-1);
    closeMidiOutputs();
    // No loader may call into this processor once its members start to go.
    if (soundChoiceWatch.listening)
        for (const char* id : soundChoiceIds)
            parameters.removeParameterListener (id, &soundChoiceWatch);
    sampleBank->removeClient (this);
    drumBank->removeProviders (this);
    processlife::processorEnded();
}

void TonvexProcessor::bindParameters()
{
    [[maybe_unused]] const int bound = params::bindValues (param, parameters);
    jassert (bound == params::parameterCount);
}

void TonvexProcessor::addVoices()
{
    // Only the application sounds, and only once its rendering is prepared: a processor that is
    // only listed or scanned never makes the 80 voices.
    if (voicesAdded || !deliverable::hasAudioOutput (kind))
        return;
    voicesAdded = true;
    // Voices follow the parameter that names their instrument; the bass synthesiser's entry 0 means
    // "the chord sound", so its voices subtract one.
    auto add = [this] (juce::Synthesiser& s, int count, std::atomic<float>* soundParam, int offset)
    {
        for (int i = 0; i < count; ++i)
            s.addVoice (new synth::Voice (soundParam, sampleBank.get(), offset));
        s.addSound (new synth::Sound());
    };
    add (chordSynth, chordVoiceCount, param.chordSound, 0);
    add (melodySynth, melodyVoiceCount, param.melodySound, 0);
    add (bassSynth, bassVoiceCount, param.bassSound, 1);
    add (bassAsChordsSynth, bassVoiceCount, param.chordSound, 0);
}

void TonvexProcessor::addSoundProviders()
{
    // Providers run on the loader threads and only read atomic parameter values.
    auto asIndex = [] (const std::atomic<float>* v)
    { return (int) v->load(); };
    sampleBank->addClient (this, {
                                     [this, asIndex]
                                     { return asIndex (param.chordSound); },
                                     [this, asIndex]
                                     { return asIndex (param.melodySound); },
                                     [this, asIndex]
                                     { return asIndex (param.bassSound) - 1; },
                                 });
    drumBank->addProvider (this, [this, asIndex]
                           { return param.drumsOn->load() > 0.5f ? asIndex (param.drumKit) : -1; });
    for (const char* id : soundChoiceIds)
        parameters.addParameterListener (id, &soundChoiceWatch);
    soundChoiceWatch.listening = true;
}

void TonvexProcessor::SoundChoiceWatch::parameterChanged (const juce::String&, float)
{
    if (juce::MessageManager::existsAndIsCurrentThread())
        owner.wakeLoaders();
    else
        pending.store (true);
}

void TonvexProcessor::wakeLoaders()
{
    sampleBank->notify();
    drumBank->notify();
}

const theory::Style& TonvexProcessor::currentStyle() const noexcept
{
    return theory::currentStyle (param.style->load (std::memory_order_relaxed), userStyles.activeUserStyle());
}

void TonvexProcessor::setInterfaceLanguage (int language)
{
    interfaceLanguage = juce::isPositiveAndBelow (language, 8) ? language : 1;
    prefs::setAndSave ("language", interfaceLanguage.load());
}

const juce::String TonvexProcessor::getName() const
{
    return deliverable::productName (kind);
}

void TonvexProcessor::prepareToPlay (double newSampleRate, int maximumExpectedSamplesPerBlock)
{
    // Times are turned into samples with this rate; a host that reports nonsense gets the default.
    if (!(newSampleRate > 0.0 && std::isfinite (newSampleRate)))
        newSampleRate = 44100.0;
    sampleRate = newSampleRate;
    // Every constant table the audio thread reads is built by now, before any block can run (once
    // per process; later calls only look). Not in the constructor: a host that only scans or
    // lists the plug-in never needs them.
    theory::initStyleTables();
    theory::initDrumTables();
    for (auto* s : { &chordSynth, &melodySynth, &bassSynth, &bassAsChordsSynth })
        s->setCurrentPlaybackSampleRate (newSampleRate);
    preparePlayback (maximumExpectedSamplesPerBlock);
    prepareRendering (newSampleRate, maximumExpectedSamplesPerBlock);
    prepareMidiOutputs (maximumExpectedSamplesPerBlock);
    openSavedMidiDevices();
    hostSlot.prepare (newSampleRate, maximumExpectedSamplesPerBlock);
}

bool TonvexProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    for (const auto& in : layouts.inputBuses)
        if (!in.isDisabled() && in != juce::AudioChannelSet::mono() && in != juce::AudioChannelSet::stereo())
            return false;
    if (!deliverable::hasAudioOutput (kind))
    {
        // The plug-in has no audio at all, unless it was built to listen to a side chain.
        const bool inputsFit = getBusCount (true) > 0 || layouts.inputBuses.isEmpty();
        return inputsFit && layouts.outputBuses.isEmpty();
    }

    const auto out = layouts.getMainOutputChannelSet();
    return out == juce::AudioChannelSet::stereo() || out == juce::AudioChannelSet::mono();
}

void TonvexProcessor::timerCallback()
{
    regenerateMelody();
    if (soundChoiceWatch.pending.exchange (false))
        wakeLoaders();
    // Notes recorded by the audio thread reach the take here, after the melody is recomposed.
    drainRecordFifo();
    // A take file that could not be written has stopped the take; its files are closed here.
    takes::endFailedTake (*this);
    // A stopped take's files close here once its tail is in, even when no panel waits for them.
    takes::closeWritersWhenDue (*this, juce::Time::getMillisecondCounterHiRes());
    updateMidiOutPort();
    // What the first window of a process makes once is made here, a quarter second after the first
    // processor while the host is idle, not when the user opens the window. A processor that goes
    // sooner (a host listing its plug-ins) leaves it undone.
    if (!firstEditorPrepared)
    {
        firstEditorPrepared = true;
        panel::TonvexEditor::prepareFirstEditor (interfaceLanguage.load());
    }
}

bool TonvexProcessor::claimMissingSamplesAlert (bool packMapped) noexcept
{
    static std::atomic<bool> shown { false };
    return !packMapped && !shown.exchange (true);
}

juce::AudioProcessorEditor* TonvexProcessor::createEditor()
{
    // The editor applies the saved skin before it builds its panel, and (application only) tells the
    // user once per process when the samples pack is missing.
    return new panel::TonvexEditor (*this);
}

// The framework's wrappers create the processor through this entry point.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new TonvexProcessor();
}
