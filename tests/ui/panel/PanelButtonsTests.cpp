/*
 * Drives the panel's buttons and menu choices in an editor built on a test processor, and checks
 * what they change. A typical test sets up chain, key and selection through the fixture, clicks a
 * button or calls the method that takes a menu's result, then reads the processor and the
 * components back. Clicks arrive through the message queue, so the queue has to be pumped before
 * anything is checked. Where the effect lies outside the panel, its action callbacks are replaced
 * by recorders. Tests that need a display, an installed instrument or real mouse input skip
 * themselves when it is missing.
 */
#include "tests/processor/HostedTestSupport.h"
#include "tests/support/DisplayLock.h"
#include "tests/support/ProcessorFixture.h"
#include "tests/support/RealInput.h"
#include "tests/support/Snapshot.h"
#include "tests/ui/panel/PanelTestSupport.h"

#include "i18n/Translate.h"
#include "processor/Parameters.h"
#include "ui/look/Skin.h"
#include "ui/look/TNLookAndFeel.h"
#include "ui/palettes/ProcessorKey.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

namespace panelbuttonstests
{
using namespace panel;
using testsupport::degreeSlot;
using testsupport::EditorFixture;
using testsupport::ProcessorFixture;
using testsupport::restSlot;

namespace
{
using Build = ProcessorFixture::Build;

// Every action the panel leaves to others, recording what reached it.
struct RecordedActions
{
    // In order of arrival. Tests compare the whole list, so a second or a wrong call fails as well
    // as a missing one.
    std::vector<juce::String> calls;
    // The answer isRecording gives the panel; a test sets it to play the part of a running take.
    bool recording = false;

