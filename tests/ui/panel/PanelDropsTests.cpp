// The main panel as a drop target: which drags it takes, the hover mark, the analysis it starts on
// its worker, what it places when the answer comes, and the side-chain overlay.

#include "tests/analysis/AudioFiles.h"
#include "tests/i18n/LanguageGuard.h"
#include "tests/processor/PlaybackHarness.h"
#include "tests/support/ProcessorFixture.h"
#include "tests/support/Snapshot.h"
#include "tests/support/WaitFor.h"
#include "tests/ui/panel/PanelTestSupport.h"

#include "analysis/FileInput.h"
#include "i18n/Translate.h"
#include "processor/Parameters.h"
#include "ui/palettes/ProcessorKey.h"

#include <gtest/gtest.h>

namespace paneldropstests
{
using namespace panel;
using testsupport::utf8;

namespace
{
// The folder stays between tests and runs. createDirectory also succeeds when it already exists,
// so each helper can call this freely, and files are told apart by name alone.
juce::File workFolder()
{
    auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("drops");
    folder.createDirectory();
    return folder;
}

// A MIDI file of C, G, Am, F, one bar each, `repeats` times at 120 BPM, with a bass line.
juce::File progressionMidi (const char* name, int repeats)
{
    // The first note of each chord is the bass, an octave or more below the others: 48 under 60,
    // 64, 67 for C. The rest stay close together, and neighbouring chords share pitches, such as
    // 67 in C and G.
    const std::vector<std::vector<int>> chords { { 48, 60, 64, 67 }, { 43, 59, 62, 67 }, { 45, 57, 60, 64 }, { 41, 57, 60, 65 } };
    std::vector<std::pair<int, juce::MidiMessage>> events;
    // A bar is 4 * 960 = 3840 ticks, so bar 1 starts at 3840. Notes last 3810 ticks; the gap of 30
    // ends a pitch before the next bar strikes it again, as 67 does from C to G. With 8 repeats
    // this makes 32 bars.
    for (int bar = 0; bar < 4 * repeats; ++bar)
        for (int n : chords[(size_t) bar % 4])
            analysistest::addNote (events, 1, n, 96, bar * 4 * 960, 4 * 960 - 30);
    const auto file = workFolder().getChildFile (name);
    EXPECT_TRUE (analysistest::writeMidi (file, 500000, events));
    return file;
}

// True once the busy name is empty, false when the time limit passes first. Messages are pumped
// inside the condition because the test occupies the message thread, and the panel's answer could
// not be delivered otherwise. It also returns true at once when no analysis was started, so a test
// that needs one to have run checks the busy name beforehand.
bool waitForAnalysis (MainPanel& panel)
{
    return testsupport::waitFor ([&panel]
                                 {
                                     testsupport::pumpMessages (5);
                                     return panel.analysisBusyName.isEmpty(); },
                                 60000);
}

void closeAlerts()
{
    // Counts down because closing a window can take it off the desktop and shift the indices after
    // it.
    for (int i = juce::Desktop::getInstance().getNumComponents(); --i >= 0;)
        if (auto* alert = dynamic_cast<juce::AlertWindow*> (juce::Desktop::getInstance().getComponent (i)))
            alert->exitModalState (0);
    // exitModalState finishes asynchronously: the modal callbacks run from the message loop, so
    // without this pump they would fire in the middle of whatever the test does next.
    testsupport::pumpMessages (20);
}

// Tests take this count before an action and compare it afterwards, so a window that was already
// open does not upset them.
int alertsShowing()
{
    int count = 0;
    for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
        if (dynamic_cast<juce::AlertWindow*> (juce::Desktop::getInstance().getComponent (i)) != nullptr)
            ++count;
    return count;
}

// Parameters hold a normalised 0 to 1 value; this converts it to the parameter's own range, so
// tests can compare keys and BPM directly. The id must belong to an existing parameter.
float plainValue (TonvexProcessor& p, const char* id)
{
    auto* parameter = p.parameters.getParameter (id);
    return parameter->convertFrom0to1 (parameter->getValue());
}

// Each TEST_P below runs once per build, plug-in and application. The guard is a member, so it is
// constructed before SetUp switches the language and destroyed after TearDown.
class PanelDrops : public ::testing::TestWithParam<testsupport::ProcessorFixture::Build>
{
protected:
    void SetUp() override { i18n::uiLanguage.store (i18n::russian); }
    // The editor is a local of the test body and is already gone here, but alert windows sit on
    // the desktop by themselves and would otherwise remain for the next test.
    void TearDown() override { closeAlerts(); }
    testsupport::LanguageGuard language;
};
} // namespace

TEST_P (PanelDrops, TakesOnlyDragsWithAnAnalysableFile)
{
    testsupport::EditorFixture editor (GetParam());
    auto& panel = *editor.editor->getPanel();
    // File drags are judged by extension: none of these paths is created by the test. One suitable
    // file among others is enough, and upper case counts too.
    EXPECT_FALSE (panel.isInterestedInFileDrag ({ "/m/notes.txt" }));
    EXPECT_FALSE (panel.isInterestedInFileDrag ({}));
    EXPECT_TRUE (panel.isInterestedInFileDrag ({ "/m/notes.txt", "/m/X.WAV" }));

    panel.fileDragEnter ({ "/m/X.WAV" }, 10, 10);
    EXPECT_TRUE (panel.fileHover);
    panel.fileDragExit ({ "/m/X.WAV" });
    EXPECT_FALSE (panel.fileHover);

    // A text counts only when it names an existing analysable file.
    const auto song = progressionMidi ("text.mid", 1);
    EXPECT_TRUE (panel.isInterestedInTextDrag (juce::URL (song).toString (false)));
    // Three ways for a text to fail: a folder that exists but is no file, a suitable name with no
    // file behind it, and an existing file of the wrong type.
    EXPECT_FALSE (panel.isInterestedInTextDrag (workFolder().getFullPathName()));
    EXPECT_FALSE (panel.isInterestedInTextDrag ("/m/missing.wav"));
    const auto words = workFolder().getChildFile ("words.txt");
    ASSERT_TRUE (words.replaceWithText ("x"));
    EXPECT_FALSE (panel.isInterestedInTextDrag (words.getFullPathName()));
}

TEST_P (PanelDrops, ADropAnalysesTheFirstAnalysableFileAndPlacesTheResult)
{
    testsupport::EditorFixture editor (GetParam());
    auto& panel = *editor.editor->getPanel();
    auto& p = editor.fixture.processor();
    const auto song = progressionMidi ("Song.MID", 8);
    const auto other = progressionMidi ("other.mid", 2);
    // The same file is analysed directly for reference, so the test checks that the panel places
    // what the analyser finds, whatever key or chords that is.
    const auto expected = audiochords::analyseFile (song);
    ASSERT_TRUE (expected.ok) << expected.error;
    const auto tempoBefore = plainValue (p, params::id::tempo);

    panel.fileDragEnter ({ song.getFullPathName() }, 1, 1);
    // The unsuitable file comes first, so taking simply the first entry of the list would fail
    // here. The busy name is the chosen file's name without its extension.
    panel.filesDropped ({ "/m/notes.txt", song.getFullPathName() }, 1, 1);
    EXPECT_FALSE (panel.fileHover) << "the hover mark goes at the drop";
    EXPECT_EQ (panel.analysisBusyName, "Song");
    EXPECT_FALSE (panel.isIdle()) << "no rebuild while an analysis runs";

    // A second drop meanwhile is ignored without a message.
    panel.filesDropped ({ other.getFullPathName() }, 1, 1);
    EXPECT_EQ (panel.analysisBusyName, "Song");

    ASSERT_TRUE (waitForAnalysis (panel));
    EXPECT_EQ (juce::roundToInt (plainValue (p, params::id::key)), expected.key);
    EXPECT_EQ (juce::roundToInt (plainValue (p, params::id::mode)), expected.mode);
    const auto chain = chords::copyOfChain (p);
    // A result split into parts puts its first part in the open section; one without parts is
    // placed whole.
    const auto& placed = expected.parts.empty() ? expected.progression : expected.parts.front();
    ASSERT_EQ (chain.count, placed.count);
    for (int i = 0; i < chain.count; ++i)
        EXPECT_EQ (theory::describeSlot (chain.slots[(size_t) i]), theory::describeSlot (placed.slots[(size_t) i]));
    // -1 means no slot is selected, so a selection from the old chain does not carry over to the
    // new one.
    EXPECT_EQ (p.selectedSlot.load(), -1);
    if (GetParam() == testsupport::ProcessorFixture::Build::application)
        EXPECT_EQ (plainValue (p, params::id::tempo), (float) placedTempo (expected.tempo));
    else
        EXPECT_EQ (plainValue (p, params::id::tempo), tempoBefore) << "the plug-in follows the host's tempo";

    // After the answer a new drop starts a new analysis.
    closeAlerts();
    // The contrast with the ignored drop above: the same file is accepted now that the busy name
    // has been cleared.
    panel.filesDropped ({ other.getFullPathName() }, 1, 1);
    EXPECT_EQ (panel.analysisBusyName, "other");
    ASSERT_TRUE (waitForAnalysis (panel));

    // Each drop is one line of the drop log.
    juce::StringArray lines;
    lines.addLines (dropLogFile().loadFileAsString());
    lines.removeEmptyStrings();
    // Three lines for three drops: the one ignored during the analysis is logged as well. The
    // exact count also relies on the log holding nothing from earlier tests.
    ASSERT_EQ (lines.size(), 3);
    // The log lists the files as they were dropped, including the unsuitable one. Only the end of
    // the line is compared, which leaves whatever precedes the types open.
    EXPECT_TRUE (lines[0].endsWith ("types: text/uri-list | files: /m/notes.txt; " + song.getFullPathName())) << lines[0];
}

TEST_P (PanelDrops, ADropWithoutAnAnalysableFileSaysSo)
{
    testsupport::EditorFixture editor (GetParam());
    auto& panel = *editor.editor->getPanel();
    const auto shown = alertsShowing();
    panel.filesDropped ({ "/m/notes.txt" }, 1, 1);
    EXPECT_TRUE (panel.analysisBusyName.isEmpty());
    // Without a display the alert is not counted; the empty busy name above is then the whole
    // check.
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr)
        EXPECT_EQ (alertsShowing(), shown + 1);
}

