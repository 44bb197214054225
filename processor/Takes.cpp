/*
 * Records a take as a MIDI sequence and as WAV files for the mix and each stem. The audio thread
 * pushes notes into a FIFO and audio into one ring per file; the take thread empties the rings to
 * disk, and drainRecordFifo() moves the notes into the sequence. startTake() opens all files
 * before it arms the recording. stopTake() only clears flags, so the writers stay open until
 * stopTakeWriters() takes them out under the lock and closes them.
 */
#include "processor/Takes.h"
#include "processor/Watchdog.h"

#include "processor/Folders.h"
#include "processor/MidiFileExport.h"
#include "processor/OfflineChain.h"
#include "processor/TonvexProcessor.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace takes
{

namespace
{
constexpr int playedChannel = 4; // the user's playing, whatever channel it came in on
constexpr int idleWaitMs = 5; // the take thread looks at the rings this often
constexpr int takeFiles = 1 + stemCount; // the mix and the stems

bool isNoteOnOrOff (const juce::uint8* data, int size) noexcept
{
    if (size < 3)
        return false;
    const int kind = data[0] & 0xf0;
    return kind == 0x90 || kind == 0x80;
}

void tapOne (TonvexProcessor& p, double blockStartPpq, double ppqPerSample, const juce::MidiMessageMetadata& m,
             bool playedInput) noexcept
{
    if (!isNoteOnOrOff (m.data, m.numBytes))
        return;

    // A note-on with velocity 0 means note-off in MIDI, so it is stored as a real note-off. On the
    // played input the bytes 0x90, 60, 0 become 0x83, 60, 0, since channel 4 is nibble 3.
    const bool noteOn = (m.data[0] & 0xf0) == 0x90 && m.data[2] > 0;
    const int channelNibble = playedInput ? playedChannel - 1 : (m.data[0] & 0x0f);

    TonvexProcessor::RecordedEvent e;
    // The time is the absolute position in quarter notes; drainRecordFifo() takes the take's start
    // off later.
    e.time = blockStartPpq + m.samplePosition * ppqPerSample;
    e.bytes[0] = (juce::uint8) ((noteOn ? 0x90 : 0x80) | channelNibble);
    e.bytes[1] = m.data[1];
    e.bytes[2] = noteOn ? m.data[2] : 0;
    p.recordFifo.push (e); // a full ring drops the note
}

double sampleRateOf (const TonvexProcessor& p) noexcept
{
    return p.sampleRate > 0.0 && std::isfinite (p.sampleRate) ? p.sampleRate : fallbackSampleRate;
}

} // namespace

// The audio data of the mix and all stems together for one minute, without the file headers.
// startTake() demands at least this much free space.
juce::int64 bytesPerMinute (double sampleRate) noexcept
{
    const double rate = sampleRate > 0.0 && std::isfinite (sampleRate) ? sampleRate : fallbackSampleRate;
    return (juce::int64) (takeFiles * rate * 60.0 * takeChannels * (takeBitsPerSample / 8));
}

juce::String describeWriter (const char* name, const AudioTakeWriter& w)
{
    juce::String s;
    s << name << " " << w.framesWritten() << " frames";
    if (w.droppedBlocks() > 0)
        s << ", " << w.droppedBlocks() << " blocks dropped (the disk was too slow)";
    if (w.failed())
        s << ", writing failed (" << w.failure() << ")";
    return s;
}

void appendTakeLog (const juce::String& line)
{
    // One writer for the audio log, so a take's line and the diagnostics' lines never mix.
    watchdog::appendAudioLog (juce::Time::getCurrentTime().toISO8601 (true) + " " + line);
}

// An empty File means that there is no take folder; AudioTakeWriter::open() turns it into an
// error.
juce::File takeMixFile()
{
    const auto folder = folders::takes();
    return folder == juce::File() ? juce::File() : folder.getChildFile ("Quellory take.wav");
}

juce::File takeWavFile (int stem)
{
    const auto folder = folders::takes();
    return folder == juce::File() ? juce::File() : folder.getChildFile ("Quellory take " + juce::String (stem) + ".wav");
}

//==============================================================================
AudioTakeWriter::AudioTakeWriter (const juce::File& f, std::unique_ptr<juce::AudioFormatWriter> w,
                                  safefile::CheckedStream* stream, int ringFrames)
    : file (f), writer (std::move (w)), fileStream (stream), ring (ringFrames), ringAudio (takeChannels, ringFrames)
{
    ringAudio.clear();
}

std::unique_ptr<AudioTakeWriter> AudioTakeWriter::open (const juce::File& file, double sampleRate, juce::String& error,
                                                        const StreamOpener& openStream, int ringFrames)
{
    if (file == juce::File())
    {
        error = "there is no private folder for the take files";
        return {};
    }

    // The last take's file goes first; a fresh file is then made, never one placed there meanwhile.
    file.deleteFile();
    std::unique_ptr<juce::OutputStream> stream = openStream ? openStream (file)
                                                            : std::make_unique<safefile::CheckedStream> (file, safefile::CheckedStream::Create::fresh);
    // A stream from `openStream` may be of another type. The pointer is then null, and the checks
    // that rely on the stream's own status are skipped.
    auto* fileStream = dynamic_cast<safefile::CheckedStream*> (stream.get());

    if (stream == nullptr || (fileStream != nullptr && !fileStream->openedOk()))
    {
        error = "the take file " + file.getFullPathName() + " could not be opened" + (fileStream != nullptr ? ": " + fileStream->getStatus().getErrorMessage() : juce::String());
        return {};
    }

    juce::WavAudioFormat wav;
    // The new writer takes the stream over only on success. If it fails, `stream` still owns the
    // file and closes it on return.
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), sampleRate, takeChannels,
                                                                          takeBitsPerSample, {}, 0));
    if (writer == nullptr)
    {
        error = "the take file " + file.getFullPathName() + " could not be started as a WAV file";
        return {};
    }
    stream.release(); // the writer owns it now

    // The ring keeps one slot free to tell full from empty, so a size below 2 could hold nothing.
    return std::unique_ptr<AudioTakeWriter> (new AudioTakeWriter (file, std::move (writer), fileStream, std::max (ringFrames, 2)));
}

