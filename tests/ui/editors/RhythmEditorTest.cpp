/*
 * Tests a step grid for melody rhythms and the editor around it, from single mouse gestures to the
 * notes a playing processor sends. A test builds a rhythm or lets the editor open one, acts
 * through gestures, keys, buttons or dialogs, and compares the grid with the rhythm stored in the
 * processor and the melody composed from it. Notes are compared as step, length, degree and
 * accent; a step is a sixteenth, so a start in beats times four gives its step. In the editor
 * tests open() comes before the edits, since it gives the grid its rhythm. Tables of cases repeat
 * the same path over metres, keys and skins.
 */
#include "ui/editors/RhythmEditor.h"

#include "core/Melody.h"
#include "core/UserStyleFiles.h"
#include "i18n/Translate.h"
#include "processor/UserStyleSlot.h"
#include "tests/processor/PlaybackHarness.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/DisplayLock.h"
#include "tests/support/ProcessorFixture.h"
#include "tests/support/RealInput.h"
#include "tests/ui/editors/EditorTestSupport.h"
#include "ui/editors/UserFiles.h"
#include "ui/look/Skin.h"
#include "ui/look/TNLookAndFeel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

namespace rhythmeditortest
{
using namespace testsupport;
using editortest::Button;
using editortest::gesture;
using chords::RhythmGrid;

namespace
{
// The middle of a cell, or a point at a fraction of a step's width.
juce::Point<float> at (const RhythmGrid& g, int row, int step, float within = 0.5f)
{
    // The result is in the grid's own coordinates. The grid must already have its size, because
    // the step width and row height follow from it.
    return { RhythmGrid::labelWidth + ((float) step + within) * g.stepWidth(), RhythmGrid::headerHeight + ((float) row + 0.5f) * g.rowHeight() };
}

// A row by its degree (99: the auto row).
int row (int degree) { return RhythmGrid::rowOfDegree (degree); }

struct Note
{
    // Step and length count sixteenths. The degree counts scale steps above the chord's root, so 0
    // is the root, 2 the third, 4 the fifth and 7 the octave.
    int step, length, degree;
    bool accent = false;
};

// Googletest needs this to compare vectors of notes, and the stream operator below to print them
// when they differ.
bool operator== (const Note& a, const Note& b) { return a.step == b.step && a.length == b.length && a.degree == b.degree && a.accent == b.accent; }
std::ostream& operator<< (std::ostream& os, const Note& n)
{
    return os << "{step " << n.step << " len " << n.length << " deg " << n.degree << (n.accent ? " >" : "") << "}";
}

// Resizing comes first because it gives the step, degree and accent arrays their length. The notes
// are then written by index without a check, so they must lie within bars x barSteps.
userstyle::MelodyRhythm rhythmWith (std::initializer_list<Note> notes, int bars = 1, int barSteps = 16)
{
    userstyle::MelodyRhythm r;
    userstyle::resizeMelodyRhythm (r, bars, barSteps);
    for (const auto& n : notes)
    {
        r.steps[(size_t) n.step] = n.length;
        r.degrees[(size_t) n.step] = n.degree;
        r.accents[(size_t) n.step] = n.accent;
    }
    return r;
}

// A step above 0 is the length of a note that starts there. Degrees and accents left behind on
// empty steps are ignored, so two rhythms compare equal when their notes do.
std::vector<Note> notesOf (const userstyle::MelodyRhythm& r)
{
    std::vector<Note> out;
    for (size_t s = 0; s < r.steps.size(); ++s)
        if (r.steps[s] > 0)
            out.push_back ({ (int) s, r.steps[s], r.degrees[s], (bool) r.accents[s] });
    return out;
}

struct GridCase
{
    std::string name;
    std::vector<Note> before;
    // Receives a grid that already has its notes, size and callback, and performs the gesture
    // under test.
    std::function<void (RhythmGrid&)> act;
    std::vector<Note> after;
    std::vector<int> sounded; // onNote calls
};

// Prints the case name on failure; the struct holds a std::function, which has no readable form.
void PrintTo (const GridCase& c, std::ostream* os) { *os << c.name; }

class RhythmGridEdits : public ::testing::TestWithParam<GridCase>
{
};

TEST_P (RhythmGridEdits, NotesAreMadeMovedResizedAndDeletedWithoutOverlaps)
{
    const auto& c = GetParam();
    RhythmGrid grid;
    grid.rhythm = rhythmWith ({});
    for (const auto& n : c.before)
    {
        grid.rhythm.steps[(size_t) n.step] = n.length;
        grid.rhythm.degrees[(size_t) n.step] = n.degree;
        grid.rhythm.accents[(size_t) n.step] = n.accent;
    }
    // Gives a step 40 px and a row 20 px, so a tenth of a step in the cases is 4 px.
    grid.setSize ((int) RhythmGrid::labelWidth + 16 * 40, (int) RhythmGrid::headerHeight + 17 * 20);
    std::vector<int> sounded;
    // Set after the starting notes are in place, so the list holds just the steps sounded by the
    // gesture.
    grid.onNote = [&sounded] (int step)
    { sounded.push_back (step); };
    c.act (grid);
    EXPECT_EQ (notesOf (grid.rhythm), c.after);
    EXPECT_EQ (sounded, c.sounded);
}

// After the name a case lists the notes before, the gesture, the notes after and the steps
// sounded. A new note takes two steps unless the next note or the grid's end leaves one. Dragged
// edges stop at neighbours: a note on steps 6 to 9 pulled left towards 0 stops at step 2, where
// the note on step 1 ends, and becomes eight steps long. A moved note keeps its length, so three
// steps pushed past step 15 stop at 13. A drag of 2 px is still a click.
INSTANTIATE_TEST_SUITE_P (
    RhythmGrid, RhythmGridEdits,
    ::testing::Values (
        GridCase { "ClickOnAnEmptyStepMakesATwoStepNote", {}, [] (auto& g)
                   { gesture (g, at (g, row (2), 3)); },
                   { { 3, 2, 2 } },
                   { 3 } },
        GridCase { "ANoteRightAfterLeavesOneStep", { { 4, 2, 0 } }, [] (auto& g)
                   { gesture (g, at (g, row (4), 3)); },
                   { { 3, 1, 4 }, { 4, 2, 0 } },
                   { 3 } },
        GridCase { "TheGridsEndLeavesOneStep", {}, [] (auto& g)
                   { gesture (g, at (g, row (0), 15)); },
                   { { 15, 1, 0 } },
                   { 15 } },
        GridCase { "ClickOnAOneStepNoteRemovesIt", { { 6, 1, 4 } }, [] (auto& g)
                   { gesture (g, at (g, row (4), 6)); },
                   {},
                   {} },
        GridCase { "ClickOnABodyRemovesTheNote", { { 0, 6, 0, true } }, [] (auto& g)
                   { gesture (g, at (g, row (0), 3)); },
                   {},
                   {} },
        GridCase { "ClickInAnotherRowWithinTheSpanMovesThePitch", { { 0, 6, 0 } }, [] (auto& g)
                   { gesture (g, at (g, row (7), 4)); },
                   { { 0, 6, 7 } },
                   { 0 } },
        GridCase { "ClickInTheAutoRowMakesAnAutoNote", { { 0, 4, 2 } }, [] (auto& g)
                   { gesture (g, at (g, RhythmGrid::autoRow, 1)); },
                   { { 0, 4, 99 } },
                   { 0 } },
        GridCase { "RightClickAccentsAndSounds", { { 2, 4, 1 } }, [] (auto& g)
                   { gesture (g, at (g, row (1), 3), {}, Button::right); },
                   { { 2, 4, 1, true } },
                   { 2 } },
        GridCase { "EndEdgeStopsAtTheNextNote", { { 0, 2, 0 }, { 5, 2, 4 } }, [] (auto& g)
                   { gesture (g, at (g, row (0), 1, 0.95f), { at (g, row (0), 4), at (g, row (0), 10) }); },
                   { { 0, 5, 0 }, { 5, 2, 4 } },
                   {} },
        GridCase { "EndEdgeLeftOfTheStartLeavesOneStep", { { 4, 4, 2 } }, [] (auto& g)
                   { gesture (g, at (g, row (2), 7, 0.95f), { at (g, row (2), 1) }); },
                   { { 4, 1, 2 } },
                   {} },
        GridCase { "StartEdgeMovesTheStartAndKeepsTheEnd", { { 1, 1, 0 }, { 6, 4, 3 } }, [] (auto& g)
                   { gesture (g, at (g, row (3), 6, 0.05f), { at (g, row (3), 0) }); },
                   { { 1, 1, 0 }, { 2, 8, 3 } },
                   {} },
        GridCase { "MoveOntoAnotherNoteStaysWhereItLastFitted", { { 0, 2, 0 }, { 6, 2, 0 } }, [] (auto& g)
                   { gesture (g, at (g, row (0), 0, 0.5f), { at (g, row (0), 2, 0.5f), at (g, row (0), 5, 0.5f) }); },
                   { { 2, 2, 0 }, { 6, 2, 0 } },
                   {} },
        GridCase { "MovePastTheGridsEndStopsAtTheEnd", { { 10, 3, 4, true } }, [] (auto& g)
                   { gesture (g, at (g, row (4), 11), { { 5000.0f, at (g, row (4), 11).y } }); },
                   { { 13, 3, 4, true } },
                   {} },
        GridCase { "DragIntoTheAutoRowAndBack", { { 8, 2, 0 } }, [] (auto& g)
                   {
                       // One drag with two changes of pitch: from the root to the auto row, then
                       // to degree -2. Each change sounds the note, hence step 8 twice.
                       gesture (g, at (g, row (0), 8), { at (g, RhythmGrid::autoRow, 8), at (g, row (-2), 8) });
                   },
                   { { 8, 2, -2 } },
                   { 8, 8 } },
        GridCase { "TwoPixelsCountAsAClick", { { 8, 4, 0 } }, [] (auto& g)
                   { gesture (g, at (g, row (0), 9), { at (g, row (0), 9) + juce::Point<float> (2.0f, 0.0f) }); },
                   {},
                   {} },
        GridCase { "HeaderAndLabelsDoNothing", {}, [] (auto& g)
                   {
                       // y 10 lies in the header and, in the next gesture, x 30 lies among the row
                       // labels; neither point belongs to a step.
                       gesture (g, { 100.0f, 10.0f });
                       gesture (g, { 30.0f, 100.0f });
                   },
                   {},
                   {} }),
    [] (const auto& testCase)
    { return testCase.param.name; });

TEST (RhythmGrid, NoteAtTellsTheEdgesFromTheBody)
{
    RhythmGrid g;
    // The first note fills step 2 alone and the second fills steps 4 to 7, which leaves step 3
    // empty between them.
    g.rhythm = rhythmWith ({ { 2, 1, 0 }, { 4, 4, 2 } });
    g.setSize ((int) RhythmGrid::labelWidth + 16 * 40, (int) RhythmGrid::headerHeight + 17 * 20);
    using K = RhythmGrid::Kind;
    // With 40 px to a step this point is 4 px from the note's start, and the endEdge check below
    // is 4 px from its end. The middle of the note stays free for moving and removing it.
    EXPECT_EQ (g.noteAt (at (g, row (2), 4, 0.1f)).kind, K::startEdge);
    EXPECT_EQ (g.noteAt (at (g, row (2), 5)).kind, K::body);
    EXPECT_EQ (g.noteAt (at (g, row (2), 7, 0.9f)).kind, K::endEdge);
    EXPECT_EQ (g.noteAt (at (g, row (5), 5)).kind, K::body); // another row within the span
    // The hit is found by step alone and names the note by its start. The grid holds one voice, so
    // a step inside a note's span cannot take a second note in another row.
    EXPECT_EQ (g.noteAt (at (g, row (5), 5)).note, 4);
    EXPECT_EQ (g.noteAt (at (g, row (0), 2, 0.05f)).kind, K::body); // a one-step note has no start edge
    EXPECT_EQ (g.noteAt (at (g, row (0), 3)).kind, K::empty);
    EXPECT_EQ (g.noteAt ({ 40.0f, 100.0f }).kind, K::outside);
    EXPECT_EQ (g.noteAt ({ 300.0f, 10.0f }).kind, K::outside);
}

//==============================================================================
struct MetreCase
{
    std::string name;
    // An index into the list of metres, not a number of beats: 1 is 4/4, 2 is 3/4 and 5 is 6/8.
    int timeSig;
    int stepsPerBar, stepsPerBeat;
    std::vector<Note> newNotes;
};

void PrintTo (const MetreCase& c, std::ostream* os) { *os << c.name; }

class RhythmEditorMetre : public ::testing::TestWithParam<MetreCase>
{
};

TEST_P (RhythmEditorMetre, OpensWithStepsFromTheMetre)
{
    const auto& c = GetParam();
    ProcessorFixture f;
    f.metre (c.timeSig).chain ({ degreeSlot (0), degreeSlot (4) });
    // Switched off beforehand, so that the check after opening shows that the editor turned it on
    // itself.
    f->parameters.getParameter ("autoMelody")->setValueNotifyingHost (0.0f);
    chords::RhythmEditor editor (f.processor());
    editor.setSize (1200, 700);
    // With false the editor starts a new rhythm; with true it takes over the one in use.
    editor.open (false);
    EXPECT_EQ (editor.gridView.rhythm.barSteps, c.stepsPerBar);
    EXPECT_EQ (editor.gridView.stepsPerBeat, c.stepsPerBeat);
    EXPECT_EQ (notesOf (editor.gridView.rhythm), c.newNotes);
    EXPECT_GT (f->param.autoMelody->load(), 0.5f);
    // The new rhythm has to reach the processor on opening, before a note is edited, or the melody
    // would not match the grid on screen.
    ASSERT_TRUE (f->userStyles.melodyRhythm().has_value());
    EXPECT_EQ (notesOf (*f->userStyles.melodyRhythm()), c.newNotes);
}

// The figure 1-3-5-8-5-3 with an accented root. Shorter bars cut it off at their end: 12 steps
// keep the notes before step 12, and 8 steps keep the first three.
const std::vector<Note> fullBar { { 0, 3, 0, true }, { 4, 2, 2 }, { 6, 2, 4 }, { 8, 4, 7 }, { 12, 2, 4 }, { 14, 2, 2 } };

// Steps are sixteenths in all five metres, so 6/8 has 12 to a bar and 12/8 has 24. The beat is six
// steps long in these two and four in the others. In 12/8 the figure fills 16 steps and the rest
// of the bar stays empty.
INSTANTIATE_TEST_SUITE_P (RhythmEditor, RhythmEditorMetre,
                          ::testing::Values (MetreCase { "FourFour", 1, 16, 4, fullBar },
                                             MetreCase { "ThreeFour", 2, 12, 4, { { 0, 3, 0, true }, { 4, 2, 2 }, { 6, 2, 4 }, { 8, 4, 7 } } },
                                             MetreCase { "TwoFour", 3, 8, 4, { { 0, 3, 0, true }, { 4, 2, 2 }, { 6, 2, 4 } } },
                                             MetreCase { "SixEight", 5, 12, 6, { { 0, 3, 0, true }, { 4, 2, 2 }, { 6, 2, 4 }, { 8, 4, 7 } } },
                                             MetreCase { "TwelveEight", 6, 24, 6, fullBar }),
                          [] (const auto& testCase)
                          { return testCase.param.name; });

TEST (RhythmEditor, EditingTheRhythmInUseKeepsItsNotesOnTheNewMetre)
{
    ProcessorFixture f;
    f.metre (2); // 3/4
    // Written for bars of 16 steps. In 3/4 a bar has 12, so the note on step 14 has no place in
    // its bar; it is dropped and does not slide into the second bar.
    f->userStyles.setMelodyRhythm (rhythmWith ({ { 0, 4, 1 }, { 14, 2, 3 } }, 2, 16));
    chords::RhythmEditor editor (f.processor());
    editor.setSize (1200, 700);
    editor.open (true);
    EXPECT_EQ (editor.gridView.rhythm.barSteps, 12);
    EXPECT_EQ (editor.gridView.rhythm.bars, 2);
    EXPECT_EQ (notesOf (editor.gridView.rhythm), (std::vector<Note> { { 0, 4, 1 } }));
}

// The composed melody's starts in sixteenths, for the first bar.
std::vector<int> composedSteps (TonvexProcessor& p, double beats)
{
    std::vector<int> out;
    // The melody is shared with the audio thread, so it is read under its lock.
    const juce::SpinLock::ScopedLockType lock (p.melodyLock);
    for (const auto& n : p.melodyEvents)
        if (n.start < beats - 1.0e-9)
            out.push_back ((int) std::lround (n.start * 4.0));
    return out;
}

TEST (RhythmEditor, EveryEditRecomposesTheMelodyOnTheDrawnRhythm)
{
    ProcessorFixture f;
    f.chain ({ degreeSlot (0), degreeSlot (3), degreeSlot (4), degreeSlot (0) }).key (0, 0);
    chords::RhythmEditor editor (f.processor());
    editor.setSize (1200, 700);
    editor.open (false);
    // Opening alone already recomposes the melody: the starts are those of the new rhythm's six
    // notes.
    EXPECT_EQ (composedSteps (f.processor(), 4.0), (std::vector<int> { 0, 4, 6, 8, 12, 14 }));

    // Removes the opening figure, so the two clicked notes are the whole rhythm and the composer
    // has to start on steps 2 and 9 and nowhere else.
    editor.clear();
    gesture (editor.gridView, at (editor.gridView, row (0), 2));
    gesture (editor.gridView, at (editor.gridView, row (4), 9));
    EXPECT_EQ (composedSteps (f.processor(), 4.0), (std::vector<int> { 2, 9 }));
    ASSERT_TRUE (f->userStyles.melodyRhythm().has_value());
    EXPECT_EQ (notesOf (*f->userStyles.melodyRhythm()), notesOf (editor.gridView.rhythm));

    editor.setBars (4);
    EXPECT_TRUE (editor.fourBarsButton.getToggleState());
    EXPECT_EQ (editor.gridView.rhythm.steps.size(), 64u);
    // Step 50 is step 2 of the fourth bar and holds the same two-step note. Growing the grid
    // copies its content instead of adding empty bars.
    EXPECT_EQ (editor.gridView.rhythm.steps[16 * 3 + 2], 2); // the bar repeated
    editor.setBars (1);
    EXPECT_TRUE (editor.oneBarButton.getToggleState());
    EXPECT_EQ (editor.gridView.rhythm.steps.size(), 16u);
}

TEST (RhythmEditor, ANewMelodyFillsTheGridFromTheComposer)
{
    ProcessorFixture f;
    f.chain ({ degreeSlot (0), degreeSlot (5), degreeSlot (3), degreeSlot (4) }).key (2, 1);
    chords::RhythmEditor editor (f.processor());
    editor.setSize (1200, 700);
    editor.open (false);
    editor.setBars (2);
    const int seedBefore = (int) f->param.melSeed->load();

    editor.newMelody();
    // The seed must move on, or pressing again would compose the same melody.
    EXPECT_NE ((int) f->param.melSeed->load(), seedBefore);
    const auto notes = notesOf (editor.gridView.rhythm);
    ASSERT_FALSE (notes.empty());
    // Holds the step after the previous note. A note that starts before it would overlap, and
    // after the loop it must not lie beyond the grid's 2 x 16 = 32 steps.
    int end = 0;
    for (const auto& n : notes)
    {
        EXPECT_GE (n.step, end) << n; // one voice: no overlaps
        EXPECT_GE (n.length, 1);
        // Captured notes get a degree of their own and not the auto row, as the grid has to bring
        // back the melody's pitches.
        EXPECT_TRUE (n.degree >= userstyle::lowestDegree && n.degree <= userstyle::highestDegree) << n;
        end = n.step + n.length;
    }
    EXPECT_LE (end, 32);
    // The grid reached the processor and the melody now follows it.
    EXPECT_EQ (notesOf (*f->userStyles.melodyRhythm()), notes);
    // Just the first bar is compared: its 16 steps match the 4 beats asked of composedSteps.
    std::vector<int> starts;
    for (const auto& n : notes)
        if (n.step < 16)
            starts.push_back (n.step);
    EXPECT_EQ (composedSteps (f.processor(), 4.0), starts);
}

// "Новая мелодия" writes the composed melody into the grid as degrees; played from the grid, the
// melody must sound the pitches it was taken from, in every key, mode and kind of chain.
struct CaptureCase
{
    std::string name;
    int tonic, mode, timeSig;
    std::vector<theory::Slot> chain;
    int bars; // of the grid
    // The lowest and highest pitch of the melody as MIDI numbers, and the index of its rhythm
    // setting. They come last with defaults, so a case names them just where it differs.
    int melLo = 55, melHi = 84, melRhythm = 0;
};

void PrintTo (const CaptureCase& c, std::ostream* os) { *os << c.name; }

class NewMelodyCapture : public ::testing::TestWithParam<CaptureCase>
{
};

// Takes the value in the parameter's own units and converts it to the 0 to 1 range JUCE expects. A
// failed ASSERT leaves this helper but not the test that called it.
void setPlain (TonvexProcessor& p, const char* id, float value)
{
    auto* parameter = p.parameters.getParameter (id);
    ASSERT_NE (parameter, nullptr) << id;
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

std::vector<theory::MelodyNote> melodyOf (TonvexProcessor& p)
{
    const juce::SpinLock::ScopedLockType lock (p.melodyLock);
    // The copy is made before the lock is released, so callers can go through it freely while the
    // processor composes again.
    return p.melodyEvents;
}

// The pitch the processor plays on a step of the grid, or -1.
int pitchOnStep (const std::vector<theory::MelodyNote>& melody, int step)
{
    // Rounding puts a triplet on the nearest sixteenth: a start at 1/3 beat is 1.33 steps and
    // counts as step 1. The first match wins.
    for (const auto& n : melody)
        if (std::lround (n.start * 4.0) == step)
            return n.pitch;
    return -1;
}

// What the processor plays from a rhythm with every note's degree set to one value.
std::vector<theory::MelodyNote> playedAtDegree (TonvexProcessor& p, userstyle::MelodyRhythm rhythm, int degree)
{
    // Works on its own copy of the rhythm, so the caller's stays intact. The processor, however,
    // is left with the flattened one, and the caller has to put the real rhythm back.
    for (size_t s = 0; s < rhythm.steps.size(); ++s)
        if (rhythm.steps[s] > 0)
            rhythm.degrees[s] = degree;
    p.userStyles.setMelodyRhythm (rhythm);
    p.regenerateMelody();
    return melodyOf (p);
}

TEST_P (NewMelodyCapture, TheGridPlaysThePitchesOfTheMelodyItCaptured)
{
    const auto& c = GetParam();
    ProcessorFixture f;
    theory::Progression chain;
    for (const auto& slot : c.chain)
        chain.slots[(size_t) chain.count++] = slot;
    f.chain (chain).key (c.tonic, c.mode).metre (c.timeSig);
    setPlain (f.processor(), "melLo", (float) c.melLo);
    setPlain (f.processor(), "melHi", (float) c.melHi);
    setPlain (f.processor(), "melRhythm", (float) c.melRhythm);
    chords::RhythmEditor editor (f.processor());
    editor.setSize (1200, 700);
    editor.open (false);
    editor.setBars (c.bars);

    int exact = 0;
    for (int attempt = 0; attempt < 6; ++attempt) // each press composes with the next seed
    {
        editor.newMelodyButton.triggerClick();
        // triggerClick posts its click as a message, so the message loop has to run before the
        // grid and the melody change.
        runMessageLoop (20);
        // Both are taken now, because the steps below replace the rhythm and the melody in the
        // processor.
        const auto rhythm = editor.gridView.rhythm;
        const auto played = melodyOf (f.processor());

        // The melody the grid was made from: the same seed without the drawn rhythm; and the lowest
        // and highest pitch the grid's rows reach on each of its notes.
        f->userStyles.clearMelodyRhythm();
        f->regenerateMelody();
        const auto composed = melodyOf (f.processor());
        const auto lowest = playedAtDegree (f.processor(), rhythm, userstyle::lowestDegree);
        const auto highest = playedAtDegree (f.processor(), rhythm, userstyle::highestDegree);
        // Puts the grid's rhythm back into the processor after the probes, so the next press
        // starts from the state a user would have.
        editor.commitChanges();

        for (int step = 0; step < (int) rhythm.steps.size(); ++step)
        {
            if (rhythm.steps[(size_t) step] <= 0)
                continue;
            // The same step under four rhythms: "from" is the composed pitch, "back" is what the
            // grid plays, and "low" and "high" are the ends of what its rows reach at this point.
            const int from = pitchOnStep (composed, step), back = pitchOnStep (played, step);
            const int low = pitchOnStep (lowest, step), high = pitchOnStep (highest, step);
            ASSERT_TRUE (from >= 0 && back >= 0 && low >= 0 && high >= 0) << "step " << step;
            const auto where = "seed " + std::to_string ((int) f->param.melSeed->load()) + ", step " + std::to_string (step) + ", degree " + std::to_string (rhythm.degrees[(size_t) step]);
            if (from >= low && from <= high)
            {
                EXPECT_EQ (back, from) << where;
                ++exact;
            }
            else
            {
                // Beyond the rows: the same pitch class, at the nearest octave they reach.
                EXPECT_EQ ((back - from) % 12, 0) << where;
                // Another octave towards the original would leave the reach of the rows. With a
                // low of 55, a composed 50 must come back as 62, because 62 - 12 = 50 is below 55;
                // a 74 would be an octave too far.
                EXPECT_TRUE (from < low ? back - 12 < low : back + 12 > high) << where << ": " << back << " for " << from;
            }
        }
    }
    // Makes sure the exact comparison really ran: with ranges that put most notes beyond the rows,
    // the loop could pass on pitch classes alone.
    EXPECT_GT (exact, 12);
}

// The numbers after the name are tonic in semitones above C, mode and metre; the one after the
// chain is the grid's length in bars. The last three, where given, are the pitch range and the
// rhythm setting. The narrowest range, 62 to 67, tests notes the rows can hardly reach, and the
// slots of a third or a quarter bar make the chord change inside the grid's bars.
INSTANTIATE_TEST_SUITE_P (
    RhythmEditor, NewMelodyCapture,
    ::testing::Values (
        CaptureCase { "CMajorPopLoop", 0, 0, 1, { degreeSlot (0), degreeSlot (5), degreeSlot (3), degreeSlot (4) }, 4 },
        CaptureCase { "CMajorRootsOnCAndB", 0, 0, 1, { degreeSlot (0), degreeSlot (6), degreeSlot (0, 3), degreeSlot (6, 3) }, 4 },
        CaptureCase { "BFlatMajorOneBar", 10, 0, 1, { degreeSlot (0), degreeSlot (1), degreeSlot (4), degreeSlot (0) }, 1 },
        CaptureCase { "CSharpMinorTwoBars", 1, 1, 1, { degreeSlot (0), degreeSlot (5), degreeSlot (2), degreeSlot (6) }, 2 },
        CaptureCase { "BMixolydianHalfBars", 11, 5, 1, { degreeSlot (0, 0, 0.5), degreeSlot (6, 0, 0.5), degreeSlot (3), degreeSlot (0, 0, 2.0) }, 4 },
        CaptureCase { "DDorianWithAKeyChange", 2, 2, 1, { degreeSlot (0), degreeSlot (3), withKeyChange (degreeSlot (0), 5, 0), degreeSlot (4) }, 4 },
        CaptureCase { "AHarmonicMinorSevenths", 9, 7, 1, { degreeSlot (0, 3), degreeSlot (3, 3), degreeSlot (4, 3), degreeSlot (0, 4) }, 4 },
        CaptureCase { "ChromaticSlashAndRest", 7, 0, 1, { degreeSlot (0), chromaticSlot (10, 0), restSlot(), withBass (degreeSlot (4), 11) }, 4 },
        CaptureCase { "EPhrygianThreeFour", 4, 3, 2, { degreeSlot (0), degreeSlot (1), degreeSlot (6), degreeSlot (0) }, 4 },
        CaptureCase { "FLydianSixEightSyncopated", 5, 4, 5, { degreeSlot (0), degreeSlot (1), degreeSlot (4), degreeSlot (0) }, 2, 55, 84, 2 },
        CaptureCase { "GMelodicMinorLowRange", 7, 8, 1, { degreeSlot (0), degreeSlot (3), degreeSlot (4), degreeSlot (0) }, 4, 40, 60 },
        CaptureCase { "FSharpLocrianNarrowRange", 6, 6, 1, { degreeSlot (0), degreeSlot (2), degreeSlot (5), degreeSlot (0) }, 4, 62, 67 },
        // Triplets over chords that change inside the beat: a note is counted where the grid plays
        // it, on its sixteenth, under the chord that sounds there.
        CaptureCase { "TripletsOverThirdBarChords", 0, 0, 1, { degreeSlot (0, 0, 1.0 / 3.0), degreeSlot (3, 0, 1.0 / 3.0), degreeSlot (4, 0, 1.0 / 3.0), degreeSlot (5, 0, 1.0 / 3.0), degreeSlot (1, 0, 1.0 / 3.0), degreeSlot (4, 3, 1.0 / 3.0) }, 2, 55, 84, 3 },
        CaptureCase { "TripletsOverTwoThirdBarChordsInAMinor", 9, 1, 1, { degreeSlot (0, 0, 2.0 / 3.0), degreeSlot (5, 0, 2.0 / 3.0), degreeSlot (2, 0, 2.0 / 3.0), degreeSlot (6, 0, 2.0 / 3.0), degreeSlot (3, 0, 2.0 / 3.0), degreeSlot (4, 0, 2.0 / 3.0) }, 4, 55, 84, 3 },
        CaptureCase { "TripletsInThreeFourOverQuarterBarChords", 7, 2, 2, { degreeSlot (0, 0, 0.25), degreeSlot (3, 0, 0.25), degreeSlot (4, 0, 0.25), degreeSlot (0, 0, 0.25), degreeSlot (5, 0, 0.25), degreeSlot (1, 0, 0.25), degreeSlot (4, 3, 0.25), degreeSlot (0, 0, 0.25) }, 2, 55, 84, 3 },
        // Chords off the scale and without a third, each sounding a whole bar.
        CaptureCase { "BorrowedSecondaryDominantAndSus", 0, 0, 1, { degreeSlot (0), chromaticSlot (10, 0), chromaticSlot (4, 7), degreeSlot (1, 2) }, 4 }),
    [] (const auto& testCase)
    { return testCase.param.name; });

// A new rhythm is the arpeggio 1-3-5-8-5-3 (degrees 0, 2, 4, 7, 4, 2): played over any chord it sounds
// that chord's root, third, fifth, octave, fifth and third, as the grid's bold rows promise. A chord
// without a third (sus2, sus4) plays the scale's third there, its second or fourth standing on rows 2
// and 4. Through the processor composing from the drawn rhythm, one chord a bar.
struct ArpeggioCase
{
    std::string name;
    int tonic, mode;
    // One-bar slots, so that the index of a chord is also the index of its bar.
    std::vector<theory::Slot> chain;
    std::vector<std::pair<int, int>> thirdAndFifth; // semitones above each chord's root
};

void PrintTo (const ArpeggioCase& c, std::ostream* os) { *os << c.name; }

class NewRhythmArpeggio : public ::testing::TestWithParam<ArpeggioCase>
{
};

TEST_P (NewRhythmArpeggio, PlaysRootThirdFifthOctaveFifthThirdOfEachChord)
{
    const auto& c = GetParam();
    ProcessorFixture f;
    theory::Progression chain;
    for (const auto& slot : c.chain)
        chain.slots[(size_t) chain.count++] = slot;
    f.chain (chain).key (c.tonic, c.mode).metre (1);
    chords::RhythmEditor editor (f.processor());
    editor.setSize (1200, 700);
    editor.open (false);
    ASSERT_EQ (notesOf (editor.gridView.rhythm), (std::vector<Note> { { 0, 3, 0, true }, { 4, 2, 2 }, { 6, 2, 4 }, { 8, 4, 7 }, { 12, 2, 4 }, { 14, 2, 2 } }));

    const auto melody = melodyOf (f.processor());
    // The middle of the melody's range, with the top raised to at least five semitones above the
    // bottom. For 55 and 84 it is 139 / 2 = 69 in whole numbers.
    const int mid = ((int) f->param.melLo->load() + std::max ((int) f->param.melHi->load(), (int) f->param.melLo->load() + 5)) / 2;
    // Six notes to a chord. This must hold before the loop below, which picks its notes by bar x 6
    // + k.
    ASSERT_EQ (melody.size(), 6 * c.chain.size());
    for (int bar = 0; bar < (int) c.chain.size(); ++bar)
    {
        const int root = theory::slotChord (chain, bar, c.tonic, c.mode).root;
        // With mid at 69 the window starts at 62. A root of C gives pitch class (0 - 62) = 10, so
        // the reference is 72, inside 62 to 73. Each pitch class occurs there exactly once.
        const int reference = mid - 7 + theory::pitchClass (root - (mid - 7)); // the root between mid - 7 and mid + 4
        const auto [third, fifth] = c.thirdAndFifth[(size_t) bar];
        // The two middle numbers come from the table and not from the chord code, so a wrong third
        // or fifth cannot confirm itself.
        const std::vector<int> expected { reference, reference + third, reference + fifth, reference + 12, reference + fifth, reference + third };
        std::vector<int> played;
        for (int k = 0; k < 6; ++k)
            played.push_back (melody[(size_t) (bar * 6 + k)].pitch);
        EXPECT_EQ (played, expected) << "bar " << bar + 1;
    }
}

// The pairs give the chord quality: 4 and 7 semitones are major, 3 and 7 minor, 3 and 6
// diminished, 4 and 8 augmented. The sus chords carry the third of their scale degree, since that
// is what the melody plays over them.
INSTANTIATE_TEST_SUITE_P (
    RhythmEditor, NewRhythmArpeggio,
    ::testing::Values (
        ArpeggioCase { "CMajorTriadsAndASeventh", 0, 0, { degreeSlot (0), degreeSlot (3), degreeSlot (4, 3), degreeSlot (5) }, { { 4, 7 }, { 4, 7 }, { 4, 7 }, { 3, 7 } } },
        ArpeggioCase { "AMinorDiminishedAndMinorSeventh", 9, 1, { degreeSlot (0), degreeSlot (1), degreeSlot (3, 3), degreeSlot (6) }, { { 3, 7 }, { 3, 6 }, { 3, 7 }, { 4, 7 } } },
        ArpeggioCase { "EbMajorSus2AndSus4", 3, 0, { degreeSlot (0, 1), degreeSlot (1, 2), degreeSlot (4, 2), degreeSlot (5, 1) }, { { 4, 7 }, { 3, 7 }, { 4, 7 }, { 3, 7 } } },
        ArpeggioCase { "CHarmonicMinorAugmentedAndDominant", 0, 7, { degreeSlot (0), degreeSlot (2), degreeSlot (4), degreeSlot (6) }, { { 3, 7 }, { 4, 8 }, { 4, 7 }, { 3, 6 } } },
        ArpeggioCase { "GMajorBorrowedFlatSevenAndSecondaryDominant", 7, 0, { degreeSlot (0), chromaticSlot (10, 0), chromaticSlot (4, 7), degreeSlot (1, 3) }, { { 4, 7 }, { 4, 7 }, { 4, 7 }, { 3, 7 } } },
        ArpeggioCase { "DDorianWithAKeyChangeToFMajor", 2, 2, { degreeSlot (0), degreeSlot (3), withKeyChange (degreeSlot (0), 3, 0), degreeSlot (2) }, { { 3, 7 }, { 4, 7 }, { 4, 7 }, { 3, 7 } } },
        ArpeggioCase { "FLydianDiminishedSeventhAndAugmented", 5, 4, { degreeSlot (0), chromaticSlot (6, 10), chromaticSlot (0, 3), degreeSlot (1) }, { { 4, 7 }, { 3, 6 }, { 4, 8 }, { 4, 7 } } }),
    [] (const auto& testCase)
    { return testCase.param.name; });

TEST (RhythmEditor, ThePreviewSoundsTheComposedNoteOnTheStep)
{
    ProcessorFixture f;
    chords::RhythmEditor editor (f.processor());
    {
        // The inner block releases the lock before previewStep runs. A juce::SpinLock is not
        // re-entrant, so code on the same thread that took it again would wait for ever.
        const juce::SpinLock::ScopedLockType lock (f->melodyLock);
        // The events start on beats 0, 1 and 1.25, which are steps 0, 4 and 5; the third number is
        // the pitch.
        f->melodyEvents = { { 0.0, 0.5, 60, 80 }, { 1.0, 0.5, 67, 80 }, { 1.25, 0.5, 69, 80 } };
    }
    f->previewNote.store (-1);
    editor.previewStep (5);
    EXPECT_EQ (f->previewNote.load(), 69);
    editor.previewStep (4);
    EXPECT_EQ (f->previewNote.load(), 67);
    f->previewNote.store (-1);
    editor.previewStep (3);
    // Step 3 is beat 0.75, where no note starts. The -1 set just before remains, so the preview
    // stays silent instead of repeating the last note.
    EXPECT_EQ (f->previewNote.load(), -1);
}

struct KeyCase
{
    // The key as its code and modifiers: a juce::KeyPress kept in the test registry until exit was
    // reported as leaked by every test process.
    std::string name;
    int keyCode;
    int modifiers;
    bool closes;
    bool flipsPlaying;
};

void PrintTo (const KeyCase& c, std::ostream* os) { *os << c.name; }

class RhythmEditorKeys : public ::testing::TestWithParam<KeyCase>
{
};

TEST_P (RhythmEditorKeys, EscapeClosesAndSpacePlaysOnlyWithoutModifiers)
{
    const auto& c = GetParam();
    ProcessorFixture f;
    chords::RhythmEditor editor (f.processor());
    editor.setSize (1200, 700);
    int closed = 0;
    editor.onClose = [&closed]
    { ++closed; };
    editor.open (false);
    // True in all five cases, also for keys that do nothing here: the open editor keeps them, so
    // that they do not reach the components behind it.
    EXPECT_TRUE (editor.keyPressed (juce::KeyPress (c.keyCode, juce::ModifierKeys (c.modifiers), 0)));
    // Gives the close callback and the button's state time to follow before they are checked.
    runMessageLoop (60);
    EXPECT_EQ (closed, c.closes ? 1 : 0);
    EXPECT_EQ (editor.isVisible(), !c.closes);
    EXPECT_EQ (f->ownPlaying.load(), c.flipsPlaying);
    EXPECT_EQ (editor.playButton.getToggleState(), c.flipsPlaying && !c.closes);
}

INSTANTIATE_TEST_SUITE_P (
    RhythmEditor, RhythmEditorKeys,
    ::testing::Values (KeyCase { "Escape", juce::KeyPress::escapeKey, 0, true, false },
                       KeyCase { "ShiftEscape", juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier, false, false },
                       KeyCase { "Space", juce::KeyPress::spaceKey, 0, false, true },
                       KeyCase { "CommandSpace", juce::KeyPress::spaceKey, juce::ModifierKeys::commandModifier, false, false },
                       KeyCase { "OtherKey", 'x', 0, false, false }),
    [] (const auto& testCase)
    { return testCase.param.name; });

TEST (RhythmEditor, RealKeysInAWindow)
{
    // Without what real key input needs, the test is skipped with the reason and does not fail.
    if (const char* missing = missingForRealInput())
        GTEST_SKIP() << missing;
    DisplayLock lock;
    ProcessorFixture f;
    chords::RhythmEditor editor (f.processor());
    int closed = 0;
    editor.onClose = [&closed]
    { ++closed; };
    editor.setSize (1200, 700);
    // Gives the editor a native window of its own. This has to happen before getPeer() and
    // getWindowHandle(), which have nothing to return without one.
    editor.addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
    editor.open (false);
    editor.getPeer()->toFront (true);
    runMessageLoop (300);
    editor.grabKeyboardFocus();
    runMessageLoop (200);

    // Keys go to this window by its id: typed "wherever the focus is", they were lost whenever another
    // test process put up a window at that moment. On a busy machine a key may also need longer than a
    // short pause to arrive, so each waits for its effect, up to three seconds.
    const auto window = juce::String ((juce::pointer_sized_uint) editor.getWindowHandle());
    auto type = [&window] (const char* key, const std::function<bool()>& arrived)
    {
        juce::ChildProcess xdotool;
        xdotool.start (juce::StringArray { "xdotool", "key", "--window", window, key });
        xdotool.waitForProcessToFinish (5000);
        runMessageLoop (300);
        // Polls in 50 ms steps for at most 3 seconds and stops as soon as the effect shows. It
        // does not fail by itself; the check after the call does that.
        for (int waited = 0; waited < 3000 && !arrived(); waited += 50)
            runMessageLoop (50);
    };
    type ("space", [&f]
          { return f->ownPlaying.load(); });
    EXPECT_TRUE (f->ownPlaying.load());
    type ("space", [&f]
          { return !f->ownPlaying.load(); });
    EXPECT_FALSE (f->ownPlaying.load());
    type ("Escape", [&closed]
          { return closed == 1; });
    EXPECT_EQ (closed, 1);
    EXPECT_FALSE (editor.isVisible());
    editor.removeFromDesktop();
}

//==============================================================================
TEST (RhythmEditor, SaveNamesTheRhythmAndAFailedSaveIsReported)
{
    if (!hasDisplay())
        GTEST_SKIP() << "no display";
    // The expected button and dialog texts below are Russian, so the language is fixed for this
    // test.
    const i18n::ScopedLanguageOverride russian (i18n::russian);
    ProcessorFixture f;
    chords::RhythmEditor editor (f.processor());
    editor.setSize (1200, 700);
    editor.open (false);
    EXPECT_FALSE (editor.deleteButton.isEnabled());

    // The dialog offers "Моя мелодия" for a rhythm without a name.
    editor.askNameAndSave();
    auto* dialog = editortest::waitForAlert();
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getTextEditorContents ("name"), juce::String::fromUTF8 ("Моя мелодия"));
    // The spaces around the name must be gone from the file name, the grid and the processor
    // alike, as the checks below show.
    dialog->getTextEditor ("name")->setText ("  Evening  ");
    editortest::answer (dialog, 1);
    const auto file = chords::userRhythmFile ("Evening");
    ASSERT_TRUE (file.existsAsFile());
    EXPECT_EQ (editor.gridView.rhythm.name, "Evening");
    EXPECT_EQ (f->userStyles.melodyRhythm()->name, "Evening");
    EXPECT_TRUE (editor.deleteButton.isEnabled());
    EXPECT_EQ (editor.saveButton.getButtonText(), juce::String::fromUTF8 ("Сохранено ✓"));

    // A name of blanks falls back to the default name, so a file is still written.
    editor.saveAs ("   ");
    EXPECT_EQ (editor.gridView.rhythm.name, juce::String::fromUTF8 ("Моя мелодия"));
    EXPECT_TRUE (chords::userRhythmFile (juce::String::fromUTF8 ("Моя мелодия")).existsAsFile());

    // A plain file where the rhythms folder belongs: reported, never confirmed.
    const auto folder = userstyle::userRhythmsFolder();
    folder.deleteRecursively();
    ASSERT_TRUE (folder.replaceWithText ("in the way"));
    // The first save left the "saved" text on the button. Setting it back makes a false
    // confirmation visible after the failed save.
    editor.saveButton.setButtonText (juce::String::fromUTF8 ("Сохранить"));
    editor.saveAs ("Lost");
    auto* report = editortest::waitForAlert();
    ASSERT_NE (report, nullptr);
    EXPECT_EQ (report->getName(), "Quellory");
    EXPECT_EQ (editor.saveButton.getButtonText(), juce::String::fromUTF8 ("Сохранить"));
    // Alert windows live on the desktop and not in the editor. One left open would be found by
    // waitForAlert() in the next test.
    editortest::closeAllAlerts();
}

TEST (RhythmEditor, SaveAsksBeforeReplacingAnotherRhythmsFile)
{
    if (!hasDisplay())
        GTEST_SKIP() << "no display";
    ProcessorFixture f;
    auto other = rhythmWith ({ { 0, 1, 0 } });
    other.name = "A:B";
    const auto file = chords::userRhythmFile ("A:B");
    // The two names differ but lead to the same file, because the colon does not survive in the
    // file name. That is why an existing file has to be opened to see whose it is.
    ASSERT_EQ (chords::userRhythmFile ("AB"), file);
    ASSERT_TRUE (chords::writeUserFile (file, userstyle::writeMelodyRhythm (other)));

    chords::RhythmEditor editor (f.processor());
    editor.setSize (1200, 700);
    editor.open (false);
    editor.saveAs ("AB");
    // Result 0 refuses. The file must still hold the rhythm named "A:B", which the stored name
    // shows where the file name could not.
    editortest::answer (editortest::waitForAlert(), 0);
    userstyle::MelodyRhythm stored;
    ASSERT_TRUE (userstyle::loadMelodyRhythmFile (file, stored));
    EXPECT_EQ (stored.name, "A:B");

    editor.saveAs ("AB");
    // Result 1 agrees, and the same file now carries the new name.
    editortest::answer (editortest::waitForAlert(), 1);
    ASSERT_TRUE (userstyle::loadMelodyRhythmFile (file, stored));
    EXPECT_EQ (stored.name, "AB");
}

TEST (RhythmEditor, AConfirmedDeleteTrashesTheFileAndDropsTheRhythm)
{
    if (!hasDisplay())
        GTEST_SKIP() << "no display";
    ProcessorFixture f;
    chords::RhythmEditor editor (f.processor());
    editor.setSize (1200, 700);
    int closed = 0;
    editor.onClose = [&closed]
    { ++closed; };
    editor.open (false);
    editor.saveAs ("Gone");
    const auto file = chords::userRhythmFile ("Gone");
    ASSERT_TRUE (file.existsAsFile());

    editor.deleteRhythm();
    // The delete waits for this answer; 1 confirms it. After that the file, the rhythm in the
    // processor and the open editor all go together.
    editortest::answer (editortest::waitForAlert(), 1);
    EXPECT_FALSE (file.exists());
    EXPECT_FALSE (f->userStyles.melodyRhythm().has_value());
    EXPECT_FALSE (editor.isVisible());
    EXPECT_EQ (closed, 1);
    const auto trash = chords::trashFolder();
    // The file is moved and not erased, so it can still be found under its own name in the trash.
    EXPECT_TRUE (trash.getChildFile ("files/Gone.qlrhythm").existsAsFile());
}

TEST (RhythmEditor, AFailedDeleteIsReportedAndTheRhythmStaysInUse)
{
    if (!hasDisplay())
        GTEST_SKIP() << "no display";
    ProcessorFixture f;
    chords::RhythmEditor editor (f.processor());
    editor.setSize (1200, 700);
    editor.open (false);
    editor.saveAs ("Stays");
    // Set up after the save, so that the rhythm's file exists and the move to the trash is the
    // step that fails.
    editortest::blockTheTrash();

    editor.deleteRhythm();
    // Two boxes follow each other here, first the question and then the report. The rhythm may be
    // dropped only after the file has been moved, so the checks below find all as it was.
    editortest::confirmAndExpectAFailureReport();
    EXPECT_TRUE (chords::userRhythmFile ("Stays").existsAsFile());
    EXPECT_TRUE (f->userStyles.melodyRhythm().has_value());
    EXPECT_TRUE (editor.isVisible());
    editortest::closeAllAlerts();
}

//==============================================================================
// The melody part's channel on the host's track.
constexpr int melodyChannel = 3;

TEST (RhythmEditor, TheAudioThreadPlaysTheEditedRhythmWithoutAllocating)
{
    editortest::PlayingHarness playing;
    auto& h = playing.harness;
    auto& p = h.processor();
    // Works on the harness's own processor, so a click in the grid reaches the audio blocks run
    // below.
    chords::RhythmEditor editor (p);
    editor.setSize (1200, 700);
    editor.open (false);
    editor.clear();
    gesture (editor.gridView, at (editor.gridView, row (0), 0));
    gesture (editor.gridView, at (editor.gridView, row (2), 8));
    p.previewNote.store (-1); // the clicks' preview would sound as a melody note too
    p.ownPlaying.store (true);
    // At 120 beats a minute and 48000 samples a second, a beat lasts 24000 samples and a bar
    // 96000. Stopping 64 samples early keeps the first note of the second bar out of the count.
    h.run (48000 * 2 - 64); // the first bar
    EXPECT_EQ (editortest::noteOnsOnChannel (h.events, melodyChannel), 2);

    gesture (editor.gridView, at (editor.gridView, row (4), 12));
    p.previewNote.store (-1);
    h.events.clear();
    // Runs from 64 samples before the second bar to 64 before the third, so that bar's three notes
    // are counted once, including the one added while playing.
    h.run (48000 * 2); // the second bar
    EXPECT_EQ (editortest::noteOnsOnChannel (h.events, melodyChannel), 3);

    // The clicks walk over the 17 rows and, as 3 and 16 share no factor, over all 16 steps,
    // making, moving and removing notes. Just the blocks between the edits are counted, and they
    // must not allocate at all.
    EXPECT_EQ (editortest::allocationsOfBlocksBetweenEdits (h, 100, [&editor] (int edit)
                                                            { gesture (editor.gridView, at (editor.gridView, edit % 17, (edit * 3) % 16)); }),
               0);
}

//==============================================================================
struct PaintCase
{
    std::string name;
    int skin;
    int language;
    int timeSig;
};

void PrintTo (const PaintCase& c, std::ostream* os) { *os << c.name; }

class RhythmEditorPaint : public ::testing::TestWithParam<PaintCase>
{
};

TEST_P (RhythmEditorPaint, DrawsRowsBeatsAndNotes)
{
    const auto& c = GetParam();
    SkinGuard skins;
    LanguageGuard languages;
    i18n::uiLanguage.store (c.language);
    look::skinPalette (c.skin);
    // Declared before the editor, so it outlives it.
    look::TNLookAndFeel lnf;
    ProcessorFixture f;
    f.metre (c.timeSig);
    chords::RhythmEditor editor (f.processor());
    editor.setLookAndFeel (&lnf);
    editor.setSize (1200, 700);
    editor.open (false);
    editor.setBars (2);
    editor.gridView.rhythm.name = "Evening song";
    // Moves the note on step 4 to the auto row, so that this row is painted with a note too. The
    // grid's fields are set directly because just the picture matters here.
    editor.gridView.rhythm.degrees[4] = userstyle::freeDegree;
    // The play line stands at step 3.5, clear of the pixel sampled on step 1.
    editor.gridView.playStep = 3.5;
    const auto image = paintToImage (editor, 1200, 700);
    savePng (image, "RhythmEditor_" + juce::String (c.name));
    // Step 1 lies inside the opening note, which covers steps 0 to 2 on the root's row. The grid's
    // corner is added because the image shows the whole editor.
    const auto note = editor.gridView.getBounds().getTopLeft().toFloat() + at (editor.gridView, row (0), 1);
    EXPECT_TRUE (coloursNear (image.getPixelAt ((int) note.x, (int) note.y), juce::Colour (0xff7fe08au), 12));
    editor.setLookAndFeel (nullptr);
}

// Each case pairs a skin with another metre, so beats of four and of six steps are both drawn, in
// bars of 16, 12 and 24 steps.
INSTANTIATE_TEST_SUITE_P (RhythmEditor, RhythmEditorPaint,
                          ::testing::Values (PaintCase { "DarkRussianFourFour", 0, i18n::russian, 1 },
                                             PaintCase { "HandDrawnEnglishSixEight", 1, i18n::english, 5 },
                                             PaintCase { "StudioRussianTwelveEight", 2, i18n::russian, 6 }),
                          [] (const auto& testCase)
                          { return testCase.param.name; });
} // namespace
} // namespace rhythmeditortest