TEST_P (PanelDrops, AnUnreadableFileLeavesEverythingAsItWas)
{
    testsupport::EditorFixture editor (GetParam());
    auto& panel = *editor.editor->getPanel();
    auto& p = editor.fixture.processor();
    const auto before = chords::copyOfChain (p);
    const auto keyBefore = plainValue (p, params::id::key);
    const auto damaged = workFolder().getChildFile ("damaged.wav");
    // The name passes the extension check and the text even begins with a WAV file's first four
    // letters, so the failure has to come from the analysis and not from the drop being refused.
    ASSERT_TRUE (damaged.replaceWithText ("RIFF, but nothing more"));
    panel.filesDropped ({ damaged.getFullPathName() }, 1, 1);
    ASSERT_TRUE (waitForAnalysis (panel));
    EXPECT_EQ (chords::copyOfChain (p).count, before.count);
    EXPECT_EQ (plainValue (p, params::id::key), keyBefore);
}

TEST_P (PanelDrops, ATextDropOfAFileURLAnalysesThatFile)
{
    testsupport::EditorFixture editor (GetParam());
    auto& panel = *editor.editor->getPanel();
    const auto song = progressionMidi ("by url.mid", 2);
    // The text has the form a dragging program sends: a URL with a line ending. The space in the
    // name is escaped in the URL, so finding the plain path in the log shows that the text was
    // trimmed and decoded.
    panel.textDropped (juce::URL (song).toString (false) + "\r\n", 1, 1);
    EXPECT_EQ (panel.analysisBusyName, "by url");
    ASSERT_TRUE (waitForAnalysis (panel));
    EXPECT_TRUE (dropLogFile().loadFileAsString().contains ("types: text/plain | files: " + song.getFullPathName()));
}

