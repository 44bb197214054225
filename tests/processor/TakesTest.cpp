/*
 * Checks the recording of a take along its two paths. Notes go from recordStage into a fifo,
 * drainRecordFifo or collectTake moves them into recordedMidi, and writeTakeMidi turns them into a
 * file; audio goes from startTake, which opens the mix and stem files, through writeTakeAudio to
 * stopTakeWriters, which finishes them and returns a log line. Some cases call these stages by
 * hand with chosen positions, others run the whole audio callback through Harness. Stream openers,
 * room checks and clock values are passed in, so that full disks, stalled disks and elapsed time
 * can be produced at will. Files are read back only once their writers are closed.
 */
#include "processor/Folders.h"
#include "processor/Takes.h"
#include "processor/Timeline.h"
#include "tests/processor/MidiFileReading.h"
#include "tests/processor/OfflineTestSupport.h"
#include "tests/processor/PlaybackHarness.h"
#include "tests/support/CaseName.h"
#include "tests/support/TakeInstance.h"
#include "tests/support/WaitFor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <map>
#include <set>
#include <thread>

#include <sys/resource.h>
#include <sys/stat.h>

namespace takestest
{
using deliverable::Kind;
using midireading::Note;
using playtest::Harness;

namespace
{
// addEvent keeps the buffer sorted by sample position, so callers may list events in any order:
// one at 500 listed before one at 10 still comes after it.
juce::MidiBuffer bufferOf (std::initializer_list<std::pair<juce::MidiMessage, int>> events)
{
    juce::MidiBuffer b;
    for (const auto& [m, pos] : events)
        b.addEvent (m, pos);
    return b;
}

// Empties the fifo and returns all of recordedMidi, not just what this call moved. Times become
// whole thousandths, so that an exact comparison with literals works: 1.5 quarters gives 1500.
std::vector<std::array<int, 4>> drained (TonvexProcessor& p)
{
    p.drainRecordFifo();
    std::vector<std::array<int, 4>> out; // status, data 1, data 2, time in thousandths of a quarter
    for (const auto* e : p.recordedMidi)
    {
        // Three bytes are read from each message, which holds for the note events that a take
        // contains; a two-byte message would be read past its end. The status byte includes the
        // channel, counted from 0.
        const auto* d = e->message.getRawData();
        out.push_back ({ d[0], d[1], d[2], juce::roundToInt (e->message.getTimeStamp() * 1000.0) });
    }
    return out;
}

// A stream that holds every write until released, like a disk that has stopped answering.
class StalledStream final : public juce::OutputStream
{
public:
    // The event is held by reference and belongs to the caller, so it has to outlive the stream.
    explicit StalledStream (juce::WaitableEvent& g) : gate (g) {}
    void flush() override {}
    // Seeking back to the start brings the position under the threshold again, so a header
    // rewritten on closing does not wait.
    bool setPosition (juce::int64 p) override
    {
        position = p;
        return true;
    }
    juce::int64 getPosition() override { return position; }
    // Nothing is stored; only the position advances, and success is reported. The test uses the
    // position before the write: one starting at exactly 4096 passes, one starting at 4097 waits
    // without a timeout until the gate is signalled.
    bool write (const void*, size_t n) override
    {
        // The header goes through when the file is opened; the audio that follows waits.
        if (position > headerBytes)
            gate.wait (-1);
        position += (juce::int64) n;
        return true;
    }

private:
    static constexpr juce::int64 headerBytes = 4096;
    juce::WaitableEvent& gate;
    juce::int64 position = 0;
};

// Blocks come far faster than in real time here; give the take thread time to keep up, as it has
// while a device plays.
void waitUntilWritten (TonvexProcessor& p, juce::int64 frames)
{
    // This asks the writer how many frames it has written, not how many were handed over. The loop
    // gives up after 10000 sleeps of a millisecond, so a stuck writer shows up as a wrong file
    // length rather than as a hang. It also ends at once when there is no mix writer.
    for (int i = 0; i < 10000 && p.takeWriters.mixWriter != nullptr && p.takeWriters.mixWriter->framesWritten() < frames; ++i)
        juce::Thread::sleep (1);
}

// What readWav found in a file. A length of -1 means that it could not be read as WAV, which keeps
// it apart from 0, a valid file without audio.
struct WavInfo
{
    double rate = 0;
    int channels = 0, bits = 0;
    juce::int64 length = -1;
    juce::AudioBuffer<float> audio;
};

WavInfo readWav (const juce::File& f)
{
    WavInfo info;
    juce::WavAudioFormat wav;
    // The reader takes over the released stream; the true has the stream deleted as well when no
    // reader can be made from it.
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (f.createInputStream().release(), true));
    if (reader == nullptr)
        return info;
    info.rate = reader->sampleRate;
    info.channels = (int) reader->numChannels;
    info.bits = (int) reader->bitsPerSample;
    info.length = reader->lengthInSamples;
    // The whole file is loaded into memory and its length is cast to int, which suits the few
    // seconds recorded here.
    info.audio.setSize (info.channels, (int) info.length);
    reader->read (&info.audio, 0, (int) info.length, 0, true, true);
    return info;
}
} // namespace

