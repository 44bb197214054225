/*
 * Turns mouse gestures on a step grid into a one-voice rhythm and passes each change on to the
 * processor. The rhythm lives in three parallel arrays indexed by step: a length above 0 marks a
 * note's first step, and a 0 means the step is free or lies under an earlier note. RhythmGrid
 * edits those arrays and calls onChange, which RhythmEditor binds to commitChanges; onNote
 * follows, so the preview looks up its pitch after the recompose. The buttons that alter the
 * rhythm end in commitChanges too. open has to run before editing, since it fits the grid to the
 * metre.
 */
#include "ui/editors/RhythmEditor.h"

#include "core/DegreeLadder.h"
#include "core/Melody.h"
#include "core/UserStyleFiles.h"
#include "i18n/Translate.h"
#include "processor/Parameters.h"
#include "processor/PlaybackRules.h"
#include "processor/TonvexProcessor.h"
#include "ui/palettes/ProcessorKey.h"
#include "ui/editors/UserFiles.h"
#include "ui/look/Drawing.h"
#include "ui/look/Fonts.h"
#include "ui/look/Skin.h"
#include "ui/look/FittingText.h"

#include <algorithm>
#include <cmath>

namespace chords
{
using i18n::translate;

//==============================================================================
RhythmGrid::RhythmGrid() { userstyle::resizeMelodyRhythm (rhythm, 1, 16); }

int RhythmGrid::totalSteps() const noexcept { return (int) rhythm.steps.size(); }

// The label column is taken off first, then the rest is shared equally. With 0 or 1 steps the
// divisor is 1, so an empty grid does not divide by zero.
float RhythmGrid::stepWidth() const noexcept
{
    const int total = totalSteps();
    return ((float) getWidth() - labelWidth) / (float) (total < 2 ? 1 : total);
}

float RhythmGrid::rowHeight() const noexcept { return ((float) getHeight() - headerHeight) / (float) rowCount; }

// Counts whole steps from the label column and clamps to the grid, so a drag that leaves the
// component still gives a usable step. At 50 pixels a step, x = 210 gives (210 - 54) / 50 = 3.12,
// so step 3. An empty grid gives 0, which is not a valid index there; callers check for steps
// first.
int RhythmGrid::stepOf (float x) const noexcept
{
    const float w = stepWidth();
    const int s = w > 0.0f ? (int) ((x - labelWidth) / w) : 0;
    return juce::jlimit (0, juce::jmax (0, totalSteps() - 1), s);
}

// The same for rows: at 20 pixels a row, y = 75 gives (75 - 20) / 20 = 2.75, so row 2. Anything
// below the grid lands on the auto row.
int RhythmGrid::rowOf (float y) const noexcept
{
    const float h = rowHeight();
    const int r = h > 0.0f ? (int) ((y - headerHeight) / h) : 0;
    return juce::jlimit (0, autoRow, r);
}

// Degrees run downwards from highestDegree on row 0, and the free degree takes the bottom row. A
// degree outside the drawn rows is shown on the nearest pitched row, never on the auto row, where
// it would pass for a free one.
int RhythmGrid::rowOfDegree (int degree) noexcept
{
    return degree == userstyle::freeDegree ? autoRow : juce::jlimit (0, autoRow - 1, userstyle::highestDegree - degree);
}

// The inverse of rowOfDegree for rows 0 to autoRow. Rows above the grid count as row 0 and rows
// from autoRow down as free, so drag arithmetic may run past either end.
int RhythmGrid::degreeOfRow (int row) noexcept
{
    return row >= autoRow ? userstyle::freeDegree : userstyle::highestDegree - juce::jmax (row, 0);
}

// Only the values are reset: the array sizes, bar count and name stay, so a cleared rhythm still
// saves under its old name.
void RhythmGrid::clearNotes()
{
    std::fill (rhythm.steps.begin(), rhythm.steps.end(), 0);
    std::fill (rhythm.accents.begin(), rhythm.accents.end(), false);
    std::fill (rhythm.degrees.begin(), rhythm.degrees.end(), userstyle::freeDegree);
}

// Finds the nearest note start at or before the pointer's step, then tests whether that note
// reaches the step. One candidate is enough because notes never overlap. The row matters only for
// the edges: on another row within the note's span the answer is always body, which mouseDown
// takes as a request to move the pitch.
RhythmGrid::Spot RhythmGrid::noteAt (juce::Point<float> position) const noexcept
{
    if (position.x < labelWidth || position.y < headerHeight || totalSteps() == 0)
        return {};
    const int step = stepOf (position.x);
    int start = -1;
    for (int i = step; i >= 0; --i)
        if (rhythm.steps[(size_t) i] > 0)
        {
            start = i;
            break;
        }
    // A note covers its start up to, but not including, start + length: one at step 4 with length
    // 2 holds steps 4 and 5, and step 6 is empty.
    if (start < 0 || start + rhythm.steps[(size_t) start] <= step)
        return { empty, -1 };

    if (rowOf (position.y) != rowOfDegree (rhythm.degrees[(size_t) start]))
        return { body, start };

    const int n = rhythm.steps[(size_t) start];
    const float sw = stepWidth();
    const float left = labelWidth + (float) start * sw, right = left + (float) n * sw;
    // The grab zone is 30% of the note's width, held between 3 and 8 pixels so that short notes
    // keep a body to click. A one-step note 20 pixels wide gets 6 pixels, a two-step one 12, cut
    // to 8.
    const float edge = juce::jlimit (3.0f, 8.0f, 0.3f * (float) n * sw);
    if (position.x >= right - edge)
        return { endEdge, start };
    // A one-step note offers only its end edge, leaving the rest of it for moving and removing.
    if (n >= 2 && position.x <= left + edge)
        return { startEdge, start };
    return { body, start };
}

// Compares half-open spans, so notes that merely touch do not clash: steps 4-5 and a note starting
// at 6 are fine together. `self` is the start step of the note being edited, left out so that it
// cannot block its own move.
bool RhythmGrid::overlapsOther (int start, int length, int self) const noexcept
{
    for (int i = 0; i < totalSteps(); ++i)
    {
        const int n = rhythm.steps[(size_t) i];
        if (n > 0 && i != self && i < start + length && i + n > start)
            return true;
    }
    return false;
}

// Call this once all three arrays agree, because onChange hands the rhythm on straight away.
void RhythmGrid::edited()
{
    repaint();
    if (onChange)
        onChange();
}

void RhythmGrid::mouseMove (const juce::MouseEvent& e)
{
    const auto spot = noteAt (e);
    if (spot.kind == startEdge || spot.kind == endEdge)
        setMouseCursor (juce::MouseCursor::LeftRightResizeCursor);
    else if (spot.kind == body)
        setMouseCursor (juce::MouseCursor::DraggingHandCursor);
    else
        setMouseCursor (juce::MouseCursor::NormalCursor);
}

// Decides what the press means and records the note's state for mouseDrag and mouseUp. Pressing an
// empty step makes a note, pressing another row within a note's span moves its pitch there, and
// pressing the note itself changes nothing yet, since that may become a drag or a removing click.
void RhythmGrid::mouseDown (const juce::MouseEvent& e)
{
    createdNew = dragged = pitchChangedByClick = false;
    const auto spot = noteAt (e);
    dragMode = spot.kind;
    if (spot.kind == outside)
        return;

    if (e.mods.isPopupMenu())
    {
        if (spot.note >= 0)
        {
            rhythm.accents[(size_t) spot.note] = !rhythm.accents[(size_t) spot.note];
            edited();
            if (onNote)
                onNote (spot.note);
        }
        // With no drag mode set, the drag and release that follow a right click do nothing;
        // otherwise releasing over a body would remove the note.
        dragMode = 0;
        return;
    }

    pressStep = stepOf (e.position.x);
    pressRow = rowOf (e.position.y);
    const int degree = degreeOfRow (pressRow);
    const int total = totalSteps();

    if (spot.kind == empty)
    {
        // A new note is two steps long unless the next note or the grid's end is closer. Pressing
        // step 5 with a note at 6 gives min(2, 6 - 5) = 1. The pressed step is free, so at least
        // one step fits.
        int next = total;
        for (int i = pressStep + 1; i < total; ++i)
            if (rhythm.steps[(size_t) i] > 0)
            {
                next = i;
                break;
            }
        rhythm.steps[(size_t) pressStep] = juce::jmin (2, next - pressStep);
        rhythm.degrees[(size_t) pressStep] = degree;
        rhythm.accents[(size_t) pressStep] = false;
        createdNew = true;
        // Holding the button after creating a note stretches its end, so drawing and sizing are
        // one gesture. It also keeps mouseUp from taking the release for a removing click.
        dragMode = endEdge;
        noteStart = pressStep;
    }
    else
    {
        noteStart = spot.note;
        if (spot.kind == body && pressRow != rowOfDegree (rhythm.degrees[(size_t) spot.note]))
        {
            rhythm.degrees[(size_t) spot.note] = degree;
            pitchChangedByClick = true;
        }
    }

    // Drags are worked out from these values at the press, not from the last mouse event, so a
    // note held back by a neighbour catches up with the pointer once there is room. noteStart, by
    // contrast, follows the note as it moves.
    pressStart = noteStart;
    pressLength = rhythm.steps[(size_t) noteStart];
    pressDegree = rhythm.degrees[(size_t) noteStart];
    pressAccent = rhythm.accents[(size_t) noteStart];
    currentRow = rowOfDegree (pressDegree);

    if (createdNew || pitchChangedByClick)
    {
        // edited comes before onNote because the listener, previewStep, searches the processor's
        // melody, which the edit has just had recomposed.
        edited();
        if (onNote)
            onNote (noteStart);
    }
}

// Works out a candidate start, length and degree from the press state and the pointer, and applies
// it only if it fits and differs from what is there. A move that does not fit leaves the note at
// its last good place.
void RhythmGrid::mouseDrag (const juce::MouseEvent& e)
{
    if (dragMode == 0 || noteStart < 0)
        return;
    // Small jitter during a click must not count as a drag, or clicking a note would not remove
    // it. Once the threshold is passed, `dragged` stays true even if the pointer comes back.
    if (!dragged && juce::roundToInt (e.position.getDistanceFrom (e.mouseDownPosition)) <= 2)
        return;
    dragged = true;

    const int total = totalSteps();
    const int s = stepOf (e.position.x);
    int start = pressStart, length = pressLength, degree = rhythm.degrees[(size_t) noteStart];

    // Tries the longest length first and shortens it until nothing is in the way. For a note at 4
    // with the pointer on step 9, d is 5 and n starts at 6; another note at 8 rules out 6 and 5,
    // so the length becomes 4. Dragging left of the start leaves one step.
    if (dragMode == endEdge)
    {
        const int d = s - pressStart;
        length = 1;
        if (d > 0)
            for (int n = d + 1; n >= 2; --n)
                if (start + n <= total && !overlapsOther (start, n, noteStart))
                {
                    length = n;
                    break;
                }
    }
    else if (dragMode == startEdge)
    {
        // The end stays fixed while the start moves right until it clears the neighbour. A note on
        // steps 8-11 dragged to step 3, with another on 2-4, stops at start 5 and length 12 - 5 =
        // 7.
        const int end = pressStart + pressLength;
        start = juce::jlimit (0, juce::jmax (0, end - 1), s);
        while (overlapsOther (start, end - start, noteStart) && start < end - 1)
            ++start;
        length = end - start;
    }
    else
    {
        // The offset from the pressed step is kept, so a note grabbed in its middle does not jump
        // to put its start under the pointer.
        start = juce::jlimit (0, juce::jmax (0, total - pressLength), pressStart + (s - pressStep));
        const int row = rowOfDegree (pressDegree) + (rowOf (e.position.y) - pressRow);
        degree = degreeOfRow (row);
    }

    if (length < 1 || start < 0 || start + length > total || overlapsOther (start, length, noteStart))
        return;
    if (start == noteStart && length == rhythm.steps[(size_t) noteStart] && degree == rhythm.degrees[(size_t) noteStart])
        return;

    // The old place is emptied before the new one is written. The two can be the same step when
    // only the length or row changes, and the reverse order would then wipe the note.
    rhythm.steps[(size_t) noteStart] = 0;
    rhythm.degrees[(size_t) noteStart] = userstyle::freeDegree;
    rhythm.accents[(size_t) noteStart] = false;
    rhythm.steps[(size_t) start] = length;
    rhythm.degrees[(size_t) start] = degree;
    rhythm.accents[(size_t) start] = pressAccent;
    noteStart = start;
    edited();

    const int row = rowOfDegree (degree);
    // Sounds the note only when it reaches another row, so moving sideways or resizing stays
    // silent.
    if (row != currentRow)
    {
        currentRow = row;
        if (onNote)
            onNote (noteStart);
    }
}

// A click that neither dragged nor changed the pitch removes the note. Clicks on an edge leave it
// alone, as their drag mode is not body.
void RhythmGrid::mouseUp (const juce::MouseEvent&)
{
    if (dragMode == body && !dragged && !pitchChangedByClick && noteStart >= 0)
    {
        rhythm.steps[(size_t) noteStart] = 0;
        rhythm.degrees[(size_t) noteStart] = userstyle::freeDegree;
        rhythm.accents[(size_t) noteStart] = false;
        edited();
    }
    dragMode = 0;
}

// Paints in layers, from back to front: row bands with labels, step lines, notes, then the
// playback cursor.
void RhythmGrid::paint (juce::Graphics& g)
{
    const int total = totalSteps();
    if (total == 0)
        return;
    const auto& colours = look::SkinColours;
    const float w = (float) getWidth(), h = (float) getHeight();
    const float sw = stepWidth(), rh = rowHeight();
    const int barSteps = juce::jmax (1, (int) rhythm.barSteps);

    for (int r = 0; r < rowCount; ++r)
    {
        const float y = headerHeight + (float) r * rh;
        const int degree = degreeOfRow (r);
        const bool isAuto = r == autoRow;
        // C++ gives a negative remainder for negative degrees, so 7 is added before the second
        // modulo. Degree -3 becomes 4, labelled 5 with a down arrow; degree 7 becomes 0, labelled
        // 1 with an up arrow.
        const int inOctave = ((degree % 7) + 7) % 7;
        const bool chordTone = !isAuto && (inOctave == 0 || inOctave == 2 || inOctave == 4);
        auto band = colours.card;
        if (chordTone)
            band = band.brighter (0.1f);
        else if (isAuto)
            band = band.darker (0.15f);
        g.setColour (band);
        g.fillRect (juce::Rectangle<float> (labelWidth, y + 0.5f, w - labelWidth, juce::jmax (0.0f, rh - 1.0f)));

        juce::String label = isAuto ? translate (userstyle::freeDegreeLabel) : juce::String (inOctave + 1);
        if (!isAuto && degree >= 7)
            label << juce::String::fromUTF8 (" ↑");
        else if (!isAuto && degree < 0)
            label << juce::String::fromUTF8 (" ↓");
        g.setFont (look::skinFont (juce::jmin (0.8f * rh, 12.5f), chordTone || isAuto));
        g.setColour (chordTone ? colours.text : colours.textDim);
        look::drawFittingText (g, label, juce::Rectangle<float> (0.0f, y, 46.0f, rh), juce::Justification::centredRight);
    }

    g.setColour (colours.text.withAlpha ((juce::uint8) 0x59));
    g.fillRect (juce::Rectangle<float> (labelWidth, headerHeight + (float) autoRow * rh - 1.0f, w - labelWidth, 1.5f));

    // Runs through `total` inclusive to draw the closing line at the right edge, which gets no
    // number.
    for (int s = 0; s <= total; ++s)
    {
        const float x = labelWidth + (float) s * sw;
        const bool barStart = s % barSteps == 0;
        const bool beatStart = s % juce::jmax (1, stepsPerBeat) == 0;
        if (barStart)
        {
            g.setColour (colours.text.withAlpha ((juce::uint8) 0x8c));
            g.fillRect (juce::Rectangle<float> (x - 1.0f, headerHeight, 2.0f, h - headerHeight));
        }
        else
        {
            g.setColour (beatStart ? colours.border : colours.border.withAlpha ((juce::uint8) 0x59));
            g.fillRect (juce::Rectangle<float> (x - 0.5f, headerHeight, 1.0f, h - headerHeight));
        }
        if (s < total && (barStart || beatStart))
        {
            const int bar = s / barSteps + 1;
            // Bars show their number and beats show bar.beat, both counted from 1. With 16 steps a
            // bar and 4 a beat, step 24 is 24 / 16 + 1 = 2 and 8 / 4 + 1 = 3, so "2.3".
            const auto text = barStart ? juce::String (bar) : juce::String (bar) + "." + juce::String ((s % barSteps) / juce::jmax (1, stepsPerBeat) + 1);
            g.setFont (look::skinFont (11.0f, barStart));
            g.setColour (barStart ? colours.text : colours.textDim);
            look::drawFittingText (g, text, juce::Rectangle<float> (x + 3.0f, 0.0f, 40.0f, 17.0f), juce::Justification::bottomLeft);
        }
    }

    for (int s = 0; s < total; ++s)
    {
        const int n = rhythm.steps[(size_t) s];
        if (n <= 0)
            continue;
        const int row = rowOfDegree (rhythm.degrees[(size_t) s]);
        const bool accent = rhythm.accents[(size_t) s];
        const juce::Rectangle<float> note (labelWidth + (float) s * sw + 1.5f, headerHeight + (float) row * rh + 1.5f,
                                           juce::jmax (0.0f, (float) n * sw - 3.0f), juce::jmax (0.0f, rh - 3.0f));
        g.setColour (juce::Colour (row == autoRow ? 0xff9fb8a3u : 0xff7fe08au).withAlpha ((juce::uint8) (accent ? 0xff : 0xd1)));
        g.fillRoundedRectangle (note, 4.0f);
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0xbf));
        g.fillRect (note.withWidth (juce::jmin (3.0f, note.getWidth())));
        if (accent && note.getHeight() >= 9.0f)
        {
            g.setColour (juce::Colour (0xff141518u));
            g.setFont (look::skinFont (juce::jmin (note.getHeight(), 12.0f), true));
            look::drawFittingText (g, ">", note.withTrimmedLeft (5.0f), juce::Justification::centredLeft);
        }
    }

    // playStep is fractional, so the cursor glides between step lines; a negative value hides it.
    if (playStep >= 0.0)
    {
        g.setColour (colours.accent);
        g.fillRect (juce::Rectangle<float> (labelWidth + (float) playStep * sw - 1.0f, headerHeight, 2.0f, h - headerHeight));
    }
}