AudioTakeWriter::~AudioTakeWriter()
{
    close();
}

// Must run after the audio thread has lost access to this writer, since a later push would never
// reach the file. stopTakeWriters() sees to that by moving the writers out under the lock first. A
// second call finds nothing left to do.
void AudioTakeWriter::close()
{
    // Leaving the take thread comes first: the ring allows one reader, and from here on that is
    // the calling thread.
    if (thread != nullptr)
        thread->removeTimeSliceClient (this);
    thread = nullptr;

    // This ends even after a failed write, because writePending() goes on emptying the ring
    // without writing.
    while (writePending())
    {
    }

    if (writer != nullptr)
    {
        // The header is rewritten with what reached the file, also after a failed write; the data
        // is then made durable, which is where a disk that filled up late says so.
        writer->flush();
        if (fileStream != nullptr)
            fileStream->flush();
        if (fileStream != nullptr && fileStream->failed())
            noteFailure();
        // The writer owns the stream, so this pointer must not outlive the reset below.
        fileStream = nullptr;
        writer.reset();
    }
}

// Keeps the first failure only; later ones are usually its consequences.
void AudioTakeWriter::noteFailure()
{
    if (writeFailed.load())
        return;
    failureText = fileStream != nullptr && fileStream->failed() ? fileStream->getStatus().getErrorMessage()
                                                                : "writing " + file.getFullPathName() + " failed";
    // The flag is set after the text, so a thread that sees the flag finds the text complete.
    writeFailed.store (true);
}

void AudioTakeWriter::attachTo (juce::TimeSliceThread& t)
{
    thread = &t;
    t.addTimeSliceClient (this);
}

