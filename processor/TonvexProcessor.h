#pragma once

#include "core/Melody.h"
#include "core/Styles.h"
#include "core/Theory.h"
#include "core/Voicing.h"
#include "processor/Deliverable.h"
#include "processor/DrumVoices.h"
#include "processor/GuardedTimer.h"
#include "processor/HeldNotes.h"
#include "processor/Parameters.h"
#include "processor/MidiPorts.h"
#include "processor/HostedSlot.h"
#include "processor/HostReport.h"
#include "processor/PartSynthesiser.h"
#include "processor/QuietReverb.h"
#include "processor/StepVolumes.h"
#include "processor/RelaxedAtomic.h"
#include "processor/Ring.h"
#include "processor/SideChain.h"
#include "processor/Takes.h"
#include "processor/UserStyleSlot.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <functional>
#include <map>
#include <memory>

namespace synth
{
class SampleBank;
}
namespace drums
{
class Bank;
}

// The processor behind both deliverables: one instance per plug-in instance or per application.
// It owns the user's work (parameters, chain, styles), the built-in instruments and their shared
// banks. Members are read and written directly by the views and actions that hold a reference.
// Any thread may destroy it: its timers are stopped, and a callback that runs is waited for, before
// anything else goes.
class TonvexProcessor : public juce::AudioProcessor, private lifetime::GuardedTimer
{
public:
    TonvexProcessor();
    // The input a build declares. The deliverables declare none; a build that listens to a side
    // chain (the tests of the capture) asks for a stereo input bus "Sidechain".
    enum class InputBus
    {
        none,
        sideChain
    };
    explicit TonvexProcessor (InputBus input);
    ~TonvexProcessor() override;

    deliverable::Kind getDeliverable() const noexcept { return kind; }

    //==============================================================================
    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override {}
    using juce::AudioProcessor::processBlock; // the double-precision overload stays visible
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    double getTailLengthSeconds() const override { return 2.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return true; }
    bool isMidiEffect() const override { return kind == deliverable::Kind::plugin; }
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    //==============================================================================
    juce::AudioProcessorValueTreeState parameters;

    // Play position and the chord on show, published by the audio thread for the views.
    std::atomic<int> playingSlot { -1 };
    std::atomic<double> loopBarPosition { -1.0 };
    std::atomic<double> barPosition { -1.0 };
    // While the chain held over an undo or redo plays on to its bar line, the slot and position
    // above are those of the shown chain, which takes over there at the same bar and beat; this is
    // set while the chord that sounds is not the one of that slot.
    std::atomic<bool> heldChordSounding { false };
    std::atomic<double> restartPosition { 0.0 }, barOriginPpq { 0.0 }, barOriginIndex { 0.0 };
    std::atomic<int> chordToneMask { 0 };
    std::atomic<int> chordRoot { -1 };
    std::atomic<double> currentBpm { 120.0 };
    std::atomic<int> hostTimeSigNumerator { 4 }, hostTimeSigDenominator { 4 };
    std::atomic<juce::int64> blockCounter { 0 };
    std::atomic<float> outputPeak { 0.0f };
    std::atomic<bool> ownPlaying { false };
    std::atomic<bool> portLive { false }, hostRecording { false }, midiLoopDetected { false };
    std::array<std::atomic<juce::uint64>, 2> heldChordNotes {}, heldBassNotes {}, heldMelodyNotes {};

    // Interface state saved with the song. A host may restore a state on its own thread while the
    // interface follows these settings on another (an LV2 host's worker and its idle thread), so
    // whatever a restore writes is a relaxed atomic: each value stays whole, and the next tick of
    // the interface catches up with one that changed in between.
    RelaxedAtomic<bool> moodSetsMode { true };
    // The selection: written by the interface, read by the audio thread for the key in force.
    RelaxedAtomic<int> selectedSlot { -1 };
    RelaxedAtomic<juce::uint32> selectedSlotsMask { 0 };
    int page = 0;
    RelaxedAtomic<float> uiScale { 0.8f };
    struct ExploreState
    {
        RelaxedAtomic<int> genre { 0 }, mood { 1 }, shift { 0 };
        RelaxedAtomic<bool> dynamic { true };
    } exploreState;
    RelaxedAtomic<int> resultInstr { 0 };
    RelaxedAtomic<int> scoreView { 0 };
    std::map<juce::String, int> guitarShapes;
    juce::CriticalSection guitarShapesLock;
    std::atomic<int> interfaceLanguage { 1 }; // read by state saves on a host's thread
    std::atomic<int> variantSwitchCount { 0 };