//==============================================================================
namespace
{
// The degree a composed note takes on the grid, counted where the grid plays it: the step of the
// chord's ladder at that step's beat, from the root near the middle of the range, as the composer
// counts a drawn degree. A note beyond the rows moves by whole octaves into them and keeps its pitch
// class.
int gridDegreeOf (const theory::Progression& chain, const theory::MelodySettings& settings, double beat, int pitch) noexcept
{
    // The small offset looks up the harmony just after the beat, so a step that falls on a chord
    // change does not depend on rounding at the boundary.
    const auto harmony = theory::harmonyAtBeat (chain, settings.key, settings.mode, settings.barLength,
                                                settings.melLo, settings.melHi, beat + 1.0e-6);
    int degree = theory::degreeOfPitch (theory::degreeLadder (harmony), harmony.referencePitch, pitch);
    // The two loops settle inside the rows only while the range from lowestDegree to highestDegree
    // holds at least ladderSteps degrees; keep that true if either limit changes.
    while (degree > userstyle::highestDegree)
        degree -= theory::ladderSteps;
    while (degree < userstyle::lowestDegree)
        degree += theory::ladderSteps;
    return degree;
}
} // namespace

RhythmEditor::RhythmEditor (TonvexProcessor& p) : EditorCard (p)
{
    addButton (playButton, "▶  Играть", [this]
               { play(); });
    addButton (newMelodyButton, "Новая мелодия", [this]
               { newMelody(); });
    newMelodyButton.setTooltip (translate ("Новая мелодия от авто-мелодии — сразу в сетке, её можно поправить"));
    addButton (oneBarButton, "1 такт", [this]
               { setBars (1); });
    addButton (twoBarsButton, "2 такта", [this]
               { setBars (2); });
    addButton (fourBarsButton, "4 такта", [this]
               { setBars (4); });
    addButton (saveButton, "Сохранить", [this]
               { askNameAndSave(); });
    addButton (deleteButton, "Удалить", [this]
               { deleteRhythm(); });
    addButton (doneButton, "Готово", [this]
               { done(); });
    addButton (clearButton, "Очистить", [this]
               { clear(); });

    // Grid edits take the same path as the buttons, so the button states and the processor's copy
    // cannot drift from the grid.
    gridView.onChange = [this]
    { commitChanges(); };
    gridView.onNote = [this] (int step)
    { previewStep (step); };
    addAndMakeVisible (gridView);

    setWantsKeyboardFocus (true);
    setVisible (false);
}