// The audio thread's end of the ring: it copies the whole block or nothing, without waiting. False
// means that the block was dropped and counted.
bool AudioTakeWriter::push (const float* left, const float* right, int numFrames) noexcept
{
    if (numFrames <= 0)
        return true;

    int start1 = 0, size1 = 0, start2 = 0, size2 = 0;
    // The free space may wrap round the ring's end. In a ring of 8 frames with the write position
    // at 6, a block of 5 that fits goes as 2 frames at 6 and 3 frames at 0.
    ring.prepareToWrite (numFrames, start1, size1, start2, size2);
    if (size1 + size2 < numFrames)
    {
        // Nothing of the block is kept: an incomplete block would shift the rest of the take.
        dropped.fetch_add (1);
        return false;
    }

    // A mono source is written to both channels.
    const float* sources[takeChannels] { left, right != nullptr ? right : left };
    for (int ch = 0; ch < takeChannels; ++ch)
    {
        if (size1 > 0)
            ringAudio.copyFrom (ch, start1, sources[ch], size1);
        if (size2 > 0)
            ringAudio.copyFrom (ch, start2, sources[ch] + size1, size2);
    }
    // Only this call lets the reader see the frames, so it has to follow the copying.
    ring.finishedWrite (size1 + size2);
    return true;
}

// 0 asks the thread to call again at once, as more may have arrived during the write; otherwise it
// returns after the idle wait.
int AudioTakeWriter::useTimeSlice()
{
    return writePending() ? 0 : idleWaitMs;
}

bool AudioTakeWriter::writePending()
{
    const int ready = ring.getNumReady();
    if (ready <= 0)
        return false;

    // The frames count as read only when `scope` is destroyed at the end of the function, so
    // push() cannot overwrite them while they are being written.
    const auto scope = ring.read (ready);
    const auto writeSpan = [this] (int start, int size)
    {
        // After a failure the frames are still taken from the ring but thrown away.
        if (size > 0 && !writeFailed.load() && writer != nullptr)
        {
            if (writer->writeFromAudioSampleBuffer (ringAudio, start, size))
                written.fetch_add (size);
            else
                noteFailure();
        }
    };
    writeSpan (scope.startIndex1, scope.blockSize1);
    writeSpan (scope.startIndex2, scope.blockSize2);

    // The stream can report an error although the writer accepted the samples, so it is asked
    // separately.
    if (fileStream != nullptr && fileStream->failed())
        noteFailure();
    return true;
}

//==============================================================================
void recordTap (TonvexProcessor& p, double blockStartPpq, double ppqPerSample, const juce::MidiBuffer& buffer,
                bool playedInput) noexcept
{
    for (const auto m : buffer)
        tapOne (p, blockStartPpq, ppqPerSample, m, playedInput);
}

void recordStage (TonvexProcessor& p, double blockStartPpq, double ppqPerSample, double barLen, bool transportPlays,
                  const juce::MidiBuffer& generatedMidi, const juce::MidiBuffer& playedMidi, int numSamples) noexcept
{
    if (!p.recordingArmed.load() || !transportPlays || !std::isfinite (blockStartPpq))
        return;

    // A negative start means not known yet. The first recorded block sets it to the bar line at or
    // before it: position 9.5 in bars of 4 gives floor (2.375) * 4 = 8. The small addition keeps a
    // position just short of a line from falling back a whole bar.
    if (p.takeStart.load() < 0.0 && barLen > 0.0)
        p.takeStart = std::floor (blockStartPpq / barLen + 1e-9) * barLen;

    recordTap (p, blockStartPpq, ppqPerSample, generatedMidi, false);
    // Played notes keep the channel they came in on, the melody's included; the composed melody
    // is only among the generated notes here.
    recordTap (p, blockStartPpq, ppqPerSample, playedMidi, true);
    // The end of the block in absolute quarter notes, which collectTake() uses to end notes that
    // are still held.
    p.recordedReach = blockStartPpq + std::max (0, numSamples) * ppqPerSample;
}

