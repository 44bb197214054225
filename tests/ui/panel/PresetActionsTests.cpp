/*
 * Drives a real panel through its preset buttons, menus and file dialogs, then reads the result
 * back from the processor: chain, key, mode, selection and waiting auditions. Two fields of the
 * panel run through the preset tests: selectedPreset, a position in one list that holds the
 * catalogue first and the user's presets after it, and currentPresetFile, the open file. They have
 * to change together, and a refused file must leave both alone. Clicks and menus work through the
 * message queue, so messages are pumped before results are read. The last tests open real menu
 * windows and inspect their pixels.
 */
#include "core/Catalogue.h"
#include "i18n/Translate.h"
#include "processor/TonvexProcessor.h"
#include "tests/ui/chain/ChainTestHelpers.h"
#include "tests/i18n/LanguageGuard.h"
#include "tests/ui/editors/EditorTestSupport.h"
#include "tests/ui/panel/HostilePresets.h"
#include "tests/ui/panel/PanelTestSupport.h"
#include "tests/ui/panel/ScriptedDialogs.h"
#include "ui/panel/MainPanel.h"
#include "tests/support/Snapshot.h"
#include "ui/look/Fonts.h"
#include "ui/look/Skin.h"
#include "ui/panel/Presets.h"
#include "processor/Preferences.h"

#include <gtest/gtest.h>

#include <set>
#include <typeinfo>