RhythmEditor::~RhythmEditor() = default;

// A step is a quarter of a beat unit: a bar length of 4.0 gives 16 steps, 3.5 gives 14. Results
// under 5 become 4 before the rhythm's own limits are applied.
int RhythmEditor::stepsPerBarFor (double barLength) noexcept
{
    const int steps = (int) std::lround (barLength * 4.0);
    return juce::jlimit (userstyle::minRhythmBarSteps, userstyle::maxRhythmBarSteps, steps < 5 ? 4 : steps);
}

// A beat length of 1.0 gives 4 steps and 0.5 gives 2. The minimum of 1 matters because the grid
// uses this as a divisor.
int RhythmEditor::stepsPerBeatFor (double beatLength) noexcept { return juce::jmax (1, (int) std::lround (beatLength * 4.0)); }

userstyle::MelodyRhythm RhythmEditor::newRhythm (int stepsPerBar)
{
    userstyle::MelodyRhythm r;
    userstyle::resizeMelodyRhythm (r, 1, stepsPerBar);
    struct Note
    {
        int step, length, degree;
        bool accent;
    };
    // The phrase is written for 16 steps and cut to shorter bars: notes starting past the end are
    // dropped and the last one left is trimmed. A 12-step bar loses the notes at 12 and 14; in a
    // 10-step bar the note at 8 shrinks from 4 steps to 2.
    for (const auto& n : { Note { 0, 3, 0, true }, Note { 4, 2, 2, false }, Note { 6, 2, 4, false }, Note { 8, 4, 7, false },
                           Note { 12, 2, 4, false }, Note { 14, 2, 2, false } })
    {
        if (n.step >= r.barSteps)
            continue;
        r.steps[(size_t) n.step] = juce::jmin (n.length, r.barSteps - n.step);
        r.degrees[(size_t) n.step] = n.degree;
        r.accents[(size_t) n.step] = n.accent;
    }
    return r;
}