void writeTakeAudio (TonvexProcessor& p, const juce::AudioBuffer<float>& output,
                     const std::array<const juce::AudioBuffer<float>*, stemCount>& partBuses, int numSamples) noexcept
{
    const int channels = output.getNumChannels();
    if (channels < 1 || numSamples <= 0)
        return;

    auto& w = p.takeWriters;
    if (w.failed.load())
        return;

    // The audio thread must not wait, so a block that meets a swap of the writers is counted as
    // busy and left out of every file.
    const juce::SpinLock::ScopedTryLockType lock (w.takeLock);
    if (!lock.isLocked())
    {
        w.busyBlocks.fetch_add (1);
        return;
    }

    // A file that cannot be written ends the take for all of them, so they stop together.
    bool anyFailed = w.mixWriter != nullptr && w.mixWriter->failed();
    for (const auto& writer : w.stemWriters)
        anyFailed = anyFailed || (writer != nullptr && writer->failed());
    if (anyFailed)
    {
        // Closing files takes too long for the audio thread. It only sets the flag and stops the
        // take; endFailedTake() does the rest.
        w.failed = true;
        stopTake (p);
        return;
    }

    const int n = std::min (numSamples, output.getNumSamples());
    // With a mono output min (2, 1) - 1 = 0, so the left channel serves as the right one too. The
    // counter grows by frames accepted into the ring, which may not be on disk yet.
    if (w.mixWriter != nullptr && w.mixWriter->push (output.getReadPointer (0), output.getReadPointer (std::min (2, channels) - 1), n))
        w.mixFramesWritten.fetch_add (n);

    for (int stem = 0; stem < stemCount; ++stem)
    {
        const auto* bus = partBuses[(size_t) stem];
        auto& writer = w.stemWriters[(size_t) stem];
        if (writer == nullptr || bus == nullptr || bus->getNumChannels() < 1)
            continue;

        const int m = std::min (n, bus->getNumSamples());
        writer->push (bus->getReadPointer (0), bus->getReadPointer (std::min (2, bus->getNumChannels()) - 1), m);
        // A buffer marked as cleared is silent, so its samples need no scan.
        const float peak = bus->hasBeenCleared() ? 0.0f : bus->getMagnitude (0, m);
        auto& stored = w.stemPeaks[(size_t) stem];
        if (peak > stored.load())
            stored = peak;
    }
}

//==============================================================================
bool startTake (TonvexProcessor& p, juce::String& error, const StreamOpener& openStream, const FreeSpace& freeSpace)
{
    if (!deliverable::recordsTakes (p.getDeliverable()))
    {
        error = "takes are recorded by the application only";
        return false;
    }

    // Notes left over from the last take are drained before the sequence is cleared; later they
    // would end up in the new take.
    p.drainRecordFifo();
    p.recordedMidi.clear();
    p.recordedEventCount = 0;
    p.recordedEnd = 0.0;
    p.recordedReach = 0.0;
    p.takeStart = -1.0;
    p.takeWritersCloseDueMs = 0.0;
    // The new take uses the same file names, so the old writers must have closed their files
    // before open() deletes them.
    p.stopTakeWriters();

    const double rate = sampleRateOf (p);
    const auto folder = folders::takes();
    p.takeWriters.filesKept = true; // from here on files may be made, the failed ones' included
    if (folder == juce::File())
    {
        error = "there is no private folder for the take files";
        return false;
    }
    const auto free = freeSpace ? freeSpace (folder) : folder.getBytesFreeOnVolume();
    if (free < bytesPerMinute (rate))
    {
        error = "there is not enough room for a take in " + folder.getFullPathName() + ": " + juce::File::descriptionOfSizeInBytes (free) + " free, a minute of take needs " + juce::File::descriptionOfSizeInBytes (bytesPerMinute (rate));
        return false;
    }

    auto mix = AudioTakeWriter::open (takeMixFile(), rate, error, openStream);
    if (mix == nullptr)
        return false;

    std::array<std::unique_ptr<AudioTakeWriter>, stemCount> stems;
    for (int stem = 0; stem < stemCount; ++stem)
    {
        stems[(size_t) stem] = AudioTakeWriter::open (takeWavFile (stem), rate, error, openStream);
        if (stems[(size_t) stem] == nullptr)
            return false; // the writers made so far close their files here
    }

    if (!p.takeThread.isThreadRunning())
        p.takeThread.startThread();
    // The writers join the take thread only once all the files are open, so an early return above
    // leaves none attached.
    mix->attachTo (p.takeThread);
    for (auto& s : stems)
        s->attachTo (p.takeThread);

    auto& w = p.takeWriters;
    w.mixFramesWritten = 0;
    w.busyBlocks = 0;
    w.failed = false;
    w.failureNotice.clear();
    for (auto& peak : w.stemPeaks)
        peak = 0.0f;
    {
        const juce::SpinLock::ScopedLockType lock (w.takeLock);
        // Both moves share one lock, so the audio thread sees either the whole set of writers or
        // none of it.
        w.mixWriter = std::move (mix);
        w.stemWriters = std::move (stems);
    }

    // Arming comes last, when the writers and the counters are ready for the first block.
    p.recordingArmed = true;
    p.ownPlaying = true;
    return true;
}

