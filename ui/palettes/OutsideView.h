#pragma once

// Chords outside the key that still sound in it: secondary dominants, chords borrowed from the
// parallel mode, special colours; and six short bridges into a related key, each added whole by
// its "+". Everything is built afresh from the key in effect at every paint and hit test.

#include "ui/palettes/ChordSourceView.h"

#include <vector>

namespace chords
{
struct OutsideChord
{
    juce::String label;
    int rootSemi = 0; // above the tonic in effect; may be 12 or more, read floor-modulo 12
    int quality = 0;
};

struct ColourChordSet
{
    std::vector<OutsideChord> secondaryDominants, borrowedChords, specialColours;
};

struct KeyBridge
{
    const char* name; // Russian source text, translated when drawn
    std::vector<OutsideChord> chords; // always three
};

/** The three rows for a key and mode. */
ColourChordSet colourChordsFor (int tonic, int mode);
/** The six bridges for a mode (they depend only on its minor flag). */
std::vector<KeyBridge> bridgesFor (int mode);
/** The slot an offered chord hands out. */
theory::Slot outsideSlot (const OutsideChord& chord) noexcept;

class OutsideView : public ChordSourceView
{
public:
    explicit OutsideView (TonvexProcessor& owner);
    ~OutsideView() override;

    ColourChordSet buildColourChords();
    static std::vector<KeyBridge> buildBridges (TonvexProcessor& processor);

    bool chordAt (juce::Point<int> position, theory::Slot& slot, juce::Rectangle<int>& bounds) override;
    void paint (juce::Graphics&) override;
    void mouseUp (const juce::MouseEvent&) override;

    /** Rectangles for this view's width. */
    juce::Rectangle<int> cardBounds (int row, int index, int countInRow) const noexcept;
    juce::Rectangle<int> bridgeCellBounds (int bridge, int chord) const noexcept;
    juce::Rectangle<int> bridgePlusBounds (int bridge) const noexcept;

    /** The root pitch class of the slot after the selected one (the first after the last), or -1
        for an empty chain or a rest there. */
    int nextChordRoot() const;

private:
    int leftWidth() const noexcept { return (int) ((float) getWidth() * 0.6f); }
    int bridgeStep() const noexcept { return (getWidth() - leftWidth() - 180) / 3; }

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OutsideView)
};
} // namespace chords