TEST_P (PanelDrops, ClosingTheWindowDuringAnAnalysisShowsNothingLater)
{
    testsupport::EditorFixture editor (GetParam());
    auto& p = editor.fixture.processor();
    const auto before = chords::copyOfChain (p);
    const auto alerts = alertsShowing();
    const auto song = progressionMidi ("long.mid", 30); // two minutes
    editor.editor->getPanel()->filesDropped ({ song.getFullPathName() }, 1, 1);
    // Makes sure the analysis is still running when the window closes; otherwise the test would
    // prove nothing.
    ASSERT_FALSE (editor.editor->getPanel()->analysisBusyName.isEmpty());
    // The processor must forget its editor before the editor is destroyed; JUCE's editor
    // destructor asserts that it is no longer the active one.
    p.editorBeingDeleted (editor.editor.get());
    editor.editor.reset(); // cancels the analysis and waits for its thread
    // Gives a late answer time to arrive. Neither the chain's length nor the number of alerts may
    // change.
    testsupport::pumpMessages (200);
    EXPECT_EQ (chords::copyOfChain (p).count, before.count);
    EXPECT_EQ (alertsShowing(), alerts);
}

// The build's name becomes the suffix of each test name, so it has to be unique and made of
// characters GoogleTest accepts there.
INSTANTIATE_TEST_SUITE_P (Builds, PanelDrops,
                          ::testing::Values (testsupport::ProcessorFixture::Build::plugin, testsupport::ProcessorFixture::Build::application),
                          [] (const auto& info)
                          { return std::string (testsupport::buildName (info.param)); });

