/*
 * Drives the style editor with simulated mouse gestures, typed names and direct calls, then checks
 * the results in the processor, on disk, in the played notes and in painted pixels. An edit starts
 * in the grid view, changes its userstyle::Grid, and is read back through the processor's
 * userStyles. Grid gestures are also tested alone from a table of before and after hits, and the
 * file helpers are tested without an editor. Many steps finish through the message loop, so a test
 * has to run that loop before it looks at the outcome. Tests that answer alert windows are skipped
 * when there is no display.
 */
#include "ui/editors/StyleEditor.h"

#include "core/UserStyleFiles.h"
#include "i18n/Translate.h"
#include "processor/UserStyleSlot.h"
#include "tests/processor/PlaybackHarness.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/IsolatedHome.h"
#include "tests/support/ProcessorFixture.h"
#include "tests/ui/editors/EditorTestSupport.h"
#include "ui/editors/UserFiles.h"
#include "ui/look/Skin.h"
#include "ui/look/TNLookAndFeel.h"

#include <gtest/gtest.h>

namespace styleeditortest
{
using namespace testsupport;
using editortest::Button;
using editortest::gesture;

namespace
{
// 16 steps of 40 px after the 140 px label column; 9 rows of 30 px.
constexpr float stepPx = 40.0f, rowPx = 30.0f; // the grid of the edit table

// The middle of a cell of a grid as it is laid out now.
juce::Point<float> at (const chords::StyleGrid& g, int row, int step)
{
    // Measures the view as it stands, so the same call still finds the cell after the bar count or
    // size has changed. With 40 px steps and 30 px rows, row 3 step 5 gives x = 140 + 5.5 * 40 =
    // 360 and y = 3.5 * 30 = 105. jmax keeps the division valid for a grid without steps.
    const float sw = ((float) g.getWidth() - chords::StyleGrid::labelWidth) / (float) juce::jmax (1, g.stepCount());
    const float rh = (float) g.getHeight() / (float) userstyle::numGridRows;
    return { chords::StyleGrid::labelWidth + ((float) step + 0.5f) * sw, ((float) row + 0.5f) * rh };
}

// One note start in the grid, with its length in steps. soft has a default so that the tables can
// leave out the fourth value for ordinary hits.
struct Hit
{
    int row, step, length;
    bool soft = false;
};

// The grid has to be resized before the hits are written, because a default Grid may not have its
// step cells yet. Rows and steps are not range-checked here: with one bar, step must stay within 0
// to 15.
userstyle::Grid gridWith (std::initializer_list<Hit> hits, int bars = 1)
{
    userstyle::Grid grid;
    userstyle::resizeGrid (grid, bars);
    for (const auto& h : hits)
    {
        grid.rows[(size_t) h.row][(size_t) h.step] = h.length;
        grid.quiet[(size_t) h.row][(size_t) h.step] = h.soft;
    }
    return grid;
}

// Lists the starts row by row and, within a row, from left to right, so expected lists must be
// written in that order. Cells holding 0 are skipped, which means a quiet flag left on a cell
// without a hit does not show up in a comparison.
std::vector<Hit> hitsOf (const userstyle::Grid& grid)
{
    std::vector<Hit> out;
    for (int r = 0; r < userstyle::numGridRows; ++r)
        for (size_t s = 0; s < grid.rows[(size_t) r].size(); ++s)
            if (grid.rows[(size_t) r][s] > 0)
                out.push_back ({ r, (int) s, grid.rows[(size_t) r][s], (bool) grid.quiet[(size_t) r][s] });
    return out;
}

// Comparing two vectors of hits with EXPECT_EQ relies on this operator, and a failure prints each
// hit through the stream operator below. Both must cover a field added to Hit, or a difference in
// it would go unnoticed or unexplained.
bool operator== (const Hit& a, const Hit& b) { return a.row == b.row && a.step == b.step && a.length == b.length && a.soft == b.soft; }
std::ostream& operator<< (std::ostream& os, const Hit& h)
{
    return os << "{row " << h.row << " step " << h.step << " len " << h.length << (h.soft ? " soft" : "") << "}";
}

struct GridCase
{
    std::string name;
    std::vector<Hit> before;
    std::function<void (chords::StyleGrid&)> act;
    std::vector<Hit> after;
    int changes; // calls of onChange
};

// Makes GoogleTest show the case name where it would otherwise dump the raw bytes of the struct.
void PrintTo (const GridCase& c, std::ostream* os) { *os << c.name; }

class StyleGridEdits : public ::testing::TestWithParam<GridCase>
{
};

TEST_P (StyleGridEdits, ClickDragAndRightClickEditTheHits)
{
    const auto& c = GetParam();
    chords::StyleGrid grid;
    // Gives 16 columns of 40 px and 9 rows of 30 px, so that pixel positions written directly in
    // the table fall where intended.
    grid.setSize ((int) (chords::StyleGrid::labelWidth + 16 * stepPx), (int) (9 * rowPx));
    grid.grid = gridWith ({});
    for (const auto& h : c.before)
    {
        grid.grid.rows[(size_t) h.row][(size_t) h.step] = h.length;
        grid.grid.quiet[(size_t) h.row][(size_t) h.step] = h.soft;
    }
    int changes = 0;
    // Attached after the starting hits are in place, so the count covers just what the gesture
    // causes.
    grid.onChange = [&changes]
    { ++changes; };
    c.act (grid);
    EXPECT_EQ (hitsOf (grid.grid), c.after);
    EXPECT_EQ (changes, c.changes);
}

// The change counts pin down when edits are reported. Pressing on an empty step creates a hit at
// once: press at 2, move to 3, move to 6 reports lengths 1, 2 and 5, three changes. Pressing on an
// existing hit reports nothing yet, since it may become a click that removes it or a drag that
// resizes it, hence one change for those cases. Lengths are clipped: a drag from step 0 stops at
// the hit on step 6 with length 6, and one from step 13 ends at 16 - 13 = 3. Test names must be
// valid GoogleTest identifiers.
INSTANTIATE_TEST_SUITE_P (
    StyleGrid, StyleGridEdits,
    ::testing::Values (
        GridCase { "ClickOnAnEmptyStepMakesAOneStepHit", {}, [] (auto& g)
                   { gesture (g, at (g, 3, 5)); },
                   { { 3, 5, 1 } },
                   1 },
        GridCase { "ClickOnTheSecondStepOfAFourStepHitRemovesIt", { { 0, 4, 4 } }, [] (auto& g)
                   { gesture (g, at (g, 0, 5)); },
                   {},
                   1 },
        GridCase { "RightClickInsideAHitMakesItsStartSoft", { { 0, 4, 4 } }, [] (auto& g)
                   { gesture (g, at (g, 0, 6), {}, Button::right); },
                   { { 0, 4, 4, true } },
                   1 },
        GridCase { "RightClickOnNothingDoesNothing", {}, [] (auto& g)
                   { gesture (g, at (g, 0, 6), {}, Button::right); },
                   {},
                   0 },
        GridCase { "DragFromAnEmptyStepStretchesTheNewHit", {}, [] (auto& g)
                   { gesture (g, at (g, 8, 2), { at (g, 8, 3), at (g, 8, 6) }); },
                   { { 8, 2, 5 } },
                   3 },
        GridCase { "DragLeftOfTheStartLeavesOneStep", { { 1, 4, 4 } }, [] (auto& g)
                   { gesture (g, at (g, 1, 4), { at (g, 1, 1) }); },
                   { { 1, 4, 1 } },
                   1 },
        GridCase { "DragPastTheNextHitStopsAtItsStart", { { 2, 0, 1 }, { 2, 6, 2 } }, [] (auto& g)
                   { gesture (g, at (g, 2, 0), { at (g, 2, 12) }); },
                   { { 2, 0, 6 }, { 2, 6, 2 } },
                   1 },
        GridCase { "DragPastTheGridsEndStopsAtTheLastStep", {}, [] (auto& g)
                   { gesture (g, at (g, 6, 13), { { 2000.0f, at (g, 6, 13).y } }); },
                   { { 6, 13, 3 } },
                   2 },
        GridCase { "VerticalMoveCountsAsAClick", { { 5, 8, 2 } }, [] (auto& g)
                   { gesture (g, at (g, 5, 8), { at (g, 7, 8) }); },
                   {},
                   1 },
        GridCase { "PressInTheLabelColumnDoesNothing", {}, [] (auto& g)
                   { gesture (g, { 100.0f, 20.0f }, { at (g, 0, 4) }); },
                   {},
                   0 },
        GridCase { "OnlyTheNearestStartToTheLeftCounts", { { 4, 0, 2 }, { 4, 3, 1 } }, [] (auto& g)
                   { gesture (g, at (g, 4, 5)); },
                   { { 4, 0, 2 }, { 4, 3, 1 }, { 4, 5, 1 } },
                   1 }),
    [] (const auto& testCase)
    { return testCase.param.name; });

//==============================================================================
// Types a name as the user does: the field tells its listeners through the message loop.
void typeName (chords::StyleEditor& editor, const juce::String& name)
{
    editor.nameField.setText (name, true);
    // Without this the checks that follow could still see the previous name.
    runMessageLoop (30);
}

// The member order matters: the editor is built from the processor in f, so f has to be
// constructed first and, as members are destroyed in reverse, outlives the editor.
struct EditorFixture
{
    EditorFixture()
    {
        // The grid view needs a real size before at() can turn a row and step into a mouse
        // position.
        editor.setSize (1200, 700);
    }
    ProcessorFixture f;
    chords::StyleEditor editor { f.processor() };
};

TEST (StyleEditor, EveryEditIsHandedToTheProcessorAtOnce)
{
    EditorFixture e;
    e.editor.open (chords::StyleEditor::newStyleGrid());
    EXPECT_TRUE (e.editor.isVisible());
    EXPECT_TRUE (e.editor.oneBarButton.getToggleState());
    EXPECT_FALSE (e.editor.deleteButton.isEnabled());
    ASSERT_NE (e.f->userStyles.userStyleInUse(), nullptr);
    // Compares the written form of both grids, so whatever writeGrid stores is covered at once,
    // not just the cells.
    EXPECT_EQ (userstyle::writeGrid (e.f->userStyles.userStyleGrid()), userstyle::writeGrid (e.editor.gridView.grid));

    gesture (e.editor.gridView, at (e.editor.gridView, 3, 7));
    EXPECT_EQ (e.f->userStyles.userStyleGrid().rows[3][7], 1);

    typeName (e.editor, "Groove");
    EXPECT_EQ (e.f->userStyles.userStyleGrid().name, "Groove");

    e.editor.twoBarsButton.triggerClick();
    // triggerClick() posts the click instead of running it, so the bar count changes only once the
    // loop has handled the message.
    runMessageLoop (30);
    EXPECT_EQ (e.f->userStyles.userStyleGrid().bars, 2);
    EXPECT_TRUE (e.editor.twoBarsButton.getToggleState());
    EXPECT_FALSE (e.editor.oneBarButton.getToggleState());
    // Step 16 is the first step of the second bar. It holds 2 because the new style has a two-step
    // hit at step 0 of row 0, and going from one bar to two copies it.
    EXPECT_EQ (e.f->userStyles.userStyleGrid().rows[0][16], 2); // the first bar repeated

    e.editor.clear();
    e.editor.setBars (2);
    EXPECT_TRUE (hitsOf (e.f->userStyles.userStyleGrid()).empty());
    // Clearing removes the hits but must not shrink the rows: two bars of 16 steps still need 32
    // cells.
    EXPECT_EQ (e.f->userStyles.userStyleGrid().rows[0].size(), 32u);
}

TEST (StyleEditor, AnUnsizedGridOpensAsOneBar)
{
    EditorFixture e;
    // The grid is passed without a call to resizeGrid, so open() itself has to bring the rows to a
    // whole bar. Row 8 is the last of the nine, which shows that the sizing reaches the end.
    e.editor.open (userstyle::Grid {});
    EXPECT_EQ (e.editor.gridView.grid.rows[8].size(), 16u);
    EXPECT_EQ (e.editor.gridView.grid.bars, 1);
}

TEST (StyleEditor, ABlankNameSavesAsMyStyleAndDeleteWaitsForTheNextEdit)
{
    // Declared before the fixture so that the editor is built, used and destroyed in Russian; the
    // file name and button texts compared below depend on the language.
    const i18n::ScopedLanguageOverride russian (i18n::russian);
    EditorFixture e;
    e.editor.open (chords::StyleEditor::newStyleGrid());
    typeName (e.editor, "   ");
    e.editor.save();

    const auto file = userstyle::userStylesFolder().getChildFile (juce::String::fromUTF8 ("Мой стиль.qlstyle"));
    ASSERT_TRUE (file.existsAsFile());
    EXPECT_EQ (e.editor.nameField.getText(), juce::String::fromUTF8 ("Мой стиль"));
    EXPECT_EQ (e.editor.saveButton.getButtonText(), juce::String::fromUTF8 ("Сохранено ✓"));
    userstyle::Grid stored;
    ASSERT_TRUE (userstyle::loadGridFile (file, stored));
    // The file must hold what the editor shows after the save, including the name that replaced
    // the blank one.
    EXPECT_EQ (userstyle::writeGrid (stored), userstyle::writeGrid (e.editor.gridView.grid));

    // Saving alone does not refresh the delete button. It becomes available with the next
    // committed edit, which is why the delete test below calls commitChanges() before it checks
    // the button.
    EXPECT_FALSE (e.editor.deleteButton.isEnabled());
    gesture (e.editor.gridView, at (e.editor.gridView, 2, 2));
    EXPECT_TRUE (e.editor.deleteButton.isEnabled());
}

TEST (StyleEditor, AFailedSaveIsReportedAndNeverConfirmed)
{
    if (!hasDisplay())
        GTEST_SKIP() << "no display";
    const i18n::ScopedLanguageOverride russian (i18n::russian);
    EditorFixture e;
    // A plain file where the styles folder belongs: nothing can be written into it.
    const auto folder = userstyle::userStylesFolder();
    // The order matters: a plain file cannot take the path while a folder is there, and its parent
    // must exist before the file can be written.
    folder.deleteRecursively();
    folder.getParentDirectory().createDirectory();
    ASSERT_TRUE (folder.replaceWithText ("in the way"));

    e.editor.open (chords::StyleEditor::newStyleGrid());
    typeName (e.editor, "Broken");
    e.editor.save();
    auto* alert = editortest::waitForAlert();
    ASSERT_NE (alert, nullptr);
    EXPECT_EQ (alert->getName(), "Quellory"); // the program's information box, not a question
    // The button keeps its ordinary caption, where a successful save would have switched it to the
    // confirmation text.
    EXPECT_EQ (e.editor.saveButton.getButtonText(), juce::String::fromUTF8 ("Сохранить"));
    // An alert left open would still be found by later tests that wait for one or expect none.
    editortest::closeAllAlerts();
}

TEST (StyleEditor, SaveAsksBeforeReplacingAnotherStylesFile)
{
    if (!hasDisplay())
        GTEST_SKIP() << "no display";
    EditorFixture e;
    auto other = chords::StyleEditor::newStyleGrid();
    other.name = "A/B";
    const auto file = chords::userStyleFile ("AB");
    // The whole test rests on this: the slash is dropped from the file name, so two styles with
    // different names compete for AB.qlstyle.
    ASSERT_EQ (chords::userStyleFile ("A/B"), file);
    ASSERT_TRUE (chords::writeUserFile (file, userstyle::writeGrid (other)));

    e.editor.open (gridWith ({ { 1, 1, 1 } }));
    typeName (e.editor, "AB");

    e.editor.save();
    // Button 0 declines, so the file must still hold the style named A/B.
    editortest::answer (editortest::waitForAlert(), 0);
    userstyle::Grid stored;
    ASSERT_TRUE (userstyle::loadGridFile (file, stored));
    EXPECT_EQ (stored.name, "A/B");

    // The refusal left the other style in the file, so the second save has to ask again; button 1
    // accepts and the stored name becomes AB.
    e.editor.save();
    editortest::answer (editortest::waitForAlert(), 1);
    ASSERT_TRUE (userstyle::loadGridFile (file, stored));
    EXPECT_EQ (stored.name, "AB");

    // Its own file is replaced without asking.
    gesture (e.editor.gridView, at (e.editor.gridView, 2, 2));
    e.editor.save();
    // Gives a question time to appear. Without the wait, an empty list of alerts could just mean
    // that it was checked too early.
    runMessageLoop (50);
    EXPECT_TRUE (editortest::openAlerts().isEmpty());
    ASSERT_TRUE (userstyle::loadGridFile (file, stored));
    EXPECT_EQ (stored.rows[2][2], 1);
}

TEST (StyleEditor, AConfirmedDeleteTrashesTheFileAndTheBuiltInStylePlaysAgain)
{
    if (!hasDisplay())
        GTEST_SKIP() << "no display";
    EditorFixture e;
    int closed = 0;
    // Counts over the whole test, so the final value of 1 also proves that the cancelled attempt
    // did not close the editor.
    e.editor.onClose = [&closed]
    { ++closed; };
    e.editor.open (chords::StyleEditor::newStyleGrid());
    typeName (e.editor, "Doomed");
    e.editor.save();
    const auto file = chords::userStyleFile ("Doomed");
    ASSERT_TRUE (file.existsAsFile());
    // Refreshes the delete button now that the style has a file, without altering the grid.
    e.editor.commitChanges();
    ASSERT_TRUE (e.editor.deleteButton.isEnabled());

    e.editor.deleteStyle();
    editortest::answer (editortest::waitForAlert(), 0); // cancelled
    EXPECT_TRUE (file.existsAsFile());
    EXPECT_TRUE (e.editor.isVisible());

    e.editor.deleteStyle();
    editortest::answer (editortest::waitForAlert(), 1);
    EXPECT_FALSE (file.exists());
    EXPECT_TRUE (userstyle::styleFiles (userstyle::userStylesFolder()).isEmpty());
    // A null user style is what lets the built-in style play again.
    EXPECT_EQ (e.f->userStyles.userStyleInUse(), nullptr);
    EXPECT_FALSE (e.editor.isVisible());
    EXPECT_EQ (closed, 1);
}

TEST (StyleEditor, AFailedDeleteIsReportedAndTheStyleStaysInUse)
{
    if (!hasDisplay())
        GTEST_SKIP() << "no display";
    EditorFixture e;
    e.editor.open (chords::StyleEditor::newStyleGrid());
    typeName (e.editor, "Stays");
    e.editor.save();
    // Has to come after the save, so that there is a real file whose removal can fail.
    editortest::blockTheTrash();

    e.editor.deleteStyle();
    editortest::confirmAndExpectAFailureReport();
    EXPECT_TRUE (chords::userStyleFile ("Stays").existsAsFile());
    // The style leaves the processor only if its file could be moved; here the file, the style in
    // use and the open editor must all survive.
    EXPECT_NE (e.f->userStyles.userStyleInUse(), nullptr);
    EXPECT_TRUE (e.editor.isVisible());
    editortest::closeAllAlerts();
}

TEST (StyleEditor, DoneKeepsTheStyleAndTheTimerFollowsPlayback)
{
    const i18n::ScopedLanguageOverride russian (i18n::russian);
    EditorFixture e;
    int closed = 0;
    e.editor.onClose = [&closed]
    { ++closed; };
    e.editor.open (chords::StyleEditor::newStyleGrid());
    // Two bars are needed for the wrap-around checked below; with one bar the cursor would be at a
    // different step.
    e.editor.setBars (2);

    e.f.playing (3.25);
    // Called directly so that the result does not depend on when the real timer fires.
    e.editor.timerCallback();
    EXPECT_EQ (e.editor.playButton.getButtonText(), juce::String::fromUTF8 ("■  Стоп"));
    EXPECT_TRUE (e.editor.playButton.getToggleState());
    // The position of 3.25 bars wraps in the two-bar style to 1.25 bars, which is step 20.
    EXPECT_DOUBLE_EQ (e.editor.gridView.playStep, 1.25 * 16);

    // play() toggles: the chain is running at this point, so the call stops it.
    e.editor.play();
    EXPECT_FALSE (e.f->ownPlaying.load());
    EXPECT_EQ (e.editor.playButton.getButtonText(), juce::String::fromUTF8 ("▶  Играть"));

    // No user style: no cursor, even while the chain plays.
    e.f->userStyles.clearUserStyle();
    e.editor.timerCallback();
    // A negative playStep stands for no cursor.
    EXPECT_LT (e.editor.gridView.playStep, 0.0);

    // The slot was emptied above, so the editor's style is handed in again before done() is
    // checked for leaving it in use.
    e.editor.commitChanges();
    e.editor.done();
    EXPECT_FALSE (e.editor.isVisible());
    EXPECT_EQ (closed, 1);
    EXPECT_NE (e.f->userStyles.userStyleInUse(), nullptr);
}

//==============================================================================
// The chord part's channel on the host's track.
constexpr int chordChannel = 1;

TEST (StyleEditor, TheAudioThreadPlaysEachEditWithoutAllocating)
{
    editortest::PlayingHarness playing;
    auto& h = playing.harness;
    auto& p = h.processor();
    chords::StyleEditor editor (p);
    editor.setSize (1200, 700);
    // The hit covers steps 0 to 3, so the later clicks on 4, 8 and 12 land on empty steps and add
    // hits instead of removing this one.
    editor.open (gridWith ({ { 0, 0, 4 } }));
    p.ownPlaying.store (true);
    h.run (48000 * 2); // one bar at 120 beats per minute
    // Measured instead of fixed, because one hit sounds a whole chord and the test should not
    // depend on how many notes that has.
    const int oneHit = editortest::noteOnsOnChannel (h.events, chordChannel);
    // With a baseline of 0 the comparison with 4 * oneHit would pass in silence.
    ASSERT_GT (oneHit, 0);

    // Four hits a bar instead of one: four times the chord notes in the next bar.
    for (int step : { 4, 8, 12 })
        gesture (editor.gridView, at (editor.gridView, 0, step));
    // Drops the first bar's events so that the next count covers one bar only.
    h.events.clear();
    h.run (48000 * 2);
    EXPECT_EQ (editortest::noteOnsOnChannel (h.events, chordChannel), 4 * oneHit);

    // Edits between blocks: the blocks themselves allocate nothing.
    EXPECT_EQ (editortest::allocationsOfBlocksBetweenEdits (h, 200, [&editor] (int edit)
                                                            { gesture (editor.gridView, at (editor.gridView, edit % 9, (edit * 5) % 16)); }),
               0);
}

TEST (StyleEditor, TenThousandEditsKeepMemoryFlat)
{
    playtest::Harness h (deliverable::Kind::plugin, 512, 48000.0);
    auto& p = h.processor();
    chords::StyleEditor editor (p);
    editor.setSize (1200, 700);
    editor.open (chords::StyleEditor::newStyleGrid());
    p.ownPlaying.store (true);
    h.record = false;

    const auto builtBefore = p.userStyles.builtStyleCount();
    size_t mostAlive = 0;
    for (int edit = 0; edit < 10000; ++edit)
    {
        // Rows and steps cycle at different lengths, so the edits visit all 144 cells before any
        // repeats, and later passes both add and remove hits. Edit 10, for example, goes to row 1,
        // step 70 % 16 = 6.
        gesture (editor.gridView, at (editor.gridView, edit % 9, (edit * 7) % 16));
        if (edit % 50 == 0)
            h.block (64); // the audio thread takes the newest style now and then
        // Sampled after each edit, because a check at the end would miss a pile-up during the 50
        // edits between two audio blocks, when newer styles replace ones that the audio thread has
        // not taken.
        mostAlive = std::max (mostAlive, p.userStyles.liveStyleCount());
    }
    // A lower bound, as one gesture may build more than one style. It ensures that the memory
    // limit below is measured under real work.
    EXPECT_GE (p.userStyles.builtStyleCount() - builtBefore, 10000u);
    EXPECT_LE (mostAlive, 3u);
}

//==============================================================================
TEST (UserFiles, MoveToTrashCreatesTheTrashAndRecordsWhereTheFileWas)
{
    // Must come first: the Trash path is derived from XDG_DATA_HOME, and the check that no Trash
    // exists yet needs a fresh home.
    IsolatedHome home;
    const auto trash = chords::trashFolder();
    EXPECT_EQ (trash, juce::File (juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {})).getChildFile ("Trash"));
    ASSERT_FALSE (trash.exists());
    const auto file = userstyle::userStylesFolder().getChildFile ("My groove.qlstyle");
    ASSERT_TRUE (chords::writeUserFile (file, "{}"));

