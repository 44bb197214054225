#pragma once

// Recording of takes (application build): the notes of every part and of the user's playing go into
// a MIDI take, and the mix and the four part stems into WAV files.
//
// Audio thread side: recordStage() timestamps note events into the processor's recordFifo and
// writeTakeAudio() offers the block's audio to the writers. Both only push into fixed, lock-free
// rings and only try the writers' lock, so a slow disk loses take audio (counted, and reported in the
// take's log line), never live output.
// Message thread side: startTake(), stopTake(), collectTake(), endFailedTake(),
// TonvexProcessor::drainRecordFifo(), TonvexProcessor::stopTakeWriters() and writeTakeMidi(). The
// "Quellory audio take" thread writes the WAV files, into a private folder on disk.
//
// A take file that cannot be written (a full disk, a size limit) stops the take: the audio thread
// stops recording and the own transport at the next block, the processor's timer closes the files
// with what reached them (endFailedTake) and leaves a notice for the interface (takeFailureNotice).

#include "core/SafeFile.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>

class TonvexProcessor;

namespace takes
{

inline constexpr int stemCount = 4; // Chords 0, Bass 1, Melody 2, Drums 3
inline constexpr int takeChannels = 2;
inline constexpr int takeBitsPerSample = 24;
inline constexpr int takeRingFrames = 131072; // about three seconds the disk may fall behind
inline constexpr double fallbackSampleRate = 44100.0;

/** The mix file of a take: "Quellory take.wav" in this instance's private takes folder
    (folders::takes()). */
juce::File takeMixFile();

/** The file of stem `stem`: "Quellory take <stem>.wav" in the private takes folder. Creates
    nothing; the next take overwrites it. */
juce::File takeWavFile (int stem);

/** Opens the stream a take file is written through; tests give slow or failing ones. Empty: a
    safefile::CheckedStream, which notices every write that does not reach the disk whole. */
using StreamOpener = safefile::StreamOpener;

/** Bytes free where a take's files go; tests give a small disk. Empty: what the volume says. */
using FreeSpace = std::function<juce::int64 (const juce::File& folder)>;

/** Disk space one minute of a take needs at this rate (the mix and the four stems). A take does not
    start with less free. */
juce::int64 bytesPerMinute (double sampleRate) noexcept;

/** One WAV file of a take (2 channels, 24 bits). The audio thread pushes blocks into a ring of fixed
    size; the take thread writes them to disk. A block that does not fit is dropped and counted. */
class AudioTakeWriter final : private juce::TimeSliceClient
{
public:
    /** Creates the file afresh; null with `error` set when it cannot be opened or written as WAV. */
    static std::unique_ptr<AudioTakeWriter> open (const juce::File& file, double sampleRate, juce::String& error,
                                                  const StreamOpener& openStream = {}, int ringFrames = takeRingFrames);

    /** Stops being called by the thread, writes what the ring still holds and closes the file. */
    ~AudioTakeWriter() override;

    /** Stops being called by the thread, writes what the ring still holds and closes the file; the
        counts stay readable. Message thread; nothing may push afterwards. */
    void close();

    /** From now on `thread` writes the file. Message thread. */
    void attachTo (juce::TimeSliceThread& thread);

    /** Audio thread: offers a block; false (and counted as dropped) when the ring has no room.
        Never waits, locks or allocates. */
    bool push (const float* left, const float* right, int numFrames) noexcept;

    juce::int64 framesWritten() const noexcept { return written.load(); }
    int droppedBlocks() const noexcept { return dropped.load(); }
    /** A write did not reach the file: nothing more is written. Any thread. */
    bool failed() const noexcept { return writeFailed.load(); }
    /** Why writing failed; empty while failed() is false. */
    juce::String failure() const { return failed() ? failureText : juce::String(); }
    const juce::File& getFile() const noexcept { return file; }

private:
    AudioTakeWriter (const juce::File&, std::unique_ptr<juce::AudioFormatWriter>, safefile::CheckedStream*, int ringFrames);
    int useTimeSlice() override;
    bool writePending();
    void noteFailure();

    juce::File file;
    std::unique_ptr<juce::AudioFormatWriter> writer;
    safefile::CheckedStream* fileStream = nullptr; // owned by the writer; null for other streams
    juce::String failureText; // written once, before writeFailed is set
    juce::AbstractFifo ring;
    juce::AudioBuffer<float> ringAudio;
    juce::TimeSliceThread* thread = nullptr;
    std::atomic<juce::int64> written { 0 };
    std::atomic<int> dropped { 0 };
    std::atomic<bool> writeFailed { false };