namespace presetactionstests
{
namespace
{
using panel::MainPanel;
using testsupport::EditorFixture;
using testsupport::entryWithText;
using Build = testsupport::ProcessorFixture::Build;

// Index into the catalogue's categories. This category comes first in the stepping order, so its
// entry 3 is also list position 3.
constexpr int hits = 38;

// Reduces a chain to its scale degrees, counted from 0. A chromatic slot becomes -1, so it can
// never pass for a chord of the scale.
std::vector<int> degreesOf (const theory::Progression& chain)
{
    std::vector<int> degrees;
    for (int i = 0; i < chain.count; ++i)
        degrees.push_back (chain.slots[(size_t) i].chromatic ? -1 : chain.slots[(size_t) i].degree);
    return degrees;
}

// Counting empties the queue. Tests rely on both effects: a call before the action throws away
// what the setup left behind, and a call after it counts what the action asked to sound.
int auditionsWaiting (TonvexProcessor& p)
{
    int count = 0;
    TonvexProcessor::AuditionRequest request;
    while (p.auditionFifo.pop (request))
        ++count;
    return count;
}

// Takes the value in the parameter's own units, such as key 5, and converts it, because hosts and
// setValueNotifyingHost work with 0 to 1.
void setParameter (TonvexProcessor& p, const char* id, float value)
{
    auto* parameter = p.parameters.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

// The raw value is already in the parameter's own units, so no conversion is needed; the cast
// drops any fraction, which suits the whole-number choices read here.
int parameter (TonvexProcessor& p, const char* id) { return (int) p.parameters.getRawParameterValue (id)->load(); }

// f is declared first because the other two members are references into it and are bound in
// declaration order.
struct PanelFixture
{
    explicit PanelFixture (Build build = Build::plugin) : f (build), panel (*f.editor->getPanel()), p (f.fixture.processor()) {}
    EditorFixture f;
    MainPanel& panel;
    TonvexProcessor& p;
};

//==============================================================================
TEST (PresetStep, NextWithNothingChosenAppliesTheFirstHitAndSoundsItsFirstChord)
{
    PanelFixture t;
    // A chain and a selection that differ from the expected result, so that the checks below
    // cannot pass on the starting state.
    t.f.fixture.chain ({ testsupport::degreeSlot (2) }).selection (0, 1);
    auditionsWaiting (t.p);

    // triggerClick() only posts the click; the handler runs while the messages are pumped.
    t.panel.nextPresetButton.triggerClick();
    testsupport::pumpMessages (30);

    EXPECT_EQ (degreesOf (t.f.fixture.chainCopy()), (std::vector<int> { 0, 4, 5, 3 }));
    EXPECT_EQ (t.panel.selectedPreset, 0);
    // -1 stands for no selected slot and an empty mask for no marked ones. The old selection
    // pointed into a chain that has been replaced.
    EXPECT_EQ (t.p.selectedSlot.load(), -1);
    EXPECT_EQ (t.p.selectedSlotsMask.load(), 0u);
    EXPECT_EQ (auditionsWaiting (t.p), 1);
    // The button counts from one while selectedPreset counts from zero, so position 0 reads as 1.
    EXPECT_TRUE (t.panel.moodsButton.getButtonText().contains ("1/5")) << t.panel.moodsButton.getButtonText();
}

TEST (PresetStep, PreviousWithNothingChosenGoesToTheLastPosition)
{
    {
        // Each half has its own fixture, because the list must hold no user preset in the first
        // half and exactly one in the second.
        PanelFixture t;
        t.panel.prevPresetButton.triggerClick();
        testsupport::pumpMessages (30);
        // The catalogue takes positions 0 to 414, which makes 415 the first position of a user
        // preset throughout these tests. Adding or removing a catalogue entry shifts these
        // numbers.
        EXPECT_EQ (t.panel.selectedPreset, 414) << "without user presets: the last entry of the last genre";
        EXPECT_EQ (t.panel.currentPresetFile, juce::File());
    }
    {
        PanelFixture t;
        // The file is written after the panel was built, so the step has to take it into account
        // without a restart. The name is given without an extension; the saving function adds both
        // of them.
        ASSERT_TRUE (panel::savePresetFiles (t.p, panel::userPresetsFolder().getChildFile ("Zed")));
        t.panel.stepPreset (-1);
        EXPECT_EQ (t.panel.selectedPreset, 415);
        EXPECT_EQ (t.panel.currentPresetFile, panel::userPresetsFolder().getChildFile ("Zed.aupreset"));
        EXPECT_EQ (t.panel.moodsButton.getButtonText(), juce::String::fromUTF8 ("User: Zed  ▾"));
    }
}

TEST (PresetStep, WrapsAtBothEnds)
{
    PanelFixture t;
    // Writing the field alone applies no preset; it only sets where the next step starts. From 414
    // one step forward gives 0, and one step back from 0 gives 414 again.
    t.panel.selectedPreset = 414;
    t.panel.stepPreset (1);
    EXPECT_EQ (t.panel.selectedPreset, 0);
    t.panel.stepPreset (-1);
    EXPECT_EQ (t.panel.selectedPreset, 414);
}

struct ModeRuleCase
{
    const char* name;
    // When false, the key and mode stay and the chords are rewritten as degrees of the current
    // scale; when true, the entry brings its own mode along.
    bool moodSetsMode;
    int expectedMode;
    // The chain expected after applying the entry, in the form degreesOf returns.
    std::vector<int> degrees;
};
void PrintTo (const ModeRuleCase& c, std::ostream* os) { *os << c.name; }

class ApplyMood : public ::testing::TestWithParam<ModeRuleCase>
{
};

TEST_P (ApplyMood, AMinorEntryInCMajorFollowsTheModeRule)
{
    PanelFixture t;
    // Starts in C major, so an entry written in minor has to be either rewritten or followed by a
    // change of mode.
    t.f.fixture.key (0, 0);
    t.p.moodSetsMode = GetParam().moodSetsMode;
    // This file need not exist. It only has to be a value other than the empty file, so that the
    // check below shows applyMood clearing it.
    t.panel.currentPresetFile = juce::File ("/somewhere/Old.aupreset");
    // Finds the entry by its text rather than by fixed indices, so the test survives a reordering
    // of the catalogue.
    const auto [category, index] = entryWithText ("i bVI bIII bVII");

    t.panel.applyMood (category, index);

    EXPECT_EQ (parameter (t.p, "key"), 0);
    EXPECT_EQ (parameter (t.p, "mode"), GetParam().expectedMode);
    EXPECT_EQ (degreesOf (t.f.fixture.chainCopy()), GetParam().degrees);
    EXPECT_EQ (t.panel.currentPresetFile, juce::File());
    // The position is worked out from the same category and index, since the list runs through all
    // categories in one sequence.
    EXPECT_EQ (t.panel.selectedPreset, panel::positionOf (panel::presetEntries(), category, index));
}

// Without the mode change, i bVI bIII bVII is read from the relative minor, A minor: Am F C G,
// which are degrees 5, 3, 0, 4 of C major. With it, the same numerals are read in C natural minor
// as degrees 0, 5, 2, 6.
INSTANTIATE_TEST_SUITE_P (Cases, ApplyMood,
                          ::testing::Values (ModeRuleCase { "keepsMajorFromTheRelativeMinor", false, 0, { 5, 3, 0, 4 } },
                                             ModeRuleCase { "switchesToNaturalMinor", true, 1, { 0, 5, 2, 6 } }),
                          [] (const auto& param)
                          { return std::string (param.param.name); });

//==============================================================================
TEST (UserPresetFromTheList, OpensAndShowsItsPosition)
{
    PanelFixture t;
    // Key and chain are set, saved and then changed to something else, so the values found after
    // opening can only come from the file.
    setParameter (t.p, "key", 5.0f);
    t.f.fixture.chain ({ testsupport::degreeSlot (1), testsupport::degreeSlot (2) });
    const auto file = panel::userPresetsFolder().getChildFile ("Mine.aupreset");
    ASSERT_TRUE (panel::savePresetFiles (t.p, file));
    setParameter (t.p, "key", 0.0f);
    t.f.fixture.chain ({ testsupport::degreeSlot (4) }).selection (0, 1);

    // User presets get menu ids counted up from this base; with one file in the folder, the base
    // itself names it.
    t.panel.applyMoodChoice (panel::moodUserPresetBase);

    EXPECT_EQ (parameter (t.p, "key"), 5);
    EXPECT_EQ (degreesOf (t.f.fixture.chainCopy()), (std::vector<int> { 1, 2 }));
    EXPECT_EQ (t.panel.currentPresetFile, file);
    EXPECT_EQ (t.panel.selectedPreset, 415);
    EXPECT_EQ (t.p.selectedSlotsMask.load(), 0u);
}

TEST (UserPresetFromTheList, AMenuItemWhoseFileIsGoneDoesNothing)
{
    PanelFixture t;
    t.f.fixture.chain ({ testsupport::degreeSlot (4) });
    // The folder holds no preset, so an offset of 3 points past the end of the list, as when files
    // vanish while the menu is open.
    t.panel.applyMoodChoice (panel::moodUserPresetBase + 3);
    EXPECT_EQ (degreesOf (t.f.fixture.chainCopy()), (std::vector<int> { 4 }));
    EXPECT_EQ (t.panel.selectedPreset, -1);
}

TEST (UserPresetFromTheList, ADamagedFileIsRefusedWithAMessageAndChangesNothingInAWindow)
{
    PanelFixture t;
    const auto file = panel::userPresetsFolder().getChildFile ("Broken.aupreset");
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    // This text has the outer form of a preset, with an entry for the plug-in's state, unlike the
    // plain text used in the language test below. The refusal therefore has to come from what the
    // entry holds.
    ASSERT_TRUE (file.replaceWithText ("<plist><dict><key>jucePluginState</key><data>AAAA</data></dict></plist>"));
    t.f.fixture.chain ({ testsupport::degreeSlot (4) });
    t.panel.selectedPreset = 12;
    // A real step, not just a written field, so that chain and position belong together when the
    // copy is taken.
    t.panel.stepPreset (-1); // to position 11, a catalogue entry
    const auto before = t.f.fixture.chainCopy();

    EXPECT_FALSE (t.panel.openUserPreset (file));
    // The message box opens through the message queue, so the test waits for it, and the result
    // may be null.
    auto* alert = editortest::waitForAlert();
    ASSERT_NE (alert, nullptr);
    // An alert's accessible description joins title and text with a full stop and a space. The
    // Russian sentence is the key under which the translation is looked up.
    EXPECT_EQ (alert->getDescription(), "Quellory. " + i18n::translate ("Не получилось открыть этот файл как пресет Quellory."));
    // Closed right away, so that a later wait cannot find this box and take it for a new one.
    editortest::closeAllAlerts();

    EXPECT_TRUE (chaintest::sameChain (t.f.fixture.chainCopy(), before));
    EXPECT_EQ (t.panel.selectedPreset, 11);
    EXPECT_EQ (t.panel.currentPresetFile, juce::File());
}

TEST (UserPresetFromTheList, NestingHiddenInAttributeValuesIsRefusedWithAMessageInAWindow)
{
    PanelFixture t;
    const auto file = panel::userPresetsFolder().getChildFile ("Hostile.aupreset");
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    // Written as raw bytes, so the file holds exactly what the helper built, with no change of
    // line endings or encoding.
    const auto bytes = presettest::nestingHiddenInAttributeValues();
    ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
    t.f.fixture.chain ({ testsupport::degreeSlot (4) });
    const auto before = t.f.fixture.chainCopy();

    // Goes in through the file dialog's path, while the test before calls openUserPreset directly;
    // both must refuse with the same message and keep the chain.
    t.panel.openPresetFromDialog (file);
    auto* alert = editortest::waitForAlert();
    ASSERT_NE (alert, nullptr);
    EXPECT_EQ (alert->getDescription(), "Quellory. " + i18n::translate ("Не получилось открыть этот файл как пресет Quellory."));
    editortest::closeAllAlerts();

    EXPECT_TRUE (chaintest::sameChain (t.f.fixture.chainCopy(), before));
    EXPECT_EQ (t.panel.currentPresetFile, juce::File());
}

//==============================================================================
TEST (PresetDialogs, OpeningAVstPresetSetsTheFileButNoListPosition)
{
    PanelFixture t;
    // One save writes a pair, Pair.aupreset and Pair.vstpreset, with the same state.
    ASSERT_TRUE (panel::savePresetFiles (t.p, panel::userPresetsFolder().getChildFile ("Pair")));

    t.panel.openPresetFromDialog (panel::userPresetsFolder().getChildFile ("Pair.vstpreset"));
    EXPECT_EQ (t.panel.currentPresetFile, panel::userPresetsFolder().getChildFile ("Pair.vstpreset"));
    // The list shows a pair once, under its .aupreset file, so the .vstpreset twin has no position
    // of its own even though it opens normally.
    EXPECT_EQ (t.panel.selectedPreset, -1);

    t.panel.openPresetFromDialog (panel::userPresetsFolder().getChildFile ("Pair.aupreset"));
    EXPECT_EQ (t.panel.selectedPreset, 415);
}

TEST (PresetDialogs, TheSaveButtonWritesIntoTheOpenPreset)
{
    PanelFixture t;
    const auto file = panel::userPresetsFolder().getChildFile ("Open.aupreset");
    ASSERT_TRUE (panel::savePresetFiles (t.p, file));
    t.panel.openUserPreset (file);
    // Changed after the preset was opened, so key 9 reaches the files only if the button really
    // writes them again.
    setParameter (t.p, "key", 9.0f);

    t.panel.savePresetButton.triggerClick();
    testsupport::pumpMessages (30);
    // Saving may leave a message box open; it is closed here because this test is about the files.
    editortest::closeAllAlerts();

    // A second processor, in which the test never sets the key, reads the .vstpreset. The opened
    // file was the .aupreset, so this also shows that the twin is kept up to date.
    testsupport::ProcessorFixture reader;
    ASSERT_TRUE (panel::loadPresetFile (reader.processor(), panel::userPresetsFolder().getChildFile ("Open.vstpreset")));
    EXPECT_EQ (parameter (reader.processor(), "key"), 9);
    EXPECT_EQ (t.panel.fileChooser, nullptr) << "no dialog for an open preset";
}

TEST (PresetDialogs, SaveAsWritesBothFilesWithoutMakingThemTheOpenPreset)
{
    PanelFixture t;
    t.panel.savePresetAs (panel::userPresetsFolder().getChildFile ("New.aupreset"));
    editortest::closeAllAlerts();
    EXPECT_TRUE (panel::userPresetsFolder().getChildFile ("New.aupreset").existsAsFile());
    EXPECT_TRUE (panel::userPresetsFolder().getChildFile ("New.vstpreset").existsAsFile());
    // Saving under a new name leaves the open preset as it was, here none, so the save button does
    // not start writing into the new file.
    EXPECT_EQ (t.panel.currentPresetFile, juce::File());
}

// No host here looks in the presets folder by itself: the message says where the two files went and
// that both programs open them, in every language.
TEST (PresetDialogs, TheSavedMessageSaysWhereTheFilesAreAndThatBothProgramsOpenThem)
{
    if (!testsupport::hasDisplay())
        GTEST_SKIP() << "needs a display for the message box";
    testsupport::LanguageGuard guard;
    const auto elsewhere = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("Songs");
    // One folder is the usual place for presets and the other lies outside it; the message has to
    // name whichever was used.
    for (const auto& folder : { panel::userPresetsFolder(), elsewhere })
        for (int language = 0; language < i18n::languageCount; ++language)
        {
            SCOPED_TRACE (folder.getFullPathName().toStdString() + " in language " + std::to_string (language));
            prefs::setAndSave ("language", language);
            // Built after the language is saved, once per round, so no text is carried over from
            // the language before.
            PanelFixture t;
            ASSERT_TRUE (folder.createDirectory());
            // A box still open from before would be found by the wait below in place of the new
            // one.
            editortest::closeAllAlerts();
            t.panel.savePresetAs (folder.getChildFile ("New.aupreset"));
            auto* alert = editortest::waitForAlert();
            ASSERT_NE (alert, nullptr);
            // The framework tells an alert's text only in its accessible description.
            const auto message = alert->getDescription();
            // The colon before the path and the line break after it pin the whole path, so a
            // longer path that merely begins with this folder would not match.
            EXPECT_TRUE (message.contains (": " + folder.getFullPathName() + "\n")) << message;
            EXPECT_TRUE (message.contains ("Quellory MIDI")) << message;
            EXPECT_FALSE (message.contains ("GarageBand") || message.contains ("Logic")) << message;
            editortest::closeAllAlerts();
        }
}

//==============================================================================
struct PresetReplaceCase
{
    const char* name;
    const char* answer; // what the user typed in the save dialog
    std::vector<const char*> existing; // files already in the presets folder
    const char* asksAbout; // a file named in the question, or none when nothing is asked
};

// Each case is one state of the presets folder and one name typed by the user.
class PresetSaveDialog : public ::testing::TestWithParam<PresetReplaceCase>
{
};

TEST_P (PresetSaveDialog, AsksAboutTheFilesItWouldReplaceWithoutHavingAsked)
{
    const auto& c = GetParam();
    PanelFixture t;
    // Stands in for the file dialog and the question about replacing, and records what was shown.
    // It has to stay alive for as long as the panel may ask.
    testsupport::ScriptedDialogs dialogs;
    const auto folder = panel::userPresetsFolder();
    ASSERT_TRUE (folder.createDirectory());
    // A known text that is no preset, so the test can tell an untouched file from a replaced one.
    for (auto* name : c.existing)
        ASSERT_TRUE (folder.getChildFile (name).replaceWithText ("the user's own file"));
    dialogs.answer = folder.getChildFile (c.answer);
    // The extension is replaced, not appended: Song, Song.txt and Song.aupreset all become
    // Song.aupreset, and the .vstpreset is named after the same stem.
    const auto preset = folder.getChildFile (c.answer).withFileExtension ("aupreset");

    t.panel.chooseSavePreset();
    editortest::closeAllAlerts();
    // One title means that the save dialog opened once and was not shown again after the question
    // was declined.
    ASSERT_EQ (dialogs.titles.size(), 1);
    if (c.asksAbout != nullptr)
    {
        // A single question covers the pair, even when both files exist.
        ASSERT_EQ (dialogs.questions.size(), 1);
        EXPECT_TRUE (dialogs.questions[0].contains (c.asksAbout)) << dialogs.questions[0];
        for (auto* name : c.existing)
            EXPECT_EQ (folder.getChildFile (name).loadFileAsString(), "the user's own file") << name << ": nothing is replaced when the user declines";

        // The same answer again, now with consent. On the first attempt the scripted reply was to
        // decline, which the untouched files above confirm.
        dialogs.replace = true;
        t.panel.chooseSavePreset();
        editortest::closeAllAlerts();
    }
    else
        EXPECT_TRUE (dialogs.questions.isEmpty()) << dialogs.questions.joinIntoString ("|");

    // Both files must now load as presets. Where files existed before, this also proves that they
    // were replaced, since their old text would not load.
    testsupport::ProcessorFixture reader;
    EXPECT_TRUE (panel::loadPresetFile (reader.processor(), preset));
    EXPECT_TRUE (panel::loadPresetFile (reader.processor(), preset.withFileExtension ("vstpreset")));
}

// An existing .aupreset chosen by its full name brings no second question, as the save dialog has
// already asked about it. In the other cases the dialog saw a different name from the one that
// gets written, or could not know about the .vstpreset, so the panel has to ask unless nothing is
// there.
INSTANTIATE_TEST_SUITE_P (
    Cases, PresetSaveDialog,
    ::testing::Values (
        PresetReplaceCase { "TypedWithoutExtensionOverAnAupreset", "Song", { "Song.aupreset" }, "Song.aupreset" },
        PresetReplaceCase { "TypedWithoutExtensionOverAVstpresetOnly", "Song", { "Song.vstpreset" }, "Song.vstpreset" },
        PresetReplaceCase { "ChosenAsANewAupresetBesideAVstpreset", "Song.aupreset", { "Song.vstpreset" }, "Song.vstpreset" },
        PresetReplaceCase { "TypedWithAnotherExtensionOverBoth", "Song.txt", { "Song.aupreset", "Song.vstpreset" }, "Song.aupreset" },
        PresetReplaceCase { "TypedWithoutExtensionOverNothing", "Song", {}, nullptr },
        PresetReplaceCase { "ChosenAsTheAupresetTheDialogAskedAbout", "Song.aupreset", { "Song.aupreset", "Song.vstpreset" }, nullptr }),
    [] (const auto& info)
    { return std::string (info.param.name); });

TEST (PresetMessages, FollowALanguageChangeInAWindow)
{
    testsupport::LanguageGuard guard;
    // With no override in place, the language stored in uiLanguage decides which text appears.
    i18n::languageOverride = -1;
    PanelFixture t;
    const auto file = panel::userPresetsFolder().getChildFile ("Broken.aupreset");
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    ASSERT_TRUE (file.replaceWithText ("not a preset"));

    // Russian comes twice, so the text must change there and back; a message remembered from its
    // first use would fail in the second or third round.
    for (const auto language : { i18n::russian, i18n::english, i18n::russian })
    {
        i18n::uiLanguage.store (language);
        t.panel.openPresetFromDialog (file);
        auto* alert = editortest::waitForAlert();
        ASSERT_NE (alert, nullptr);
        // The sentences are written out here instead of being fetched through translate(), because
        // an expectation that follows the same lookup would agree even if the language had not
        // changed.
        EXPECT_EQ (alert->getDescription(), "Quellory. " + juce::String::fromUTF8 (language == i18n::english ? "This file could not be opened as a Quellory preset." : "Не получилось открыть этот файл как пресет Quellory."));
        editortest::closeAllAlerts();
    }
}

TEST (MoodMenuChoices, ModeRuleItemsSetTheFlagAndReopenTheMenuInAWindow)
{
    PanelFixture t;
    // The menu opens relative to a control, so the editor has to stand on the desktop as a visible
    // window.
    t.f.editor->setVisible (true);
    t.f.editor->addToDesktop (0);
    for (int id : { panel::moodKeepsModeOnItem, panel::moodKeepsModeOffItem })
    {
        t.panel.applyMoodChoice (id);
        // The flag is the reverse of the menu's wording: switching "keeps the mode" off means that
        // an entry sets the mode.
        EXPECT_EQ (t.p.moodSetsMode, id == panel::moodKeepsModeOffItem);
        testsupport::pumpMessages (50);
        // Returns true only if a menu was open to dismiss, so it serves as both the check and the
        // cleanup before the next round.
        EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus()) << "the menu opens again with the tick moved";
        testsupport::pumpMessages (50);
    }
}

TEST (MoodMenuChoices, ACatalogueItemAppliesItsEntry)
{
    PanelFixture t;
    t.panel.applyMoodChoice (panel::catalogueId (hits, 3));
    EXPECT_EQ (t.panel.selectedPreset, 3);
    // Each word of an entry's text is one chord, so the number of words must equal the length of
    // the chain: i bVI bIII bVII would give 4.
    EXPECT_EQ (degreesOf (t.f.fixture.chainCopy()).size(),
               (size_t) juce::StringArray::fromTokens (catalogue::progressionCategories()[hits].entries[3].text, " ", "").size());
}

//==============================================================================
TEST (ChainButtons, ClearEmptiesTheChainAndTheSelection)
{
    PanelFixture t;
    // Selects slot 1 and marks both slots: mask 3 has bits 0 and 1 set.
    t.f.fixture.chain ({ testsupport::degreeSlot (1), testsupport::degreeSlot (2) }).selection (1, 3);
    t.panel.selectedPreset = 7;

    t.panel.clearButton.triggerClick();
    testsupport::pumpMessages (30);

    EXPECT_EQ (t.f.fixture.chainCopy().count, 0);
    EXPECT_EQ (t.p.selectedSlot.load(), -1);
    EXPECT_EQ (t.p.selectedSlotsMask.load(), 0u);
    EXPECT_EQ (t.panel.selectedPreset, 7) << "the list position stays";
}

TEST (ChainButtons, RandomDrawsFromThePanelsGenerator)
{
    PanelFixture t;
    t.f.fixture.chain ({ testsupport::degreeSlot (1) }).selection (0);
    // Two generators with the same seed yield the same sequence, so the expected chain can be
    // drawn in advance. If randomChain took its numbers from any other generator, the chains would
    // differ.
    t.panel.random.setSeed (2024);
    juce::Random same (2024);
    const auto expected = panel::randomChain (same);
    // Empties the queue, so the zero below counts only what the click itself caused.
    auditionsWaiting (t.p);

    t.panel.randomButton.triggerClick();
    testsupport::pumpMessages (30);

    EXPECT_TRUE (chaintest::sameChain (t.f.fixture.chainCopy(), expected));
    EXPECT_EQ (t.p.selectedSlot.load(), -1);
    EXPECT_EQ (auditionsWaiting (t.p), 0) << "nothing is sounded";
}
} // namespace

//==============================================================================
// The mood menu, one of its category submenus and the search picker as a user sees them, saved as
// pictures in the test output folder for a person to look at.
namespace
{
struct ScreenCase
{
    const char* name;
    int skin, language;
};
void PrintTo (const ScreenCase& c, std::ostream* os) { *os << c.name; }

// JUCE keeps the class of its menu windows private, so the window is recognised by its type name;
// "contains" allows for the different spellings compilers give it. The search runs from the end of
// the desktop's list and returns null when no menu is open.
juce::Component* openMenuWindow()
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = desktop.getNumComponents(); --i >= 0;)
        if (auto* c = desktop.getComponent (i); c != nullptr && c->isVisible() && juce::String (typeid (*c).name()).contains ("MenuWindow"))
            return c;
    return nullptr;
}

