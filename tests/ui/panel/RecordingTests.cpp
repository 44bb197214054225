/*
 * Drives recording from the panel end to end: a headless processor is fed blocks of audio, a take
 * is started and stopped with the same toggle, and the message loop is pumped until the delayed
 * finishing step has run. That step closes the take's files and offers a save, which
 * ScriptedDialogs answers inside the call that asks. The tests then look at the disk: which files
 * appeared, which were left alone and which temporary ones are gone. Saved files are read back
 * with soxi and mido as child processes, so those tests need both tools installed.
 */
#include "tests/i18n/LanguageGuard.h"
#include "tests/processor/MidiFileReading.h"
#include "tests/processor/PlaybackHarness.h"
#include "tests/ui/panel/PanelTestSupport.h"
#include "tests/ui/panel/ScriptedDialogs.h"

#include "processor/Folders.h"
#include "processor/Takes.h"
#include "ui/panel/FileMenu.h"
#include "ui/panel/MainPanel.h"
#include "ui/panel/Recording.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace recordingtests
{
using namespace panel;
using deliverable::Kind;
using testsupport::ScriptedDialogs;
using testsupport::utf8;

namespace
{
// Every harness runs at this rate, so lengths in seconds become sample counts by multiplying with
// it: 2.0 * rate is 96000 samples.
constexpr double rate = 48000.0;

// Runs a shell command and returns what it printed.
juce::String run (const juce::StringArray& command)
{
    juce::ChildProcess child;
    // A tool that cannot be started yields a sentence instead of an empty string, so the reason
    // shows up in the failed comparison.
    if (!child.start (command))
        return "(could not run " + command.joinIntoString (" ") + ")";
    // The output is drained before the wait, because a child that fills its pipe would block and
    // never exit. The trim removes the final newline, which lets callers compare with plain text
    // such as "48000".
    auto out = child.readAllProcessOutput();
    child.waitForProcessToFinish (20000);
    return out.trim();
}

juce::String soxi (const char* option, const juce::File& f)
{
    // The options used here are -r for the sample rate, -c for channels, -b for bits per sample
    // and -D for the length in seconds. The path is an argument of its own, so the space in the
    // output folder's name does no harm.
    return run ({ "soxi", option, f.getFullPathName() });
}

// Runs a mido script over a MIDI file (its path is sys.argv[1]) and returns what it printed.
juce::String mido (const char* script, const juce::File& f)
{
    // The script is joined to the import on a single line after a semicolon, so it has to be made
    // of simple statements; a for or if block would be a syntax error. With -c, Python puts the
    // argument after the code into sys.argv[1].
    return run ({ "/usr/bin/python3", "-c", juce::String ("import mido, sys; m = mido.MidiFile(sys.argv[1]); ") + script, f.getFullPathName() });
}

struct RussianTexts
{
    // The guard is a member, so it is constructed before this body runs and is already in place
    // when the language changes.
    RussianTexts() { i18n::uiLanguage.store (i18n::russian); }
    testsupport::LanguageGuard guard;
};

// The application's processor driven block by block, with a panel on it.
struct TakeFixture
{
    TakeFixture() : harness (Kind::application, 512, rate), panel (harness.processor()) {}
    TonvexProcessor& processor() { return harness.processor(); }

    // A note played on the computer keyboard: held from `at` samples into the next block on.
    void playNote (int note)
    {
        // Just a note-on (0x90, velocity 90) is sent and no note-off, so the note is still
        // sounding when a test stops the take.
        harness.block (512, { { 100, 0x90, note, 90, 3 } });
    }

    // The member order matters. The language is set before the panel builds its texts, and the
    // harness exists before the panel that refers to its processor; destruction runs the other
    // way, so the panel goes first.
    RussianTexts texts;
    playtest::Harness harness;
    MainPanel panel;
};

juce::File outputFolder() { return testsupport::emptyTempFolder ("saved takes"); }
} // namespace

//==============================================================================
struct DurationCase
{
    const char* name;
    double seconds, sampleRate;
    const char* expected;
};

class TakeDuration : public ::testing::TestWithParam<DurationCase>
{
};

TEST_P (TakeDuration, ReadsAsMinutesAndSeconds)
{
    const auto& c = GetParam();
    // The seconds are turned into a whole number of samples first: 65.4 s at 48000 Hz is 3139200
    // samples, which must read "1:05".
    EXPECT_EQ (takeDuration ((juce::int64) std::llround (c.seconds * c.sampleRate), c.sampleRate), c.expected);
}

// Minutes are not carried into hours: 3725 s is 62 * 60 + 5, hence "62:05". Half a second already
// counts as 0:01. The row with rate 0 also passes 0 samples, since 10.0 * 0.0 is 0, and must give
// a text rather than divide by the rate.
INSTANTIATE_TEST_SUITE_P (Takes, TakeDuration,
                          ::testing::Values (DurationCase { "SixtyFivePointFour", 65.4, 48000.0, "1:05" },
                                             DurationCase { "Four", 4.0, 44100.0, "0:04" },
                                             DurationCase { "OverAnHour", 3725.0, 48000.0, "62:05" },
                                             DurationCase { "HalfSecondRoundsToEven", 0.5, 48000.0, "0:01" },
                                             DurationCase { "UnknownRate", 10.0, 0.0, "0:00" }),
                          [] (const auto& info)
                          { return std::string (info.param.name); });

//==============================================================================
TEST (PanelTakes, ATakeRecordsStopsOffersItsSaveAndSavesTheWavTheMidiAndTheStemsThatSounded)
{
    TakeFixture f;
    ScriptedDialogs dialogs;
    const auto folder = outputFolder();
    // The extension is deliberately not .wav: the save has to turn this name into "My take.wav"
    // and put "My take.mid" beside it.
    dialogs.answer = folder.getChildFile ("My take.aiff");
    auto& p = f.processor();

    toggleRecording (f.panel);
    ASSERT_TRUE (p.recordingArmed.load());
    ASSERT_TRUE (p.ownPlaying.load()) << "a take plays the chain";
    EXPECT_TRUE (f.panel.actions.isRecording());
    f.playNote (64); // held through the stop
    f.harness.run ((juce::int64) (2.0 * rate));

    toggleRecording (f.panel);
    EXPECT_FALSE (p.recordingArmed.load());
    EXPECT_FALSE (p.ownPlaying.load());
    // The finishing step waits for the message loop, so the checks from here to the pump see the
    // state between the stop and the save.
    EXPECT_TRUE (f.panel.recordStopPending);
    EXPECT_FALSE (f.panel.isIdle()) << "the panel is not rebuilt while the take's save waits";
    EXPECT_TRUE (f.panel.recordButton.getButtonText().startsWith (utf8 ("■  Стоп")));

    toggleRecording (f.panel); // a press within the tail's time
    EXPECT_FALSE (p.recordingArmed.load()) << "a press right after a stop starts nothing";

    // The held note ends at the stop, with the length it sounded.
    const auto played = std::find_if (p.recordedMidi.begin(), p.recordedMidi.end(), [] (const auto* e)
                                      { return e->message.isNoteOn() && e->message.getChannel() == 4; });
    // Both pointers are asserted before use: the first shows that the note was recorded at all,
    // the second that the stop gave the still held note an ending.
    ASSERT_NE (played, p.recordedMidi.end());
    ASSERT_NE ((*played)->noteOffObject, nullptr);
    // The time stamps count quarter notes: two seconds at 120 bpm are 4 of them, and the limit of
    // 3.5 leaves some slack.
    EXPECT_GT ((*played)->noteOffObject->message.getTimeStamp() - (*played)->message.getTimeStamp(), 3.5) << "two seconds at 120 bpm";

    f.harness.run ((juce::int64) (0.5 * rate)); // the tail
    // The tail has two clocks. Its sound comes from the blocks run above, while the closing of the
    // files is timed by the message loop; the extra 300 ms let the delayed step and the scripted
    // save finish.
    testsupport::pumpMessages (takes::tailMs + 300);
    EXPECT_FALSE (f.panel.recordStopPending);
    EXPECT_FALSE (takeWritersOpen (p));
    ASSERT_EQ (dialogs.titles.size(), 1);
    EXPECT_EQ (dialogs.titles[0], utf8 ("Сохранить запись (аудио WAV и MIDI рядом)"));
    EXPECT_EQ (dialogs.initials[0].getFileName(), utf8 ("Запись Quellory.wav"));

    const auto wav = folder.getChildFile ("My take.wav");
    const auto mid = folder.getChildFile ("My take.mid");
    ASSERT_TRUE (wav.existsAsFile()) << "another extension is saved as .wav";
    EXPECT_EQ (soxi ("-r", wav), "48000");
    EXPECT_EQ (soxi ("-c", wav), "2");
    EXPECT_EQ (soxi ("-b", wav), "24");
    const double seconds = soxi ("-D", wav).getDoubleValue();
    // The length adds up from the blocks run: 512 samples with the note, 2 s of take and 0.5 s of
    // tail make about 2.51 s. A file without its tail would stay near 2.01 s and fail here.
    EXPECT_GT (seconds, 2.4) << "the take and its tail";
    EXPECT_LT (seconds, 3.0);

    ASSERT_TRUE (mid.existsAsFile());
    // The type is tested first because meta messages have no velocity or channel. A note-on with
    // velocity 0 is a note-off and is not counted. mido numbers channels from 0, so its 3 is the
    // channel 4 that JUCE reported above.
    const auto notes = mido ("print(sum(1 for t in m.tracks for x in t if x.type == 'note_on' and x.velocity > 0 and x.channel == 3))", mid);
    EXPECT_EQ (notes, "1") << "the played note, on channel 4";

    // The stems that sounded are beside it; the silent ones are not.
    const char* const stemNames[] { "аккорды", "бас", "мелодия", "ударные" };
    // The names are listed in the order of the stem indices, so a new or moved stem needs the same
    // change in the array.
    for (int stem = 0; stem < takes::stemCount; ++stem)
    {
        // The expectation comes from the peak measured for each stem rather than from a fixed
        // list, so it holds whatever the chain plays. A peak of 0.0001 is -80 dB below full scale;
        // anything quieter counts as silent and gets no file.
        const bool sounded = p.takeWriters.stemPeaks[(size_t) stem].load() >= 0.0001f;
        EXPECT_EQ (folder.getChildFile ("My take" + utf8 (" — ") + utf8 (stemNames[stem]) + ".wav").existsAsFile(), sounded) << stem;
    }

    // After the finishing step a press starts the next take.
    toggleRecording (f.panel);
    EXPECT_TRUE (p.recordingArmed.load());
    toggleRecording (f.panel);
}

TEST (PanelTakes, FilesBesideTheWavAreReplacedOnlyWhenTheUserSaysSo)
{
    TakeFixture f;
    ScriptedDialogs dialogs;
    const auto folder = outputFolder();
    // The chosen WAV does not exist yet, but the MIDI file that would be written beside it does.
    // The save dialog knows nothing of that second file, so the panel has to ask about it itself.
    dialogs.answer = folder.getChildFile ("Song.wav");
    const auto mid = folder.getChildFile ("Song.mid");
    ASSERT_TRUE (mid.replaceWithText ("the user's own MIDI file"));

    toggleRecording (f.panel);
    f.playNote (60);
    f.harness.run ((juce::int64) rate);
    toggleRecording (f.panel);
    testsupport::pumpMessages (takes::tailMs + 300);

    ASSERT_EQ (dialogs.questions.size(), 1);
    EXPECT_TRUE (dialogs.questions[0].contains ("Song.mid"));
    EXPECT_EQ (mid.loadFileAsString(), "the user's own MIDI file") << "nothing is saved when the user declines";
    // Declining cancels the whole save: the WAV is not written either, although nothing stood in
    // its way.
    EXPECT_FALSE (folder.getChildFile ("Song.wav").exists());

    dialogs.replace = true;
    // The take survives a declined save, so it can be offered again without recording anew; the
    // scripted answer is still Song.wav.
    chooseSaveAudio (f.panel);
    EXPECT_TRUE (folder.getChildFile ("Song.wav").existsAsFile());
    EXPECT_NE (mid.loadFileAsString(), "the user's own MIDI file");
    // Format 1 is the MIDI file layout with several tracks played together.
    EXPECT_EQ (midireading::readWithJuce (mid).format, 1);
}

TEST (PanelTakes, ATakeWithoutAudioOffersTheMidiAlone)
{
    TakeFixture f;
    ScriptedDialogs dialogs;
    auto& p = f.processor();
    toggleRecording (f.panel);
    f.playNote (60);
    // The take files are closed at once: as if no audio device ran during the take.
    p.stopTakeWriters();
    // The frame count is cleared after the files are closed, so the stop finds a take that has
    // notes but no audio.
    p.takeWriters.mixFramesWritten = 0;
    toggleRecording (f.panel);
    testsupport::pumpMessages (takes::tailMs + 300);
    ASSERT_EQ (dialogs.titles.size(), 1);
    EXPECT_EQ (dialogs.titles[0], utf8 ("Сохранить запись как MIDI"));
    EXPECT_EQ (dialogs.initials[0].getFileName(), utf8 ("Запись Quellory.mid"));
}

TEST (PanelTakes, ThePluginNeverRecords)
{
    RussianTexts texts;
    // TakeFixture always builds the application, so the plugin kind needs a harness of its own.
    // Both ways into recording are tried, the button's toggle and the File menu item.
    playtest::Harness h (Kind::plugin, 512, rate);
    MainPanel panel (h.processor());
    toggleRecording (panel);
    handleFileMenu (panel, recordItem);
    EXPECT_FALSE (h.processor().recordingArmed.load());
    EXPECT_FALSE (h.processor().ownPlaying.load());
}

TEST (PanelTakes, TheWritersCloseAfterTheTailEvenWhenThePanelIsGone)
{
    RussianTexts texts;
    playtest::Harness h (Kind::application, 512, rate);
    {
        // The inner scope destroys the panel while the stop is still pending, and the processor
        // lives on. Closing the files therefore must not depend on the panel that asked for it.
        MainPanel panel (h.processor());
        toggleRecording (panel);
        h.run ((juce::int64) rate / 2);
        toggleRecording (panel);
        ASSERT_TRUE (takeWritersOpen (h.processor())) << "the tail is still being written";
    } // the panel is rebuilt, say for another language
    testsupport::pumpMessages (takes::tailMs + 600);
    EXPECT_FALSE (takeWritersOpen (h.processor()));
}

//==============================================================================
namespace
{
// The WAV files in the processor's take folder.
juce::StringArray takeFilesOnDisk()
{
    // The whole folder is listed, not the files of one take, so the exact counts in the tests
    // below hold only while no other take has files there.
    juce::StringArray names;
    for (const auto& f : folders::takes().findChildFiles (juce::File::findFiles, false, "*.wav"))
        names.add (f.getFileName());
    return names;
}
} // namespace

enum class TakeEnd
{
    saved, // the save offered after the take is answered
    withoutAudio, // no audio device ran: the files hold nothing
    cancelledThenProcessorGone, // the save is declined; then the application quits
};

struct TakeEndCase
{
    const char* name;
    TakeEnd end;
};

class TakeFilesGo : public ::testing::TestWithParam<TakeEndCase>
{
};

// A take's five files (1.4 MB a second) stay only while the take can still be saved from them.
TEST_P (TakeFilesGo, OnceTheTakeIsSavedOrCanNoLongerBe)
{
    const auto end = GetParam().end;
    RussianTexts texts;
    ScriptedDialogs dialogs;
    const auto folder = outputFolder();
    // In the other two cases the answer stays an empty file, which ScriptedDialogs hands on as a
    // cancelled dialog.
    if (end == TakeEnd::saved)
        dialogs.answer = folder.getChildFile ("Kept.wav");
    // Both objects are held by pointer so that the last case can destroy them in the middle of the
    // test, the panel before the processor it refers to.
    auto harness = std::make_unique<playtest::Harness> (Kind::application, 512, rate);
    auto panel = std::make_unique<MainPanel> (harness->processor());
    auto& p = harness->processor();

    toggleRecording (*panel);
    harness->block (512, { { 100, 0x90, 60, 90, 3 } });
    if (end == TakeEnd::withoutAudio)
    {
        p.stopTakeWriters();
        p.takeWriters.mixFramesWritten = 0;
    }
    else
        harness->run ((juce::int64) rate);
    // One file for the mix and one for each stem, five in all. They are there even in the case
    // without audio, where they were closed before any further block ran.
    EXPECT_EQ (takeFilesOnDisk().size(), 1 + takes::stemCount) << "the take is written to disk";
    toggleRecording (*panel);
    harness->run ((juce::int64) (0.5 * rate));
    testsupport::pumpMessages (takes::tailMs + 300);
    ASSERT_FALSE (takeWritersOpen (p));
    // This holds for the case without audio too, where the offer is for the notes alone.
    ASSERT_EQ (dialogs.titles.size(), 1) << "a save was offered";

    if (end == TakeEnd::saved)
    {
        ASSERT_TRUE (folder.getChildFile ("Kept.wav").existsAsFile());
        // About 1.5 s of stereo 24-bit sound at 48 kHz is roughly 435000 bytes (72512 frames of 6
        // bytes), so a copy cut short when the take's files were deleted would fall below this
        // limit.
        EXPECT_GT (folder.getChildFile ("Kept.wav").getSize(), 100000) << "the user's copy is whole";
        EXPECT_FALSE (fileMenuState (*panel).takeAudioSaveable) << "nothing is left to save again";
        EXPECT_TRUE (fileMenuState (*panel).takeMidiSaveable) << "the notes stay";
    }
    if (end == TakeEnd::cancelledThenProcessorGone)
    {
        EXPECT_EQ (takeFilesOnDisk().size(), 1 + takes::stemCount) << "a declined save can be made later from the File menu";
        EXPECT_TRUE (fileMenuState (*panel).takeAudioSaveable);
        // The reference p is dead once the harness is reset, so nothing after this may use it.
        panel.reset();
        harness.reset();
    }
    // The case without audio has no branch above: its files must already be gone after the
    // finishing step, as there is no sound to save from them.
    EXPECT_EQ (takeFilesOnDisk(), juce::StringArray()) << "in " << folders::takes().getFullPathName();
}

INSTANTIATE_TEST_SUITE_P (PanelTakes, TakeFilesGo,
                          ::testing::Values (TakeEndCase { "Saved", TakeEnd::saved },
                                             TakeEndCase { "WithoutAudio", TakeEnd::withoutAudio },
                                             TakeEndCase { "CancelledThenTheProcessorGoes", TakeEnd::cancelledThenProcessorGone }),
                          [] (const auto& info)
                          { return std::string (info.param.name); });

//==============================================================================
namespace
{
enum class Save
{
    takeAudio,
    takeMidi,
    chain
};

// The panel asks only when it changes the name the user typed and the changed name exists. "Song"
// becomes "Song.wav", which the system's dialog never saw, so the panel asks; "Song.wav" typed in
// full was already confirmed there, and a second question would be one too many.
struct ReplaceCase
{
    const char* name;
    Save save;
    const char* answer; // what the user typed in the save dialog
    const char* existing; // a file already in the folder, or none
    bool asks;
    const char* written; // the file the save writes
};

class SaveDialogReplacing : public ::testing::TestWithParam<ReplaceCase>
{
};

// chooseSaveRecording is the save of the take's notes as MIDI; the take's sound goes through
// chooseSaveAudio.
void runSave (MainPanel& panel, Save save)
{
    if (save == Save::takeAudio)
        chooseSaveAudio (panel);
    else if (save == Save::takeMidi)
        chooseSaveRecording (panel);
    else
        chooseSaveChain (panel);
}
} // namespace

TEST_P (SaveDialogReplacing, AsksAboutAFileTheChosenNameBecomesOnlyWhenItExists)
{
    const auto& c = GetParam();
    TakeFixture f;
    ScriptedDialogs dialogs; // cancels the save offered after the take
    auto& p = f.processor();
    {
        // The chain is shared with the processor, so it is written under its lock, and the braces
        // release the lock before recording starts. Two slots give the chain save something to
        // write; the other saves use the take.
        const juce::SpinLock::ScopedLockType lock (p.progressionLock);
        p.progression.count = 2;
        p.progression.slots[0].degree = 0;
        p.progression.slots[1].degree = 4;
    }
    toggleRecording (f.panel);
    f.playNote (60);
    f.harness.run ((juce::int64) rate);
    toggleRecording (f.panel);
    f.harness.run ((juce::int64) (0.5 * rate));
    testsupport::pumpMessages (takes::tailMs + 300);
    ASSERT_FALSE (takeWritersOpen (p));
    // The offer made after the take was cancelled but its title was noted, so the list is emptied
    // to count just the dialogs of the save under test.
    dialogs.titles.clear();

    const auto folder = outputFolder();
    // An empty juce::File stands for "no file in the way", and the check below then creates
    // nothing.
    const auto existing = c.existing != nullptr ? folder.getChildFile (c.existing) : juce::File();
    if (existing != juce::File())
        ASSERT_TRUE (existing.replaceWithText ("the user's own file"));
    dialogs.answer = folder.getChildFile (c.answer);

    runSave (f.panel, c.save);
    ASSERT_EQ (dialogs.titles.size(), 1);
    const auto written = folder.getChildFile (c.written);
    if (c.asks)
    {
        ASSERT_EQ (dialogs.questions.size(), 1);
        EXPECT_TRUE (dialogs.questions[0].contains (c.existing)) << dialogs.questions[0];
        EXPECT_EQ (existing.loadFileAsString(), "the user's own file") << "nothing is replaced when the user declines";

        dialogs.replace = true;
        runSave (f.panel, c.save);
        // The questions add up over both runs: the declined one and the accepted one make 2.
        EXPECT_EQ (dialogs.questions.size(), 2);
        EXPECT_NE (existing.loadFileAsString(), "the user's own file");
    }
    else
        EXPECT_TRUE (dialogs.questions.isEmpty()) << dialogs.questions.joinIntoString ("|");
    EXPECT_TRUE (written.existsAsFile());
    // The text put in the user's file is 19 bytes long, so more than 20 shows that it was really
    // replaced, also in the cases where no question is asked.
    EXPECT_GT (written.getSize(), 20) << "a real file, not the user's";
}

INSTANTIATE_TEST_SUITE_P (
    Cases, SaveDialogReplacing,
    ::testing::Values (
        ReplaceCase { "TakeTypedWithoutExtensionOverAWav", Save::takeAudio, "Song", "Song.wav", true, "Song.wav" },
        ReplaceCase { "TakeTypedWithAnotherExtensionOverAWav", Save::takeAudio, "Song.aiff", "Song.wav", true, "Song.wav" },
        ReplaceCase { "TakeTypedWithoutExtensionOverNothing", Save::takeAudio, "Song", nullptr, false, "Song.wav" },
        ReplaceCase { "TakeChosenAsTheWavTheDialogAskedAbout", Save::takeAudio, "Song.wav", "Song.wav", false, "Song.wav" },
        ReplaceCase { "TakesMidiTypedWithoutExtensionOverAMid", Save::takeMidi, "Song", "Song.mid", true, "Song.mid" },
        ReplaceCase { "TakesMidiTypedWithoutExtensionOverNothing", Save::takeMidi, "Song", nullptr, false, "Song.mid" },
        ReplaceCase { "TakesMidiChosenAsTheMidTheDialogAskedAbout", Save::takeMidi, "Song.mid", "Song.mid", false, "Song.mid" },
        ReplaceCase { "ChainTypedWithoutExtensionOverAMid", Save::chain, "Chain", "Chain.mid", true, "Chain.mid" },
        ReplaceCase { "ChainTypedWithoutExtensionOverNothing", Save::chain, "Chain", nullptr, false, "Chain.mid" }),
    [] (const auto& info)
    { return std::string (info.param.name); });

//==============================================================================
TEST (ChainMidiFile, SavedWithAnyExtensionAsAMidFileThatReplacesTheOldOneWhole)
{
    // Calls the writing function directly, with no panel or dialog, so no question can be asked
    // and an existing Chain.mid is simply replaced.
    playtest::Harness h (Kind::application, 512, rate);
    auto& p = h.processor();
    {
        const juce::SpinLock::ScopedLockType lock (p.progressionLock);
        p.progression.count = 2;
        p.progression.slots[0].degree = 0;
        p.progression.slots[1].degree = 4;
    }
    const auto folder = outputFolder();
    const auto target = folder.getChildFile ("Chain.mid");
    ASSERT_TRUE (target.replaceWithText ("an older file"));

    juce::String error;
    ASSERT_TRUE (saveChainMidi (p, folder.getChildFile ("Chain.txt"), error)) << error;
    // mido raises an error on a file that is not MIDI, so remains of the old text would give a
    // traceback here instead of "True".
    const auto tracks = mido ("print(sum(1 for t in m.tracks for x in t if x.type == 'note_on' and x.velocity > 0) > 0)", target);
    EXPECT_EQ (tracks, "True");
    EXPECT_FALSE (folder.getChildFile ("Chain.txt").exists());
}
} // namespace recordingtests
