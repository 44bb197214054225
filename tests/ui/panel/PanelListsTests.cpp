/*
 * Checks the style and melody-rhythm lists, first as plain data and then in the panel's combo
 * boxes. The data tests pass files, a flag for a user style or rhythm in use, its name and a
 * built-in index to the content functions, and look at the entries, the selected id and the text
 * shown without a selection. The panel tests pick ids as a user would, look at what is then in
 * use, and call timerCallback by hand to bring the boxes up to date. Built-ins have ids from 1,
 * user files from 5001, and 0 means that no item is selected. Files a test needs at the start are
 * saved before its editor fixture is made.
 */
#include "tests/ui/editors/EditorTestSupport.h"
#include "tests/ui/panel/PanelTestSupport.h"

#include "core/Styles.h"
#include "core/UserStyleFiles.h"
#include "i18n/Translate.h"
#include "processor/UserStyleSlot.h"
#include "ui/editors/RhythmEditor.h"
#include "ui/panel/PanelLists.h"

namespace panelliststests
{
using namespace panel;
using testsupport::EditorFixture;
using testsupport::ProcessorFixture;

namespace
{
using Kind = ListEntry::Kind;

// Builds paths only and writes nothing to disk, which is enough for the content functions tested
// with it. The files keep the order of the names given.
juce::Array<juce::File> filesNamed (std::initializer_list<const char*> names, const char* extension)
{
    juce::Array<juce::File> files;
    for (const char* name : names)
        files.add (juce::File ("/nowhere").getChildFile (juce::String (name) + extension));
    return files;
}

// The ids in list order, without headings and separators, so a test can compare the whole sequence
// of choices at once.
std::vector<int> idsOf (const ListContents& list)
{
    std::vector<int> ids;
    for (const auto& e : list.entries)
        if (e.kind == Kind::item)
            ids.push_back (e.id);
    return ids;
}

// An empty text matches every entry of the kind, so this cannot count entries whose own text is
// empty.
int countOf (const ListContents& list, Kind kind, const juce::String& text = {})
{
    return (int) std::count_if (list.entries.begin(), list.entries.end(), [&] (const ListEntry& e)
                                { return e.kind == kind && (text.isEmpty() || e.text == text); });
}

// The result points into the list's entries and is valid only as long as that list is. Headings
// and separators are passed over, whatever id they carry.
const ListEntry* entryWithId (const ListContents& list, int id)
{
    for (const auto& e : list.entries)
        if (e.kind == Kind::item && e.id == id)
            return &e;
    return nullptr;
}

// The heading the combo box shows above an item, or "" when none does.
juce::String headingAbove (juce::ComboBox& box, int id)
{
    // Remembers the last heading passed until the item turns up. A separator does not reset it, so
    // an item behind a separator still reports the heading before it.
    juce::String heading;
    // false keeps the iterator out of submenus, so only items on the menu's top level are found.
    for (juce::PopupMenu::MenuItemIterator it (*box.getRootMenu(), false); it.next();)
    {
        const auto& item = it.getItem();
        if (item.isSectionHeader)
            heading = item.text;
        else if (item.itemID == id)
            return heading;
    }
    return {};
}

// A failed ASSERT leaves only this helper, not the test that called it; the test is marked as
// failed but runs on. Missing parent folders are created, which a name such as
// "deeper/inner.qlstyle" relies on.
void writeText (const juce::File& file, const juce::String& text)
{
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    ASSERT_TRUE (file.replaceWithText (text));
}
} // namespace

//==============================================================================
// The style list as data

TEST (StyleList, WithoutUserFilesItOffersCreateThenTheBuiltInsUnderTheirGroups)
{
    // No files, no user style in use, no name, and built-in style 3, which has to come out as
    // selected id 4.
    const auto list = styleListContents ({}, false, {}, 3);
    ASSERT_FALSE (list.entries.empty());
    EXPECT_EQ (list.entries.front().id, listid::create);
    EXPECT_EQ (countOf (list, Kind::heading, "User"), 0);
    EXPECT_EQ (entryWithId (list, listid::edit), nullptr) << "no user style to edit";
    // The create action is let through by its own id, because it is an item like the styles but
    // belongs to neither range.
    for (int id : idsOf (list))
        EXPECT_TRUE (id < listid::firstUserFile || id == listid::create) << id;

    const auto& styles = theory::builtinStyles();
    EXPECT_EQ ((int) idsOf (list).size(), 1 + (int) styles.size());
    // A heading before the first style and before every change of group, none elsewhere.
    int groupChanges = 0;
    // Compares neighbours only, so a group that comes back later counts again: groups A, A, B, A
    // would need three headings.
    for (size_t k = 0; k < styles.size(); ++k)
        if (k == 0 || styles[k].group != styles[k - 1].group)
            ++groupChanges;
    EXPECT_EQ (countOf (list, Kind::heading), groupChanges);
    EXPECT_EQ (list.selectedId, 4) << "built-in style index + 1";
}

TEST (StyleList, UserFilesComeUnderUserInNaturalOrderBeforeTheBuiltIns)
{
    // The names are already in natural order, so this shows that the list keeps the order it is
    // given; the sorting itself is checked in the UserFileFolder test.
    const auto list = styleListContents (filesNamed ({ "Groove 2", "Groove 10" }, ".qlstyle"), true, "Groove 10", 0);
    // Stops before the fixed indices 0 to 4 below could read past the end of a shorter list.
    ASSERT_GE (list.entries.size(), 5u);
    EXPECT_EQ (list.entries[0].id, listid::create);
    EXPECT_EQ (list.entries[1].id, listid::edit) << "a user style is in use";
    EXPECT_EQ (list.entries[2].kind, Kind::heading);
    EXPECT_EQ (list.entries[2].text, "User");
    EXPECT_EQ (list.entries[3].text, "Groove 2");
    // User files are numbered by position, 5001 + index, so a file's id changes when another one
    // is listed before it.
    EXPECT_EQ (list.entries[3].id, 5001);
    EXPECT_EQ (list.entries[4].text, "Groove 10");
    EXPECT_EQ (list.entries[4].id, 5002);
    EXPECT_EQ (list.selectedId, 5002) << "the file saved under the style's name";
}

struct UserSelectionCase
{
    const char* name;
    const char* styleName;
    // 0 stands for a style without a matching file; only then is shownText compared.
    int selectedId;
    const char* shownText; // Russian source text when translated, else as shown
    bool translated;
};

std::ostream& operator<< (std::ostream& os, const UserSelectionCase& c) { return os << c.name; }

class StyleListSelection : public ::testing::TestWithParam<UserSelectionCase>
{
};

// Between them the rows cover a match by exact name, by trimmed name and by the name as a file
// would carry it, then a name without a file and no name at all.
INSTANTIATE_TEST_SUITE_P (UserStyleInUse, StyleListSelection,
                          ::testing::Values (UserSelectionCase { "SameName", "Funk", 5001, "", false },
                                             UserSelectionCase { "NameWithSurroundingSpace", "  Funk ", 5001, "", false },
                                             UserSelectionCase { "NameWithCharactersAFileCannotHold", "Fu/nk", 5001, "", false },
                                             UserSelectionCase { "NoFileOfThatName", "Reggae", 0, "Reggae", false },
                                             UserSelectionCase { "NoName", "", 0, "Свой стиль", true }),
                          [] (const auto& row)
                          { return std::string (row.param.name); });

TEST_P (StyleListSelection, SelectsTheFileTheStyleIsSavedUnderElseShowsItsName)
{
    const auto& c = GetParam();
    // "Fu/nk" is saved as "Funk": the file name drops what a file name cannot hold.
    const auto list = styleListContents (filesNamed ({ "Funk", "Pop" }, ".qlstyle"), true, juce::String::fromUTF8 (c.styleName), 2);
    // Built-in index 2 is passed as well and would select id 3. With a user style in use it must
    // not win, not even when no file matches.
    EXPECT_EQ (list.selectedId, c.selectedId);
    if (c.selectedId == 0)
    {
        EXPECT_EQ (list.shownText, c.translated ? i18n::translate (c.shownText) : juce::String (c.shownText));
    }
}

//==============================================================================
// The melody-rhythm list as data

TEST (RhythmList, BuiltInsThenUserFilesThenASeparatorAndTheActions)
{
    const auto list = rhythmListContents (filesNamed ({ "b", "A" }, ".qlrhythm"), true, "A", 0);
    // Six built-ins, two files, then the actions at the end, whereas the style list puts its
    // actions first. "b" stays before "A", so the list does not sort what it is given.
    std::vector<int> expectedIds { 1, 2, 3, 4, 5, 6, 5001, 5002, listid::create, listid::edit };
    EXPECT_EQ (idsOf (list), expectedIds);
    EXPECT_EQ (countOf (list, Kind::heading, i18n::translate ("Мои мелодии")), 1);
    EXPECT_EQ (countOf (list, Kind::separator), 1);
    EXPECT_EQ (list.selectedId, 5002) << "\"A\" is the second file as given";
}

// melRhythm counts from 0 and the ids from 1. The index is limited to 0 to 5 before 1 is added, so
// 9 gives 6 and -2 gives 1.
struct RhythmSelectionCase
{
    const char* name;
    int melRhythm;
    int selectedId;
};

std::ostream& operator<< (std::ostream& os, const RhythmSelectionCase& c) { return os << c.name; }

class RhythmListSelection : public ::testing::TestWithParam<RhythmSelectionCase>
{
};

INSTANTIATE_TEST_SUITE_P (BuiltInRhythm, RhythmListSelection,
                          ::testing::Values (RhythmSelectionCase { "Auto", 0, 1 }, RhythmSelectionCase { "LongNotes", 5, 6 },
                                             RhythmSelectionCase { "BeyondTheListIsTheLast", 9, 6 }, RhythmSelectionCase { "BelowTheListIsTheFirst", -2, 1 }),
                          [] (const auto& row)
                          { return std::string (row.param.name); });

TEST_P (RhythmListSelection, SelectsTheBuiltInRhythmClampedToTheList)
{
    const auto list = rhythmListContents ({}, false, {}, GetParam().melRhythm);
    EXPECT_EQ (list.selectedId, GetParam().selectedId);
    EXPECT_EQ (countOf (list, Kind::heading), 0) << "no user files, no heading";
    EXPECT_EQ (entryWithId (list, listid::edit), nullptr);
    EXPECT_NE (entryWithId (list, listid::create), nullptr);
}

TEST (RhythmList, AnUnnamedRhythmWithoutAFileShowsItsPlaceholder)
{
    // A user rhythm is in use but has neither file nor name, so no id fits and the box can only
    // show a text.
    const auto list = rhythmListContents ({}, true, {}, 0);
    EXPECT_EQ (list.selectedId, 0);
    EXPECT_EQ (list.shownText, i18n::translate ("Своя мелодия"));
}

TEST (UserFileFolder, ListsOnlyMatchingFilesDirectlyInItInNaturalOrder)
{
    const auto folder = userstyle::userStylesFolder();
    // The names are chosen to tell orders apart: a plain character order would put "Groove 10"
    // before "Groove 2" and both before "alpha". The text file fails the pattern, and the inner
    // style lies one folder too deep.
    for (const char* name : { "Groove 10.qlstyle", "Groove 2.qlstyle", "alpha.qlstyle", "notes.txt", "deeper/inner.qlstyle" })
        writeText (folder.getChildFile (name), "{}");
    juce::StringArray names;
    for (const auto& file : userFilesInNaturalOrder (folder, userstyle::styleFilePattern))
        names.add (file.getFileName());
    EXPECT_EQ (names, (juce::StringArray { "alpha.qlstyle", "Groove 2.qlstyle", "Groove 10.qlstyle" }));
    // A folder that does not exist gives an empty list, so nothing has to create it before asking.
    EXPECT_TRUE (userFilesInNaturalOrder (folder.getChildFile ("missing"), userstyle::styleFilePattern).isEmpty());
}

//==============================================================================
// The default rhythm a new melody rhythm starts from, per metre

struct DefaultRhythmCase
{
    const char* name;
    int stepsPerBar;
    std::vector<std::pair<int, int>> notes; // start step and length
};

std::ostream& operator<< (std::ostream& os, const DefaultRhythmCase& c) { return os << c.name; }

class DefaultRhythm : public ::testing::TestWithParam<DefaultRhythmCase>
{
};

// The shorter bars keep the notes that start inside them: 12 steps hold four and 8 steps hold
// three, and the last one ends exactly at the bar's end. The figure is not repeated, so a bar of
// 24 steps is silent from step 16 on.
INSTANTIATE_TEST_SUITE_P (Metres, DefaultRhythm,
                          ::testing::Values (DefaultRhythmCase { "FourFour", 16, { { 0, 3 }, { 4, 2 }, { 6, 2 }, { 8, 4 }, { 12, 2 }, { 14, 2 } } },
                                             DefaultRhythmCase { "ThreeFourAndSixEight", 12, { { 0, 3 }, { 4, 2 }, { 6, 2 }, { 8, 4 } } },
                                             DefaultRhythmCase { "TwoFour", 8, { { 0, 3 }, { 4, 2 }, { 6, 2 } } },
                                             DefaultRhythmCase { "TwelveEight", 24, { { 0, 3 }, { 4, 2 }, { 6, 2 }, { 8, 4 }, { 12, 2 }, { 14, 2 } } }),
                          [] (const auto& row)
                          { return std::string (row.param.name); });

TEST_P (DefaultRhythm, PlaysTheOpeningFigureCutToTheBar)
{
    const auto& c = GetParam();
    const auto rhythm = chords::RhythmEditor::newRhythm (c.stepsPerBar);
    // Both sizes are checked first because the loop indexes the rhythm by step up to stepsPerBar.
    ASSERT_EQ (rhythm.barSteps, c.stepsPerBar);
    ASSERT_EQ ((int) rhythm.steps.size(), c.stepsPerBar);
    static const int degrees[] = { 0, 2, 4, 7, 4, 2 };
    std::vector<std::pair<int, int>> notes;
    // A value above 0 marks the step where a note starts and gives its length. The steps it sounds
    // through hold 0: the first note has 3 at step 0, and steps 1 and 2 are not counted as notes.
    for (int step = 0; step < c.stepsPerBar; ++step)
        if (rhythm.steps[(size_t) step] > 0)
        {
            // The note is added before the degree is checked, so notes.size() - 1 is the index of
            // this very note.
            notes.emplace_back (step, rhythm.steps[(size_t) step]);
            EXPECT_EQ (rhythm.degrees[(size_t) step], degrees[notes.size() - 1]) << "step " << step;
            EXPECT_EQ ((bool) rhythm.accents[(size_t) step], step == 0) << "only the first note is accented";
        }
    EXPECT_EQ (notes, c.notes);
}

//==============================================================================
// The lists on the panel

TEST (PanelStyleList, TheFirstTickFillsBothListsAndSelectsWhatPlays)
{
    // The style is saved before the editor exists, and the test never calls timerCallback, so the
    // lists have to be filled by the time the fixture hands over the panel.
    userstyle::saveGridFile ([]
                             {
                                 auto grid = chords::StyleEditor::newStyleGrid();
                                 grid.name = "Mine";
                                 return grid; }(),
                             userstyle::userStylesFolder());
    EditorFixture f (ProcessorFixture::Build::application);
    auto& panel = *f.editor->getPanel();
    // The parameter holds the style as a float; styleIndex turns it into the built-in index, and
    // the box's id is one higher.
    EXPECT_EQ (panel.styleBox.getSelectedId(), theory::styleIndex (panel.processor.param.style->load()) + 1);
    EXPECT_EQ (panel.styleBox.indexOfItemId (5001) >= 0, true) << "the saved style is listed";
    EXPECT_EQ (panel.styleBox.getItemText (panel.styleBox.indexOfItemId (5001)), "Mine");
    EXPECT_EQ (panel.melRhythmBox.getSelectedId(), (int) panel.processor.param.melRhythm->load() + 1);
}

TEST (PanelStyleList, ChoosingAUserFilePlaysItAndTheNextTickSelectsIt)
{
    auto grid = chords::StyleEditor::newStyleGrid();
    grid.name = "Mine";
    // saveGridFile returns an empty File when it could not save. Stopping here keeps that apart
    // from a fault in the list.
    ASSERT_NE (userstyle::saveGridFile (grid, userstyle::userStylesFolder()), juce::File());
    EditorFixture f (ProcessorFixture::Build::application);
    auto& panel = *f.editor->getPanel();

    // A synchronous notification runs the box's change handler before the call returns, so the
    // style in use can be checked on the next line.
    panel.styleBox.setSelectedId (5001, juce::sendNotificationSync);
    ASSERT_NE (panel.processor.userStyles.userStyleInUse(), nullptr);
    EXPECT_EQ (panel.processor.userStyles.userStyleInUse()->name, "Mine");
    panel.timerCallback();
    EXPECT_EQ (panel.styleBox.getSelectedId(), 5001);
    EXPECT_GE (panel.styleBox.indexOfItemId (listid::edit), 0) << "the user style can now be edited";

    // A built-in style puts the user style out of use at once.
    panel.styleBox.setSelectedId (2, juce::sendNotificationSync);
    // Checked before the next tick, so the choice itself has to drop the user style and not the
    // later refresh. Id 2 is the built-in style with index 1.
    EXPECT_EQ (panel.processor.userStyles.userStyleInUse(), nullptr);
    EXPECT_EQ (theory::styleIndex (panel.processor.param.style->load()), 1);
    panel.timerCallback();
    EXPECT_EQ (panel.styleBox.getSelectedId(), 2);
    // indexOfItemId gives -1 for a missing item: without a user style in use the edit action
    // leaves the list.
    EXPECT_LT (panel.styleBox.indexOfItemId (listid::edit), 0);
}

TEST (PanelRhythmList, ChoosingAUserRhythmPutsItInUse)
{
    auto rhythm = chords::RhythmEditor::newRhythm (16);
    rhythm.name = "Skips";
    ASSERT_NE (userstyle::saveMelodyRhythmFile (rhythm, userstyle::userRhythmsFolder()), juce::File());
    EditorFixture f;
    auto& panel = *f.editor->getPanel();
    panel.melRhythmBox.setSelectedId (5001, juce::sendNotificationSync);
    const auto inUse = panel.processor.userStyles.melodyRhythm();
    ASSERT_TRUE (inUse.has_value());
    EXPECT_EQ (inUse->name, "Skips");
    panel.timerCallback();
    EXPECT_EQ (panel.melRhythmBox.getSelectedId(), 5001);

    // Id 3 is built-in rhythm 2. Choosing it has to do both: let go of the user rhythm and write
    // the parameter.
    panel.melRhythmBox.setSelectedId (3, juce::sendNotificationSync);
    EXPECT_FALSE (panel.processor.userStyles.melodyRhythm().has_value());
    EXPECT_EQ ((int) panel.processor.param.melRhythm->load(), 2);
}

// A damaged file is listed (its name is all the list knows), but choosing it says it cannot be read
// and leaves what plays as it was.
TEST (PanelUserFilesInAWindow, AnUnreadableFileSaysSoAndChangesNothing)
{
    writeText (userstyle::userStylesFolder().getChildFile ("Broken.qlstyle"), "{ not json");
    writeText (userstyle::userRhythmsFolder().getChildFile ("Broken.qlrhythm"), "[[[");
    EditorFixture f;
    auto& panel = *f.editor->getPanel();
    ASSERT_GE (panel.styleBox.indexOfItemId (5001), 0);
    ASSERT_GE (panel.melRhythmBox.indexOfItemId (5001), 0);

    // Kept to show that a failed choice leaves the parameter alone and does not fall back to some
    // other style.
    const float styleBefore = panel.processor.param.style->load();
    panel.styleBox.setSelectedId (5001, juce::sendNotificationSync);
    auto* alert = editortest::waitForAlert();
    ASSERT_NE (alert, nullptr) << "the user hears why nothing changed";
    EXPECT_EQ (alert->getName(), "Quellory") << "the program's information box";
    // The first message has to be gone before the second file is chosen, or the next wait could
    // find the old one and pass without a new message.
    editortest::closeAllAlerts();
    EXPECT_EQ (panel.processor.userStyles.userStyleInUse(), nullptr);
    EXPECT_EQ (panel.processor.param.style->load(), styleBefore);

    panel.melRhythmBox.setSelectedId (5001, juce::sendNotificationSync);
    alert = editortest::waitForAlert();
    ASSERT_NE (alert, nullptr);
    EXPECT_EQ (alert->getName(), "Quellory");
    editortest::closeAllAlerts();
    EXPECT_FALSE (panel.processor.userStyles.melodyRhythm().has_value());
}

// "Create" opens the editor on a new, unnamed style, which plays at once: the next tick shows it by
// its placeholder name rather than leaving the action selected.
TEST (PanelStyleList, CreateOpensTheEditorAndTheListThenShowsTheNewStyle)
{
    EditorFixture f;
    auto& panel = *f.editor->getPanel();
    panel.styleBox.setSelectedId (listid::create, juce::sendNotificationSync);
    EXPECT_TRUE (panel.styleEditor.isVisible());
    ASSERT_NE (panel.processor.userStyles.userStyleInUse(), nullptr);
    panel.timerCallback();
    EXPECT_EQ (panel.styleBox.getSelectedId(), 0);
    EXPECT_EQ (panel.styleBox.getText(), i18n::translate ("Свой стиль"));

    // The rhythm list goes through the same steps on the same panel, with nothing in the test
    // closing the style editor first.
    panel.melRhythmBox.setSelectedId (listid::create, juce::sendNotificationSync);
    EXPECT_TRUE (panel.rhythmEditor.isVisible());
    panel.timerCallback();
    EXPECT_EQ (panel.melRhythmBox.getSelectedId(), 0);
    EXPECT_EQ (panel.melRhythmBox.getText(), i18n::translate ("Своя мелодия"));
}

// A style made and saved in the editor joins the list when the editor closes: listed under "User" and
// selected, not shown by its name alone as a style without a file is.
TEST (PanelStyleList, AStyleSavedInTheEditorIsListedAndSelectedOnceTheEditorCloses)
{
    EditorFixture f;
    auto& panel = *f.editor->getPanel();
    auto& editor = panel.styleEditor;
    panel.styleBox.setSelectedId (listid::create, juce::sendNotificationSync);
    ASSERT_TRUE (editor.isVisible());
    // The name has to reach the list through the style in use, as no file exists yet; the next
    // tick shows it as text with id 0.
    editor.nameField.setText ("Evening", true); // as typed: the name reaches the style at once
    testsupport::pumpMessages (50);
    panel.timerCallback();
    ASSERT_EQ (panel.styleBox.getText(), "Evening");
    ASSERT_EQ (panel.styleBox.getSelectedId(), 0) << "no file yet";

    // triggerClick only posts the click, so messages have to be pumped before its effect can be
    // checked. The done button below needs the same.
    editor.saveButton.triggerClick();
    testsupport::pumpMessages (50);
    ASSERT_TRUE (chords::userStyleFile ("Evening").existsAsFile());
    editor.doneButton.triggerClick();
    testsupport::pumpMessages (50);
    ASSERT_FALSE (editor.isVisible());
    panel.timerCallback();

    // "Evening" was shown before as well, so the text alone would prove little. The id and the
    // heading show that the box now has a real entry for the file.
    EXPECT_EQ (panel.styleBox.getSelectedId(), listid::firstUserFile);
    EXPECT_EQ (panel.styleBox.getText(), "Evening");
    EXPECT_EQ (headingAbove (panel.styleBox, listid::firstUserFile), "User");
    EXPECT_NE (panel.processor.userStyles.userStyleInUse(), nullptr) << "the saved style still plays";
}

// The same for a melody rhythm whose name does not change on saving: one that a song brought
// along without its file, saved from the editor under its own name.
TEST (PanelRhythmList, ARhythmSavedInTheEditorIsListedAndSelectedOnceTheEditorCloses)
{
    // Saving a rhythm opens a dialog that the test has to answer, so it is skipped where there is
    // no display.
    if (!testsupport::hasDisplay())
        GTEST_SKIP() << "no display";
    auto rhythm = chords::RhythmEditor::newRhythm (16);
    rhythm.name = "Skips";
    EditorFixture f;
    auto& panel = *f.editor->getPanel();
    auto& editor = panel.rhythmEditor;
    // Puts the rhythm in use directly, without a file, so the list can show its name but has no
    // item to select.
    panel.processor.userStyles.setMelodyRhythm (rhythm);
    panel.timerCallback();
    ASSERT_EQ (panel.melRhythmBox.getText(), "Skips");
    ASSERT_EQ (panel.melRhythmBox.getSelectedId(), 0) << "no file yet";

    // The edit action is on offer although there is no file, because a user rhythm is in use.
    panel.melRhythmBox.setSelectedId (listid::edit, juce::sendNotificationSync);
    ASSERT_TRUE (editor.isVisible());
    panel.timerCallback(); // the list as it stands while the editor is open
    editor.saveButton.triggerClick();
    auto* dialog = editortest::waitForAlert();
    ASSERT_NE (dialog, nullptr);
    // The dialog comes up with the rhythm's own name, so confirming it unchanged saves under
    // "Skips".
    EXPECT_EQ (dialog->getTextEditorContents ("name"), "Skips");
    editortest::answer (dialog, 1);
    ASSERT_TRUE (chords::userRhythmFile ("Skips").existsAsFile());
    editor.doneButton.triggerClick();
    testsupport::pumpMessages (50);
    ASSERT_FALSE (editor.isVisible());
    panel.timerCallback();

    // The name is the same before and after saving, so a list that refreshed only on a new name
    // would stay at id 0 and fail here.
    EXPECT_EQ (panel.melRhythmBox.getSelectedId(), listid::firstUserFile);
    EXPECT_EQ (panel.melRhythmBox.getText(), "Skips");
    EXPECT_EQ (headingAbove (panel.melRhythmBox, listid::firstUserFile), i18n::translate ("Мои мелодии"));
}
} // namespace panelliststests