    JUCE_DECLARE_NON_COPYABLE (AudioTakeWriter)
};

/** The writers of the take in progress. The audio thread only tries `takeLock`. */
struct TakeWriters
{
    juce::SpinLock takeLock;
    std::unique_ptr<AudioTakeWriter> mixWriter;
    std::array<std::unique_ptr<AudioTakeWriter>, stemCount> stemWriters;
    std::atomic<juce::int64> mixFramesWritten { 0 }; // frames the mix writer accepted
    std::array<std::atomic<float>, stemCount> stemPeaks {}; // largest absolute sample offered per stem
    std::atomic<int> busyBlocks { 0 }; // blocks lost to a busy lock
    std::atomic<bool> failed { false }; // a file could not be written: the take stopped (audio thread)
    juce::String failureNotice; // what the interface tells the user; message thread
    juce::String lastLogLine; // what the last take's closing said
    bool filesKept = false; // message thread: this processor's take files are on disk
};

/** One writer's part of the take's log line: frames written, blocks dropped, failure. */
juce::String describeWriter (const char* name, const AudioTakeWriter& writer);

/** Appends a take's line to "Quellory audio.log" in the logs folder. */
void appendTakeLog (const juce::String& line);

//==============================================================================
// Audio thread

/** Record stage of the audio callback, after the port stage and the note masks, before rendering.
    Does nothing unless a take is armed and the transport plays. Fixes the take's start at the bar
    line at or before the first recorded block; records the generated notes on their own channels and
    every note the user played, whatever its channel, on channel 4. (The composed melody is among the
    generated notes only: it joins the played notes later, for the melody synthesiser.) */
void recordStage (TonvexProcessor& processor, double blockStartPpq, double ppqPerSample, double barLen,
                  bool transportPlays, const juce::MidiBuffer& generatedMidi, const juce::MidiBuffer& playedMidi,
                  int numSamples = 0) noexcept;

/** Takes the note-ons and note-offs of `buffer` into the record ring (a full ring drops them);
    with playedInput every note goes on channel 4. */
void recordTap (TonvexProcessor& processor, double blockStartPpq, double ppqPerSample,
                const juce::MidiBuffer& buffer, bool playedInput) noexcept;

/** Take-writer stage, after the soft clip and the meter: offers the final output to the mix writer
    and each part bus (Chords, Bass, Melody, Drums; null where a part has none) to its stem writer.
    Once a writer has failed, offers nothing more and stops the take and the own transport. */
void writeTakeAudio (TonvexProcessor& processor, const juce::AudioBuffer<float>& output,
                     const std::array<const juce::AudioBuffer<float>*, stemCount>& partBuses, int numSamples) noexcept;

//==============================================================================
// Message thread

/** Starts a take: empties the previous one, opens the mix and the four stem files, starts the take
    thread, installs the writers, arms recording and starts the processor's own transport.
    When the takes folder has less room than a minute of take audio, or a file cannot be opened,
    nothing is armed, no file is left open and `error` tells why. */
bool startTake (TonvexProcessor& processor, juce::String& error, const StreamOpener& openStream = {},
                const FreeSpace& freeSpace = {});

/** Stops recording notes and the own transport; the writers keep receiving audio until
    stopTakeWriters(), so tails reach the files. */
void stopTake (TonvexProcessor& processor) noexcept;

/** After the stop: moves the last recorded notes into recordedMidi and ends notes left sounding at
    the stop, that is at the end of the last recorded block (or at the last event when that is later). */
void collectTake (TonvexProcessor& processor);

/** How long the writers keep taking the tail of the sound after a stop. */
inline constexpr int tailMs = 1500;

/** After a stop: the processor's timer closes the take's writers `delayMs` from now (so the tail of
    the sound reaches the files) whether or not anything of the interface still waits for them. */
void scheduleWritersClose (TonvexProcessor& processor, int delayMs = tailMs);

/** The processor's timer: closes the writers when their scheduled time has come. True when it closed
    them now. */
bool closeWritersWhenDue (TonvexProcessor& processor, double nowMs);

/** The processor's timer: when a take file could not be written, collects the take's notes, closes
    the files with what reached them and leaves the notice. True when it ended a take. */
bool endFailedTake (TonvexProcessor& processor);

/** What the interface tells the user about a take that a failed write stopped (English, with the
    file and the reason); empty when there is nothing new. Clears it. Message thread. */
juce::String takeFailureNotice (TonvexProcessor& processor);

/** Removes the take's files once they have served: saved to the user's own files, holding no audio,
    or left behind by the processor that goes. The take's audio then counts as gone (no frames, no
    stem sounded), so nothing offers to save it again; its notes stay. Nothing happens while the
    writers are open or when this processor made no take files. Message thread. */
void discardTakeFiles (TonvexProcessor& processor);

/** The take's notes as a format-1 Standard MIDI File of one track at 960 ticks per quarter note,
    with the tempo and time signature in force now. Written beside the target and then put in its
    place. False (target untouched) when nothing was recorded or writing failed. */
bool writeTakeMidi (const TonvexProcessor& processor, const juce::File& target, juce::String* error = nullptr,
                    const StreamOpener& openStream = {});

} // namespace takes
