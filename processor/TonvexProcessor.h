#pragma once

#include "core/Styles.h"
#include "core/Theory.h"
#include "processor/Deliverable.h"
#include "processor/HeldNotes.h"
#include "processor/Ring.h"
#include "processor/UserStyleSlot.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <map>
#include <memory>

namespace synth { class SampleBank; }
namespace drums { class Bank; }

// The processor behind both deliverables: one instance per plug-in instance or per application.
// It owns the user's work (parameters, chain, styles), the built-in instruments and their shared
// banks. Members are read and written directly by the views and actions that hold a reference.
class TonvexProcessor : public juce::AudioProcessor, private juce::Timer
{
public:
    TonvexProcessor();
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
    double restartPosition = 0.0, barOriginPpq = 0.0, barOriginIndex = 0.0;
    std::atomic<int> chordToneMask { 0 };
    std::atomic<int> chordRoot { -1 };
    std::atomic<double> currentBpm { 120.0 };
    std::atomic<int> hostTimeSigNumerator { 4 }, hostTimeSigDenominator { 4 };
    std::atomic<juce::int64> blockCounter { 0 };
    std::atomic<float> outputPeak { 0.0f };
    std::atomic<bool> ownPlaying { false };
    std::atomic<bool> portLive { false }, hostRecording { false }, midiLoopDetected { false };
    std::array<std::atomic<juce::uint64>, 2> heldChordNotes {}, heldBassNotes {}, heldMelodyNotes {};

    // Interface state saved with the song.
    bool moodSetsMode = true;
    int selectedSlot = -1;
    juce::uint32 selectedSlotsMask = 0;
    int page = 0;
    float uiScale = 0.8f;
    struct ExploreState { int a = 0, b = 1, c = 0; bool flag = true; } exploreState;
    int resultInstr = 0;
    int scoreView = 0;
    std::map<juce::String, int> guitarShapes;
    juce::CriticalSection guitarShapesLock;
    std::atomic<int> interfaceLanguage { 1 }; // read by state saves on a host's thread
    std::atomic<int> variantSwitchCount { 0 };

    // Cached raw parameter values, bound once by id; the audio thread reads them lock-free.
    struct ParameterValues
    {
        std::atomic<float>* key = nullptr, *mode = nullptr, *style = nullptr, *octave = nullptr, *timeSig = nullptr,
                           *velocity = nullptr, *melody = nullptr, *voiceLead = nullptr, *sync = nullptr, *dawBars = nullptr,
                           *chordsOn = nullptr, *chordSound = nullptr, *melodySound = nullptr, *melodyVolume = nullptr,
                           *reverb = nullptr, *swing = nullptr, *humanize = nullptr, *humanizeVel = nullptr, *whiteChords = nullptr;
        std::atomic<float>* bassSound = nullptr, *bassStyle = nullptr, *recordChords = nullptr, *recordBass = nullptr,
                           *recordMelody = nullptr;
        std::atomic<float>* chordLo = nullptr, *chordHi = nullptr, *bassLo = nullptr, *bassHi = nullptr, *melLo = nullptr,
                           *melHi = nullptr, *autoMelody = nullptr, *tempo = nullptr;
        std::atomic<float>* melIntensity = nullptr, *melComplexity = nullptr, *melSeed = nullptr, *melRhythm = nullptr,
                           *bassVelocity = nullptr, *voicing = nullptr, *underMelody = nullptr, *drumsOn = nullptr,
                           *drumKit = nullptr, *drumStyle = nullptr, *drumComplexity = nullptr, *drumVolume = nullptr,
                           *midiOut = nullptr;
        std::array<std::atomic<float>*, 4> midiOutPart {}, midiChPart {};
        std::atomic<float>* whiteChordsAdd = nullptr;
    } param;

    // The shared instrument banks and the built-in synthesisers (application build renders them).
    std::shared_ptr<drums::Bank> drumBank;
    std::shared_ptr<synth::SampleBank> sampleBank;
    juce::Synthesiser chordSynth, melodySynth, bassSynth, bassAsChordsSynth;
    bool bassUsesChordSound = true;
    juce::Reverb reverbUnit;

    // The chain: readers and writers copy it whole while holding the lock, and hold it for nothing else.
    juce::SpinLock progressionLock;
    theory::Progression progression;
    theory::Progression blockProgression;

