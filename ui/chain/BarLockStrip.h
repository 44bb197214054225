#pragma once

// A narrow row of numbered cells, one per bar of the chain (at most 32), that keeps bars of the
// composed melody: a click on a bar copies the notes composed for it into the processor's kept
// melody, so every later recomposition leaves them; a second click lets them go. Acts only while
// the automatic melody is on; otherwise it is drawn dimmed and ignores clicks.

#include "core/Theory.h"

#include <juce_gui_basics/juce_gui_basics.h>

class TonvexProcessor;

namespace chords
{

class BarLockStrip : public juce::Component, public juce::SettableTooltipClient, private juce::Timer
{
public:
    static constexpr int maxCells = 32;
    static constexpr float captionWidth = 120.0f;

    explicit BarLockStrip (TonvexProcessor& processor);
    ~BarLockStrip() override;

    /** Bars the chain covers: its summed lengths less 1e-9, rounded up; 0 or less when empty. */
    static int barCount (const theory::Progression& chain) noexcept;
    /** Quarter notes per bar of the metre in force (the fixed metre, else the host's, else 4). */
    static double barLength (TonvexProcessor& processor) noexcept;
    /** The bar a note starting at this beat belongs to. */
    static int barOfBeat (double start, double barLength) noexcept;

    /** Cells shown now, and the box of cell i for the strip's size. */
    int cellCount() const;
    juce::Rectangle<float> cellBox (int i, int cells) const noexcept;
    /** The cell under a point, or -1 (also in the gaps and above or below the cells). */
    int cellAt (juce::Point<float> position, int cells) const noexcept;

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void timerCallback() override;

    /** What the strip showed at its last repaint (locks, cell count, auto melody). */
    juce::int64 lastState = -1;

private:
    juce::int64 currentState() const;
    bool autoMelodyOn() const noexcept;

    TonvexProcessor* processor;

    JUCE_DECLARE_NON_COPYABLE (BarLockStrip)
};

} // namespace chords