//==============================================================================
// Placing a result of several parts

namespace
{
// Appends one slot of one bar per degree, with count as the write position: { 3, 4 } gives count 2
// with degrees 3 and 4 in slots 0 and 1. The list must fit the fixed slots, as nothing checks its
// length.
theory::Progression chainOf (std::vector<int> degrees)
{
    theory::Progression chain;
    for (int d : degrees)
    {
        chain.slots[(size_t) chain.count].degree = d;
        chain.slots[(size_t) chain.count].bars = 1.0;
        ++chain.count;
    }
    return chain;
}

// A made-up result, so placing can be tested without analysing audio. Key 9 with mode 1 is what
// the section buttons show as "Am", and the tempo lies above the 240 that the application ends up
// with.
audiochords::Result twoParts()
{
    audiochords::Result r;
    r.ok = true;
    r.key = 9;
    r.mode = 1;
    r.tempo = 250.4;
    r.parts = { chainOf ({ 0, 5, 2, 6 }), chainOf ({ 3, 4 }) };
    r.partStarts = { 0.0, 8.0 };
    r.progression = r.parts[0];
    return r;
}
} // namespace

TEST (PanelPlacing, TwoPartsLandInAAndBWithoutAQuestionWhenBAndCAreEmpty)
{
    testsupport::LanguageGuard language;
    testsupport::EditorFixture editor (testsupport::ProcessorFixture::Build::application);
    auto& panel = *editor.editor->getPanel();
    auto& p = editor.fixture.processor();
    ASSERT_EQ (p.activeVariant.load(), 0);
    const auto alerts = alertsShowing();
    panel.applyAudioResult (twoParts(), "«two.wav»");
    EXPECT_EQ (p.activeVariant.load(), 0) << "A is open afterwards";
    EXPECT_EQ (chords::copyOfChain (p).count, 4);
    EXPECT_GT (p.variantSlots[1].getSize(), 0u);
    EXPECT_EQ (p.variantSlots[2].getSize(), 0u) << "C is untouched";
    // The result's 250.4 BPM arrives as 240.
    EXPECT_EQ (plainValue (p, params::id::tempo), 240.0f);
    int key = -1, mode = -1;
    ASSERT_TRUE (p.variantKeyMode (1, key, mode));
    EXPECT_EQ (key, 9);
    EXPECT_EQ (mode, 1);
    // Two sections hold content, so both show their key.
    EXPECT_EQ (panel.sectionButtons[0].caption, "Am");
    EXPECT_EQ (panel.sectionButtons[1].caption, "Am");
    EXPECT_EQ (panel.sectionButtons[2].caption, "");
    // An empty section has no key caption and shows its letter instead.
    EXPECT_EQ (panel.sectionButtons[2].getButtonText(), "C");
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr)
        EXPECT_EQ (alertsShowing(), alerts + 1) << "only the summary, no question";
    // Clears the summary away before the second result is applied.
    closeAlerts();

    // The next result of three parts would overwrite B: the question comes first; "only the first
    // part" replaces only the open section's chain.
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        return;
    auto three = twoParts();
    three.parts.push_back (chainOf ({ 1, 4, 0 }));
    three.key = 2;
    panel.applyAudioResult (three, "«three.wav»");
    // The question is recognised by its icon type, so a summary on the desktop is not mistaken for
    // it.
    juce::AlertWindow* question = nullptr;
    for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
        if (auto* alert = dynamic_cast<juce::AlertWindow*> (juce::Desktop::getInstance().getComponent (i)))
            if (alert->getAlertType() == juce::MessageBoxIconType::QuestionIcon)
                question = alert;
    ASSERT_NE (question, nullptr);
    EXPECT_EQ (question->getNumButtons(), 2);
    // Return value 0 stands for the answer "only the first part". The choice is acted on from the
    // message loop, hence the pump before the checks.
    question->exitModalState (0);
    testsupport::pumpMessages (50);
    EXPECT_EQ (chords::copyOfChain (p).count, 4) << "part 0 of the new result";
    // The old chain had four slots too, so the key's change from 9 to 2 is what shows that the new
    // result was placed.
    EXPECT_EQ (juce::roundToInt (plainValue (p, params::id::key)), 2);
    ASSERT_TRUE (p.variantKeyMode (1, key, mode));
    EXPECT_EQ (key, 9) << "B keeps its content";
}

