#pragma once

// The user's own melody rhythm and contour: a one-voice line of notes on a grid of steps (one, two
// or four bars), each note's row a step of the scale counted from the root of the chord under it,
// or "auto" where the melody generator picks the pitch. The editor card holds the grid and the
// buttons for playing, a freshly composed melody, length, clearing, saving, deleting and closing.
// Every edit is handed to the processor and the melody is composed anew at once.

#include "core/Theory.h"
#include "core/UserStyleRhythm.h"

#include "ui/editors/EditorCard.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace chords
{

class RhythmGrid : public juce::Component
{
public:
    static constexpr float labelWidth = 54.0f;
    static constexpr float headerHeight = 20.0f;
    static constexpr int rowCount = 17;
    static constexpr int autoRow = 16;

    // What lies under the pointer.
    enum Kind : int
    {
        outside = 0,
        empty = 1,
        body = 2, // a note's body, or another row within a note's span
        startEdge = 3,
        endEdge = 4
    };
    struct Spot
    {
        int kind = outside;
        int note = -1; // start step of the note, -1 when none
    };

    RhythmGrid();

    userstyle::MelodyRhythm rhythm;
    int stepsPerBeat = 4;
    std::function<void()> onChange;
    std::function<void (int)> onNote;
    double playStep = -1.0;

    Spot noteAt (juce::Point<float> position) const noexcept;
    Spot noteAt (const juce::MouseEvent& e) const noexcept { return noteAt (e.position); }

    int totalSteps() const noexcept;
    float stepWidth() const noexcept;
    float rowHeight() const noexcept;
    int stepOf (float x) const noexcept;
    int rowOf (float y) const noexcept;
    static int rowOfDegree (int degree) noexcept;
    static int degreeOfRow (int row) noexcept;

    /** Every note removed: lengths 0, accents off, degrees free. */
    void clearNotes();

    void mouseMove (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

private:
    bool overlapsOther (int start, int length, int self) const noexcept;
    void edited();

    int dragMode = 0;
    int noteStart = -1;
    int pressStart = 0, pressLength = 0, pressDegree = 0;
    int pressStep = 0, pressRow = 0;
    int currentRow = -1;
    bool pressAccent = false;
    bool createdNew = false, dragged = false, pitchChangedByClick = false;
};

class RhythmEditor : public EditorCard
{
public:
    explicit RhythmEditor (TonvexProcessor& processor);
    ~RhythmEditor() override;

    /** Shows the editor: with `editCurrent` a copy of the processor's rhythm in use (a new one when
        none is), else a new one; laid on the metre in force, the auto melody switched on, committed,
        focused, and the cursor timer started. The owner calls it from its melody-rhythm list. */
    void open (bool editCurrent);
    /** A new rhythm of one bar of this many steps: a short phrase over the chord's notes. */
    static userstyle::MelodyRhythm newRhythm (int stepsPerBar);
    /** Steps per bar and per beat for the metre in force. */
    static int stepsPerBarFor (double barLength) noexcept;
    static int stepsPerBeatFor (double beatLength) noexcept;

    /** Brings the buttons up to date, hands the rhythm to the processor and recomposes. */
    void commitChanges();
    /** The save dialog and the save. */
    void askNameAndSave();
    /** Saves under the rhythm's name (asking first when the file holds another rhythm). */
    void saveAs (const juce::String& typedName);

    /** The button actions (play and done are the card's). */
    void setBars (int bars);
    void clear();
    void newMelody();
    void deleteRhythm();
    /** Sounds the composed note that starts on a step of the grid, when there is one. */
    void previewStep (int step);

    void timerCallback() override;
    bool keyPressed (const juce::KeyPress&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    RhythmGrid gridView;
    juce::TextButton newMelodyButton, oneBarButton, twoBarsButton, fourBarsButton;

private:
    void saveTo (const juce::File& file);

    JUCE_DECLARE_NON_COPYABLE (RhythmEditor)
};

} // namespace chords