    // Cached raw parameter values, bound once from the parameter table; the audio thread reads them
    // lock-free.
    using ParameterValues = params::Values;
    ParameterValues param;

    // The shared instrument banks and the built-in synthesisers (application build renders them).
    std::shared_ptr<drums::Bank> drumBank;
    std::shared_ptr<synth::SampleBank> sampleBank;
    // The loaders sleep until woken: a change of a parameter that names a sound wakes them, at once
    // on the message thread, and at the next timer tick from any other thread (a host's automation,
    // perhaps on the audio thread, which must not take the wake's lock). Application only.
    struct SoundChoiceWatch final : juce::AudioProcessorValueTreeState::Listener
    {
        explicit SoundChoiceWatch (TonvexProcessor& p) : owner (p) {}
        void parameterChanged (const juce::String& parameterID, float newValue) override;
        TonvexProcessor& owner;
        std::atomic<bool> pending { false };
        bool listening = false;
    };
    SoundChoiceWatch soundChoiceWatch { *this };
    void wakeLoaders();
    mixing::PartSynthesiser chordSynth, melodySynth, bassSynth, bassAsChordsSynth;
    bool bassUsesChordSound = true;
    mixing::QuietReverb reverbUnit;

    // The chain: readers and writers copy it whole while holding the lock, and hold it for nothing else.
    juce::SpinLock progressionLock;
    theory::Progression progression;
    theory::Progression blockProgression;

    // An undo or redo while playing restores the chain, not the transport: the chain that plays goes
    // on to the next bar line, where the restored one takes over at the same bar and beat, so the
    // chord heard changes only at bar lines. The message thread asks for it (`holdPlayingChain`)
    // under `progressionLock` before it restores; the audio thread plays `chain` meanwhile and lets
    // go at the bar line, at a jump or when playback stops.
    struct ChainHold
    {
        theory::Progression chain; // under progressionLock
        theory::Progression shown; // audio thread: the chain the interface shows meanwhile
        int requested = 0; // under progressionLock
        int released = 0; // under progressionLock, written by the audio thread
        int seen = 0, due = -1; // audio thread: the request in force, and the one whose bar line came
        bool active = false; // audio thread: the block plays `chain`
    } chainHold;
    // Message thread, before an undo or redo step restores a state while playing.
    void holdPlayingChain();

    // A slot to be sounded at once; only its chord fields are used.
    using AuditionRequest = theory::Slot;
    struct LiveMidi
    {
        juce::uint8 bytes[3] {};
    };
    struct RecordedEvent
    {
        double time = 0.0;
        juce::uint8 bytes[3] {};
    };

    // Rings between the interface and the audio thread.
    Ring<AuditionRequest, 16> auditionFifo;
    Ring<LiveMidi, 64> liveMidiFifo;
    Ring<theory::Slot, 32> whiteChordFifo;
    Ring<RecordedEvent, 16384> recordFifo;

    // Queues a chord to be sounded at once; a full queue drops it. Message thread.
    void pushAudition (const AuditionRequest& request) noexcept { auditionFifo.push (request); }
    // Queues a played note (its first three bytes) as if it came in with the next block. Message thread.
    void pushLiveMidi (const juce::MidiMessage& message) noexcept;

    // The composed melody, published by the message thread and copied by the audio thread when its
    // version changes.
    juce::SpinLock melodyLock;
    std::vector<theory::MelodyNote> melodyEvents;
    juce::uint64 melodySignature = 0;
    std::atomic<int> melodyVersion { 0 };
    // Under melodyLock: the chain hold request (chainHold.requested) in force when the published melody
    // was composed. A melody composed for a chain that an undo or redo restored while playing waits,
    // with that chain, for its bar line.
    int melodyChainRequest = 0;
    int melodyCopyVersion = -1;
    // The audio thread's copy: room for the longest melody a chain can hold, made by the constructor.
    struct MelodyCopy
    {
        int count = 0;
        bool ascending = true;
        std::vector<theory::MelodyNote> notes;
    } melodyCopy;
    bool autoMelodyWas = false;