    // Overwrites the panel's callbacks with lambdas that hold a pointer to this object, so it must
    // not be copied, moved or destroyed while the panel may still call one. Callbacks not assigned
    // here, such as buildFileMenu and chooseOpenPreset, keep what they had.
    void installOn (MainPanel& panel)
    {
        auto& a = panel.actions;
        a.showFileMenu = [this] (juce::Component&)
        { calls.push_back ("file menu"); };
        a.handleFileMenu = [this] (int item)
        { calls.push_back ("file item " + juce::String (item)); };
        a.showMidiOutMenu = [this] (juce::Component&)
        { calls.push_back ("midi out menu"); };
        a.toggleRecording = [this]
        { calls.push_back ("recording"); };
        a.isRecording = [this]
        { return recording; };
        a.showMoodMenu = [this]
        { calls.push_back ("mood menu"); };
        a.stepPreset = [this] (int step)
        { calls.push_back ("preset " + juce::String (step)); };
        a.savePreset = [this]
        { calls.push_back ("save preset"); };
        a.chooseSavePreset = [this]
        { calls.push_back ("save preset as"); };
        a.randomChain = [this]
        { calls.push_back ("random chain"); };
        a.clearChain = [this]
        { calls.push_back ("clear chain"); };
        a.showHostMenu = [this]
        { calls.push_back ("host menu"); };
        a.openHostWindow = [this]
        { calls.push_back ("host window"); };
        a.showScoreLayoutMenu = [this] (juce::Component&)
        { calls.push_back ("score layout menu"); };
        a.showScoreExportMenu = [this] (juce::Component&)
        { calls.push_back ("score export menu"); };
    }
};

// triggerClick merely posts the click as a message, so without the pumping the caller would check
// the state from before it. It works on a hidden button too, but a disabled one ignores it.
void click (juce::Button& button)
{
    button.triggerClick();
    testsupport::pumpMessages (30);
}

// A button and the record its click should leave. The button is given as a function of the panel
// because the table is built before any panel exists.
struct ButtonCase
{
    const char* name;
    juce::Button& (*button) (MainPanel&);
    // The exact text RecordedActions writes, including the argument where the action has one.
    const char* action;
    bool application, plugin; // the builds that have the button
};

// Makes a row from a member's name: the name as text for failure messages, and a lambda that
// captures nothing and so converts to the plain function pointer.
#define QL_BUTTON(member, action, application, plugin)                                                \
    ButtonCase                                                                                        \
    {                                                                                                 \
#member, [](MainPanel & p) -> juce::Button& { return p.member; }, action, application, plugin \
    }

// Some buttons share an action and differ by its argument: the two preset arrows step by -1 and 1,
// and the gear goes through the file menu's handler as item 6, so renumbering that menu has to
// keep this row in step.
const ButtonCase commandButtons[] = {
    QL_BUTTON (fileButton, "file menu", true, false),
    QL_BUTTON (recordButton, "recording", true, false),
    QL_BUTTON (randomButton, "random chain", true, true),
    QL_BUTTON (clearButton, "clear chain", true, true),
    QL_BUTTON (moodsButton, "mood menu", true, true),
    QL_BUTTON (prevPresetButton, "preset -1", true, true),
    QL_BUTTON (nextPresetButton, "preset 1", true, true),
    QL_BUTTON (savePresetButton, "save preset", true, true),
    QL_BUTTON (saveAsPresetButton, "save preset as", true, true),
    QL_BUTTON (instrumentButton, "host menu", true, false),
    QL_BUTTON (hostWindowButton, "host window", true, false),
    QL_BUTTON (midiOutButton, "midi out menu", true, true),
    QL_BUTTON (settingsButton, "file item 6", true, false),
    QL_BUTTON (saveScoreButton, "score export menu", true, true),
    QL_BUTTON (scoreModeButton, "score layout menu", true, true),
};
#undef QL_BUTTON

class CommandButtons : public ::testing::TestWithParam<Build>
{
};

INSTANTIATE_TEST_SUITE_P (Deliverables, CommandButtons, ::testing::Values (Build::application, Build::plugin),
                          [] (const auto& info)
                          { return std::string (testsupport::buildName (info.param)); });
} // namespace

TEST_P (CommandButtons, AClickOnEachButtonOfTheBuildReachesItsAction)
{
    EditorFixture f (GetParam());
    auto& panel = *f.editor->getPanel();
    RecordedActions recorded;
    recorded.installOn (panel);
    const bool application = GetParam() == Build::application;

    // One panel serves the whole table, so the list is emptied before each click. The comparison
    // then means exactly one call, with this text.
    for (const auto& c : commandButtons)
    {
        if (!(application ? c.application : c.plugin))
            continue;
        recorded.calls.clear();
        click (c.button (panel));
        EXPECT_EQ (recorded.calls, std::vector<juce::String> { c.action }) << c.name;
    }
}

// The shortcuts and the application's menu bar reach the same actions as the buttons.
TEST_P (CommandButtons, EveryShortcutAndTheMenuBarFindTheirAction)
{
    // No recorder is installed here: these are the callbacks the editor comes with. Apart from
    // buildFileMenu they are tested for presence and not called.
    EditorFixture f (GetParam());
    const auto& a = f.editor->getPanel()->actions;
    EXPECT_TRUE (a.chooseSavePreset != nullptr);
    EXPECT_TRUE (a.chooseOpenPreset != nullptr);
    EXPECT_TRUE (a.chooseSaveChain != nullptr);
    EXPECT_TRUE (a.toggleRecording != nullptr);
    EXPECT_TRUE (a.handleFileMenu != nullptr);
    // An assertion that ends the test, because the next line calls it and an empty std::function
    // throws when called.
    ASSERT_TRUE (a.buildFileMenu != nullptr);
    EXPECT_GT (a.buildFileMenu().getNumItems(), 0);
}

TEST_P (CommandButtons, ButtonsWithoutAnInstalledActionDoNothing)
{
    EditorFixture f (GetParam());
    auto& panel = *f.editor->getPanel();
    // The score page belongs to the panel, which installs its two menus itself.
    EXPECT_TRUE (panel.actions.showScoreLayoutMenu != nullptr);
    EXPECT_TRUE (panel.actions.showScoreExportMenu != nullptr);
    // The panel comes with these installed, so they are checked first and then emptied by hand.
    // Calling an empty std::function throws, so the clicks below need the handlers of these
    // buttons to test their action before using it.
    panel.actions.showScoreLayoutMenu = nullptr;
    panel.actions.showScoreExportMenu = nullptr;
    // So are the presets, the catalogue's picker and the two chain buttons.
    auto& a = panel.actions;
    for (bool installed : { a.showMoodMenu != nullptr, a.stepPreset != nullptr, a.savePreset != nullptr,
                            a.chooseSavePreset != nullptr, a.randomChain != nullptr, a.clearChain != nullptr })
        EXPECT_TRUE (installed);
    a.showMoodMenu = nullptr;
    a.stepPreset = nullptr;
    a.savePreset = nullptr;
    a.chooseSavePreset = nullptr;
    a.randomChain = nullptr;
    a.clearChain = nullptr;
    // Random and clear are the buttons whose actions would alter the chain, so its length is
    // compared before and after. The loop does not filter by build: buttons the build hides are
    // clicked too.
    const auto chainBefore = f.fixture.chainCopy();
    for (const auto& c : commandButtons)
        click (c.button (panel)); // nothing installed: no crash and no change
    EXPECT_EQ (f.fixture.chainCopy().count, chainBefore.count);
}

TEST_P (CommandButtons, EachBuildShowsItsOwnButtons)
{
    EditorFixture f (GetParam());
    auto& panel = *f.editor->getPanel();
    const bool application = GetParam() == Build::application;

    // The parent is tested here instead of the visibility, as a component that was never added
    // could still have its visible flag set.
    EXPECT_EQ (panel.settingsButton.getParentComponent() == &panel, application) << "the plug-in never adds the gear";
    EXPECT_EQ (panel.fileButton.isVisible(), application);
    EXPECT_EQ (panel.recordButton.isVisible(), application);
    EXPECT_EQ (panel.instrumentButton.isVisible(), application);
    EXPECT_EQ (panel.tempoSlider.isVisible(), application);
    EXPECT_EQ (panel.recordChordsToggle.isVisible(), !application);
    // The sync toggle belongs to the advanced controls, so the plug-in's is looked for in that
    // mode; the panel is then put back into the simple one.
    panel.setAdvanced (true);
    EXPECT_EQ (panel.syncToggle.isVisible(), !application);
    panel.setAdvanced (false);
}

TEST_P (CommandButtons, TextsTooltipsAndLooks)
{
    EditorFixture f (GetParam());
    auto& panel = *f.editor->getPanel();
    const bool application = GetParam() == Build::application;
    // The Russian text is the key of a translation. Expected texts pass through the same lookup as
    // the panel's, so the checks hold in whichever language is current, but they don't prove that
    // a translation exists.
    auto tr = [] (const char* russian)
    { return i18n::translate (russian); };

    EXPECT_EQ (panel.languageButton.getButtonText(), languageButtonText (i18n::currentLanguage()));
    EXPECT_EQ (panel.languageButton.getTooltip(), tr ("Язык интерфейса"));
    EXPECT_EQ (panel.undoButton.getTooltip(), tr ("Отменить (Ctrl+Z)"));
    EXPECT_EQ (panel.redoButton.getTooltip(), tr ("Вернуть (Shift+Ctrl+Z)"));
    if (application)
        EXPECT_EQ (panel.settingsButton.getTooltip(), tr ("Настройки звука и MIDI (Ctrl+,)"));
    EXPECT_EQ (panel.restButton.getButtonText(), tr ("+ Пауза"));
    EXPECT_EQ (panel.helpButton.getButtonText(), "?");
    EXPECT_EQ (panel.midiOutButton.getButtonText(), tr ("MIDI-выход") + juce::String::fromUTF8 ("  ▾"));
    // The builds differ in what the button does: the application doubles the tempo along with the
    // lengths, the plug-in changes the lengths alone. TimeScaling below checks both.
    EXPECT_EQ (panel.doubleButton.getTooltip(),
               application ? tr ("Темп вдвое быстрее, аккорды вдвое длиннее в тактах — звучит так же. Когда темп песни услышан вдвое медленнее.")
                           : tr ("Аккорды вдвое длиннее в тактах — когда темп песни услышан вдвое медленнее, чем в проекте."));
    EXPECT_EQ (panel.viewModeButton.getName(), "instrument");
    EXPECT_EQ (panel.scoreModeButton.getName(), "scoreView");
    EXPECT_TRUE (panel.creditLink.getButtonText().isNotEmpty());
    EXPECT_TRUE (panel.creditLink.onClick != nullptr) << "the credit link opens the program's site";

    // The look of a button is carried by named properties on the component. The default of false
    // makes a missing property fail like one switched off.
    for (auto [button, property] : { std::pair<juce::Button*, juce::Identifier> { &panel.playButton, look::buttonProperty::primary },
                                     { &panel.clearButton, look::buttonProperty::quiet },
                                     { &panel.sectionButtons[1], look::buttonProperty::solid } })
        EXPECT_TRUE ((bool) button->getProperties().getWithDefault (property, false)) << button->getButtonText();
    if (application)
        EXPECT_TRUE ((bool) panel.recordButton.getProperties().getWithDefault (look::buttonProperty::record, false));
}

TEST (CommandButtonsEnglish, TheLanguageButtonReadsENWithAnArrow)
{
    EditorFixture f;
    // The expected text is fixed, so the test stops here if another language is current.
    ASSERT_EQ (i18n::currentLanguage(), i18n::english);
    // The arrow is not ASCII, so the literal has to be decoded as UTF-8 before it can be compared.
    EXPECT_EQ (f.editor->getPanel()->languageButton.getButtonText(), juce::String::fromUTF8 ("EN  ▾"));
}

TEST (CommandButtonsPlay, PlayStopsARecordingElseTogglesTheOwnTransport)
{
    EditorFixture f (Build::application);
    auto& panel = *f.editor->getPanel();
    RecordedActions recorded;
    // Installed before the first click because play asks isRecording which of its two jobs to do,
    // and the recorder answers no until told otherwise.
    recorded.installOn (panel);

    click (panel.playButton);
    EXPECT_TRUE (f.fixture->ownPlaying.load());
    click (panel.playButton);
    EXPECT_FALSE (f.fixture->ownPlaying.load());

    recorded.recording = true;
    click (panel.playButton);
    // The list was never cleared, so this also shows that the two clicks before it did not touch
    // the recording.
    EXPECT_EQ (recorded.calls, std::vector<juce::String> { "recording" });
    EXPECT_FALSE (f.fixture->ownPlaying.load()) << "stopping a take leaves the transport to the recording";
}

//==============================================================================
// Sections

TEST (SectionButtons, AClickOpensTheSectionAndTheTogglesFollow)
{
    EditorFixture f;
    auto& panel = *f.editor->getPanel();
    // Fills the open section, A. B stays empty, and its button shows that by the dimmed text
    // colour.
    f.fixture.chain ({ degreeSlot (0), degreeSlot (4) });
    ASSERT_TRUE (panel.sectionButtons[0].getToggleState());
    EXPECT_EQ (panel.sectionButtons[1].findColour (juce::TextButton::textColourOffId), look::SkinColours.textDim) << "B is empty";

    click (panel.sectionButtons[1]);
    EXPECT_EQ (f.fixture->activeVariant, 1) << "stopped: the switch is at once";
    // Checks all three toggles, so that exactly one is on: the new section's is lit and the old
    // one's has gone out.
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ (panel.sectionButtons[(size_t) k].getToggleState(), k == 1) << k;
}

TEST (SectionButtons, WhilePlayingTheTogglesWaitForTheBarLineThenFollow)
{
    EditorFixture f;
    auto& panel = *f.editor->getPanel();
    // The processor is told that it plays, but the test runs no audio, so the bar line at which
    // the switch would happen does not come by itself.
    f.fixture.chain ({ degreeSlot (0), degreeSlot (4) }).playing (0.5);
    f.fixture->transportPlaying = true;

    click (panel.sectionButtons[2]);
    ASSERT_EQ (f.fixture->activeVariant, 0) << "the switch waits for the bar line";
    EXPECT_TRUE (panel.sectionButtons[0].getToggleState()) << "the old section shows until the switch";
    EXPECT_FALSE (panel.sectionButtons[2].getToggleState());
    // Does by hand what happens at the bar line: the waiting request is taken away, then the
    // switch is made. The test tells the panel nothing; its toggles have the pumped messages to
    // catch up.
    f.fixture->pendingVariant = -1;
    f.fixture->switchVariant (2); // the bar line came
    testsupport::pumpMessages (120);
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ (panel.sectionButtons[(size_t) k].getToggleState(), k == 2) << k;
}

TEST (SectionButtons, AContextClickNeverSwitchesSections)
{
    EditorFixture f;
    auto& panel = *f.editor->getPanel();
    int menusAsked = 0;
    auto& b = panel.sectionButtons[2];
    // Kept to prove that the panel had installed a handler before the counter takes its place.
    // With the counter no menu opens, which would need somebody to close it.
    const auto opensMenu = b.onContextClick;
    ASSERT_TRUE (opensMenu != nullptr);
    b.onContextClick = [&menusAsked] (const juce::MouseEvent&)
    { ++menusAsked; };
    b.mouseDown (testsupport::pressAt (b, juce::ModifierKeys::rightButtonModifier));
    b.mouseUp (testsupport::pressAt (b, juce::ModifierKeys::rightButtonModifier));
    // A click wrongly caused by the release could still be in the queue; pumping lets it arrive
    // before the section is checked.
    testsupport::pumpMessages (30);
    EXPECT_EQ (menusAsked, 1);
    EXPECT_EQ (f.fixture->activeVariant, 0);
    EXPECT_FALSE (b.getToggleState());
}

TEST (SectionMenuChoices, EachItemDoesWhatItSays)
{
    EditorFixture f;
    auto& panel = *f.editor->getPanel();
    auto& p = f.fixture.processor();
    // C major with three chords and slots 1 and 2 multi-selected. The steps below build on one
    // another, each starting from what the last one left in A and B, so their order matters.
    f.fixture.key (0, 0).chain ({ degreeSlot (0), degreeSlot (3), degreeSlot (4) }).selection (2, 0b110);

    // Copy everything from A (open) into the empty B: B now holds A's chain and key.
    auto state = panel.sectionMenuState (1);
    EXPECT_FALSE (state.hasContent (1));
    // The first argument is the section whose menu was used. The item is a base number plus an
    // index, here the source section 0, so the copy goes from A into B. The key and mode passed on
    // come from the state read before the choice.
    panel.applySectionChoice (1, sectionCopyAllItem + 0, state.key[1], state.mode[1]);
    ASSERT_GT (p.variantSlots[1].getSize(), 0u);
    EXPECT_EQ (f.fixture->selectedSlotsMask, 0u) << "the choice clears the multi-selection";
    EXPECT_EQ (panel.sectionButtons[1].findColour (juce::TextButton::textColourOffId), look::SkinColours.text) << "B now holds a state";

    // Move B to D: its stored key changes, the open chain stays.
    panel.applySectionChoice (1, sectionKeyItem + 2, 0, 0);
    int key = -1, mode = -1;
    // Ends the test if B has no key to read, since key and mode would then still be -1.
    ASSERT_TRUE (p.variantKeyMode (1, key, mode));
    EXPECT_EQ (key, 2);
    // The parameter holds the key of the open section, so it stays at C while B's stored key
    // moves.
    EXPECT_EQ (f.fixture.keyParameter(), 0);

    // Linking into B plans from the chain's last chord into B's key; nothing else moves.
    panel.applySectionChoice (1, sectionLinkItem, 2, 0);
    EXPECT_TRUE (panel.modulateView.isVisible());
    // Closed by hand, so that the remaining choices run without it.
    panel.modulateView.setVisible (false);

    // Swap A and B: the open section now plays in D.
    panel.applySectionChoice (1, sectionSwapItem + 0, 2, 0);
    EXPECT_EQ (f.fixture.keyParameter(), 2);

    // Open B, then clear A (no longer open).
    panel.applySectionChoice (1, sectionOpenItem, 0, 0);
    EXPECT_EQ (p.activeVariant, 1);
    EXPECT_TRUE (panel.sectionButtons[1].getToggleState());
    panel.applySectionChoice (0, sectionClearItem, 0, 0);
    EXPECT_EQ (p.variantSlots[0].getSize(), 0u);
    EXPECT_EQ (panel.sectionButtons[0].findColour (juce::TextButton::textColourOffId), look::SkinColours.textDim);

    // The open section is never cleared.
    panel.applySectionChoice (1, sectionClearItem, 0, 0);
    EXPECT_GT (f.fixture.chainCopy().count, 0);
}

TEST (SectionMenuChoices, TheMenuStateReadsTheProcessor)
{
    EditorFixture f;
    auto& panel = *f.editor->getPanel();
    // Sets a key but no chain. Section 0 is open, so its entry shows this key and counts as having
    // content, while section 1 is empty and can't be a source.
    f.fixture.key (9, 1);
    const auto state = panel.sectionMenuState (0);
    EXPECT_TRUE (state.hasContent (0));
    EXPECT_FALSE (state.isSource (1));
    EXPECT_EQ (state.key[0], 9);
    EXPECT_EQ (state.mode[0], 1);
}

//==============================================================================
// View mode, key names, length, key and history

TEST (ViewModeChoice, StoresTheInstrumentAndRenamesTheButton)
{
    EditorFixture f;
    auto& panel = *f.editor->getPanel();
    // Menu items are numbered from 1 because a popup menu returns 0 when dismissed, so item 4
    // stores instrument 3.
    panel.applyViewModeChoice (4);
    EXPECT_EQ (f.fixture->resultInstr, 3);
    EXPECT_EQ (panel.viewModeButton.getButtonText(), viewModeCaption (3));
    panel.applyViewModeChoice (0);
    EXPECT_EQ (f.fixture->resultInstr, 3) << "a dismissed menu changes nothing";

    // Written straight into the processor, past the panel, so the button has to be told to read it
    // again.
    f.fixture->scoreView = 1;
    panel.updateScoreModeButton();
    EXPECT_EQ (panel.scoreModeButton.getButtonText(), scoreModeCaption (1));
}

TEST (KeyNames, FollowTheModeAndTheShownTextFollowsItsItem)
{
    juce::ComboBox box;
    // Placeholders, so that a name left unwritten shows up as a question mark. Ids are pitch + 1,
    // again because 0 means no selection: id 11 is pitch 10.
    for (int i = 0; i < 12; ++i)
        box.addItem ("?", i + 1);
    box.setSelectedId (11, juce::dontSendNotification);

    struct Case
    {
        int mode;
        std::vector<const char*> names;
    };
    // Mode 1 spells pitches 1, 3 and 8 with sharps where the other two use flats. Modes 0 and 4
    // differ at pitch 6 alone: F# against Gb. Pitch 10 is Bb in all three.
    for (const auto& c : { Case { 1, { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "Bb", "B" } },
                           Case { 0, { "C", "Db", "D", "Eb", "E", "F", "F#", "G", "Ab", "A", "Bb", "B" } },
                           Case { 4, { "C", "Db", "D", "Eb", "E", "F", "Gb", "G", "Ab", "A", "Bb", "B" } } })
    {
        MainPanel::fillKeyNames (box, c.mode);
        for (int i = 0; i < 12; ++i)
            EXPECT_EQ (box.getItemText (i), c.names[(size_t) i]) << "mode " << c.mode << " item " << i;
        // A combo box keeps its shown text apart from its items. Renaming the selected item alone
        // would leave the question mark on screen, so the text is checked as well as the id.
        EXPECT_EQ (box.getSelectedId(), 11);
        EXPECT_EQ (box.getText(), "Bb");
    }
    MainPanel::fillKeyNames (box, 2); // dorian: pitch 6 is F# (parent E), pitch 10 is Bb (parent Ab)
    EXPECT_EQ (box.getItemText (6), "F#");
    EXPECT_EQ (box.getItemText (10), "Bb");
}

namespace
{
// One click on a fresh panel. The factor picks the button, above 1 for doubling and otherwise for
// halving; the expected values are written out and not computed from it.
struct TimeCase
{
    const char* name;
    Build build;
    double tempo;
    std::vector<double> bars;
    double factor;
    std::vector<double> expectedBars;
    double expectedTempo;
};

class TimeScaling : public ::testing::TestWithParam<TimeCase>
{
};
} // namespace

TEST_P (TimeScaling, ScalesLengthsAndTheApplicationsTempoOrNothing)
{
    const auto& c = GetParam();
    EditorFixture f (c.build);
    auto& panel = *f.editor->getPanel();
    auto* tempo = f.fixture->parameters.getParameter (params::id::tempo);
    ASSERT_NE (tempo, nullptr);
    // setValueNotifyingHost takes a position from 0 to 1, so the tempo in BPM is converted into
    // the parameter's range first.
    tempo->setValueNotifyingHost (tempo->convertTo0to1 ((float) c.tempo));
    theory::Progression chain;
    for (double b : c.bars)
        chain.slots[(size_t) chain.count++] = degreeSlot (0, 0, b);
    f.fixture.chain (chain).selection (0, 0b1);

    click (c.factor > 1.0 ? panel.doubleButton : panel.halveButton);

    const auto after = f.fixture.chainCopy();
    ASSERT_EQ ((size_t) after.count, c.expectedBars.size());
    // Lengths are doubled or halved, which is exact in binary, so they must match to the last bit.
    // The tempo gets a tolerance because it passes through the float position of the parameter.
    for (int i = 0; i < after.count; ++i)
        EXPECT_DOUBLE_EQ (after.slots[(size_t) i].bars, c.expectedBars[(size_t) i]) << i;
    EXPECT_NEAR (tempo->convertFrom0to1 (tempo->getValue()), c.expectedTempo, 1e-3);
}

// A change happens as a whole or not at all. Doubling 4.5 bars would give 9 and is refused, so the
// 1.0 beside it stays too; 0.125 can't be halved. In the application the tempo can refuse as well:
// 120 goes to 240, but 130 would need 260, so even the lengths stay. With no chords the tempo
// still changes, from 100 to 50.
INSTANTIATE_TEST_SUITE_P (
    Cases, TimeScaling,
    ::testing::Values (TimeCase { "PluginDoublesOnlyTheChain", Build::plugin, 130.0, { 1.0, 2.0 }, 2.0, { 2.0, 4.0 }, 130.0 },
                       TimeCase { "FourAndAHalfBarsStayPut", Build::plugin, 120.0, { 4.5, 1.0 }, 2.0, { 4.5, 1.0 }, 120.0 },
                       TimeCase { "QuarterHalvesToAnEighth", Build::plugin, 120.0, { 0.25 }, 0.5, { 0.125 }, 120.0 },
                       TimeCase { "EighthStops", Build::plugin, 120.0, { 0.125 }, 0.5, { 0.125 }, 120.0 },
                       TimeCase { "ApplicationDoublesTempoAndLengths", Build::application, 120.0, { 1.0, 0.5 }, 2.0, { 2.0, 1.0 }, 240.0 },
                       TimeCase { "ApplicationAt130DoesNothing", Build::application, 130.0, { 1.0 }, 2.0, { 1.0 }, 130.0 },
                       TimeCase { "ApplicationHalvesAnEmptyChainsTempo", Build::application, 100.0, {}, 0.5, {}, 50.0 }),
    [] (const auto& info)
    { return std::string (info.param.name); });

TEST (TimeScalingSelection, AnEmptyChainLeavesNoSlotSelected)
{
    EditorFixture f;
    // Asks for slot 0 of a chain that has none; after the click the selection must not point at a
    // missing slot.
    f.fixture.chain (theory::Progression {}).selection (0, 0b1);
    click (f.editor->getPanel()->doubleButton);
    EXPECT_EQ (f.fixture->selectedSlot, -1);
    EXPECT_EQ (f.fixture->selectedSlotsMask, 0u);
}

TEST (Transposition, HalfStepsWrapAroundTheOctaveAndClearTheMultiSelection)
{
    EditorFixture f;
    auto& panel = *f.editor->getPanel();
    struct Case
    {
        int key;
        juce::Button* button;
        int expected;
    };
    // Pitches run from 0 to 11 and wrap: 11 + 1 gives 0 and 0 - 1 gives 11. The third case is an
    // ordinary step, so a wrap in the wrong place would show.
    for (const auto& c : { Case { 11, &panel.semitoneUpButton, 0 }, Case { 0, &panel.semitoneDownButton, 11 },
                           Case { 4, &panel.semitoneUpButton, 5 } })
    {
        // Slot 1 is selected and slots 0 and 1 are multi-selected. A transposition drops the
        // second and keeps the first, since the chain's length does not change.
        f.fixture.key (c.key, 0).chain ({ degreeSlot (0), degreeSlot (4) }).selection (1, 0b11);
        click (*c.button);
        EXPECT_EQ (f.fixture.keyParameter(), c.expected) << c.key;
        EXPECT_EQ (f.fixture->selectedSlotsMask, 0u);
        EXPECT_EQ (f.fixture->selectedSlot, 1);
    }
}

TEST (TempoEntry, ReadsTheLeadingWholeNumber)
{
    EditorFixture f (Build::application);
    auto& slider = f.editor->getPanel()->tempoSlider;
    // Reading skips leading blanks and stops at the first character that is not a digit. Text
    // without digits gives 0, which lies below the range, so setting it lands on the slider's
    // minimum.
    EXPECT_DOUBLE_EQ (slider.getValueFromText ("96abc"), 96.0);
    EXPECT_DOUBLE_EQ (slider.getValueFromText ("  120 BPM"), 120.0);
    EXPECT_DOUBLE_EQ (slider.getValueFromText ("abc"), 0.0);
    slider.setValue (slider.getValueFromText ("abc"));
    EXPECT_DOUBLE_EQ (slider.getValue(), slider.getMinimum()) << "no digits give the slowest tempo";
}

TEST (UndoRedo, StepsTheHistoryAndEmptiesTheSelection)
{
    EditorFixture f;
    auto& panel = *f.editor->getPanel();
    auto& p = f.fixture.processor();
    // History entries are made by undoTick, not by the change itself, so each state is followed by
    // ticks before the next one is set. Undo then has the one-chord chain to go back to.
    f.fixture.chain ({ degreeSlot (0) });
    p.undoTick();
    p.undoTick();
    // The selected slot 2 and the mask for slots 1 and 2 don't exist in the one-chord chain that
    // undo restores, so undo has to bring the selection to slot 0 and empty the mask.
    f.fixture.chain ({ degreeSlot (0), degreeSlot (3), degreeSlot (4) }).selection (2, 0b110);
    p.undoTick();
    p.undoTick();

    click (panel.undoButton);
    EXPECT_EQ (f.fixture.chainCopy().count, 1);
    EXPECT_EQ (f.fixture->selectedSlot, 0) << "the selection stays inside the restored chain";
    EXPECT_EQ (f.fixture->selectedSlotsMask, 0u);

    click (panel.redoButton);
    EXPECT_EQ (f.fixture.chainCopy().count, 3);

    // At the last entry redo restores nothing.
    f.fixture.selection (1, 0b11);
    click (panel.redoButton);
    EXPECT_EQ (f.fixture.chainCopy().count, 3);
    EXPECT_EQ (f.fixture->selectedSlotsMask, 0b11u);
}

TEST (UndoRedo, LeavesTheHostedInstrumentLoaded)
{
    if (!hostedtest::mdaInstalled())
        GTEST_SKIP() << "needs mda-lv2";
    EditorFixture f (Build::application);
    auto& panel = *f.editor->getPanel();
    auto& p = f.fixture.processor();
    // The sample rate and block size are given to the processor before the instrument is loaded
    // into it.
    p.prepareToPlay (44100.0, 512);
    // The loader returns its error as text, and an empty one means success, so a failure prints
    // its reason here.
    ASSERT_EQ (hostedtest::loadAndWait (p.hostSlot, hostedtest::scanned (p.hostSlot, hostedtest::pianoUri)), "");
    // The panel learns of the loaded instrument while messages run, so the button's text and the
    // sound list are read after a pause.
    hostedtest::settle (100);
    EXPECT_TRUE (panel.instrumentButton.getButtonText().contains ("Piano")) << panel.instrumentButton.getButtonText();
    EXPECT_FALSE (panel.chordSoundBox.isEnabled()) << "the instrument plays the chords";

    p.undoTick();
    p.undoTick();
    f.fixture.chain ({ degreeSlot (0), degreeSlot (5) });
    p.undoTick();
    p.undoTick();
    // One step back and one forward through the two chains. Restoring a state must not unload the
    // instrument or start loading it again in a way that leaves none after the pause.
    panel.undoOrRedo (false);
    panel.undoOrRedo (true);
    hostedtest::settle (200);
    EXPECT_TRUE (p.hostSlot.isLoaded());

    // Unloading has to reverse both signs in the panel: the button names the built-in synthesizer
    // again and the chords' sound list can be used.
    p.hostSlot.unload();
    hostedtest::settle (100);
    EXPECT_EQ (panel.instrumentButton.getButtonText(), i18n::translate ("Синтезатор аккордов: встроенный") + juce::String::fromUTF8 ("  ▾"));
    EXPECT_TRUE (panel.chordSoundBox.isEnabled());
}

//==============================================================================
// Window size, help, advanced mode, rest and the tour

TEST (WindowSizeChoice, HandsTheScaleToTheEditor)
{
    EditorFixture f;
    auto& panel = *f.editor->getPanel();
    std::vector<float> scales;
    // Replaces the editor's own handler, so the window keeps its size and the test sees the
    // numbers alone.
    panel.onScale = [&scales] (float s)
    { scales.push_back (s); };
    // Item 1 is passed on as scale 0, other items are percentages, so 130 gives 1.3, and 0 is a
    // dismissed menu that calls nothing. That is why three choices leave two scales.
    panel.applyWindowSizeChoice (1);
    panel.applyWindowSizeChoice (130);
    panel.applyWindowSizeChoice (0);
    ASSERT_EQ (scales.size(), 2u);
    EXPECT_EQ (scales[0], 0.0f);
    EXPECT_FLOAT_EQ (scales[1], 1.3f);
}

TEST (HelpChoice, TheTourStartsOnTheFirstPageAndHelpComesToTheFront)
{
    EditorFixture f;
    auto& panel = *f.editor->getPanel();
    // Page 2 is an advanced page away from the start, so that the return to page 0 can be seen.
    panel.setAdvanced (true);
    panel.setPage (2);
    panel.applyHelpChoice (helpTourItem);
    EXPECT_EQ (f.fixture->page, 0);
    EXPECT_TRUE (panel.guide.isVisible());
    EXPECT_EQ (panel.guide.currentStep, 0);
    panel.guide.setVisible (false);

    panel.applyHelpChoice (helpOverlayItem);
    EXPECT_TRUE (panel.helpOverlay.isVisible());
    // Children with a higher index are painted later and lie in front, so help must come after
    // each of these siblings.
    for (juce::Component* below : std::initializer_list<juce::Component*> { &panel.guide, &panel.progressionView, &panel.paletteView, &panel.skinPicker })
        EXPECT_GT (panel.getIndexOfChildComponent (&panel.helpOverlay), panel.getIndexOfChildComponent (below)) << "help is in front";
    panel.setAdvanced (false);
}

TEST (AdvancedSwitch, AClickStoresTheModeAndShowsTheAdvancedControls)
{
    EditorFixture f;
    auto& panel = *f.editor->getPanel();
    ASSERT_FALSE (panel.advanced);
    ASSERT_FALSE (panel.restButton.isVisible());

    click (panel.advancedToggle);
    EXPECT_TRUE (panel.advanced);
    // Read again from storage, so the check does not rest on the panel's memory. The default is
    // the opposite of what is expected, here and after the second click, so a value that was never
    // stored fails.
    EXPECT_TRUE (prefs::reload().getBoolValue ("advanced", false));
    EXPECT_TRUE (panel.restButton.isVisible());
    EXPECT_TRUE (panel.pageButtons[1].isVisible());

    click (panel.advancedToggle);
    EXPECT_FALSE (panel.advanced);
    EXPECT_FALSE (prefs::reload().getBoolValue ("advanced", true));
    EXPECT_FALSE (panel.restButton.isVisible());
}

namespace
{
// A chain of count chords with one selected slot (-1 for none) and a multi-selection mask, then
// where the rest should appear and which slot is selected afterwards.
struct RestCase
{
    const char* name;
    int count, selected;
    juce::uint32 mask;
    int restAt; // -1: no rest inserted
    int selectedAfter;
};

class RestInsertion : public ::testing::TestWithParam<RestCase>
{
};
} // namespace

TEST_P (RestInsertion, GoesAfterTheSelectedSlotOrAtTheEnd)
{
    const auto& c = GetParam();
    EditorFixture f;
    theory::Progression chain;
    // The degrees repeat after seven, so a chain of 32 still holds valid ones.
    for (int i = 0; i < c.count; ++i)
        chain.slots[(size_t) chain.count++] = degreeSlot (i % 7);
    f.fixture.chain (chain).selection (c.selected, c.mask);

    f.editor->getPanel()->insertRest();

    const auto after = f.fixture.chainCopy();
    if (c.restAt < 0)
    {
        EXPECT_EQ (after.count, c.count);
    }
    else
    {
        ASSERT_EQ (after.count, c.count + 1);
        // Besides the rest flag, a new rest is one bar long and has neither a bass note of its own
        // nor a key change; -1 stands for none in both fields.
        const auto& rest = after.slots[(size_t) c.restAt];
        EXPECT_TRUE (rest.rest);
        EXPECT_EQ (rest.bars, 1.0);
        EXPECT_EQ (rest.bassSemi, -1);
        EXPECT_EQ (rest.keyTo, -1);
    }
    EXPECT_EQ (f.fixture->selectedSlot, c.selectedAfter);
    EXPECT_EQ (f.fixture->selectedSlotsMask, 0u);
}

// The rest takes the index after the selected slot and becomes the selection: slot 3 gives 4. The
// mask does not count: with slot 1 selected and 0b110 marked the rest goes to 2, not behind the
// marked ones. At 32 chords there is no room, so the selection just moves on, from 3 to 4, or to
// none from the last slot, 31.
INSTANTIATE_TEST_SUITE_P (Cases, RestInsertion,
                          ::testing::Values (RestCase { "AfterTheThirdOfFive", 5, 3, 0, 4, 4 }, RestCase { "NoSelectionAppends", 5, -1, 0, 5, 5 },
                                             RestCase { "MultiSelectionIsCleared", 5, 1, 0b110, 2, 2 },
                                             RestCase { "EmptyChain", 0, -1, 0, 0, 0 },
                                             RestCase { "FullChainMovesTheSelectionOn", 32, 3, 0, -1, 4 },
                                             RestCase { "FullChainWithTheLastSelectedSelectsNone", 32, 31, 0, -1, -1 }),
                          [] (const auto& info)
                          { return std::string (info.param.name); });

// RestInsertion calls the method directly; this one checks that the button is connected to it.
TEST (RestButton, AClickInsertsTheRest)
{
    EditorFixture f;
    f.fixture.chain ({ degreeSlot (0), degreeSlot (4) }).selection (0);
    click (f.editor->getPanel()->restButton);
    const auto after = f.fixture.chainCopy();
    ASSERT_EQ (after.count, 3);
    EXPECT_TRUE (after.slots[1].rest);
}

class TourAreas : public ::testing::TestWithParam<Build>
{
};

INSTANTIATE_TEST_SUITE_P (Deliverables, TourAreas, ::testing::Values (Build::application, Build::plugin),
                          [] (const auto& info)
                          { return std::string (testsupport::buildName (info.param)); });

TEST_P (TourAreas, HighlightTheControlsWhereTheyReallyAre)
{
    EditorFixture f (GetParam());
    auto& panel = *f.editor->getPanel();
    panel.setAdvanced (true);
    const auto& steps = panel.guide.steps;
    // Ends the test if the number of steps changed, because the indexes up to 8 below would then
    // name other steps or none.
    ASSERT_EQ (steps.size(), 9u);
    // The area is worked out when asked for, so it is read after the panel has been laid out for
    // advanced mode.
    auto area = [&steps] (size_t step)
    { return steps[step].highlight(); };

    // From the key box to the style box with 6 pixels to spare at each side, and the header's
    // height less 6 above and below: a key box at x 100 gives a left edge of 94. The mode box is
    // not part of the sum, so it is tested separately.
    EXPECT_EQ (area (1), juce::Rectangle<int>::leftTopRightBottom (panel.keyBox.getX() - 6, panel.headerArea.getY() + 6, panel.styleBox.getRight() + 6, panel.headerArea.getBottom() - 6));
    EXPECT_TRUE (area (1).contains (panel.modeBox.getBounds()));
    const auto presets = area (4);
    EXPECT_EQ (presets.getX(), panel.presetCaption.getX() - 6);
    EXPECT_EQ (presets.getRight(), panel.saveAsPresetButton.getRight() + 6);
    EXPECT_EQ (presets.getY(), panel.chainArea.getY() + 2);
    EXPECT_EQ (presets.getHeight(), 36);
    EXPECT_TRUE (presets.contains (panel.moodsButton.getBounds()));
    EXPECT_EQ (area (7), panel.advancedToggle.getBounds());
    EXPECT_EQ (area (8), panel.playButton.getBounds());
    // Two empty rectangles would also be equal, so the button must really have a size.
    EXPECT_FALSE (area (8).isEmpty());
    panel.setAdvanced (false);
}

//==============================================================================
// Notices of the hosted instrument

namespace
{
// The program's information boxes on screen (JUCE 7 does not tell an alert's text; the missing
// samples warning of the application is a warning, not an information box).
int noticesShowing()
{
    int count = 0;
    // Alert windows are top-level components of the desktop. The cast gives null for other
    // windows, such as an open menu, and these are passed over.
    for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
        if (auto* alert = dynamic_cast<juce::AlertWindow*> (juce::Desktop::getInstance().getComponent (i)))
            if (alert->getAlertType() == juce::MessageBoxIconType::InfoIcon)
                ++count;
    return count;
}

void closeNotices()
{
    // Counts down because closing a window can take it off the desktop, which would shift the ones
    // after it. Alerts of any type are closed here, not just the information boxes counted above.
    for (int i = juce::Desktop::getInstance().getNumComponents(); --i >= 0;)
        if (auto* alert = dynamic_cast<juce::AlertWindow*> (juce::Desktop::getInstance().getComponent (i)))
            alert->exitModalState (0);
    // A modal window finishes closing through the message queue, so without this a following count
    // could still find it.
    testsupport::pumpMessages (50);
}

// Builds saved state for a plug-in that no scan has found. The identifier is made from the name,
// so each test's plug-in is distinct and its notice can be told by that name.
std::unique_ptr<juce::XmlElement> hostedElementNaming (const juce::String& name)
{
    juce::PluginDescription missing;
    missing.name = name;
    missing.pluginFormatName = "LV2";
    missing.fileOrIdentifier = "urn:quellory:test:" + name;
    auto hosted = std::make_unique<juce::XmlElement> ("HOSTED");
    hosted->setAttribute ("state", "");
    // The parent element takes ownership of the child, hence the release.
    hosted->addChildElement (missing.createXml().release());
    return hosted;
}
} // namespace

TEST (HostedNotice, AStateNamingAnUnscannedPluginIsToldOnce)
{
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        GTEST_SKIP() << "needs a display";
    // Boxes left by an earlier test would be counted too, so the screen is emptied first, and
    // notices caused by the opening itself get time to appear before the zero is checked.
    closeNotices();
    EditorFixture f (Build::application);
    testsupport::pumpMessages (300);
    ASSERT_EQ (noticesShowing(), 0);
    f.fixture->hostSlot.restore (*hostedElementNaming ("NowhereSynth"));
    ASSERT_TRUE (hostedtest::waitUntil ([]
                                        { return noticesShowing() > 0; },
                                        10.0));
    // The wait ends at the first box. The extra time gives a second one the chance to appear,
    // which is what the count of exactly 1 rules out.
    hostedtest::settle (200);
    EXPECT_EQ (noticesShowing(), 1);
    EXPECT_TRUE (f.fixture->hostSlot.takeNotice().isEmpty()) << "the panel took it";
    closeNotices();
}

TEST (HostedNotice, ANoticeThatCameBeforeThePanelIsShownWhenItOpens)
{
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        GTEST_SKIP() << "needs a display";
    closeNotices();
    // A processor without an editor: there is no panel yet to take the notice, so the slot has to
    // keep it.
    ProcessorFixture fixture (Build::application);
    fixture->hostSlot.restore (*hostedElementNaming ("EarlierSynth"));
    ASSERT_TRUE (hostedtest::waitUntil ([&fixture]
                                        { return !fixture->hostSlot.isLoaded(); },
                                        5.0));
    // The slot may report that nothing is loaded from the start, so the pause gives the restore
    // more time before the editor opens.
    hostedtest::settle (300);
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (fixture->createEditor());
        EXPECT_TRUE (hostedtest::waitUntil ([]
                                            { return noticesShowing() > 0; },
                                            5.0));
        hostedtest::settle (200);
        EXPECT_EQ (noticesShowing(), 1);
        // JUCE expects the processor to hear of this while the editor still exists; the editor
        // itself is destroyed at the closing brace.
        fixture->editorBeingDeleted (editor.get());
    }
    // A closed panel hears nothing more: the slot keeps the next notice.
    const int shown = noticesShowing();
    fixture->hostSlot.restore (*hostedElementNaming ("LaterSynth"));
    // Taking a notice removes it, so the condition both waits for the text and collects it. The
    // earlier notice went to the panel, and only the new name ends the wait.
    ASSERT_TRUE (hostedtest::waitUntil ([&fixture]
                                        { return fixture->hostSlot.takeNotice().contains ("LaterSynth"); },
                                        10.0));
    // Compared with the count from before, because the first box may still be open.
    EXPECT_EQ (noticesShowing(), shown);
    closeNotices();
}