// Returns an invalid image when no menu has appeared after 600 tries, which callers have to check.
// The menu is dismissed before returning, so the next call cannot pick up this window again.
juce::Image snapshotOfOpenMenu (const juce::String& name)
{
    juce::Component* window = nullptr;
    // Painted as soon as it exists: a menu closes by itself when the window under it loses focus,
    // which a display without a window manager may decide at any time.
    for (int tries = 0; tries < 600 && window == nullptr; ++tries)
    {
        testsupport::pumpMessages (5);
        window = openMenuWindow();
    }
    if (window == nullptr)
        return {};
    // Taken at scale 1 while the window still exists; dismissing the menu destroys it.
    auto image = window->createComponentSnapshot (window->getLocalBounds(), true, 1.0f);
    testsupport::savePng (image, name);
    juce::PopupMenu::dismissAllActiveMenus();
    testsupport::pumpMessages (50);
    return image;
}

bool paintsText (const juce::Image& image)
{
    // More than one colour across a row of items: text drawn on the menu's background.
    std::set<juce::uint32> colours;
    // Every third pixel each way is enough: smoothed letter edges bring many shades, while an
    // empty frame on its background has only a few, so more than eight distinct colours count as
    // text.
    for (int y = 0; y < image.getHeight(); y += 3)
        for (int x = 0; x < image.getWidth(); x += 3)
            colours.insert (image.getPixelAt (x, y).getARGB());
    return colours.size() > 8;
}