    // Recomposes the melody when one of its inputs changed, keeps the locked bars and publishes the
    // result when it differs from the published one. Message thread.
    void regenerateMelody();
    // Moves the melody seed one step (100000 is followed by 1) and recomposes.
    void stepMelodySeed();
    // Locks a bar of the melody (0-31), keeping the notes composed for it, or lets it go again; then
    // recomposes. The bar-lock strip's click. Message thread.
    void toggleKeptBar (int bar);
    // The locked bars, bit i for bar i. Never waits, so the bar-lock strip may paint with it: while
    // a host restores or saves on its own thread it gives the bars last seen. Any thread but the
    // audio thread.
    juce::uint32 lockedMelodyBars() const;

    // One lock for what the state functions, the undo history, the sections and melody regeneration
    // share (`keptMelody`, `variantSlots`, `activeVariant`, the undo members, `snapshotting`,
    // `melodySignature`): a host may save or restore on its own thread while the message thread
    // composes, samples the history or switches a section. Recursive, since a snapshot calls the
    // state functions; never taken by the audio thread.
    juce::CriticalSection stateLock;

    // Melody bars kept over regeneration.
    struct KeptMelody
    {
        juce::uint32 lockedBars = 0;
        std::vector<theory::MelodyNote> notes;
        int key = 0, mode = 0;
    } keptMelody;
    mutable std::atomic<juce::uint32> lastSeenLockedBars { 0 };

    // Undo history and the three variants A, B and C, as state snapshots.
    std::vector<juce::MemoryBlock> undoHistory;
    int undoIndex = -1;
    juce::MemoryBlock undoCandidate;
    std::atomic<int> activeVariant { 0 }; // written under stateLock; the views read it as it stands
    std::array<juce::MemoryBlock, 3> variantSlots;
    std::atomic<int> pendingVariant { -1 };
    std::atomic<int> barBoundaryFlag { 0 };
    std::atomic<bool> transportPlaying { false };
    double barBoundaryPpq = 0.0;
    bool snapshotting = false;

    // Finishes a section switch that waits for the bar line; runs only while one waits.
    class VariantTimer : public lifetime::GuardedTimer
    {
    public:
        ~VariantTimer() override { releaseTimer(); }
        std::function<void()> callback;
        void timerCallback() override
        {
            if (callback)
                callback();
        }
    };
    VariantTimer variantTimer;

    // The state reduced to its musical content (no interface-only attributes, no sections), as the
    // undo history and the sections compare it. Empty when the block does not parse.
    static juce::MemoryBlock historySnapshot (const void* data, int sizeInBytes);

    // Undo history, message thread only: records a changed state once it has held for two calls; and
    // one step back or forward (false when there is none), leaving the restored state as its entry.
    void undoTick();
    bool stepHistory (bool redo);

    // Sections A, B and C (0-2), message thread only. Indices outside 0-2 are ignored.
    void switchVariant (int index);
    void requestVariant (int index);
    juce::MemoryBlock variantState (int index);
    // Whether a section holds a state: the open one always does, another once it was visited or
    // filled. The section buttons and menu ask here rather than read the slots, which a host's
    // restore replaces on its own thread.
    bool variantFilled (int index);
    // Empties a section that is not the open one, as if it had never been visited.
    void clearVariant (int index);
    bool variantKeyMode (int index, int& key, int& mode);
    void copyVariant (int from, int to, bool chordsOnly);
    void swapVariants (int a, int b);
    void setVariantKey (int index, int key);
    void transposeKey (int semitones);


    // Takes: recorded MIDI, the writers' thread (started only by the recording command) and the
    // writers of the take's WAV files (processor/Takes.h).
    std::atomic<bool> recordingArmed { false };
    std::atomic<double> takeStart { -1.0 };
    juce::MidiMessageSequence recordedMidi;
    int recordedEventCount = 0;
    double recordedEnd = 0.0;
    std::atomic<double> recordedReach { 0.0 }; // where the last recorded block ended, in quarters from the song's start
    double takeWritersCloseDueMs = 0.0; // message thread: when the stopped take's writers close, 0 for none
    juce::TimeSliceThread takeThread { "Quellory audio take" };
    takes::TakeWriters takeWriters;

    // Moves the recorded notes from recordFifo into recordedMidi. Message thread.
    void drainRecordFifo();
    // Takes the take writers out and closes their files; returns the take's log line (empty when
    // no writer was open). Message thread.
    juce::String stopTakeWriters();