    ASSERT_TRUE (chords::moveToTrash (file));
    EXPECT_FALSE (file.exists());
    EXPECT_TRUE (trash.getChildFile ("files/My groove.qlstyle").existsAsFile());
    const auto info = trash.getChildFile ("info/My groove.qlstyle.trashinfo").loadFileAsString();
    EXPECT_TRUE (info.startsWith ("[Trash Info]\nPath=/"));
    // The recorded path is percent-encoded, so the space in the name becomes %20.
    EXPECT_TRUE (info.contains ("My%20groove.qlstyle"));
    EXPECT_TRUE (info.contains ("DeletionDate="));

    // A second file of the same name gets a free name in the Trash.
    ASSERT_TRUE (chords::writeUserFile (file, "{}"));
    ASSERT_TRUE (chords::moveToTrash (file));
    // The number goes before the extension, and the info file follows the new name, so each
    // trashed file keeps its own record.
    EXPECT_TRUE (trash.getChildFile ("files/My groove.2.qlstyle").existsAsFile());
    EXPECT_TRUE (trash.getChildFile ("info/My groove.2.qlstyle.trashinfo").existsAsFile());
}

TEST (UserFiles, AFailedMoveLeavesTheFileWhereItWas)
{
    IsolatedHome home;
    chords::trashFolder().getParentDirectory().createDirectory();
    // With a plain file at the Trash path, the folders needed inside it cannot be created.
    ASSERT_TRUE (chords::trashFolder().replaceWithText ("not a folder"));
    const auto file = userstyle::userRhythmsFolder().getChildFile ("Keep.qlrhythm");
    ASSERT_TRUE (chords::writeUserFile (file, "{}"));
    EXPECT_FALSE (chords::moveToTrash (file));
    EXPECT_TRUE (file.existsAsFile());
    EXPECT_FALSE (chords::moveToTrash (file.getSiblingFile ("missing.qlrhythm")));
}

TEST (UserFiles, WritesWindowsLineEndsAndTellsAnotherStylesFileApart)
{
    IsolatedHome home;
    const auto file = chords::userStyleFile ("  ");
    // A name of spaces leaves nothing to build a file name from, so a fallback is used.
    EXPECT_EQ (file.getFileName(), "Style.qlstyle");
    ASSERT_TRUE (chords::writeUserFile (file, "a\nb"));
    EXPECT_EQ (file.loadFileAsString(), "a\r\nb");
    // Content that cannot be read as a style counts as belonging to another one, so it is not
    // taken for the caller's own file.
    EXPECT_TRUE (chords::fileHoldsAnotherStyle (file, "Style")); // not a style at all

    auto grid = chords::StyleEditor::newStyleGrid();
    grid.name = "Style";
    ASSERT_TRUE (chords::writeUserFile (file, userstyle::writeGrid (grid)));
    // The decision comes from the name stored in the file, not from the file name: the same file
    // is a match for "Style" and foreign for "Style!".
    EXPECT_FALSE (chords::fileHoldsAnotherStyle (file, "Style"));
    EXPECT_TRUE (chords::fileHoldsAnotherStyle (file, "Style!"));
    // A missing file holds nothing that could be lost, so the answer is false.
    EXPECT_FALSE (chords::fileHoldsAnotherStyle (file.getSiblingFile ("none.qlstyle"), "x"));
}

//==============================================================================
struct PaintCase
{
    std::string name;
    int skin;
    int language;
};

void PrintTo (const PaintCase& c, std::ostream* os) { *os << c.name; }

class StyleEditorPaint : public ::testing::TestWithParam<PaintCase>
{
};

TEST_P (StyleEditorPaint, DrawsTheCardGridAndHelp)
{
    const auto& c = GetParam();
    // Both guards are created before the global skin and language are changed, so that this case
    // does not affect the tests after it.
    SkinGuard skins;
    LanguageGuard languages;
    i18n::uiLanguage.store (c.language);
    // The skin and language are set before the look-and-feel and the editor are built, so both
    // start out with them.
    look::skinPalette (c.skin);
    look::TNLookAndFeel lnf;
    ProcessorFixture f;
    chords::StyleEditor editor (f.processor());
    editor.setLookAndFeel (&lnf);
    editor.setSize (1200, 640);
    auto grid = gridWith ({ { 0, 0, 2 }, { 0, 4, 2, true }, { 2, 6, 3 }, { 5, 12, 1 }, { 6, 2, 2 }, { 8, 0, 4 }, { 7, 8, 8 } }, 2);
    grid.name = "Bossa";
    editor.open (grid);
    editor.gridView.playStep = 5.5;
    const auto image = paintToImage (editor, 1200, 640);
    savePng (image, "StyleEditor_" + juce::String (c.name));
    // at() works inside the grid view, so the view's own position is added to get a pixel of the
    // whole picture. The hit on row 8 starts at step 0 with length 4, so the middle of step 1 lies
    // within it.
    const auto hitCentre = editor.gridView.getBounds().getTopLeft().toFloat() + at (editor.gridView, 8, 1);
    // The same colour is expected in all the skins of the table, with some tolerance for blending.
    EXPECT_TRUE (coloursNear (image.getPixelAt ((int) hitCentre.x, (int) hitCentre.y), juce::Colour (0xff5b8defu), 16));
    // Components do not own their look-and-feel, so the editor is detached while lnf is still
    // alive.
    editor.setLookAndFeel (nullptr);
}

INSTANTIATE_TEST_SUITE_P (StyleEditor, StyleEditorPaint,
                          ::testing::Values (PaintCase { "DarkRussian", 0, i18n::russian }, PaintCase { "HandDrawnEnglish", 1, i18n::english },
                                             PaintCase { "StudioRussian", 2, i18n::russian }),
                          [] (const auto& testCase)
                          { return testCase.param.name; });
} // namespace
} // namespace styleeditortest