    // A slot to be sounded at once; only its chord fields are used.
    using AuditionRequest = theory::Slot;
    struct LiveMidi { juce::uint8 bytes[3] {}; };
    struct RecordedEvent { double time = 0.0; juce::uint8 bytes[3] {}; };

    // Rings between the interface and the audio thread.
    Ring<AuditionRequest, 16> auditionFifo;
    Ring<LiveMidi, 64> liveMidiFifo;
    Ring<theory::Slot, 32> whiteChordFifo;
    Ring<RecordedEvent, 16384> recordFifo;

    // Queues a chord to be sounded at once; a full queue drops it. Message thread.
    void pushAudition (const AuditionRequest& request) noexcept { auditionFifo.push (request); }

    // The composed melody, published by the message thread and copied by the audio thread when its
    // version changes.
    juce::SpinLock melodyLock;
    std::vector<theory::MelodyNote> melodyEvents;
    juce::uint64 melodySignature = 0;
    std::atomic<int> melodyVersion { 0 };
    int melodyCopyVersion = -1;
    static constexpr int maxMelodyCopy = 1024;
    struct MelodyCopy { int count = 0; std::array<theory::MelodyNote, maxMelodyCopy> notes {}; } melodyCopy;
    bool autoMelodyWas = false;

    // Melody bars kept over regeneration.
    struct KeptMelody { juce::uint32 lockedBars = 0; std::vector<theory::MelodyNote> notes; int key = 0, mode = 0; } keptMelody;

    // Undo history and the three variants A, B and C, as state snapshots.
    std::vector<juce::MemoryBlock> undoHistory;
    int undoIndex = -1;
    juce::MemoryBlock undoCandidate;
    int activeVariant = 0;
    std::array<juce::MemoryBlock, 3> variantSlots;
    std::atomic<int> pendingVariant { -1 };
    std::atomic<int> barBoundaryFlag { 0 };
    std::atomic<bool> transportPlaying { false };
    double barBoundaryPpq = 0.0;
    bool snapshotting = false;

    // Takes: recorded MIDI and the writers' thread (started only by the recording command).
    bool recordingArmed = false;
    double takeStart = -1.0;
    juce::MidiMessageSequence recordedMidi;
    int recordedEventCount = 0;
    double recordedEnd = 0.0;
    juce::TimeSliceThread takeThread { "Quellory audio take" };

    // MIDI routing: what was in force at the last block, the virtual port and up to four devices.
    int sentMidiOutMode = 0;
    std::array<int, 4> sentMidiChannels { 1, 2, 3, 10 };
    std::unique_ptr<juce::MidiOutput> virtualPort;
    std::atomic<bool> portActive { false };
    bool portLiveWas = false;
    std::atomic<int> midiDevicesLock { 0 };
    std::array<std::unique_ptr<juce::MidiOutput>, 4> midiOutDevices;
    std::array<juce::String, 4> midiOutDeviceNames;
    bool savedDevicesOpened = false;

    // MIDI loop probe.
    double loopEchoTime = -1.0e9, lastProbeTime = -1.0e9;
    struct LoopProbe { int id = -1; double sentMs = -1.0e9; };
    std::array<LoopProbe, 8> loopProbes {};
    int loopProbeIndex = 0, loopProbeHigh = -1;

    // Played notes: the corrected note of each input key and how many keys hold each note.
    std::array<std::array<int, 128>, 16> playedMap {};
    std::array<std::array<int, 128>, 16> playedCounts {};

    // The chord that sounds now; the rhythm editor's preview note.
    theory::Slot shownSlot;
    int shownSlotIndex = -1, shownSlotKey = 0;
    int previewNote = -1, previewPlaying = -1, previewRemaining = 0;

    // The user's own style and melody rhythm; the audio thread reads the style through one atomic load.
    userstyle::UserStyleSlot userStyles;

    // The style that plays: the user's while one is in use, else the built-in row of `style`.
    // Lock-free and allocation-free: the audio thread calls it once per block.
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
    juce::Random drumRandom, probeRandom;

    static constexpr int chordVoiceCount = 40, melodyVoiceCount = 16, bassVoiceCount = 12;

    // The missing-samples alert shows at most once per process, and only when no pack is mapped.
    // Returns true to the one caller that should show it.
    static bool claimMissingSamplesAlert (bool packMapped) noexcept;

private:
    void timerCallback() override;
    void bindParameters();
    void addSoundProviders();
    static BusesProperties busesFor (deliverable::Kind k);

    const deliverable::Kind kind;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TonvexProcessor)
};