    // MIDI routing: what was in force at the last block, the virtual port and up to four devices.
    int sentMidiOutMode = 0;
    std::array<int, 4> sentMidiChannels { 1, 2, 3, 10 };
    std::array<bool, 4> sentMidiSwitches { true, true, true, true };
    // The ports are made by `midiPorts` (the system's; tests put a fake there). The audio thread only
    // tries `portLock` and `midiDevicesLock` and hands messages to the sender threads' queues; the
    // message thread takes the locks only to switch an output on or off (processor/MidiOutputs.cpp).
    std::unique_ptr<midiout::PortFactory> midiPorts = midiout::systemPorts();
    std::unique_ptr<midiout::Port> virtualPort;
    std::atomic<bool> portActive { false };
    std::atomic<bool> portLiveWas { false };
    std::atomic<int> portLock { 0 };
    midiout::Sender portSender { "Quellory MIDI out" };
    std::atomic<int> midiDevicesLock { 0 };
    std::array<std::unique_ptr<midiout::Port>, 4> midiOutDevices;
    std::array<juce::String, 4> midiOutDeviceNames; // identifiers of the open devices, empty for none
    std::array<bool, 4> deviceOpen {}; // under midiDevicesLock: the audio thread may feed the part's sender
    // Each made when its part's device first opens and kept until the processor goes: a sender holds
    // its queue inline (over 100 KB), which a processor that never opens a device should not carry.
    // The audio thread reaches one only while `deviceOpen` says its device is open.
    std::array<std::unique_ptr<midiout::Sender>, 4> deviceSenders;
    std::array<juce::MidiBuffer, 4> deviceMidi; // a block's events for each part's device
    bool savedDevicesOpened = false;

    // Opens or closes the virtual source as the record switches ask (the plug-in only). Message thread.
    void updateMidiOutPort();
    // Opens the device with this identifier for a part (empty closes it) and remembers the choice.
    // A device that does not open clears the saved choice unless `keepSavedChoice` is set.
    void openMidiDevice (int part, const juce::String& identifier, bool keepSavedChoice = false);
    // The saved device identifier of a part, empty when none.
    static juce::String savedMidiDevice (int part);

    // MIDI loop probe.
    double loopEchoTime = -1.0e9, lastProbeTime = -1.0e9;
    struct LoopProbe
    {
        int id = -1;
        double sentMs = -1.0e9;
    };
    std::array<LoopProbe, 8> loopProbes {};
    int loopProbeIndex = 0, loopProbeHigh = -1;

    // Played notes: the corrected note of each input key and how many keys hold each note.
    std::array<std::array<int, 128>, 16> playedMap {};
    std::array<std::array<int, 128>, 16> playedCounts {};

    // The chord that sounds now and the key change in force there; the rhythm editor's preview note.
    theory::Slot shownSlot;
    int shownSlotKeyTo = -1, shownSlotKeyMode = 0;
    std::atomic<int> previewNote { -1 }; // posted by the rhythm editor, taken by the audio thread
    int previewPlaying = -1, previewRemaining = 0;

    // The user's own style and melody rhythm; the audio thread reads the style through one atomic load.
    userstyle::UserStyleSlot userStyles;

    // The instrument plug-in that plays the chords in the application (processor/HostedSlot.h).
    pluginhost::Slot hostSlot;

    // The style that plays: the user's while one is in use, else the built-in row of `style`.
    // Lock-free and allocation-free, for the audio thread only, once per block: the user style stays
    // alive until the next call. Other threads take `userStyles.userStyleInUse()` instead.
    const theory::Style& currentStyle() const noexcept;

    // Installs the user's style grid (null: the built-in style plays again). Message thread, or a
    // host's state restore; never the audio thread.
    void setUserStyle (const userstyle::Grid* grid) { userStyles.setUserStyle (grid); }

    // The interface language switch: remembered for this instance and, for the next start, in the
    // preferences. The editor rebuilds its panel in the new language.
    void setInterfaceLanguage (int language);

    // Notes sounding now, with the sample at which each is released.
    playback::HeldNotes heldNotes;

    double sampleRate = 44100.0;
    juce::int64 sampleClock = 0;
    // What a block reads its time from: the high-resolution millisecond counter, on which the MIDI
    // senders schedule. A test may put a clock of its own here before the first block.
    double (*millisecondClock)() = &juce::Time::getMillisecondCounterHiRes;
    juce::Random drumRandom, probeRandom;