class MoodScreens : public ::testing::TestWithParam<ScreenCase>
{
};

TEST_P (MoodScreens, MenuSubmenuAndSearchArePaintedInAWindow)
{
    const auto& c = GetParam();
    // Skin, language and preferences are set before the fixture, so the panel is built with them
    // from the start.
    look::saveSkinIndex (c.skin);
    prefs::setAndSave ("guideSeen", true);
    const i18n::ScopedLanguageOverride language (c.language);
    PanelFixture t;
    t.f.fixture.key (7, 0);
    t.f.editor->setVisible (true);
    t.f.editor->addToDesktop (0);
    t.f.editor->toFront (true);
    testsupport::pumpMessages (100);
    // A saved preset and two favourites give the menu and the search more than the bare catalogue
    // to draw.
    ASSERT_TRUE (panel::savePresetFiles (t.p, panel::userPresetsFolder().getChildFile ("My song")));
    look::toggleFavourite ("mood:38:1");
    look::toggleFavourite ("mood:39:4");

    t.panel.showMoodMenu();
    const auto menu = snapshotOfOpenMenu (juce::String ("mood-menu-") + c.name);
    ASSERT_TRUE (menu.isValid());
    EXPECT_TRUE (paintsText (menu));

    // submenu points into model, so model has to live until the popup has been built from its
    // children.
    const auto model = panel::moodMenu (t.panel.moodMenuState());
    const auto* submenu = chords::findMenuEntry (model, i18n::translate ("Джазовые стандарты"));
    ASSERT_NE (submenu, nullptr);
    // The submenu is opened as a menu of its own, which avoids moving a mouse over its parent
    // item.
    auto popup = chords::toPopupMenu (submenu->children);
    // The look is taken from the button that opens the menu, so the picture shows the chosen skin
    // and not the default one.
    popup.setLookAndFeel (&t.panel.moodsButton.getLookAndFeel());
    popup.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&t.panel.moodsButton));
    const auto sub = snapshotOfOpenMenu (juce::String ("mood-submenu-") + c.name);
    ASSERT_TRUE (sub.isValid());
    EXPECT_TRUE (paintsText (sub));

    // The picker is painted straight into an image and never put on the desktop; its callback is
    // empty because nothing is chosen here.
    look::SearchPicker picker (panel::moodSearchEntries (7, 0, true), -1, [] (int) {});
    picker.setSize (460, 520);
    picker.setLookAndFeel (&t.panel.moodsButton.getLookAndFeel());
    const auto search = testsupport::paintToImage (picker, 460, 520);
    testsupport::savePng (search, juce::String ("mood-search-") + c.name);
    EXPECT_TRUE (paintsText (search));
    picker.setLookAndFeel (nullptr);
}