TEST (PanelPlacing, OnePartInThePluginKeepsTheTempo)
{
    testsupport::EditorFixture editor (testsupport::ProcessorFixture::Build::plugin);
    auto& panel = *editor.editor->getPanel();
    auto& p = editor.fixture.processor();
    const auto tempo = plainValue (p, params::id::tempo);
    auto one = twoParts();
    one.parts.resize (1);
    one.key = 3;
    one.mode = 0;
    // Calls the placing step directly. The result still carries 250.4 BPM, which the plug-in must
    // not take over, while key and mode do change.
    panel.placeAudioResult (one, "«one.mid»", false);
    EXPECT_EQ (plainValue (p, params::id::tempo), tempo);
    EXPECT_EQ (juce::roundToInt (plainValue (p, params::id::key)), 3);
    EXPECT_EQ (juce::roundToInt (plainValue (p, params::id::mode)), 0);
    EXPECT_EQ (chords::copyOfChain (p).count, 4);
    EXPECT_EQ (p.selectedSlot.load(), -1);
}

//==============================================================================
// The side-chain overlay

TEST (PanelSideChain, TheDeliverablesShowNoOverlayAndSayWhy)
{
    testsupport::EditorFixture editor (testsupport::ProcessorFixture::Build::plugin);
    auto& panel = *editor.editor->getPanel();
    // In this build the request is turned down: the capture stays idle, and an update afterwards
    // does not bring up the overlay.
    panel.startSideChainCapture();
    EXPECT_EQ (editor.fixture.processor().sideChain.status().state, sidechain::idle);
    panel.updateSideChain();
    EXPECT_FALSE (panel.sideChainPanel.isVisible());
    closeAlerts();
}

