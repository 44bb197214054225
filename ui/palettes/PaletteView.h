#pragma once

// The palette of the mode: the seven degrees of the key in effect as columns, five chord types as
// rows. Every card is a diatonic slot (degree and type), so it follows the chain's key wherever it
// is placed. A "+" on the hovered card adds it at once; sus cells that do not fit stay empty.

#include "ui/palettes/ChordSourceView.h"

namespace chords
{
class PaletteView : public ChordSourceView
{
public:
    explicit PaletteView (TonvexProcessor& owner);
    ~PaletteView() override;

    bool chordAt (juce::Point<int> position, theory::Slot& slot, juce::Rectangle<int>& bounds) override;
    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;

    /** The chord of a cell in a key, and whether a sus cell fits the mode (others always do). */
    static theory::Chord cellChord (int tonic, int mode, int degree, int row, bool& valid) noexcept;
    /** The slot type shown by a row, top to bottom: sus2, triad, sus4, seventh, ninth. */
    static int rowType (int row) noexcept;
    /** A card's rectangle for this view's size, and the "+" square inside a card. */
    juce::Rectangle<int> cellBounds (int degree, int row) const noexcept;
    static juce::Rectangle<int> plusSquare (juce::Rectangle<int> cell) noexcept;

    static constexpr int rowCount = 5;

    /** Written by the main panel's timer, then repainted. */
    int selectedDegree = 0;
    int soundingDegree = -1;
    int soundingType = -1;

private:
    // The hit and whether the point lies on its "+" square.
    bool hitWithPlus (juce::Point<int> position, theory::Slot& slot, bool& onPlus);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PaletteView)
};
} // namespace chords