INSTANTIATE_TEST_SUITE_P (Cases, MoodScreens,
                          ::testing::Values (ScreenCase { "GraphiteRussian", 0, i18n::russian },
                                             ScreenCase { "NotebookEnglish", 1, i18n::english },
                                             ScreenCase { "GlassGerman", 11, i18n::german }),
                          [] (const auto& param)
                          { return std::string (param.param.name); });

// The search item at the top of the mood menu, as the open menu shows it in a skin and a language:
// its magnifier is a picture, since no interface font has the emoji, and its text has a glyph for
// every character (none is drawn as an empty box).
class MoodSearchItem : public ::testing::TestWithParam<ScreenCase>
{
};

// Sum of the differences in red, green and blue, from 0 to 765 for black against white. Alpha is
// ignored.
int colourDistance (juce::Colour a, juce::Colour b)
{
    return std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen()) + std::abs (a.getBlue() - b.getBlue());
}

// What a glass looks like at a glance: inked pixels around a hole they close in, reaching the lower
// right corner of their bounds (the handle) and leaving the upper right and lower left corners bare.
// An empty box has ink in every corner; nothing at all has no ink.
juce::String magnifierFault (const juce::Image& picture, juce::Colour background)
{
    // Returns a description of the first fault found, or an empty string when the picture passes.
    // The checks build on each other: size first, then the ring, then the corners.
    const int w = picture.getWidth(), h = picture.getHeight();
    // One flag per pixel, row by row, at index y * w + x. A pixel counts as ink when its distance
    // from the background exceeds 120, for instance 41 in each channel, which leaves out faint
    // smoothed edges.
    std::vector<char> ink ((size_t) (w * h));
    juce::Rectangle<int> bounds;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (colourDistance (picture.getPixelAt (x, y), background) > 120)
            {
                ink[(size_t) (y * w + x)] = 1;
                bounds = bounds.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : bounds.getUnion ({ x, y, 1, 1 });
            }
    // Less than 8 pixels either way is a dot, a stroke or nothing. With no ink at all the bounds
    // stay empty and end here too, so the code below can rely on a real rectangle.
    if (bounds.getWidth() < 8 || bounds.getHeight() < 8)
        return "no picture of its size: ink over " + bounds.toString();

    // Blank pixels reached from outside the ink's bounds; those not reached lie inside a ring.
    const auto area = bounds.expanded (1).getIntersection (picture.getBounds());
    std::vector<char> reached ((size_t) (w * h));
    std::vector<juce::Point<int>> todo;
    // The fill starts from the blank pixels on the edge of the area. Where the ink touches the
    // picture's border there is no spare margin, so inked edge pixels are passed over.
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if ((x == area.getX() || y == area.getY() || x == area.getRight() - 1 || y == area.getBottom() - 1) && ink[(size_t) (y * w + x)] == 0)
                todo.push_back ({ x, y });
    while (!todo.empty())
    {
        const auto p = todo.back();
        todo.pop_back();
        const auto at = (size_t) (p.y * w + p.x);
        // contains() has to come first: a neighbour may lie outside the picture, and its index
        // must not be used. The reached flag makes the loop end, since a pixel can be queued more
        // than once.
        if (!area.contains (p) || ink[at] != 0 || reached[at] != 0)
            continue;
        reached[at] = 1;
        // Only the four straight neighbours are followed, so a ring whose pixels meet just at
        // their corners still keeps the fill out.
        for (auto step : { juce::Point<int> (1, 0), juce::Point<int> (-1, 0), juce::Point<int> (0, 1), juce::Point<int> (0, -1) })
            todo.push_back (p + step);
    }
    // Pixels that are neither ink nor reached from outside are enclosed. Fewer than 4 are not
    // taken for a lens, since a thick stroke may trap a stray pixel or two.
    int hole = 0;
    for (int y = bounds.getY(); y < bounds.getBottom(); ++y)
        for (int x = bounds.getX(); x < bounds.getRight(); ++x)
            hole += ink[(size_t) (y * w + x)] == 0 && reached[(size_t) (y * w + x)] == 0;
    if (hole < 4)
        return "no ring: " + juce::String (hole) + " enclosed pixels";

    auto inkIn = [&] (juce::Rectangle<int> corner)
    {
        int n = 0;
        for (int y = corner.getY(); y < corner.getBottom(); ++y)
            for (int x = corner.getX(); x < corner.getRight(); ++x)
                n += ink[(size_t) (y * w + x)];
        return n;
    };
    // The corners are a fifth of the bounds, but at least 2 pixels: a width of 16 gives 3, and a
    // width of 8 would give 1 and is raised to 2.
    const int cw = juce::jmax (2, bounds.getWidth() / 5), ch = juce::jmax (2, bounds.getHeight() / 5);
    if (inkIn ({ bounds.getRight() - cw, bounds.getBottom() - ch, cw, ch }) == 0)
        return juce::String ("no handle at the lower right");
    if (inkIn ({ bounds.getRight() - cw, bounds.getY(), cw, ch }) != 0 || inkIn ({ bounds.getX(), bounds.getBottom() - ch, cw, ch }) != 0)
        return juce::String ("ink in the upper right or lower left corner, as a box would have");
    return {};
}