TEST (Takes, StemFilesHaveStableDistinctNamesInThePrivateFolder)
{
    // On disk, not in the runtime folder (a small RAM disk on most systems), and private.
    const auto folder = folders::takes();
    ASSERT_TRUE (folder.isDirectory());
    EXPECT_TRUE (folder.isAChildOf (juce::File (juce::SystemStats::getEnvironmentVariable ("XDG_CACHE_HOME", {}))));
    struct stat info
    {
    };
    ASSERT_EQ (::stat (folder.getFullPathName().toRawUTF8(), &info), 0);
    // The mask 077 keeps the permission bits of group and others: mode 0700 leaves 0, while 0750
    // would leave 050 and fail.
    EXPECT_EQ (info.st_mode & 077, 0u) << "nobody else may read or place files there";

    juce::StringArray names;
    for (int stem = 0; stem < takes::stemCount; ++stem)
    {
        EXPECT_EQ (takes::takeWavFile (stem), takes::takeWavFile (stem));
        EXPECT_EQ (takes::takeWavFile (stem).getParentDirectory(), folder);
        EXPECT_FALSE (takes::takeWavFile (stem).exists()) << "naming creates nothing";
        // A repeated name would not be added, so the comparison with four names below checks both
        // the spelling and that the stems differ.
        names.addIfNotAlreadyThere (takes::takeWavFile (stem).getFileName());
    }
    EXPECT_EQ (names, (juce::StringArray { "Quellory take 0.wav", "Quellory take 1.wav", "Quellory take 2.wav", "Quellory take 3.wav" }));
    // The index is put into the name as it is, without a range check or clamping.
    EXPECT_EQ (takes::takeWavFile (-1).getFileName(), "Quellory take -1.wav");
    EXPECT_EQ (takes::takeMixFile().getFileName(), "Quellory take.wav");
}

TEST (Takes, RecordStageStartsAtTheBarLineAndStoresTimesFromIt)
{
    auto p = offlinetest::makeProcessor();
    // At 0.001 quarters a sample from quarter 9.0, the note-on at sample 500 falls on 9.5 and the
    // event at sample 600 on 9.6. Their channels differ so that the stored status bytes can be
    // told apart.
    const auto generated = bufferOf ({ { juce::MidiMessage::noteOn (1, 60, (juce::uint8) 90), 500 },
                                       { juce::MidiMessage::controllerEvent (1, 7, 100), 10 },
                                       { juce::MidiMessage::pitchWheel (2, 9000), 20 },
                                       { juce::MidiMessage::noteOn (3, 72, (juce::uint8) 0), 600 } });
    const juce::MidiBuffer none;

    // Not armed, or armed while the transport stands: nothing.
    takes::recordStage (*p, 9.0, 0.001, 4.0, true, generated, none);
    // Arming alone is not enough: the next call passes false for the running transport, and
    // neither an event nor a start may be stored.
    p->recordingArmed = true;
    takes::recordStage (*p, 9.0, 0.001, 4.0, false, generated, none);
    EXPECT_EQ (p->recordFifo.size(), 0);
    // -1 marks a take that has not begun; the first block recorded while the transport runs
    // replaces it with a bar line.
    EXPECT_DOUBLE_EQ (p->takeStart.load(), -1.0);

    // Armed in the middle of bar 3 of 4/4: the take starts at quarter 8; 9.5 is stored at 1.5.
    takes::recordStage (*p, 9.0, 0.001, 4.0, true, generated, none);
    EXPECT_DOUBLE_EQ (p->takeStart.load(), 8.0);
    // The note-on with velocity 0 on channel 3 is stored as a real note-off: status 0x82, at 9.6 -
    // 8.0 = 1.6 quarters, or 1600.
    const std::vector<std::array<int, 4>> expected { { 0x90, 60, 90, 1500 }, { 0x82, 72, 0, 1600 } };
    EXPECT_EQ (drained (*p), expected) << "controllers and pitch bend never enter a take";
    EXPECT_EQ (p->recordedEventCount, 2);
    // The end is relative to the bar line too. It is compared with a tolerance because 9.0 + 600 *
    // 0.001 - 8.0 is not exact in floating point.
    EXPECT_NEAR (p->recordedEnd, 1.6, 1e-9);
}