// Only clears two flags, which is why the audio thread can call it from writeTakeAudio(). The
// files stay open until the writers are closed separately.
void stopTake (TonvexProcessor& p) noexcept
{
    p.recordingArmed = false;
    p.ownPlaying = false;
}

void collectTake (TonvexProcessor& p)
{
    p.drainRecordFifo();
    // Pairing links each note-on to its note-off; a note-on without a partner is one that was
    // still sounding.
    p.recordedMidi.updateMatchedPairs();

    // A note still sounding when the take stopped ends at the stop: the end of the last block the
    // take recorded. (Ending it at the last event would leave a note that was itself the last event
    // without any length.)
    const double start = p.takeStart.load();
    // recordedEnd counts from the take's start but recordedReach is absolute, so the start comes
    // off first. With start 8, reach 18.5 and a last event at 10.25, the stop is max (10.25, 10.5)
    // = 10.5.
    const double stop = std::max (p.recordedEnd, p.recordedReach.load() - (start > 0.0 ? start : 0.0));
    // The endings are gathered first because adding events would change the sequence during the
    // loop.
    juce::Array<juce::MidiMessage> endings;
    for (const auto* e : p.recordedMidi)
        if (e->message.isNoteOn() && e->noteOffObject == nullptr)
            endings.add (juce::MidiMessage::noteOff (e->message.getChannel(), e->message.getNoteNumber(), (juce::uint8) 0)
                             .withTimeStamp (stop));
    for (const auto& m : endings)
        p.recordedMidi.addEvent (m);
    p.recordedMidi.updateMatchedPairs();
}

void scheduleWritersClose (TonvexProcessor& p, int delayMs)
{
    // 0 means that no closing is planned, so the due time is always ahead of the current counter.
    // closeWritersWhenDue() must be given a time from the same clock.
    p.takeWritersCloseDueMs = juce::Time::getMillisecondCounterHiRes() + std::max (1, delayMs);
}

// True once per planned closing, in the call that really closes the writers. Until the due time it
// does nothing.
bool closeWritersWhenDue (TonvexProcessor& p, double nowMs)
{
    if (p.takeWritersCloseDueMs <= 0.0 || nowMs < p.takeWritersCloseDueMs)
        return false;
    p.takeWritersCloseDueMs = 0.0;
    p.stopTakeWriters();
    return true;
}

bool endFailedTake (TonvexProcessor& p)
{
    auto& w = p.takeWriters;
    if (!w.failed.load())
        return false;

    juce::String reason;
    {
        // The writers change only on this thread; the lock keeps the audio thread's reads apart.
        const juce::SpinLock::ScopedLockType lock (w.takeLock);
        // The failed flag stays set until the next startTake(). Missing writers show that this
        // failure has been dealt with, so repeated calls do not end the take again.
        if (w.mixWriter == nullptr && std::all_of (w.stemWriters.begin(), w.stemWriters.end(), [] (const auto& s)
                                                   { return s == nullptr; }))
            return false;
        // The first writer with an error gives the reason, the mix before the stems. It has to be
        // read here, since stopTakeWriters() destroys the writers.
        for (const auto* writer : { w.mixWriter.get(), w.stemWriters[0].get(), w.stemWriters[1].get(), w.stemWriters[2].get(), w.stemWriters[3].get() })
            if (reason.isEmpty() && writer != nullptr && writer->failed())
                reason = writer->failure();
    }

    stopTake (p);
    collectTake (p);
    p.stopTakeWriters();
    w.failureNotice = "The take stopped because a take file could not be written: " + reason + ". What was recorded until then is kept.";
    return true;
}