TEST_P (MoodSearchItem, ShowsAMagnifierAndNoEmptyBoxInAWindow)
{
    const auto& c = GetParam();
    look::saveSkinIndex (c.skin);
    prefs::setAndSave ("guideSeen", true);
    const i18n::ScopedLanguageOverride language (c.language);
    PanelFixture t;
    t.f.editor->setVisible (true);
    t.f.editor->addToDesktop (0);
    t.f.editor->toFront (true);
    testsupport::pumpMessages (100);

    // The model is checked first, for its text and glyphs, and the painted menu afterwards for the
    // picture, which the model's text does not include.
    const auto model = panel::moodMenu (t.panel.moodMenuState());
    const auto* search = chords::findMenuItem (model, panel::moodSearchItem);
    ASSERT_NE (search, nullptr);
    EXPECT_EQ (search->text, i18n::translate ("Поиск и избранное…"));
    const auto font = t.panel.moodsButton.getLookAndFeel().getPopupMenuFont();
    // Goes by whole characters, not bytes, since the text is UTF-8 and most of these languages use
    // letters longer than one byte.
    for (auto p = search->text.getCharPointer(); !p.isEmpty();)
    {
        const auto character = p.getAndAdvance();
        EXPECT_TRUE (look::fontHasGlyph (font, character)) << "U+" << juce::String::toHexString ((int) character) << " has no glyph";
    }

    t.panel.showMoodMenu();
    juce::Component* window = nullptr;
    // Waits for the window here instead of calling snapshotOfOpenMenu, because the item's bounds
    // are needed as well and that function closes the menu before it returns.
    for (int tries = 0; tries < 600 && window == nullptr; ++tries)
    {
        testsupport::pumpMessages (5);
        window = openMenuWindow();
    }
    ASSERT_NE (window, nullptr);
    // At scale 1 one image pixel equals one unit of the component's coordinates, so the item's
    // bounds can be used directly to cut the image.
    const auto image = window->createComponentSnapshot (window->getLocalBounds(), true, 1.0f);
    juce::Component* first = nullptr;
    // The search item stands at the top of the menu, so the visible child with the smallest y is
    // taken. Going by position avoids relying on the order of the children.
    for (auto* item : window->getChildren())
        if (item->isVisible() && (first == nullptr || item->getY() < first->getY()))
            first = item;
    ASSERT_NE (first, nullptr);
    // Copied before the menu is dismissed, since the item is destroyed together with its window.
    const auto row = first->getBounds();
    juce::PopupMenu::dismissAllActiveMenus();
    testsupport::pumpMessages (50);

    const auto picture = image.getClippedImage (row).createCopy();
    // Enlarged three times for a person to look at; the measurements below use the picture at its
    // original size.
    testsupport::savePng (picture.rescaled (picture.getWidth() * 3, picture.getHeight() * 3, juce::Graphics::lowResamplingQuality),
                          juce::String ("mood-search-item-") + c.name);
    // The picture before the text: the inked columns from the left (past the menu's frame) up to the
    // first gap of three blank columns.
    const auto background = picture.getPixelAt (picture.getWidth() - 3, picture.getHeight() / 2);
    // One pixel that stands out from the background is enough, with the same limit of 120 that
    // magnifierFault uses for ink.
    auto columnInked = [&] (int x)
    {
        for (int y = 0; y < picture.getHeight(); ++y)
            if (colourDistance (picture.getPixelAt (x, y), background) > 120)
                return true;
        return false;
    };
    constexpr int frame = 2;
    // Blank columns count only after the first ink. With ink in columns 10 to 25, columns 26 to 28
    // bring blank to 3 and end stops at 29, so the cut covers columns 2 to 28. A row without ink
    // runs to its full width, and magnifierFault then reports that there is no picture.
    int end = frame, blank = 0;
    bool seen = false;
    for (; end < picture.getWidth() && blank < 3; ++end)
    {
        seen |= columnInked (end);
        blank = seen && !columnInked (end) ? blank + 1 : 0;
    }
    const auto fault = magnifierFault (picture.getClippedImage ({ frame, 0, end - frame, picture.getHeight() }), background);
    EXPECT_TRUE (fault.isEmpty()) << fault;
}

// Covers Cyrillic, Latin, Japanese and Chinese text in different skins, because whether a glyph
// exists depends on the font and the language together.
INSTANTIATE_TEST_SUITE_P (SkinsAndLanguages, MoodSearchItem,
                          ::testing::Values (ScreenCase { "GraphiteRussian", 0, i18n::russian }, ScreenCase { "NotebookEnglish", 1, i18n::english },
                                             ScreenCase { "OldSchoolJapanese", 8, i18n::japanese }, ScreenCase { "StudioChinese", 2, i18n::chinese },
                                             ScreenCase { "GlassGerman", 11, i18n::german }, ScreenCase { "MetalicSpanish", 10, i18n::spanish }),
                          [] (const auto& param)
                          { return std::string (param.param.name); });
} // namespace
} // namespace presetactionstests