TEST (Takes, PlayedNotesGoOnChannelFourAndTheMelodyOnlyOnce)
{
    // The application plays its own transport with a composed melody on channel 3 while the user
    // plays on channels 1, 3 and 16; everything goes through the audio callback as it would live.
    Harness h (Kind::application, 512, 48000.0);
    auto& p = h.processor();
    h.set ("melody", 0.0f); // played notes as they come
    h.set ("sync", 0.0f);
    h.set ("autoMelody", 1.0f);
    // The melody has to exist before the transport runs, or the counts on channel 3 at the end
    // would compare nothing; the assertion below guards that.
    p.regenerateMelody();
    ASSERT_FALSE (p.melodyEvents.empty());
    // Armed and started by hand instead of through startTake, so the notes are recorded without
    // any take files being opened.
    p.recordingArmed = true;
    p.ownPlaying = true;

    const std::vector<std::pair<int, int>> played { { 1, 64 }, { 3, 67 }, { 16, 72 } }; // channel, note
    std::vector<playtest::Event> on, off;
    for (const auto& [channel, note] : played)
    {
        // Channels are 1 to 16 but the status byte counts from 0, so channel 16 gives 0x9F. The
        // note-ons land at 164, 167 and 172, inside the first block of 512.
        on.push_back ({ 100 + note, 0x90 | (channel - 1), note, 70, 3 });
        // Positions count from the start of the run, not of the block: 776, 779 and 784 fall in
        // the second block, which covers 512 to 1023.
        off.push_back ({ 512 + 200 + note, 0x80 | (channel - 1), note, 0, 3 });
    }
    h.block (512, on);
    h.block (512, off);
    // Four more seconds at 48 kHz, so that the composed melody gets to play its notes.
    h.run (48000 * 4);

    // What the host heard on the melody's channel: the composed melody and the played notes.
    const auto hostMelodyOns = std::count_if (h.events.begin(), h.events.end(), [] (const playtest::Event& e)
                                              { return e.isNoteOn() && e.channel() == 3; });
    p.drainRecordFifo();
    std::map<int, int> takeOnsByChannel;
    std::set<std::pair<int, int>> playedInTake; // note, velocity of the note-ons on channel 4
    std::set<int> playedEndedInTake;
    for (const auto* e : p.recordedMidi)
    {
        const auto& m = e->message;
        if (m.isNoteOn())
            ++takeOnsByChannel[m.getChannel()];
        if (m.getChannel() == 4 && m.isNoteOn())
            playedInTake.insert ({ m.getNoteNumber(), m.getVelocity() });
        if (m.getChannel() == 4 && m.isNoteOff())
            playedEndedInTake.insert (m.getNoteNumber());
    }

    EXPECT_EQ (playedInTake, (std::set<std::pair<int, int>> { { 64, 70 }, { 67, 70 }, { 72, 70 } }))
        << "every played note is in the take on channel 4, whatever channel it came in on";
    EXPECT_EQ (playedEndedInTake, (std::set<int> { 64, 67, 72 }));
    ASSERT_GT (takeOnsByChannel[3], 0) << "the composed melody is in the take";
    // If the host heard 11 note-ons on channel 3, the take must hold 8 there, the other 3 being on
    // channel 4. A played note also recorded on channel 3, or a melody recorded twice, would make
    // the left side too large.
    EXPECT_EQ (takeOnsByChannel[3] + (int) played.size(), (int) hostMelodyOns)
        << "the composed melody is recorded once, and the played notes only on channel 4";
}

TEST (Takes, NotesLeftSoundingEndWithTheLastEvent)
{
    auto p = offlinetest::makeProcessor();
    p->recordingArmed = true;
    // Note 60 never gets a note-off, while note 40 ends at sample 300, which is 300 * 0.01 = 3.0
    // quarters. That last event is where the open note has to end.
    takes::recordStage (*p, 0.0, 0.01, 4.0, true,
                        bufferOf ({ { juce::MidiMessage::noteOn (1, 60, (juce::uint8) 90), 0 },
                                    { juce::MidiMessage::noteOn (2, 40, (juce::uint8) 90), 100 },
                                    { juce::MidiMessage::noteOff (2, 40), 300 } }),
                        {});
    // Stopping disarms at once but leaves the three events in the fifo. They are fetched by
    // collectTake, which also gives open notes their end, so it has to come after the stop.
    takes::stopTake (*p);
    EXPECT_FALSE (p->recordingArmed.load());
    EXPECT_FALSE (p->ownPlaying.load());
    takes::recordStage (*p, 4.0, 0.01, 4.0, true, bufferOf ({ { juce::MidiMessage::noteOn (1, 62, (juce::uint8) 90), 0 } }), {});
    EXPECT_EQ (p->recordFifo.size(), 3) << "notes after the stop are not recorded";
    takes::collectTake (*p);
    int hanging = 0;
    // recordedMidi pairs each note-on with its note-off; a null partner means that the note would
    // sound on without end.
    for (const auto* e : p->recordedMidi)
        if (e->message.isNoteOn() && e->noteOffObject == nullptr)
            ++hanging;
    EXPECT_EQ (hanging, 0);
    EXPECT_DOUBLE_EQ (p->recordedMidi.getEndTime(), 3.0);
}

TEST (Takes, ANoteHeldAtTheStopEndsAtTheStopEvenWhenItWasTheLastEvent)
{
    auto p = offlinetest::makeProcessor();
    p->recordingArmed = true;
    // Blocks of 100 samples at a hundredth of a quarter each: the take runs from 0 to 3.0.
    takes::recordStage (*p, 0.0, 0.01, 4.0, true, bufferOf ({ { juce::MidiMessage::noteOn (1, 48, (juce::uint8) 90), 0 } }), {}, 100);
    takes::recordStage (*p, 1.0, 0.01, 4.0, true, {}, {}, 100);
    // The note starts at 2.0 + 50 * 0.01 = 2.5 and the block ends at 3.0. The block length in the
    // last argument is what makes the end known: taken from the last event it would be 2.5,
    // leaving this note no duration.
    takes::recordStage (*p, 2.0, 0.01, 4.0, true, bufferOf ({ { juce::MidiMessage::noteOn (2, 60, (juce::uint8) 90), 50 } }), {}, 100);
    takes::stopTake (*p);
    takes::collectTake (*p);

    std::map<int, double> endOf;
    for (const auto* e : p->recordedMidi)
        if (e->message.isNoteOn())
        {
            // Checked before the pointer is followed on the next line; a missing note-off fails
            // here instead of crashing.
            ASSERT_NE (e->noteOffObject, nullptr);
            endOf[e->message.getNoteNumber()] = e->noteOffObject->message.getTimeStamp();
        }
    EXPECT_DOUBLE_EQ (endOf[48], 3.0);
    EXPECT_DOUBLE_EQ (endOf[60], 3.0) << "the last event's note keeps the half block it sounded";
}