    // Real-time playback state: the transport of the previous block and the pattern players.
    bool wasPlaying = false, ownWasPlaying = false, hostWasFollowed = false;
    double barOffset = 0.0, expectedPpq = 0.0, ownPosition = 0.0;
    double lastWindowEnd = 0.0; // where the previous block's span of musical time ended
    playback::HostReportMemory hostReport; // followed between the reports of a host that reports changes only
    theory::PlayerState patternState;

    // Events of one block: every generated part and audition, and the user's corrected playing;
    // then the parts split for the instruments and the events routed to the host.
    juce::MidiBuffer generatedMidi, playedMidi, hostMidiOut;
    juce::MidiBuffer chordsMidi, bassMidi, melodyMidi, drumsMidi, hostedMidi;
    juce::MidiBuffer inputMidi; // incoming events of the block section being played

    // The largest block the sequencer plays at once; longer host blocks are played in sections.
    int sectionSamples = defaultSectionSamples;
    static constexpr int defaultSectionSamples = 4096;

    static constexpr int chordVoiceCount = 40, melodyVoiceCount = 16, bassVoiceCount = 12;
    bool voicesAdded = false; // message thread: the synthesisers got their voices (first prepareRendering)

    // The side-chain capture (processor/SideChain.h): fed at the start of every block from the first
    // input bus, when the processor has one.
    sidechain::Capture sideChain;
    // The first input bus exists and has a channel.
    bool hasSideChainInput() const;
    // Starts a capture at the next bar line (message thread); false without an input, or while a
    // capture waits, records or waits for its analysis.
    bool startSideChain();

    //==============================================================================
    // Rendering and mixing (the application's own sound). Audio thread, after the MIDI stages.
    //
    // Part MIDI of one block. The sequencer leaves every generated part in `generatedMidi` (chords on
    // channel 1, bass 2, composed melody 3, drums 10) and the user's corrected playing in
    // `playedMidi`; splitParts divides `generatedMidi` by part, and renderParts plays `chordsMidi` and
    // `bassMidi`, adds `melodyMidi` to `playedMidi` for the melody synthesiser and starts the drum hits
    // of `drumsMidi`. `hostedMidi` is what a hosted instrument gets.

    // Part buses of two channels. A bus's clear flag (hasBeenCleared) lets the mix skip silent parts.
    juce::AudioBuffer<float> chordBus, bassBus, melodyBus, drumBus;

    // Smoothed gains of the bass figure's and the chord pattern's step volumes.
    float bassBusGain = 1.0f, chordPatternGain = 1.0f;

    // The drum sampler: a fixed pool of voices over the loaded kit's sounds (stored at 44.1 kHz).
    mixing::DrumVoices drumVoices {};
    std::array<int, theory::drumSoundCount> drumRoundRobin {};
    double drumSampleRate = 44100.0;

    // Where the block lies in musical time, for the step-volume envelopes. The clock stage fills it
    // in every block before rendering; the bar origin is `barOriginPpq` / `barOriginIndex` and the
    // transport state `transportPlaying`.
    struct RenderClock
    {
        double position = 0.0; // the block's own position in quarter notes
        double quartersPerSample = 0.0;
        double barLength = 4.0, beatLength = 1.0;
        const theory::Style* style = nullptr; // the block's style; null: renderParts takes the current one
    } renderClock;

    // Sizes the buses and resets voices, drum voices and reverb for a rate and block size.
    // Called by prepareToPlay; the audio thread is not running.
    void prepareRendering (double newSampleRate, int maximumBlockSize);

    // Renders the block's part MIDI (as splitParts left it) into `buffer`: voices, drums, part
    // levels, envelopes, mix, reverb, soft clip and meter. The plug-in renders nothing. A host block
    // played in sections counts once in `blockCounter`, at its last section.
    void renderParts (juce::AudioBuffer<float>& buffer, bool endOfHostBlock = true);

    // Splits `generatedMidi` by channel into `chordsMidi`, `bassMidi`, `melodyMidi` and `drumsMidi`:
    // the one split that the host routing and the instruments share.
    void splitParts();

    // Output mode of the block: 0 off, 1 MIDI and sound, 2 MIDI only (the plug-in always 2).
    int outputMode() const noexcept;

    // When set, renderParts adds the time it spends in each stage (benchmarks).
    mixing::StageTimes* renderStageTimes = nullptr;