void RhythmEditor::open (bool editCurrent)
{
    const auto metre = playback::metreFor ((int) processor.param.timeSig->load(), processor.hostTimeSigNumerator.load(),
                                           processor.hostTimeSigDenominator.load());
    const int barSteps = stepsPerBarFor (metre.barLen);

    auto current = editCurrent ? processor.userStyles.melodyRhythm() : std::nullopt;
    gridView.rhythm = current.has_value() ? *current : newRhythm (barSteps);
    // A rhythm made in another metre is refitted to the present bar, keeping its number of bars
    // but at least one.
    if (gridView.rhythm.steps.empty() || gridView.rhythm.barSteps != barSteps)
        userstyle::resizeMelodyRhythm (gridView.rhythm, juce::jmax (1, (int) gridView.rhythm.bars), barSteps);
    gridView.stepsPerBeat = stepsPerBeatFor (metre.beatLen);

    // Switched on before commitChanges so the parameter already reads as on when the melody is
    // recomposed. The test spares the host a change notice when it was on already.
    if (processor.param.autoMelody->load() < 0.5f)
        if (auto* autoMelody = processor.parameters.getParameter (params::id::autoMelody))
            autoMelody->setValueNotifyingHost (1.0f);

    commitChanges();
    showCard();
    // JUCE expects a component to be on screen when it takes the focus, so this comes after
    // showCard and is skipped if a parent is hidden.
    if (isShowing())
        grabKeyboardFocus();
}

