/*
 * Drives the main panel by calling its timer callback directly and then reads the widgets the
 * callback has refreshed. A typical test builds an editor around a processor, writes processor
 * state (parameters, atomics, or the chain and history under their locks), ticks, and compares
 * captions, toggles, visibility or alpha. State is therefore written before the tick and read
 * after it, and locks are released in between, because the callback works on the same data. The
 * update link tests set the environment before the fixture exists, because the panel picks the
 * answer up from there.
 */
#include "tests/ui/panel/PanelTestSupport.h"

#include "i18n/Translate.h"
#include "processor/TonvexProcessor.h"
#include "ui/look/UpdateCheck.h"
#include "ui/palettes/ChordLabels.h"
#include "ui/palettes/ProcessorKey.h"

namespace paneltimertests
{
using namespace panel;
using testsupport::degreeSlot;
using testsupport::EditorFixture;
using testsupport::ProcessorFixture;

namespace
{
void setParameter (TonvexProcessor& processor, const char* id, float value)
{
    auto* parameter = processor.parameters.getParameter (id);
    // A fatal assertion leaves just this helper: with an unknown id nothing is written and the
    // failure is recorded, but the calling test runs on.
    ASSERT_NE (parameter, nullptr) << id;
    // The host-facing setter takes a normalised 0 to 1 value, so callers pass the parameter's own
    // units, such as 2.0f for a metre choice, and the conversion happens here.
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

// Calls the callback synchronously, so a test knows exactly how many ticks have passed and needs
// no running message loop. Several ticks are for work that the panel does not do on each one.
void ticks (MainPanel& panel, int count)
{
    for (int i = 0; i < count; ++i)
        panel.timerCallback();
}

// The reference points into the fixture's editor, so it must not outlive the fixture or a rebuild
// of the editor, which makes a new panel.
MainPanel& panelOf (EditorFixture& f) { return *f.editor->getPanel(); }
} // namespace

//==============================================================================
// The record button's running time

struct RecordingCase
{
    const char* name;
    // May be fractional or negative: fractions are dropped, not rounded (59.99 gives 0:59), and
    // values below zero count as zero.
    double seconds;
    // Minutes are not split into hours and grow past two digits: 7201.5 s is 7201 whole seconds,
    // or 120 * 60 + 1, hence 120:01.
    const char* clock;
};

// GoogleTest finds this operator by argument-dependent lookup, so it has to stay in the namespace
// of RecordingCase; failures then print the case name instead of raw bytes.
std::ostream& operator<< (std::ostream& os, const RecordingCase& c) { return os << c.name; }

class RecordingCaption : public ::testing::TestWithParam<RecordingCase>
{
};

// The row names become part of the test names, so they must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P (Times, RecordingCaption,
                          ::testing::Values (RecordingCase { "Start", 0.0, "0:00" }, RecordingCase { "AlmostAMinute", 59.99, "0:59" },
                                             RecordingCase { "SixtyFive", 65.0, "1:05" }, RecordingCase { "TenMinutes", 600.0, "10:00" },
                                             RecordingCase { "TwoHours", 7201.5, "120:01" }, RecordingCase { "NegativeIsZero", -3.0, "0:00" }),
                          [] (const auto& row)
                          { return std::string (row.param.name); });

TEST_P (RecordingCaption, ShowsMinutesAndTwoDigitSeconds)
{
    // The clock follows the translated stop label after two spaces, so the expected text holds in
    // whatever language is active.
    EXPECT_EQ (MainPanel::recordingCaption (GetParam().seconds), i18n::translate ("■  Стоп") + "  " + GetParam().clock);
}

TEST (PanelRecordButton, CountsTheMixFramesWrittenAtTheSampleRate)
{
    EditorFixture f (ProcessorFixture::Build::application);
    auto& panel = panelOf (f);
    auto& processor = panel.processor;
    // Sets the rate the panel divides by without preparing any audio. A frame count means nothing
    // as time until this is known.
    processor.setRateAndBufferSizeDetails (48000.0, 512);
    EXPECT_EQ (panel.recordButton.getButtonText(), i18n::translate ("●  Запись"));

    processor.recordingArmed.store (true);
    // 65 * 48000 + 100 is 3,120,100 frames, about 65.002 s at 48 kHz. The extra 100 frames show
    // that a started second is not counted, so the caption is that of 65.0.
    processor.takeWriters.mixFramesWritten.store (65 * 48000 + 100);
    panel.timerCallback();
    EXPECT_EQ (panel.recordButton.getButtonText(), MainPanel::recordingCaption (65.0));
    EXPECT_TRUE (panel.recordButton.getToggleState());

    // A stopped take still waiting for its save keeps the clock.
    processor.recordingArmed.store (false);
    // The frame count is untouched, so the clock still reads 1:05 although recording is no longer
    // armed. Clearing this flag is what brings the idle caption back on the next tick.
    panel.recordStopPending = true;
    panel.timerCallback();
    EXPECT_TRUE (panel.recordButton.getButtonText().endsWith ("1:05"));
    panel.recordStopPending = false;
    panel.timerCallback();
    EXPECT_EQ (panel.recordButton.getButtonText(), i18n::translate ("●  Запись"));
    EXPECT_FALSE (panel.recordButton.getToggleState());
}

//==============================================================================
// Chords played on the white keys

TEST (PanelWhiteKeys, WithAddOnEveryChordJoinsTheChainInTheOrderPlayed)
{
    EditorFixture f;
    auto& panel = panelOf (f);
    auto& p = panel.processor;
    {
        // The inner scope matters: a JUCE SpinLock is not re-entrant, and the timer callback below
        // edits this same chain, so the lock has to be gone by then.
        const juce::SpinLock::ScopedLockType lock (p.progressionLock);
        p.progression = testsupport::chainOf ({ degreeSlot (0) });
    }
    setParameter (p, params::id::whiteChords, 1.0f);
    setParameter (p, params::id::whiteChordsAdd, 1.0f);
    // All three chords wait in the queue before one tick, which shows that a single callback
    // drains it rather than taking one chord per tick.
    for (int degree : { 3, 4, 1 })
        ASSERT_TRUE (p.whiteChordFifo.push (degreeSlot (degree)));
    panel.timerCallback();

    const auto chain = chords::copyOfChain (p);
    // One chord was there and three were played, so slot 0 keeps the original and slots 1 to 3
    // hold 3, 4 and 1 in playing order. The last of them is also the one marked.
    ASSERT_EQ (chain.count, 4);
    EXPECT_EQ (chain.slots[1].degree, 3);
    EXPECT_EQ (chain.slots[2].degree, 4);
    EXPECT_EQ (chain.slots[3].degree, 1);
    EXPECT_EQ (panel.whiteKeyDegree, 1);
    EXPECT_EQ (p.whiteChordFifo.size(), 0);
    EXPECT_EQ (panel.paletteView.soundingDegree, 1) << "the chord played on the keys is the one that sounds";
    EXPECT_EQ (panel.paletteView.soundingType, 0);
}

TEST (PanelWhiteKeys, WithAddOffOnlyTheLastChordIsMarked)
{
    EditorFixture f;
    auto& panel = panelOf (f);
    auto& p = panel.processor;
    // Compared with the count afterwards, so the test does not depend on the chain a new processor
    // starts with.
    const int before = chords::copyOfChain (p).count;
    setParameter (p, params::id::whiteChords, 1.0f);
    setParameter (p, params::id::whiteChordsAdd, 0.0f);
    // Both chords are taken in one tick, and the later one wins: 5 leaves no mark and 2 stays.
    for (int degree : { 5, 2 })
        ASSERT_TRUE (p.whiteChordFifo.push (degreeSlot (degree)));
    panel.timerCallback();
    EXPECT_EQ (chords::copyOfChain (p).count, before);
    EXPECT_EQ (panel.whiteKeyDegree, 2);
    EXPECT_EQ (panel.paletteView.soundingDegree, 2);
    EXPECT_TRUE (panel.whiteChordsAddToggle.isEnabled());

    // Switching the white-key chords off clears the mark and disables "add" on the next tick.
    setParameter (p, params::id::whiteChords, 0.0f);
    panel.timerCallback();
    // -1 stands for no degree; 0 would not do, because it is the first degree.
    EXPECT_EQ (panel.whiteKeyDegree, -1);
    EXPECT_FALSE (panel.whiteChordsAddToggle.isEnabled());
    EXPECT_NE (panel.paletteView.soundingDegree, 2);
}

//==============================================================================
// Key hint, sections, metre, dimming

TEST (PanelKeyHint, NamesTheKeyInForceAtTheSelectedSlotOnlyWhereItDiffers)
{
    EditorFixture f;
    auto& panel = panelOf (f);
    auto& p = panel.processor;
    setParameter (p, params::id::key, 0.0f);
    setParameter (p, params::id::mode, 0.0f);
    {
        const juce::SpinLock::ScopedLockType lock (p.progressionLock);
        // The middle chord changes the key to 9 in mode 1 and the third carries no change of its
        // own. Selecting the third shows that a change stays in force for the chords after it.
        p.progression = testsupport::chainOf ({ degreeSlot (0), testsupport::withKeyChange (degreeSlot (0), 9, 1), degreeSlot (3) });
    }
    panel.setPage (0);
    p.selectedSlot = 2;
    panel.timerCallback();
    EXPECT_EQ (panel.keyContextLabel.getText(), i18n::translate ("Здесь тональность:") + " " + chords::keyDisplayName (9, 1));
    EXPECT_TRUE (panel.keyContextLabel.isVisible());

    // The first chord comes before the change, so its key equals the key and mode parameters and
    // the hint has nothing to add.
    p.selectedSlot = 0;
    panel.timerCallback();
    EXPECT_TRUE (panel.keyContextLabel.getText().isEmpty());
    EXPECT_FALSE (panel.keyContextLabel.isVisible());
}

TEST (PanelSectionSwitch, ClampsTheSelectionToTheNewChainAndTogglesItsButton)
{
    EditorFixture f;
    auto& panel = panelOf (f);
    auto& p = panel.processor;
    {
        const juce::SpinLock::ScopedLockType lock (p.progressionLock);
        p.progression = testsupport::chainOf ({ degreeSlot (0), degreeSlot (4) });
    }
    // Plays the part of a switch to a shorter chain: slot 6 and mask 0b101 (slots 0 and 2) are
    // left over, while the chain has only slots 0 and 1. The tick pulls the slot down to count - 1
    // = 1 and empties the mask, which could otherwise name a missing slot.
    p.selectedSlot = 6;
    p.selectedSlotsMask = 0b101;
    p.activeVariant.store (1);
    p.variantSwitchCount.fetch_add (1);
    panel.timerCallback();
    EXPECT_EQ (p.selectedSlot.load(), 1);
    EXPECT_EQ (p.selectedSlotsMask.load(), 0u);
    EXPECT_FALSE (panel.sectionButtons[0].getToggleState());
    EXPECT_TRUE (panel.sectionButtons[1].getToggleState());
}

TEST (PanelMetre, TheApplicationTurnsAutoToTheFirstMetreWithinEightTicks)
{
    EditorFixture f (ProcessorFixture::Build::application);
    auto& panel = panelOf (f);
    setParameter (panel.processor, params::id::timeSig, 0.0f);
    // The correction need not come on the first tick, so the test allows eight before it reads the
    // raw parameter value.
    ticks (panel, 8);
    EXPECT_EQ ((int) panel.processor.param.timeSig->load(), 1);
}

TEST (PanelMetre, ThePluginNotesTheHostsMetreBesideAnAutoBox)
{
    EditorFixture f;
    auto& panel = panelOf (f);
    auto& p = panel.processor;
    // Stands in for what a host would report. The parameter itself stays at 0, and the metre
    // appears as a note beside the box.
    p.hostTimeSigNumerator.store (6);
    p.hostTimeSigDenominator.store (8);
    setParameter (p, params::id::timeSig, 0.0f);
    ticks (panel, 8);
    EXPECT_EQ ((int) p.param.timeSig->load(), 0) << "the plug-in keeps following its host";
    EXPECT_EQ (panel.timeSigNote, "6/8");
    // A metre chosen by the user makes the host's one irrelevant, so the note goes on the very
    // next tick.
    setParameter (p, params::id::timeSig, 2.0f);
    panel.timerCallback();
    EXPECT_TRUE (panel.timeSigNote.isEmpty());
}

TEST (PanelDimming, SwitchedOffMelodyAndDrumsGroupsAreDimmed)
{
    EditorFixture f (ProcessorFixture::Build::application);
    auto& panel = panelOf (f);
    auto& p = panel.processor;
    setParameter (p, params::id::autoMelody, 0.0f);
    setParameter (p, params::id::drumsOn, 1.0f);
    panel.timerCallback();
    // JUCE keeps a component's alpha in eight bits: 0.45 * 255 = 114.75 becomes 115 and reads back
    // as about 0.451, hence the tolerance. Full opacity survives exactly.
    EXPECT_NEAR (panel.melRhythmBox.getAlpha(), 0.45f, 0.01f);
    EXPECT_NEAR (panel.melComplexityLabel.getAlpha(), 0.45f, 0.01f);
    EXPECT_FLOAT_EQ (panel.drumKitBox.getAlpha(), 1.0f);

    setParameter (p, params::id::autoMelody, 1.0f);
    setParameter (p, params::id::drumsOn, 0.0f);
    panel.timerCallback();
    EXPECT_FLOAT_EQ (panel.melRhythmBox.getAlpha(), 1.0f);
    EXPECT_NEAR (panel.drumVolumeLabel.getAlpha(), 0.45f, 0.01f);
}

TEST (PanelExplore, TheConstellationControlsFollowTheProcessor)
{
    EditorFixture f;
    auto& panel = panelOf (f);
    auto& p = panel.processor;
    p.exploreState.genre = 3;
    p.exploreState.mood = 7; // beyond the list: the last mood
    // Set to the opposite of what the toggle shows, so the check below cannot pass unless the tick
    // really copies it.
    p.exploreState.dynamic = !panel.exploreView.dynamicToggle.getToggleState();
    panel.exploreView.playedNode = 5;
    panel.timerCallback();
    // Combo ids run one above the indices, since JUCE reserves id 0 for no selection: genre 3
    // becomes id 4. Mood 7 is first limited to the last index, 2, which becomes id 3.
    EXPECT_EQ (panel.exploreView.genreCombo.getSelectedId(), 4);
    EXPECT_EQ (panel.exploreView.moodCombo.getSelectedId(), 3);
    EXPECT_EQ (panel.exploreView.dynamicToggle.getToggleState(), p.exploreState.dynamic);
    EXPECT_EQ (panel.exploreView.playedNode, -1) << "a changed map forgets the node played";
}

TEST (PanelUndo, TheButtonsAreEnabledOnlyWhereTheHistoryLeads)
{
    EditorFixture f;
    auto& panel = panelOf (f);
    auto& p = panel.processor;
    {
        const juce::ScopedLock lock (p.stateLock);
        // Three entries with the index on the last one: there is something to undo and nothing to
        // redo.
        p.undoHistory.assign (3, juce::MemoryBlock ("x", 1));
        p.undoIndex = 2;
    }
    // Moves the counter close to the tick on which the slower work comes round, so one callback is
    // enough where the metre tests make eight.
    panel.tickCount = 7;
    // The debounced undo step may add an entry of the state it sees; the buttons follow whatever the
    // history holds after it.
    panel.timerCallback();
    // The expected button states are worked out from a snapshot taken under the lock after the
    // tick, not from the values set above. With index 2 of 3 entries, undo is on (2 > 0) and redo
    // is off (3 < 3 fails).
    int index = 0, entries = 0;
    {
        const juce::ScopedLock lock (p.stateLock);
        index = p.undoIndex;
        entries = (int) p.undoHistory.size();
    }
    EXPECT_EQ (panel.undoButton.isEnabled(), index > 0);
    EXPECT_EQ (panel.redoButton.isEnabled(), index + 1 < entries);
    EXPECT_TRUE (panel.undoButton.isEnabled());

    {
        const juce::ScopedLock lock (p.stateLock);
        // Goes to the oldest entry for the opposite case. If the tick leaves the history alone,
        // undo is off and redo is on, since 1 < 3.
        p.undoIndex = 0;
    }
    panel.tickCount = 7;
    panel.timerCallback();
    {
        const juce::ScopedLock lock (p.stateLock);
        index = p.undoIndex;
        entries = (int) p.undoHistory.size();
    }
    EXPECT_EQ (panel.undoButton.isEnabled(), index > 0);
    EXPECT_EQ (panel.redoButton.isEnabled(), index + 1 < entries);
}

TEST (PanelPlayButton, TheCaptionFollowsThePanelsOwnPlayback)
{
    EditorFixture f;
    auto& panel = panelOf (f);
    // Only the flag is raised and no audio runs; the caption depends on this flag alone in the
    // test.
    panel.processor.ownPlaying.store (true);
    panel.timerCallback();
    EXPECT_EQ (panel.playButton.getButtonText(), i18n::translate ("■  Стоп"));
    EXPECT_TRUE (panel.playButton.getToggleState());
    panel.processor.ownPlaying.store (false);
    panel.timerCallback();
    EXPECT_EQ (panel.playButton.getButtonText(), i18n::translate ("▶  Играть"));
}

//==============================================================================
// The update link in the header

TEST (PanelUpdateLink, ANewerVersionReplacesTheSiteLinkAndStays)
{
    // The fake answer and both preferences must be in place before the fixture is built, because
    // the test neither ticks nor pumps messages and reads the panel as constructed. Marking the
    // guide as seen keeps the first-run tour out of the way.
    setenv ("QL_FAKE_UPDATE", "2.0.0", 1);
    prefs::setAndSave ("guideSeen", true);
    prefs::setAndSave ("updateSkipped", "2.0.0"); // the link shows even for a skipped version
    EditorFixture f;
    auto& panel = panelOf (f);
    EXPECT_TRUE (panel.updateLink.isVisible());
    EXPECT_FALSE (panel.creditLink.isVisible());
    EXPECT_EQ (panel.updateLink.getButtonText(), juce::String::fromUTF8 ("⬆ ") + i18n::translate ("Обновить до") + " 2.0.0");
    EXPECT_EQ (panel.updateLink.getURL().toString (true), updatecheck::siteUrl() + "/#download");
    EXPECT_FALSE (panel.updateOverlay.isVisible()) << "the notice of a skipped version is not offered";
}

TEST (PanelUpdateLink, WithoutNewsTheSiteLinkStays)
{
    // An answer does arrive here, but not one that counts as newer. The ticks give the timer a
    // chance to swap the links, so the check covers more than the state at construction.
    setenv ("QL_FAKE_UPDATE", "1.3.2", 1);
    EditorFixture f;
    auto& panel = panelOf (f);
    ticks (panel, 3);
    EXPECT_FALSE (panel.updateLink.isVisible());
    EXPECT_TRUE (panel.creditLink.isVisible());
}
} // namespace paneltimertests