    // The missing-samples alert shows at most once per process, and only when no pack is mapped.
    // Returns true to the one caller that should show it.
    static bool claimMissingSamplesAlert (bool packMapped) noexcept;

private:
    bool firstEditorPrepared = false; // message thread
    using HostPosition = playback::HostPosition;
    struct Block;
    void preparePlayback (int maximumBlockSize);
    void reserveBlockBuffers (int maximumBlockSize);
    HostPosition readHostPosition();
    // Plays a section of a host block; returns how many of its samples it played (at least one): all,
    // unless the section holds the bar line where a held chain lets go, where it then ends.
    int playSection (juce::AudioBuffer<float>& audio, const juce::MidiBuffer& incoming, const HostPosition& host,
                     int offset, int numSamples, bool lastSection);
    // The clock stage: tempo and metre, which transport plays, and the span of musical time the block plays.
    void placeBlock (Block& block, const HostPosition& host);
    void copyChain() noexcept;
    void holdChainForBarLine (Block& block);
    void releaseHeldChain() noexcept;
    void setTempoAndMetre (Block& block, const HostPosition& host);
    void chooseTransport (Block& block, const HostPosition& host);
    double placeWindow (Block& block); // returns where the block's own span ends
    void holdForVariantBarLine (Block& block);
    void findPlayingSlot (Block& block);
    // While a held chain plays: the published slot and position are the shown chain's.
    void publishShownPosition (const Block& block, int soundingSlot, double barsWithMargin, double bars) noexcept;
    void releaseStoppedParts (const Block& block);
    void copyMelody();
    void playAuditions (const Block& block);
    void auditionChord (const AuditionRequest& request, const Block& block);
    struct InputEvent;
    void handleIncomingMidi (const Block& block);
    bool takeLoopProbe (const Block& block, const InputEvent& event);
    bool endWhiteKeyChord (const InputEvent& event);
    void endPlayedNote (const InputEvent& event);
    void startPlayedNote (const Block& block, const InputEvent& event, const theory::Chord& shown);
    void endEverything (const InputEvent& event);
    void playWhiteKeyChord (const Block& block, int channel, int key, int velocity, int sample);
    void playChordsAndBass (const Block& block);
    void playDrums (const Block& block);
    void playMelody (const Block& block);
    void publishMasks();
    void routeToHost (const Block& block, int offset);
    void portStage (const Block& block, int offset);
    void feedVirtualSource (const Block& block, int offset, bool live, bool wasLive, const std::array<bool, 4>& recorded);
    void sendDeviceMidi();
    void prepareMidiOutputs (int maximumBlockSize);
    void openSavedMidiDevices();
    void closeMidiOutputs();

    void timerCallback() override;

    // Snapshots for the undo history and the sections, taken and applied with `snapshotting` set.
    juce::MemoryBlock takeSnapshot();
    void applySnapshot (const juce::MemoryBlock& snapshot);
    void finishPendingVariant();

    void bindParameters();
    void addSoundProviders();
    void addVoices();
    void takePartMidi (int mode, int busLength);
    void chooseBassSynthesiser();
    void renderHostedInstrument (int mode, int numSamples);
    bool hostedLastBlock = false; // the previous block's chords went through the hosted instrument
    void renderVoiceBuses (int numSamples);
    void applyBassFigureVolume (int numSamples);
    void applyPartLevels (int numSamples);
    void applyChordPatternVolume (int numSamples);
    void startOrEndPreview (int mode, int numSamples);
    void renderMelodyBus (int numSamples);
    mixing::BarGrid barGrid() const noexcept;
    void mixBuses (juce::AudioBuffer<float>& out, int numSamples);
    void applyReverb (juce::AudioBuffer<float>& out, int numSamples);
    void renderDrums (juce::AudioBuffer<float>& out, int busLength, int numSamples);
    void clipAndMeter (juce::AudioBuffer<float>& out, int numSamples, bool endOfHostBlock);

    juce::MidiBuffer noMidi; // what the bass synthesiser not in use renders
    juce::AudioBuffer<float> envelopeRamp; // per-sample gains of a step-volume envelope
    int renderedOutputMode = 0; // output mode of the previous rendered block
    static BusesProperties busesFor (deliverable::Kind k, InputBus input);
    void captureSideChain (const juce::AudioBuffer<float>& buffer, const HostPosition& host) noexcept;

    const deliverable::Kind kind;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TonvexProcessor)
};