TEST (Takes, AStoppedTakesWritersCloseWhenTheirTimeHasCome)
{
    auto p = offlinetest::makeProcessor();
    juce::String error;
    ASSERT_TRUE (takes::startTake (*p, error)) << error;
    takes::stopTake (*p);
    // Stopping the take neither closes its writers nor sets a time for it; they stay open until a
    // close is scheduled and due.
    EXPECT_FALSE (takes::closeWritersWhenDue (*p, juce::Time::getMillisecondCounterHiRes())) << "nothing scheduled";
    takes::scheduleWritersClose (*p, 1000);
    // Read after scheduling, so the due time is at most now + 1000 and 1001 is certainly late
    // enough. Read before it, the due time could lie beyond that. The current time is an argument,
    // so nothing has to wait for a second.
    const double now = juce::Time::getMillisecondCounterHiRes();
    EXPECT_FALSE (takes::closeWritersWhenDue (*p, now + 500.0));
    EXPECT_NE (p->takeWriters.mixWriter, nullptr);
    EXPECT_TRUE (takes::closeWritersWhenDue (*p, now + 1001.0));
    EXPECT_EQ (p->takeWriters.mixWriter, nullptr);
    EXPECT_FALSE (takes::closeWritersWhenDue (*p, now + 2000.0)) << "once";
}

TEST (Takes, MidiFileHoldsTheTakeAtItsTicksWithTheMetreOfNow)
{
    auto p = offlinetest::makeProcessor();
    const auto target = folders::privateTemp().getChildFile ("take.mid");
    // Earlier contents make it visible whether a refused write has touched the target.
    ASSERT_TRUE (target.replaceWithText ("the user's earlier file"));

    juce::String error;
    EXPECT_FALSE (takes::writeTakeMidi (*p, target, &error)) << "nothing was recorded";
    EXPECT_EQ (target.loadFileAsString(), "the user's earlier file");

    p->recordingArmed = true;
    // At a hundredth of a quarter per sample the note runs from 1.5 to 2.5 quarters.
    takes::recordStage (*p, 0.0, 0.01, 4.0, true,
                        bufferOf ({ { juce::MidiMessage::noteOn (1, 60, (juce::uint8) 90), 150 },
                                    { juce::MidiMessage::noteOff (1, 60), 250 } }),
                        {});
    p->drainRecordFifo();

    // Tempo and metre changed after playing: the meta events change, the ticks do not.
    p->currentBpm = 150.0;
    offlinetest::set (p->param.timeSig, 5.0f);
    ASSERT_TRUE (takes::writeTakeMidi (*p, target, &error)) << error;
    const auto read = midireading::readWithJuce (target);
    EXPECT_EQ (read.format, 1);
    EXPECT_EQ (read.trackCount, 1);
    // Tempo is stored as microseconds per quarter note: 60,000,000 / 150 = 400,000.
    EXPECT_EQ (read.tempo, 400000);
    // The value 5 set for timeSig above selects 6/8, and the file takes it as it stands when
    // writing, not as it stood while playing.
    EXPECT_EQ (read.numerator, 6);
    EXPECT_EQ (read.denominator, 8);
    // With 960 ticks to the quarter, 1.5 quarters become 1440 and 2.5 become 2400, whatever the
    // tempo.
    EXPECT_EQ (read.notes, (std::vector<Note> { { 0, 1, 60, 90, 1440, 2400 } }));

    // A second, independent reader has to agree, so that a mistake shared by JUCE's writing and
    // reading does not pass unnoticed.
    const auto mido = midireading::readWithMido (target);
    ASSERT_TRUE (mido.ok) << mido.error;
    EXPECT_EQ (mido.notes, read.notes);
    EXPECT_EQ (mido.tempo, 400000);
}

TEST (Takes, FailingTakeMidiWriteIsReportedAndKeepsTheFile)
{
    auto p = offlinetest::makeProcessor();
    p->recordingArmed = true;
    takes::recordStage (*p, 0.0, 0.01, 4.0, true, bufferOf ({ { juce::MidiMessage::noteOn (1, 60, (juce::uint8) 90), 0 } }), {});
    p->drainRecordFifo();
    const auto target = folders::privateTemp().getChildFile ("take.mid");
    ASSERT_TRUE (target.replaceWithText ("keep me"));
    juce::String error;
    // The failure comes while the contents are being written. The old text can only survive if the
    // target is left alone until the new file is complete.
    EXPECT_FALSE (takes::writeTakeMidi (*p, target, &error, midireading::failingAfter (30)));
    EXPECT_TRUE (error.isNotEmpty());
    EXPECT_EQ (target.loadFileAsString(), "keep me");
    EXPECT_FALSE (takes::writeTakeMidi (*p, midireading::readOnlyFolder().getChildFile ("take.mid"), &error));
}