// The single way out for edits. The processor must receive the rhythm before regenerateMelody, or
// the melody would be composed from the previous one. Button states are set without notification,
// so this does not set off their actions.
void RhythmEditor::commitChanges()
{
    const int bars = gridView.rhythm.bars;
    oneBarButton.setToggleState (bars == 1, juce::dontSendNotification);
    twoBarsButton.setToggleState (bars == 2, juce::dontSendNotification);
    fourBarsButton.setToggleState (bars == 4, juce::dontSendNotification);
    deleteButton.setEnabled (userRhythmFile (gridView.rhythm.name).existsAsFile());
    gridView.repaint();
    processor.userStyles.setMelodyRhythm (gridView.rhythm);
    processor.regenerateMelody();
}

// Looks up the sounding pitch in the composed melody, since a grid row names only a degree or
// leaves the pitch free. Step 6 is beat 1.5; the tolerance absorbs floating-point error. If no
// note starts there, nothing is stored.
void RhythmEditor::previewStep (int step)
{
    std::vector<theory::MelodyNote> notes;
    {
        const juce::SpinLock::ScopedLockType lock (processor.melodyLock);
        // Copied under the lock and searched afterwards, so the lock is not held during the
        // search.
        notes = processor.melodyEvents;
    }
    const double beat = step * 0.25;
    for (const auto& n : notes)
        if (std::abs (n.start - beat) <= 1.0e-6)
        {
            processor.previewNote.store (n.pitch);
            return;
        }
}

