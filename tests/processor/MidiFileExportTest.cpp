/*
 * Exports chord progressions from a processor to MIDI files, reads them back and compares the
 * result with values worked out from the same processor. A typical test makes a processor, sets
 * parameters, exports through exportOrFail and reads with readWithJuce. Where whole parts are
 * compared, timelineNotes renders the arrangement separately and withoutTrackAndVelocity brings
 * both lists to one sorted form, because the timeline side carries no track or velocity.
 * Parameters have to be set before the export they are meant to shape. The last two tests make the
 * write itself fail and look at what is left on disk.
 */
#include "processor/Folders.h"
#include "processor/MidiFileExport.h"
#include "processor/OfflineChain.h"
#include "processor/Timeline.h"
#include "tests/processor/MidiFileReading.h"
#include "tests/processor/OfflineTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

#include <sys/stat.h>

namespace midifileexporttest
{
using namespace midireading;
using offlinetest::set;

namespace
{
// A failed export is recorded with its error text, but the test goes on with the returned file,
// because ASSERT cannot be used in a function that returns a value. onlyPart is -1 for all parts,
// or 0 to 3 for chords, bass, melody or drums alone.
juce::File exportOrFail (const TonvexProcessor& p, bool multiTrack, int onlyPart)
{
    juce::String error;
    const auto file = offline::exportProgressionMidi (p, multiTrack, onlyPart, &error);
    EXPECT_TRUE (file.existsAsFile()) << error;
    return file;
}

// The timeline's chord, bass and melody notes as they should stand in the file, where a channel sounds
// a pitch once at a time: a note struck again while it sounds ends there.
std::vector<Note> timelineNotes (const TonvexProcessor& p)
{
    // Rendered starts and ends count in bars, so a bar is first turned into ticks. In 4/4 that is
    // 4 quarters of 960 ticks, 3840 in all, and a note starting at 0.5 begins at tick 1920.
    const double barTicks = offline::currentMetre (p).barLen * offline::ticksPerQuarter;
    std::vector<Note> notes;
    // Parts 0 and 1 go to channels 1 and 2, and melody notes to channel 3 whatever their part
    // says. Track and velocity stay 0, so the result can only be compared with lists that had both
    // removed.
    for (const auto& n : offline::renderArrangement (p, false, -1.0))
        notes.push_back ({ 0, n.melody ? 3 : n.part + 1, n.pitch, 0,
                           juce::roundToInt (n.start * barTicks), juce::roundToInt (n.end * barTicks) });

    // Sorting by channel, then pitch, then start puts repeated strikes of one key next to each
    // other, so the loop below needs to look no further back than held.back().
    std::sort (notes.begin(), notes.end(), [] (const Note& a, const Note& b)
               { return std::tie (a.channel, a.pitch, a.onTick) < std::tie (b.channel, b.pitch, b.onTick); });
    std::vector<Note> held;
    for (const auto& n : notes)
    {
        if (!held.empty() && held.back().channel == n.channel && held.back().pitch == n.pitch)
        {
            // Two strikes at the same tick become one note with the longer length: 0..480 and
            // 0..960 give 0..960. Cutting the first at the second's start would leave a note of
            // zero length.
            if (held.back().onTick == n.onTick)
            {
                held.back().offTick = std::max (held.back().offTick, n.offTick);
                continue;
            }
            // 0..960 followed by 480..1440 becomes 0..480 and 480..1440. The minimum keeps a note
            // that had already ended before the next strike at its own length.
            held.back().offTick = std::min (held.back().offTick, n.onTick);
        }
        held.push_back (n);
    }
    return held;
}

// Works on a copy and returns only the notes of the given channels, sorted with Note's own order.
// Two results can therefore be compared as vectors even if the notes were gathered in a different
// order or spread over different tracks.
std::vector<Note> withoutTrackAndVelocity (std::vector<Note> notes, std::initializer_list<int> channels)
{
    std::vector<Note> kept;
    for (auto n : notes)
        if (std::find (channels.begin(), channels.end(), n.channel) != channels.end())
        {
            n.track = 0;
            n.velocity = 0;
            kept.push_back (n);
        }
    std::sort (kept.begin(), kept.end());
    return kept;
}
} // namespace

TEST (MidiFileExport, JuceReaderFindsTheTimelineNoteForNote)
{
    auto p = offlinetest::makeSettledProcessor();
    set (p->param.drumsOn, 1.0f);
    // 60000000 microseconds / 96 beats give exactly 625000 per quarter, so this tempo tests the
    // value without any rounding.
    p->currentBpm = 96.0;
    const auto file = exportOrFail (*p, false, -1);

    const auto read = readWithJuce (file);
    EXPECT_EQ (read.format, 1);
    EXPECT_EQ (read.ticksPerQuarter, 960);
    ASSERT_EQ (read.trackCount, 1);
    EXPECT_EQ (read.tempo, 625000);
    EXPECT_EQ (read.numerator, 4);
    EXPECT_EQ (read.denominator, 4);

    // Channel 10 is left out because timelineNotes yields no drums; they are only checked for
    // being there at all.
    const auto expected = withoutTrackAndVelocity (timelineNotes (*p), { 1, 2, 3 });
    // Without this, two empty lists would count as a match.
    ASSERT_FALSE (expected.empty());
    EXPECT_EQ (withoutTrackAndVelocity (read.notes, { 1, 2, 3 }), expected);
    EXPECT_FALSE (withoutTrackAndVelocity (read.notes, { 10 }).empty()) << "the application exports its drums";
}

TEST (MidiFileExport, LongChainIsVoicedAsTheTimelineShowsIt)
{
    // More slots than the players keep voicings for: the bass must still find each slot's voicing as
    // the chords left it.
    auto p = offlinetest::makeSettledProcessor();
    p->progression.count = theory::maxSlots;
    for (int i = 0; i < theory::maxSlots; ++i)
    {
        auto& s = p->progression.slots[(size_t) i];
        // Resets every field first, so nothing of the default chain's slots remains in the ones
        // set here.
        s = {};
        // The degrees run 0, 5, 3, 1, 6, 4, 2 and repeat, so neighbouring slots always hold
        // different chords.
        s.degree = (i * 5) % 7;
        s.type = i % 5;
        s.inversion = i % 3;
        // Half bars shift the later chords off the bar lines: slots 0 to 2 last 0.5 + 1 + 1 bars,
        // so slot 3 starts at bar position 2.5.
        s.bars = i % 3 == 0 ? 0.5 : 1.0;
    }
    const auto read = readWithJuce (exportOrFail (*p, false, -1));
    EXPECT_EQ (withoutTrackAndVelocity (read.notes, { 1, 2, 3 }), withoutTrackAndVelocity (timelineNotes (*p), { 1, 2, 3 }));
}

TEST (MidiFileExport, IndependentReaderAcceptsTheFileStrictly)
{
    auto p = offlinetest::makeSettledProcessor();
    set (p->param.drumsOn, 1.0f);
    set (p->param.humanize, 0.7f);
    set (p->param.humanizeVel, 0.7f);
    p->currentBpm = 133.0;
    p->hostTimeSigNumerator = 7;
    p->hostTimeSigDenominator = 8;

    for (const bool multiTrack : { false, true })
    {
        const auto file = exportOrFail (*p, multiTrack, -1);
        const auto mido = readWithMido (file);
        // When the strict reader refuses the file, its other fields hold no results worth
        // comparing, so the test ends here with the script's message.
        ASSERT_TRUE (mido.ok) << mido.error;
        EXPECT_EQ (mido.type, 1);
        EXPECT_EQ (mido.ticks, 960);
        // Five tracks are one for tempo and metre plus chords, bass, melody and drums.
        EXPECT_EQ (mido.trackCount, multiTrack ? 5 : 1);
        EXPECT_EQ (mido.tempo, 451127) << "integer part of 60000000 / 133";
        EXPECT_EQ (mido.numerator, 7) << "7/8 is written as 7/8";
        EXPECT_EQ (mido.denominator, 8);
        // The readers are compared with each other on one and the same file. A second export would
        // not do, as humanising can give it other times and velocities.
        EXPECT_EQ (mido.notes, readWithJuce (file).notes) << "both readers see the same notes";
    }
}

TEST (MidiFileExport, SeveralTracksCarryTheMetaEventsAndOnePartEach)
{
    auto p = offlinetest::makeSettledProcessor();
    set (p->param.drumsOn, 1.0f);
    const auto read = readWithJuce (exportOrFail (*p, true, -1));
    // Has to stop the test on failure: the track numbers of the notes index the five entries of
    // channelOfTrack below.
    ASSERT_EQ (read.trackCount, 5);
    EXPECT_EQ (read.trackNames, (juce::StringArray { "", "Chords", "Bass", "Melody", "Drums" }));
    // Indexed by track number. Entry 0 can match no note, since channels count from 1, so a note
    // in the first track fails the check.
    const int channelOfTrack[] { 0, 1, 2, 3, 10 };
    for (const auto& n : read.notes)
        EXPECT_EQ (n.channel, channelOfTrack[n.track]) << "track " << n.track;
    EXPECT_EQ (read.eventsInTrack[0], 3) << "tempo, time signature and end of track only";

    // A part without notes gets no track: no melody, no drums.
    set (p->param.autoMelody, 0.0f);
    set (p->param.drumsOn, 0.0f);
    const auto fewer = readWithJuce (exportOrFail (*p, true, -1));
    EXPECT_EQ (fewer.trackNames, (juce::StringArray { "", "Chords", "Bass" }));
}

TEST (MidiFileExport, OnePartOnlyAndItsNamePrefix)
{
    auto p = offlinetest::makeSettledProcessor();
    const auto file = exportOrFail (*p, false, 1);
    EXPECT_TRUE (file.getFileName().startsWith ("Bass - ")) << file.getFileName();
    const auto read = readWithJuce (file);
    // The loop over the notes would pass without checking anything if the file were empty.
    ASSERT_FALSE (read.notes.empty());
    for (const auto& n : read.notes)
        EXPECT_EQ (n.channel, 2);
    EXPECT_EQ (withoutTrackAndVelocity (read.notes, { 2 }), withoutTrackAndVelocity (timelineNotes (*p), { 2 }));
}

TEST (MidiFileExport, PluginExportsNoDrums)
{
    auto p = offlinetest::makeProcessor (juce::AudioProcessor::wrapperType_VST3);
    // The drums are switched on, so their absence must come from the plug-in wrapper type and not
    // from the switch.
    set (p->param.drumsOn, 1.0f);
    const auto read = readWithJuce (exportOrFail (*p, true, -1));
    EXPECT_FALSE (read.trackNames.contains ("Drums"));
    EXPECT_TRUE (withoutTrackAndVelocity (read.notes, { 10 }).empty());
}

TEST (MidiFileExport, TimeSignatureIsTheMetreAsItIs)
{
    struct Case
    {
        float choice;
        int hostNum, hostDen;
        int num, den;
    };
    // Choice 0 follows the host, and a host that reports 0/0 gives 4/4. The other choices override
    // the host's 4/4: 2 gives 3/4, 5 gives 6/8 and 6 gives 12/8. Metres such as 6/8 must not be
    // reduced to 3/4.
    const Case cases[] { { 0, 7, 8, 7, 8 }, { 0, 6, 8, 6, 8 }, { 0, 12, 8, 12, 8 }, { 0, 5, 4, 5, 4 }, { 0, 0, 0, 4, 4 }, { 2, 4, 4, 3, 4 }, { 5, 4, 4, 6, 8 }, { 6, 4, 4, 12, 8 } };
    for (const auto& c : cases)
    {
        // A new processor for each case keeps the metre of one case from reaching the next.
        auto p = offlinetest::makeProcessor();
        set (p->param.timeSig, c.choice);
        p->hostTimeSigNumerator = c.hostNum;
        p->hostTimeSigDenominator = c.hostDen;
        const auto read = readWithJuce (exportOrFail (*p, false, -1));
        EXPECT_EQ (read.numerator, c.num) << c.choice << " " << c.hostNum << "/" << c.hostDen;
        EXPECT_EQ (read.denominator, c.den) << c.choice << " " << c.hostNum << "/" << c.hostDen;
    }
}

TEST (MidiFileExport, MelodyVelocityAndPitchAreLimitedNeverWrapped)
{
    auto p = offlinetest::makeSettledProcessor();
    using offlinetest::melodyNote;
    // The values lie on and beyond the limits: pitch 130 must become 127 and -3 become 0,
    // velocities 0 and -5 become 1, and 200 and 256 become 127. Keeping only the low seven bits
    // would turn pitch 130 into 2 and velocity 256 into 0.
    p->melodyEvents = { melodyNote (0.0, 1.0, 60, 0), melodyNote (1.0, 1.0, 130, 200), melodyNote (2.0, 1.0, -3, -5),
                        melodyNote (3.0, 1.0, 64, 256) };
    const auto read = readWithJuce (exportOrFail (*p, false, 2));
    std::vector<Note> expected {
        { 0, 3, 0, 1, 1920, 2880 }, { 0, 3, 60, 1, 0, 960 }, { 0, 3, 64, 127, 2880, 3840 }, { 0, 3, 127, 127, 960, 1920 }
    };
    // The list above is written in pitch order, while the reader sorts by start tick within a
    // track.
    std::sort (expected.begin(), expected.end());
    EXPECT_EQ (read.notes, expected);
    EXPECT_EQ (read.noteOnsWithVelocityZero, 0) << "no note-on may turn into a note-off";
}

TEST (MidiFileExport, EmptyChainStillGivesAFileWithTempoAndMetre)
{
    auto p = offlinetest::makeSettledProcessor();
    p->progression.count = 0;
    const auto single = exportOrFail (*p, false, -1);
    EXPECT_EQ (single.getFileName(), "Chord Progression.mid");
    const auto read = readWithJuce (single);
    EXPECT_EQ (read.trackCount, 1);
    EXPECT_TRUE (read.notes.empty());
    // 500000 microseconds per quarter are 120 beats per minute, the tempo in force as this test
    // sets none.
    EXPECT_EQ (read.tempo, 500000);

    // With no notes in any part, only the track with tempo and metre remains.
    EXPECT_EQ (readWithJuce (exportOrFail (*p, true, -1)).trackCount, 1);
    EXPECT_EQ (exportOrFail (*p, false, 3).getFileName(), "Drums - Chord Progression.mid");
}

TEST (MidiFileExport, NameReplacesSharpsAndSlashesAndIsCut)
{
    theory::Progression chain;
    // Appends a slot and raises the count, so it may only be called while count is below maxSlots.
    // A bassSemi of -1 means the chord has no separate bass note.
    const auto add = [&chain] (int degree, int bassSemi, bool rest)
    {
        theory::Slot s;
        s.degree = degree;
        s.bassSemi = bassSemi;
        s.rest = rest;
        chain.slots[(size_t) chain.count++] = s;
    };
    add (0, -1, false);
    add (3, -1, true);
    // The bass lies 4 semitones above the key note E, which is G#. In the file name each sharp
    // turns into "s" and the slash into "_", while the rest before it adds nothing.
    add (1, 4, false);
    // E major: E, (rest), F#m/G#.
    EXPECT_EQ (offline::exportFileName (chain, 4, 0, -1), "E Fsm_Gs.mid");
    EXPECT_EQ (offline::exportFileName (chain, 4, 0, 0), "Chords - E Fsm_Gs.mid");

    while (chain.count < theory::maxSlots)
        add (1, 4, false);
    const auto longName = offline::exportFileName (chain, 4, 0, -1);
    // The name is cut to 80 characters before the 4 characters of ".mid" are added, so the
    // extension survives.
    EXPECT_EQ (longName.length(), 84);
    EXPECT_TRUE (longName.endsWith (".mid"));
    EXPECT_FALSE (longName.containsAnyOf ("#/"));
}

TEST (MidiFileExport, DrumsRepeatBetweenExportsWhileChordsAreHumanisedAfresh)
{
    auto p = offlinetest::makeSettledProcessor();
    set (p->param.drumsOn, 1.0f);
    set (p->param.drumComplexity, 0.9f);
    set (p->param.humanize, 1.0f);
    set (p->param.humanizeVel, 1.0f);
    const auto a = readWithJuce (exportOrFail (*p, false, -1)).notes;
    const auto b = readWithJuce (exportOrFail (*p, false, -1)).notes;
    ASSERT_FALSE (withoutTrackAndVelocity (a, { 10 }).empty());
    EXPECT_EQ (withoutTrackAndVelocity (a, { 10 }), withoutTrackAndVelocity (b, { 10 }));
    // The helper has zeroed the velocities, so this difference must show in the notes' pitches or
    // times; changed velocities alone would not satisfy it.
    EXPECT_NE (withoutTrackAndVelocity (a, { 1, 2 }), withoutTrackAndVelocity (b, { 1, 2 }));
}

TEST (MidiFileExport, WritesIntoThePrivateTemporaryFolder)
{
    auto p = offlinetest::makeSettledProcessor();
    const auto file = exportOrFail (*p, false, -1);
    EXPECT_EQ (file.getParentDirectory(), folders::privateTemp());
    struct stat info
    {
    };
    // Must stop the test on failure, because the zeroed struct would pass the permission check
    // below.
    ASSERT_EQ (::stat (file.getParentDirectory().getFullPathName().toRawUTF8(), &info), 0);
    // The mask 077 covers the group's and others' bits: mode 0700 leaves 0, while 0755 would leave
    // 055.
    EXPECT_EQ (info.st_mode & 077, 0u) << "nobody else may read or place files there";
}

//==============================================================================
// Failed writes

TEST (MidiFileWriting, ReadOnlyFolderIsReportedAsAFailure)
{
    const auto folder = readOnlyFolder();
    const auto target = folder.getChildFile ("chain.mid");
    juce::MidiFile file;
    file.setTicksPerQuarterNote (960);
    file.addTrack (offline::metaEvents (120.0, offline::Metre {}));
    juce::String error;
    EXPECT_FALSE (offline::writeMidiFileSafely (file, target, error));
    EXPECT_TRUE (error.isNotEmpty());
    EXPECT_FALSE (target.exists());
}

TEST (MidiFileWriting, StreamErrorKeepsTheUsersFileAndLeavesNoTemporaryFile)
{
    auto p = offlinetest::makeSettledProcessor();
    const auto target = exportOrFail (*p, false, -1);
    juce::MemoryBlock before;
    ASSERT_TRUE (target.loadFileAsData (before));

    set (p->param.velocity, 40.0f); // a different file would be written
    juce::String error;
    // The 14 bytes of the header chunk fit into 20, but the 8-byte head of the first track chunk
    // no longer does, so the write breaks off inside the file. The name is built from the chords
    // and not the velocity, so this export aims at the earlier file.
    const auto failed = offline::exportProgressionMidi (*p, false, -1, &error, failingAfter (20));
    EXPECT_EQ (failed, juce::File()) << "a failed write never returns a file";
    EXPECT_TRUE (error.contains ("failed")) << error;

    juce::MemoryBlock after;
    ASSERT_TRUE (target.loadFileAsData (after));
    EXPECT_EQ (after, before) << "the earlier file is replaced only by a complete one";
    for (const auto& f : target.getParentDirectory().findChildFiles (juce::File::findFiles, false))
        EXPECT_FALSE (f.getFileName().contains ("_temp")) << "left behind: " << f.getFileName();
}
} // namespace midifileexporttest