TEST (Takes, WavFilesHaveTheLengthRateAndChannelsOfTheTake)
{
    auto p = offlinetest::makeProcessor();
    // The rate given here is the one the WAV files must carry, so it has to be set before
    // startTake opens them.
    p->prepareToPlay (48000.0, 512);
    juce::String error;
    ASSERT_TRUE (takes::startTake (*p, error)) << error;
    EXPECT_TRUE (p->recordingArmed.load());
    EXPECT_TRUE (p->ownPlaying.load());
    EXPECT_TRUE (p->takeThread.isThreadRunning());

    // Different levels tell the buses apart: a stem peak of 0.5 comes from the chords, while 0.25
    // would mean that the mix was measured instead.
    juce::AudioBuffer<float> out (2, 512), chords (2, 512), silent (2, 512);
    for (int i = 0; i < 512; ++i)
        for (int ch = 0; ch < 2; ++ch)
        {
            out.setSample (ch, i, 0.25f);
            chords.setSample (ch, i, 0.5f);
        }
    silent.clear();
    // The four pointers stand for stems 0 to 3. A null one contributes no frames at all, unlike
    // the silent bus, which is a real buffer of zeros. One hundred blocks of 512 make 51200
    // frames.
    for (int block = 0; block < 100; ++block)
        takes::writeTakeAudio (*p, out, { &chords, nullptr, &silent, nullptr }, 512);

    EXPECT_EQ (p->takeWriters.mixFramesWritten.load(), 51200);
    EXPECT_FLOAT_EQ (p->takeWriters.stemPeaks[0].load(), 0.5f);
    EXPECT_FLOAT_EQ (p->takeWriters.stemPeaks[2].load(), 0.0f) << "a clear bus keeps a peak of 0";

    // The frame counter above counts what was handed over; the files are complete only after this
    // call, so they are read after it.
    const auto line = p->stopTakeWriters();
    EXPECT_TRUE (line.contains ("mix 51200 frames")) << line;
    EXPECT_FALSE (line.contains ("dropped")) << line;
    EXPECT_TRUE (folders::logs().getChildFile ("Quellory audio.log").loadFileAsString().contains (line));

    for (const auto& file : { takes::takeMixFile(), takes::takeWavFile (0), takes::takeWavFile (1) })
    {
        const auto wav = readWav (file);
        EXPECT_EQ (wav.rate, 48000.0) << file.getFileName();
        EXPECT_EQ (wav.channels, 2);
        EXPECT_EQ (wav.bits, 24);
        // Stem 1 was passed as null throughout: its file exists and has a proper header, but its
        // length is 0.
        EXPECT_EQ (wav.length, file == takes::takeWavFile (1) ? 0 : 51200) << file.getFileName();
    }
}

TEST (Takes, TakeOfAKnownChainSoundsWhereItPlaysAndIsSilentWhereItRests)
{
    // The default chain with its third slot a rest, rendered as a tone wherever the timeline has a
    // chord note and silence elsewhere, bar by bar at 120 beats per minute.
    auto p = offlinetest::makeSettledProcessor();
    p->progression.slots[2].rest = true;
    // 441 samples at 44.1 kHz last exactly 10 ms, which keeps the block edges on a regular grid of
    // 0.02 quarters.
    p->prepareToPlay (44100.0, 441);
    const auto notes = offline::renderArrangement (*p, true, -1.0);

    juce::String error;
    ASSERT_TRUE (takes::startTake (*p, error)) << error;
    constexpr int block = 441; // 10 ms, 0.02 quarter notes at 120 bpm
    constexpr double quartersPerBlock = 0.02;
    juce::AudioBuffer<float> bus (2, block), mix (2, block);
    std::vector<bool> sounded;
    for (int b = 0; b < 800; ++b) // 16 quarter notes: the whole chain
    {
        // The middle of the block is used, so a note edge that falls on a block edge is not
        // decided by rounding. Note times are in bars, hence the division by 4: block 400 gives
        // 400.5 * 0.02 / 4 = 2.0025, just inside bar 2.
        const double bar = (b + 0.5) * quartersPerBlock / 4.0;
        // The start is included and the end is not, so where one chord follows another, a moment
        // belongs to just one of them. Only part 0 counts, since its bus is the only one filled.
        const bool sounds = std::any_of (notes.begin(), notes.end(), [bar] (const offline::ArrangementNote& n)
                                         { return !n.melody && n.part == 0 && n.start <= bar && bar < n.end; });
        sounded.push_back (sounds);
        bus.clear();
        if (sounds)
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < block; ++i)
                    bus.setSample (ch, i, 0.3f * (float) std::sin (0.1 + i * 0.1));
        mix.makeCopyOf (bus);
        takes::writeTakeAudio (*p, mix, { &bus, nullptr, nullptr, nullptr }, block);
        // The 800 blocks add up to 352800 frames, more than the ring holds. Without the wait,
        // blocks could be dropped and later audio would move forward in the file.
        waitUntilWritten (*p, (b + 1) * block);
    }
    p->stopTakeWriters();

    for (const auto& file : { takes::takeWavFile (0), takes::takeMixFile() })
    {
        const auto wav = readWav (file);
        ASSERT_EQ (wav.length, 800 * block);
        int soundingBlocks = 0;
        for (int b = 0; b < 800; ++b)
        {
            // The tone peaks near 0.3 and silence is 0, so 0.01 separates them with plenty of
            // margin for 24-bit rounding.
            const bool heard = wav.audio.getMagnitude (b * block, block) > 0.01f;
            EXPECT_EQ (heard, (bool) sounded[(size_t) b]) << file.getFileName() << " block " << b;
            soundingBlocks += heard ? 1 : 0;
        }
        // Guards against a chain that never sounds, for which silence would match silence
        // throughout.
        EXPECT_GT (soundingBlocks, 100);
    }
    // The rest (bar 2, blocks 400..599) is silent at least until its last beat, where a chord of the
    // next slot may be anticipated.
    EXPECT_TRUE (std::none_of (sounded.begin() + 400, sounded.begin() + 550, [] (bool s)
                               { return s; }));
}