void RhythmEditor::setBars (int bars)
{
    userstyle::resizeMelodyRhythm (gridView.rhythm, bars, gridView.rhythm.barSteps);
    commitChanges();
}

void RhythmEditor::clear()
{
    gridView.clearNotes();
    commitChanges();
}

// Composes with the processor's current settings, then redraws the result as grid notes, rounding
// times to sixteenths. The grid keeps its length and name; notes beyond its last step are left
// out.
void RhythmEditor::newMelody()
{
    // Stepped before the settings are filled, so melSeed below takes the value this call leaves
    // behind.
    processor.stepMelodySeed();

    const auto asInt = [] (const std::atomic<float>* v)
    { return (int) v->load(); };
    const auto metre = playback::metreFor (asInt (processor.param.timeSig), processor.hostTimeSigNumerator.load(),
                                           processor.hostTimeSigDenominator.load());
    theory::MelodySettings settings;
    const auto home = homeKey (processor);
    settings.key = home.key;
    settings.mode = home.mode;
    settings.barLength = metre.barLen;
    settings.beatLength = metre.beatLen;
    settings.melLo = asInt (processor.param.melLo);
    // Keeps at least 5 semitones between the limits: a low of 60 with a high of 62 is composed as
    // 60 to 65.
    settings.melHi = juce::jmax (asInt (processor.param.melHi), settings.melLo + 5);
    settings.melIntensity = processor.param.melIntensity->load();
    settings.melComplexity = processor.param.melComplexity->load();
    settings.melSeed = asInt (processor.param.melSeed);
    settings.melRhythm = asInt (processor.param.melRhythm);

    const auto chain = copyOfChain (processor);
    const auto notes = theory::composeMelody (chain, settings);

    auto& r = gridView.rhythm;
    gridView.clearNotes();
    const int total = (int) r.steps.size();
    const int barSteps = juce::jmax (1, (int) r.barSteps);
    // The grid's bar was fixed in open, so the metre can differ by now, for example after a change
    // in the host. Steps of a grid bar that lie beyond the metre's bar are then skipped below.
    const bool otherBar = std::abs (metre.barLen * 4.0 - barSteps) > 0.5;
    const int metreSteps = (int) (metre.barLen * 4.0);

    // As in noteAt, the nearest start backwards decides. The grid holds one voice, so of two
    // composed notes on the same step the first one placed wins.
    auto covered = [&r] (int step)
    {
        for (int i = step; i >= 0; --i)
            if (r.steps[(size_t) i] > 0)
                return i + r.steps[(size_t) i] > step;
        return false;
    };

    for (const auto& n : notes)
    {
        const int step = (int) std::round (n.start * 4.0);
        if (step < 0 || step >= total)
            continue;
        if (otherBar && step % barSteps >= metreSteps)
            continue;
        if (covered (step))
            continue;
        // Length is at least one step and ends with the grid, then is cut at any note already
        // placed further on, which keeps the no-overlap rule whatever order the notes arrive in.
        int length = juce::jlimit (1, total - step, (int) std::round (n.length * 4.0));
        for (int i = step + 1; i < step + length; ++i)
            if (r.steps[(size_t) i] > 0)
            {
                length = i - step;
                break;
            }
        r.steps[(size_t) step] = length;
        // Where the processor plays this step: its bar laid on the metre's sixteenths.
        const double beat = ((step / barSteps) * metreSteps + step % barSteps) * 0.25;
        // With 16 grid steps a bar in a metre of 12, step 17 is bar 1, place 1, so beat (12 + 1) *
        // 0.25 = 3.25. With no chords there is no ladder to count on, and the note gets degree 0.
        r.degrees[(size_t) step] = chain.count > 0 ? gridDegreeOf (chain, settings, beat, n.pitch) : 0;
        r.accents[(size_t) step] = n.velocity >= 90;
    }
    commitChanges();
}