// Deletes the take's files, but only when no writer is left that could still hold one open.
// filesKept spares the deletion when no take has made files since the last call.
void discardTakeFiles (TonvexProcessor& p)
{
    auto& w = p.takeWriters;
    if (!w.filesKept)
        return;
    {
        const juce::SpinLock::ScopedLockType lock (w.takeLock);
        if (w.mixWriter != nullptr || std::any_of (w.stemWriters.begin(), w.stemWriters.end(), [] (const auto& s)
                                                   { return s != nullptr; }))
            return;
    }
    takeMixFile().deleteFile();
    for (int stem = 0; stem < stemCount; ++stem)
        takeWavFile (stem).deleteFile();
    w.filesKept = false;
    w.mixFramesWritten = 0;
    for (auto& peak : w.stemPeaks)
        peak = 0.0f;
}

juce::String takeFailureNotice (TonvexProcessor& p)
{
    // The notice is handed out once; the next call returns an empty text.
    return std::exchange (p.takeWriters.failureNotice, {});
}

bool writeTakeMidi (const TonvexProcessor& p, const juce::File& target, juce::String* error, const StreamOpener& openStream)
{
    juce::String problem;
    if (p.recordedEventCount == 0)
    {
        if (error != nullptr)
            *error = "nothing was recorded";
        return false;
    }

    auto seq = offline::metaEvents (p.currentBpm.load(), offline::currentMetre (p));
    for (const auto* e : p.recordedMidi)
    {
        auto m = e->message;
        // The recorded times are quarter notes from the take's start, while the file counts in
        // ticks.
        m.setTimeStamp (m.getTimeStamp() * offline::ticksPerQuarter);
        seq.addEvent (m);
    }
    seq.updateMatchedPairs();

    juce::MidiFile file;
    file.setTicksPerQuarterNote (offline::ticksPerQuarter);
    file.addTrack (seq);

    if (offline::writeMidiFileSafely (file, target, problem, openStream))
        return true;
    if (error != nullptr)
        *error = problem;
    return false;
}

} // namespace takes

//==============================================================================
void TonvexProcessor::drainRecordFifo()
{
    const double start = takeStart.load();
    // A start that is unknown or negative counts as 0. With start 8, an event at 9.5 is stored at
    // 1.5.
    const double t0 = start > 0.0 ? start : 0.0;
    RecordedEvent e;
    while (recordFifo.pop (e))
    {
        const double t = e.time - t0;
        // An event from before the start bar line is moved to 0 instead of getting a negative
        // time.
        recordedMidi.addEvent (juce::MidiMessage (e.bytes[0], e.bytes[1], e.bytes[2], std::max (0.0, t)));
        recordedEnd = std::max (recordedEnd, t);
        ++recordedEventCount;
    }
}

// Closes all open writers, logs one line about the take and returns it. The text is empty when no
// writer was open.
juce::String TonvexProcessor::stopTakeWriters()
{
    std::unique_ptr<takes::AudioTakeWriter> mix;
    std::array<std::unique_ptr<takes::AudioTakeWriter>, takes::stemCount> stems;
    {
        const juce::SpinLock::ScopedLockType lock (takeWriters.takeLock);
        // Only the pointers move under the lock. Closing writes to disk, so it happens after the
        // lock is free, when the audio thread already finds no writers.
        mix = std::move (takeWriters.mixWriter);
        stems = std::move (takeWriters.stemWriters);
    }

    // This order fixes what the stem numbers mean in the log: 0 chords, 1 bass, 2 melody, 3 drums.
    const std::pair<const char*, takes::AudioTakeWriter*> order[] {
        { "mix", mix.get() }, { "chords", stems[0].get() }, { "bass", stems[1].get() }, { "melody", stems[2].get() }, { "drums", stems[3].get() }
    };

    juce::StringArray pieces;
    for (const auto& [name, writer] : order)
    {
        if (writer == nullptr)
            continue;
        writer->close(); // writes what the ring still holds, then closes the file
        pieces.add (takes::describeWriter (name, *writer));
    }

    if (pieces.isEmpty())
        return {};

    juce::String line = "take at " + juce::String (sampleRate, 0) + " Hz: " + pieces.joinIntoString ("; ");
    if (const int busy = takeWriters.busyBlocks.load(); busy > 0)
        line << "; " << busy << " blocks missed while the writers were being swapped";
    takes::appendTakeLog (line);
    takeWriters.lastLogLine = line;
    return line;
}
