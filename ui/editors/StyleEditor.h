#pragma once

// The user's own accompaniment style, drawn on a grid of sixteenth steps (one or two bars, six
// chord rows and three bass rows) inside an overlay card with a name field and the buttons for
// playing, length, clearing, saving, deleting and closing. Every edit is handed to the processor
// at once, so the user hears the style while he draws it.

#include "core/UserStyle.h"

#include "ui/editors/EditorCard.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace chords
{

class StyleGrid : public juce::Component
{
public:
    static constexpr float labelWidth = 140.0f;

    StyleGrid();

    userstyle::Grid grid;
    std::function<void()> onChange;
    double playStep = -1.0;

    /** The row, the step and the start of the hit under a point (-1 when no hit covers the step). */
    struct Spot
    {
        int row = 0, step = 0, hit = -1;
    };
    Spot spotAt (juce::Point<float> position) const noexcept;
    int stepCount() const noexcept;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

private:
    float stepWidth() const noexcept;
    int stepOf (float x) const noexcept;
    void changed();

    int pressedRow = -1;
    int pressedStep = -1;
    bool createdNew = false;
    bool dragged = false;
};

class StyleEditor : public EditorCard
{
public:
    explicit StyleEditor (TonvexProcessor& processor);
    ~StyleEditor() override;

    /** Shows the editor with a copy of a grid (an unsized one becomes one bar), commits it and
        starts the cursor timer. The owner calls it from its style list. */
    void open (const userstyle::Grid& grid);
    /** The grid of a new style: two-step chord hits on every beat, four-step bass roots on 1 and 3. */
    static userstyle::Grid newStyleGrid();

    /** Brings the buttons up to date and hands the grid to the processor, which plays it. */
    void commitChanges();

    /** The button actions (play and done are the card's). */
    void setBars (int bars);
    void clear();
    void save();
    void deleteStyle();

    /** Runs the timer tick at once (the button text and the cursor). */
    void timerCallback() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    StyleGrid gridView;
    juce::TextEditor nameField;
    juce::TextButton oneBarButton, twoBarsButton;

private:
    void applySkinColours();

    JUCE_DECLARE_NON_COPYABLE (StyleEditor)
};

} // namespace chords