void RhythmEditor::askNameAndSave()
{
    // Deleted by the framework once dismissed, after its callback has read the name.
    auto* dialog = new juce::AlertWindow (translate ("Сохранить мелодию"), translate ("Название мелодии"), juce::MessageBoxIconType::NoIcon, this);
    dialog->addTextEditor ("name", gridView.rhythm.name.isNotEmpty() ? gridView.rhythm.name : translate ("Моя мелодия"));
    if (auto* field = dialog->getTextEditor ("name"))
        field->selectAll();
    dialog->addButton (translate ("Сохранить"), 1, juce::KeyPress (juce::KeyPress::returnKey));
    dialog->addButton (translate ("Отмена"), 0, juce::KeyPress (juce::KeyPress::escapeKey));
    // The dialog answers after this method has returned, and the editor may be gone by then; the
    // safe pointer turns null in that case. Result 1 is the save button's value, so cancelling
    // saves nothing.
    juce::Component::SafePointer<RhythmEditor> safe (this);
    dialog->enterModalState (true, juce::ModalCallbackFunction::create ([safe, dialog] (int result)
                                                                        {
                                                                            if (safe != nullptr && result == 1)
                                                                                safe->saveAs (dialog->getTextEditorContents ("name")); }),
                             true);
}

void RhythmEditor::saveAs (const juce::String& typedName)
{
    const auto trimmed = typedName.trim();
    // Set before saving because saveTo writes the rhythm with its name in it. A blank name falls
    // back to the default.
    gridView.rhythm.name = trimmed.isNotEmpty() ? trimmed : translate ("Моя мелодия");
    const auto file = userRhythmFile (gridView.rhythm.name);
    if (!fileHoldsAnotherRhythm (file, gridView.rhythm.name))
    {
        saveTo (file);
        return;
    }
    // The lambda holds its own copy of `file`, so it does not rely on this method's local
    // variable.
    askToReplace (*this, file, [this, file]
                  { saveTo (file); });
}

void RhythmEditor::saveTo (const juce::File& file)
{
    // Written before commitChanges, which checks whether the file exists to enable the delete
    // button.
    const bool written = writeAndConfirm (file, userstyle::writeMelodyRhythm (gridView.rhythm));
    // The name reaches the processor even when the file could not be written; the delete button
    // follows the file.
    commitChanges();
    // Takes the focus back after the dialog so that space and escape work in the editor again.
    if (written && isShowing())
        grabKeyboardFocus();
}