TEST (Takes, RecordingDoesNotStartWhenAFileCannotBeOpened)
{
    auto p = offlinetest::makeProcessor();
    int opened = 0;
    const takes::StreamOpener failsOnTheThirdStem = [&opened] (const juce::File& f) -> std::unique_ptr<juce::OutputStream>
    {
        // The mix is opened first, then stems 0, 1 and 2, so the fourth call is for stem 2, the
        // file that the error has to name. Changing the order of opening changes this number.
        if (++opened == 4)
            return nullptr;
        return std::make_unique<juce::FileOutputStream> (f);
    };
    juce::String error;
    EXPECT_FALSE (takes::startTake (*p, error, failsOnTheThirdStem));
    EXPECT_TRUE (error.contains ("Quellory take 2.wav")) << error;
    EXPECT_FALSE (p->recordingArmed.load());
    EXPECT_FALSE (p->ownPlaying.load());
    EXPECT_EQ (p->takeWriters.mixWriter, nullptr);
    // An empty line means that there was nothing to stop: the files opened before the failure were
    // not kept as writers.
    EXPECT_TRUE (p->stopTakeWriters().isEmpty()) << "no writer was left installed";

    // Running as a plug-in, the processor refuses to start a take even though no file fails to
    // open.
    auto plugin = offlinetest::makeProcessor (juce::AudioProcessor::wrapperType_VST3);
    EXPECT_FALSE (takes::startTake (*plugin, error));
    EXPECT_FALSE (plugin->recordingArmed.load());
}

TEST (Takes, StalledDiskDropsTakeAudioWithoutEverBlockingTheAudioThread)
{
    auto p = offlinetest::makeProcessor();
    // Manual reset: one signal lets through all waits, present and later, for the five streams.
    // With automatic reset it would release a single one.
    juce::WaitableEvent gate (true);
    const takes::StreamOpener stalled = [&gate] (const juce::File&)
    { return std::make_unique<StalledStream> (gate); };
    juce::String error;
    ASSERT_TRUE (takes::startTake (*p, error, stalled)) << error;

    // The disk takes nothing while 200 blocks of 1024 frames (more than the ring holds) arrive. Were
    // the audio side to wait for the disk, this loop would never end.
    juce::AudioBuffer<float> out (2, 1024);
    out.clear();
    int accepted = 0;
    for (int b = 0; b < 200; ++b)
    {
        // The counter grows when a block is taken into the ring, even though the disk has written
        // nothing, so comparing it before and after tells an accepted block from a dropped one.
        const auto before = p->takeWriters.mixFramesWritten.load();
        takes::writeTakeAudio (*p, out, { &out, &out, &out, &out }, 1024);
        accepted += p->takeWriters.mixFramesWritten.load() > before ? 1 : 0;
    }
    EXPECT_LT (accepted, 200);
    EXPECT_GT (accepted, 0);

    // The gate has to open before stopTakeWriters, which finishes the files and would otherwise
    // wait for writes that cannot proceed.
    gate.signal();
    const auto line = p->stopTakeWriters();
    EXPECT_TRUE (line.contains ("blocks dropped")) << line;
}

TEST (Takes, BusyWritersLockSkipsTheBlock)
{
    auto p = offlinetest::makeProcessor();
    juce::String error;
    ASSERT_TRUE (takes::startTake (*p, error)) << error;
    juce::AudioBuffer<float> out (2, 256);
    out.clear();
    {
        // A SpinLock cannot be taken twice by one thread, so if writeTakeAudio waited for it, this
        // would spin forever. It has to try once, count the block as busy and return. The inner
        // scope frees the lock before the second call.
        const juce::SpinLock::ScopedLockType held (p->takeWriters.takeLock);
        takes::writeTakeAudio (*p, out, {}, 256);
    }
    EXPECT_EQ (p->takeWriters.mixFramesWritten.load(), 0);
    EXPECT_EQ (p->takeWriters.busyBlocks.load(), 1);
    takes::writeTakeAudio (*p, out, {}, 256);
    EXPECT_EQ (p->takeWriters.mixFramesWritten.load(), 256);
}

//==============================================================================
// Room on the disk and writes that fail

TEST (Takes, ATakeStartsOnlyWithRoomForAMinuteOfIt)
{
    // Five files of two 24-bit channels: about 1.4 MB a second at 48 kHz.
    EXPECT_EQ (takes::bytesPerMinute (48000.0), 86'400'000);

    auto p = offlinetest::makeProcessor();
    p->prepareToPlay (48000.0, 512);
    const auto minute = takes::bytesPerMinute (48000.0);
    juce::String error;
    // The last argument replaces the question of how much room the disk has. One byte short of a
    // minute is refused here; exactly a minute is enough further down.
    EXPECT_FALSE (takes::startTake (*p, error, {}, [minute] (const juce::File&)
                                    { return minute - 1; }));
    EXPECT_TRUE (error.contains ("not enough room")) << error;
    EXPECT_FALSE (p->recordingArmed.load());
    EXPECT_FALSE (takes::takeMixFile().exists()) << "no file was opened";

    EXPECT_TRUE (takes::startTake (*p, error, {}, [minute] (const juce::File&)
                                   { return minute; }))
        << error;
    EXPECT_TRUE (p->recordingArmed.load());
    p->stopTakeWriters();
}