TEST (PanelSideChain, TheOverlayFollowsACaptureAndAFinishedCaptureIsAnalysed)
{
    testsupport::LanguageGuard language;
    i18n::uiLanguage.store (i18n::russian);
    juce::PluginHostType::jucePlugInClientCurrentWrapperType = juce::AudioProcessor::wrapperType_VST3;
    // A processor reads this type in its constructor, so it is set just before and put back to
    // undefined right after, or the next processor created would take itself for a VST3 as well.
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_VST3);
    auto p = std::make_unique<TonvexProcessor> (TonvexProcessor::InputBus::sideChain);
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    playtest::FakePlayHead head;
    p->setPlayHead (&head);
    constexpr double rate = 44100.0;
    constexpr int blockSize = 512;
    p->prepareToPlay (rate, blockSize);
    auto panel = std::make_unique<MainPanel> (*p);

    panel->startSideChainCapture();
    ASSERT_EQ (p->sideChain.status().state, sidechain::waiting);
    EXPECT_TRUE (panel->sideChainPanel.isVisible());
    EXPECT_EQ (panel->sideChainButton.getButtonText(), utf8 ("Отмена"));
    // Centred, with half of the 220 width on either side. The top is 42 above the overlay's bottom
    // and the height 30, which leaves a margin of 12.
    EXPECT_EQ (panel->sideChainButton.getBounds(), juce::Rectangle<int> (panel->sideChainPanel.getWidth() / 2 - 110, panel->sideChainPanel.getHeight() - 42, 220, 30));
    panel->sideChainButton.triggerClick();
    // triggerClick only posts a message; the button's action runs during this pump.
    testsupport::pumpMessages (20);
    EXPECT_EQ (p->sideChain.status().state, sidechain::idle) << "the button cancels a wait";
    EXPECT_FALSE (panel->sideChainPanel.isVisible());

    panel->startSideChainCapture();
    ASSERT_EQ (p->sideChain.status().state, sidechain::waiting);
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    double ppq = 0.0;
    // Plays the host's part: each block sets the transport, fills both channels and advances the
    // position. ppq lives outside the lambda, so a later call continues where the last one
    // stopped.
    const auto playBlocks = [&] (int blocks)
    {
        for (int b = 0; b < blocks; ++b)
        {
            head.info.setIsPlaying (true);
            head.info.setBpm (120.0);
            head.info.setPpqPosition (ppq);
            // The bar start is the position rounded down to a multiple of four quarters: 5.3 gives
            // 4.0.
            head.info.setPpqPositionOfLastBarStart (std::floor (ppq / 4.0) * 4.0);
            head.info.setTimeSignature (juce::AudioPlayHead::TimeSignature { 4, 4 });
            for (int i = 0; i < blockSize; ++i)
            {
                // At 120 BPM a quarter lasts half a second, so ppq * 0.5 is the block's start in
                // seconds and the sine runs on without a jump between blocks. The buffer is
                // refilled each time because processBlock may write its output into it.
                const float x = 0.2f * (float) std::sin (juce::MathConstants<double>::twoPi * 261.6 * (ppq * 0.5 + i / rate));
                buffer.setSample (0, i, x);
                buffer.setSample (1, i, x);
            }
            midi.clear();
            p->processBlock (buffer, midi);
            // Samples to quarters: 512 * 120 / (60 * 44100) is about 0.0232 per block.
            ppq += blockSize * 120.0 / (60.0 * rate);
        }
    };
    panel->updateSideChain();
    const auto waiting = testsupport::paintToImage (*panel, panel->getWidth(), panel->getHeight());
    testsupport::savePng (waiting, "side-chain-overlay-waiting-ru");
    // 2.0 * 44100 / 512 rounds down to 172 blocks, just under two seconds and so just short of one
    // 4/4 bar.
    playBlocks ((int) (2.0 * rate / blockSize));
    panel->updateSideChain();
    EXPECT_EQ (panel->sideChainButton.getButtonText(), utf8 ("Готово — распознать"));
    const auto recording = testsupport::paintToImage (*panel, panel->getWidth(), panel->getHeight());
    testsupport::savePng (recording, "side-chain-overlay-recording-ru");
    // The button stands out from the overlay under it.
    const auto button = panel->sideChainButton.getBounds() + panel->sideChainPanel.getPosition();
    // The button's bounds are relative to the overlay, so the overlay's position is added to find
    // it in the panel's image. The pixels compared lie 6 inside and 6 outside its left edge, at
    // the same height.
    EXPECT_NE (recording.getPixelAt (button.getX() + 6, button.getCentreY()), recording.getPixelAt (button.getX() - 6, button.getCentreY()));
    panel->sideChainButton.triggerClick();
    testsupport::pumpMessages (20);
    // The click alone is not expected to complete the capture; another block goes through the
    // processor first.
    playBlocks (1);
    ASSERT_EQ (p->sideChain.status().state, sidechain::complete);

    // A capture that completes while a file is analysed waits for it.
    panel->analysisBusyName = "file";
    panel->updateSideChain();
    EXPECT_EQ (p->sideChain.status().state, sidechain::complete);
    panel->analysisBusyName.clear();
    panel->updateSideChain();
    // Taking the capture over returns it to idle and starts its analysis under a name of its own.
    EXPECT_EQ (p->sideChain.status().state, sidechain::idle);
    EXPECT_EQ (panel->analysisBusyName, utf8 ("сайдчейн"));
    EXPECT_FALSE (panel->sideChainPanel.isVisible());
    ASSERT_TRUE (waitForAnalysis (*panel));
    closeAlerts();
    panel.reset();
    // The play head was declared after the processor and is destroyed before it, so the processor
    // must let go of the pointer first.
    p->setPlayHead (nullptr);
}
} // namespace paneldropstests