void RhythmEditor::deleteRhythm()
{
    const auto file = userRhythmFile (gridView.rhythm.name);
    if (!file.existsAsFile())
        return;
    // The processor's rhythm is cleared before the recompose, so the new melody no longer follows
    // it. The grid keeps its copy until open replaces it.
    askToTrash (*this, translate ("Удалить мелодию?"), gridView.rhythm.name, file, [this]
                {
                    processor.userStyles.clearMelodyRhythm();
                    processor.regenerateMelody();
                    done(); });
}

void RhythmEditor::timerCallback()
{
    if (!followPlayback())
        return;
    const double position = processor.loopBarPosition.load();
    const int bars = gridView.rhythm.bars;
    // Position counts bars, and the remainder wraps it to the grid's length: 3.25 bars over a
    // two-bar rhythm of 16 steps each gives 16 * 1.25 = step 20. A negative position gives -1,
    // which hides the cursor.
    const double step = position >= 0.0 && bars >= 1 ? gridView.rhythm.barSteps * std::fmod (position, (double) bars) : -1.0;
    if (std::abs (step - gridView.playStep) > 0.001)
    {
        gridView.playStep = step;
        gridView.repaint();
    }
}

// Returns true for every key, handled or not, so that keys pressed here do not travel on to the
// parent component.
bool RhythmEditor::keyPressed (const juce::KeyPress& key)
{
    const bool plain = !key.getModifiers().isAnyModifierKeyDown();
    if (plain && key.getKeyCode() == juce::KeyPress::escapeKey)
        doneButton.triggerClick();
    else if (plain && key.getKeyCode() == juce::KeyPress::spaceKey)
        play();
    return true;
}

// The card keeps a 20-pixel margin and stops growing at 1120 by 560: a width of 1000 gives 960 at
// x = 20, and 1400 gives 1120 at x = 140. panelBounds has to be set here because paint places its
// texts by it.
void RhythmEditor::resized()
{
    const int W = getWidth(), H = getHeight();
    const int cw = juce::jmin (W, 1160) - 40, ch = juce::jmin (H, 600) - 40;
    const int x = (W - cw) / 2, y = (H - ch) / 2;
    panelBounds = { x, y, cw, ch };
    playButton.setBounds (x + 250, y + 14, 104, 30);
    newMelodyButton.setBounds (x + 360, y + 14, 140, 30);
    oneBarButton.setBounds (x + 512, y + 14, 70, 30);
    twoBarsButton.setBounds (x + 586, y + 14, 74, 30);
    fourBarsButton.setBounds (x + 664, y + 14, 74, 30);
    const int r = x + cw;
    doneButton.setBounds (r - 110, y + 54, 90, 28);
    saveButton.setBounds (r - 236, y + 54, 120, 28);
    deleteButton.setBounds (r - 332, y + 54, 90, 28);
    clearButton.setBounds (r - 438, y + 54, 100, 28);
    // The grid starts where the second button row ends, 54 + 28 = 82, and stops 152 - 82 = 70
    // pixels above the card's foot. The help text in paint begins 60 above it, so changing either
    // number means checking the other.
    gridView.setBounds (x + 20, y + 82, cw - 40, ch - 152);
}

void RhythmEditor::paint (juce::Graphics& g)
{
    paintCard (g, translate ("Своя мелодия"), 220);

    const int x = panelBounds.getX(), y = panelBounds.getY();
    if (gridView.rhythm.name.isNotEmpty())
    {
        g.setColour (look::SkinColours.text);
        look::drawFittingText (g, gridView.rhythm.name, juce::Rectangle<int> (x + 20, y + 44, 220, 24), juce::Justification::centredLeft,
                               look::skinFont (15.0f, true), 1, 0.8f);
    }

    paintHelp (g,
               translate ("Клик — нота (звучит сразу); тяни ноту вверх-вниз и вбок, а за край — длиннее или короче; клик по ноте — "
                          "убрать; правый клик — акцент; пробел — играть / стоп. Строки — ступени от основного тона аккорда: 1, 3, "
                          "5 — ноты аккорда (секунда или кварта sus-аккорда — строка 2 или 4), между ними — ноты лада; на каждом "
                          "аккорде мелодия сама переносится. Строка «авто» — высоту подбирает авто-мелодия. «Новая мелодия» рисует "
                          "новую мелодию прямо здесь. «Сохранить» — мелодия появится в списке «Ритм мелодии»."),
               juce::Rectangle<int> (x + 20, y + panelBounds.getHeight() - 60, panelBounds.getWidth() - 40, 48), 3);
}

} // namespace chords