namespace
{
// The real file, on a disk that fills up after `limit` bytes: the write that reaches the limit puts
// what fits and then fails, later ones fail; rewriting bytes already there (a WAV header) works.
class FillingStream final : public juce::OutputStream
{
public:
    // The limit applies to the position in this one file, not to a total over all files.
    FillingStream (const juce::File& file, juce::int64 limitBytes) : inner (file), limit (limitBytes) {}
    void flush() override { inner.flush(); }
    bool setPosition (juce::int64 p) override { return inner.setPosition (p); }
    juce::int64 getPosition() override { return inner.getPosition(); }
    bool write (const void* data, size_t n) override
    {
        // With the limit at 65536 and the position at 65000, a write of 1000 bytes has room for
        // 536: those are written and false is returned. Back at position 0 there is room again,
        // which is how the header can be corrected. The maximum with 0 keeps the later cast to
        // size_t from turning a negative value into a huge one.
        const auto room = std::max<juce::int64> (0, limit - inner.getPosition());
        if ((juce::int64) n <= room)
            return inner.write (data, n);
        inner.write (data, (size_t) room);
        return false;
    }

private:
    safefile::CheckedStream inner;
    const juce::int64 limit;
};

struct FailingFileCase
{
    // Becomes part of the test's name, so it may hold only letters, digits and underscores.
    const char* name;
    juce::String fileName; // the file whose disk fills up
};

// GoogleTest finds this by its name and the argument's type, and prints the short name instead of
// the bytes of the struct.
void PrintTo (const FailingFileCase& c, std::ostream* os) { *os << c.name; }

class TakeFileFillsUp : public ::testing::TestWithParam<FailingFileCase>
{
};

// Plays the own transport until the take has stopped by itself; false when it never does.
bool playUntilTheTakeStops (Harness& h)
{
    // Four thousand blocks of 512 are about 43 seconds at 48 kHz. A file limited to 65536 bytes is
    // full after some 10900 frames, at 6 bytes each, so about 21 blocks of audio suffice and the
    // bound only matters when the take fails to stop.
    for (int block = 0; block < 4000 && h.processor().recordingArmed.load(); ++block)
    {
        h.block (512);
        juce::Thread::sleep (1); // the take thread writes meanwhile, as it does while a device plays
    }
    return !h.processor().recordingArmed.load();
}
} // namespace

TEST_P (TakeFileFillsUp, TheTakeStopsKeepsWhatWasWrittenAndTellsWhy)
{
    const auto& c = GetParam();
    constexpr juce::int64 limit = 65536;
    Harness h (Kind::application, 512, 48000.0);
    auto& p = h.processor();
    h.set ("sync", 0.0f);
    // Only the file named by the case fills up; the others go to ordinary streams, so one failing
    // file alone has to end the whole take.
    const takes::StreamOpener opener = [&c, limit] (const juce::File& f) -> std::unique_ptr<juce::OutputStream>
    {
        if (f.getFileName() == c.fileName)
            return std::make_unique<FillingStream> (f, limit);
        return std::make_unique<safefile::CheckedStream> (f, safefile::CheckedStream::Create::fresh);
    };
    juce::String error;
    ASSERT_TRUE (takes::startTake (p, error, opener)) << error;

    ASSERT_TRUE (playUntilTheTakeStops (h)) << "a failed write must stop the take";
    EXPECT_FALSE (p.ownPlaying.load()) << "the transport the take started stops with it";
    EXPECT_TRUE (p.takeWriters.failed.load());

    // The processor's timer closes the files and leaves the notice.
    ASSERT_TRUE (takes::endFailedTake (p));
    EXPECT_EQ (p.takeWriters.mixWriter, nullptr);
    EXPECT_GT (p.recordedEventCount, 0) << "the notes recorded until then are kept";
    const auto notice = takes::takeFailureNotice (p);
    EXPECT_TRUE (notice.contains (c.fileName)) << notice;
    // Reading the notice clears it, which is why the text is kept in a variable above for both its
    // check and its message.
    EXPECT_TRUE (takes::takeFailureNotice (p).isEmpty()) << "told once";
    EXPECT_FALSE (takes::endFailedTake (p)) << "nothing more to end";
    EXPECT_TRUE (p.takeWriters.lastLogLine.contains ("writing failed")) << p.takeWriters.lastLogLine;

    // Every file is a WAV file holding what reached it; the one that filled up stays within the disk.
    for (const auto& file : { takes::takeMixFile(), takes::takeWavFile (0), takes::takeWavFile (3) })
    {
        const auto wav = readWav (file);
        EXPECT_EQ (wav.channels, 2) << file.getFileName();
        EXPECT_GT (wav.length, 0) << file.getFileName();
        if (file.getFileName() == c.fileName)
            EXPECT_LE (file.getSize(), limit);
    }

    // The next take starts afresh.
    ASSERT_TRUE (takes::startTake (p, error)) << error;
    // A failed flag left over from the last take would stop this one at its first block; it has to
    // be cleared by startTake.
    EXPECT_FALSE (p.takeWriters.failed.load());
    h.block (512);
    EXPECT_TRUE (p.recordingArmed.load());
    p.stopTakeWriters();
}

INSTANTIATE_TEST_SUITE_P (Takes, TakeFileFillsUp,
                          ::testing::Values (FailingFileCase { "mix", "Quellory take.wav" },
                                             FailingFileCase { "drumsStem", "Quellory take 3.wav" }),
                          [] (const ::testing::TestParamInfo<FailingFileCase>& info)
                          { return std::string (info.param.name); });