//==============================================================================
// The menus on screen

TEST (PanelMenusInAWindow, TheHelpButtonsMenuOpensUnderItAndItsSecondItemShowsTheHelp)
{
    if (const char* missing = testsupport::missingForRealInput())
        GTEST_SKIP() << missing;
    // Taken before the window opens and held to the end of the test, since the mouse and keyboard
    // input below goes to the real display.
    testsupport::DisplayLock lock;
    prefs::setAndSave ("guideSeen", true); // the first-run tour would cover the panel
    EditorFixture f;
    testsupport::showAsWindow (*f.editor, { 10, 10 });
    auto& panel = *f.editor->getPanel();

    // The menu opens as a window of its own, so its arrival shows as one more component on the
    // desktop. The count must be taken before the click.
    const int before = juce::Desktop::getInstance().getNumComponents();
    const auto centre = panel.helpButton.getScreenBounds().getCentre();
    testsupport::xdotool (testsupport::focusCommand (*f.editor) + "mousemove " + testsupport::xdotoolPoint (centre) + " click 1");
    EXPECT_TRUE (hostedtest::waitUntil ([before]
                                        { return juce::Desktop::getInstance().getNumComponents() > before; },
                                        3.0))
        << "the menu window";

    // The first Down highlights the first item and the second Down the next, which Return chooses.
    // The first item would start the tour, so the guide must stay hidden.
    testsupport::xdotool ("key Down key Down key Return");
    EXPECT_TRUE (hostedtest::waitUntil ([&panel]
                                        { return panel.helpOverlay.isVisible(); },
                                        3.0));
    EXPECT_FALSE (panel.guide.isVisible());

    // Closes a menu that a failed step may have left open and takes the editor off the desktop
    // before the fixture destroys it.
    juce::PopupMenu::dismissAllActiveMenus();
    f.editor->removeFromDesktop();
    testsupport::pumpMessages (50);
}
} // namespace panelbuttonstests