TEST (Takes, AFileSizeLimitStopsTheTakeAndKeepsWhatWasWritten)
{
    // A real limit on the size of files, in a process of its own: the take files fill up for real.
    const auto inItsOwnProcess = []
    {
        constexpr rlim_t limit = 200000;
        Harness h (Kind::application, 512, 48000.0);
        auto& p = h.processor();
        h.set ("sync", 0.0f);
        juce::String error;
        // Started before the limit is set, so the files are opened under normal conditions and
        // only their growth fails.
        if (!takes::startTake (p, error))
        {
            std::fprintf (stderr, "no take: %s\n", error.toRawUTF8());
            std::_Exit (2);
        }
        // By default this signal ends the process when a file passes the limit. Ignored, it lets
        // the write return an error instead, which is the path to be checked, so this has to come
        // before any write can reach the limit.
        std::signal (SIGXFSZ, SIG_IGN);
        const rlimit fileSize { limit, limit };
        ::setrlimit (RLIMIT_FSIZE, &fileSize);

        const bool stopped = playUntilTheTakeStops (h);
        const bool ended = takes::endFailedTake (p);
        const auto notice = takes::takeFailureNotice (p);
        const auto mix = readWav (takes::takeMixFile());
        // The notice may name any of the take files, since they grow alike and it is not fixed
        // which one fails first. At 6 bytes a frame, 200000 bytes hold about 33300 frames, so more
        // than 10000 is well within reach.
        const bool ok = stopped && ended && notice.contains ("Quellory take") && mix.channels == 2 && mix.length > 10000 && takes::takeMixFile().getSize() <= (juce::int64) limit;
        std::fprintf (stderr, "stopped %d ended %d frames %lld notice: %s\n", (int) stopped, (int) ended,
                      (long long) mix.length, notice.toRawUTF8());
        // Leaves at once without running destructors, so the exit code depends on the checks
        // alone: 0 for success, 1 for a failed check, 2 above when no take could start.
        std::_Exit (ok ? 0 : 1);
    };
    // This style starts the test program anew for the child instead of continuing in a fork of a
    // process that may have other threads running.
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    EXPECT_EXIT (inItsOwnProcess(), ::testing::ExitedWithCode (0), "");
}

//==============================================================================
namespace
{
// Another instance's process, killed when the test ends however it ends.
struct OtherInstance
{
    // Started in the body, since the call fills said, which is declared after folder and would not
    // be constructed yet in folder's initialiser.
    explicit OtherInstance (const char* mode) { folder = testsupport::startTakeInstance (process, mode, said); }
    ~OtherInstance() { process.kill(); }
    OtherInstance (const OtherInstance&) = delete;
    OtherInstance& operator= (const OtherInstance&) = delete;

    juce::ChildProcess process;
    juce::File folder;
    juce::String said;
};

// Looks only at the folder itself, not below it.
int wavFilesIn (const juce::File& folder)
{
    return folder.findChildFiles (juce::File::findFiles, false, "*.wav").size();
}
} // namespace

// At its start the application removes the takes that no running instance owns: those of an instance
// that crashed and loose ones of earlier versions. A second instance that runs keeps its take, and so
// does this one.
TEST (TakeFolders, AtStartTheTakesOfEndedInstancesGoAndThoseOfRunningOnesStay)
{
    OtherInstance running ("running");
    ASSERT_TRUE (running.folder.isDirectory()) << running.said;
    OtherInstance crashed ("crash");
    ASSERT_TRUE (crashed.folder.isDirectory()) << crashed.said;
    // The process must really be gone before the next start, or its folder would still count as
    // belonging to a running instance.
    ASSERT_TRUE (crashed.process.waitForProcessToFinish (20000));
    EXPECT_NE (running.folder, crashed.folder) << "each instance writes its takes apart";
    // The mix and the four stems: five files.
    EXPECT_EQ (wavFilesIn (running.folder), 1 + takes::stemCount);
    EXPECT_EQ (wavFilesIn (crashed.folder), 1 + takes::stemCount) << "a crash leaves its take behind";

    // A take an earlier version left in the takes folder itself, and one of this process.
    const auto root = running.folder.getParentDirectory();
    const auto loose = root.getChildFile ("Quellory take 2.wav");
    ASSERT_TRUE (loose.replaceWithText ("an old take"));
    // Plain text will do for these files, as only their presence is checked.
    const auto ours = folders::takes().getChildFile ("Quellory take.wav");
    ASSERT_TRUE (ours.replaceWithText ("this instance's take"));

    // Creating the application's processor is what triggers the removal; nothing else needs to be
    // called.
    auto started = playtest::makeProcessor (Kind::application);
    EXPECT_FALSE (crashed.folder.exists());
    EXPECT_FALSE (loose.exists());
    EXPECT_EQ (wavFilesIn (running.folder), 1 + takes::stemCount) << "a running instance's take is its own";
    EXPECT_TRUE (ours.existsAsFile());

    // Once the other instance has ended, the next start removes its take as well.
    running.process.kill();
    // Killing only asks for the end; the wait makes sure that the process no longer owns its
    // folder when the next processor looks.
    ASSERT_TRUE (running.process.waitForProcessToFinish (20000));
    auto next = playtest::makeProcessor (Kind::application);
    EXPECT_FALSE (running.folder.exists());
    EXPECT_TRUE (ours.existsAsFile());
    EXPECT_EQ (root.findChildFiles (juce::File::findFilesAndDirectories, false).size(), 1) << "only this instance's folder is left";
}
} // namespace takestest
