#pragma once

// Ready-made turns to the tonic: three chords ending on the major or the minor tonic of the key in
// effect, each block with a "+" that adds the whole turn. A toggle puts the tonic in the bass
// under the other chords; a dot marks a chord with tones outside the scale.

#include "ui/palettes/ChordSourceView.h"

#include <array>

namespace chords
{
/** One chord of a turn: root above the turn's tonic, quality row, bass interval above the chord's
    root (0 = none). */
struct TurnChord
{
    int rootOffset, quality, bassInterval;
};

struct CadenceTurn
{
    bool minor; // leads to the minor tonic
    std::array<TurnChord, 3> chords;
};

/** The twenty turns, the major ones first. */
const std::array<CadenceTurn, 20>& cadenceTurns();

class CadenceView : public ChordSourceView
{
public:
    explicit CadenceView (TonvexProcessor& owner);
    ~CadenceView() override;

    bool chordAt (juce::Point<int> position, theory::Slot& slot, juce::Rectangle<int>& bounds) override;
    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseUp (const juce::MouseEvent&) override;

    /** Names the two buttons after the major and minor tonic of the key in effect and, when that
        key changed since the last call, switches on the button matching its mode. Then repaints.
        Called by the owner after construction and whenever the key in effect may have changed. */
    void updateKeyButtons();

    /** The turns shown for the current choice of tonic, in table order. */
    std::vector<const CadenceTurn*> shownTurns() const;
    /** The three slots of a shown turn in the key in effect (chromatic, above its tonic). */
    std::array<theory::Slot, 3> turnSlots (int turn) const;

    /** Chord k of shown turn j as it sounds in the key in effect. */
    theory::Chord chordOfShownTurn (int turn, int chord) const;
    /** Whether a chord has a tone outside the scale of a key (its bass is not counted). */
    static bool leavesScale (const theory::Chord& chord, int tonic, int mode) noexcept;

    /** The rectangles of shown turn j for this view's size. */
    juce::Rectangle<int> blockBounds (int turn) const noexcept;
    juce::Rectangle<int> cardBounds (int turn, int chord) const noexcept;
    juce::Rectangle<int> plusBounds (int turn) const noexcept;

    juce::TextButton majorButton, minorButton;
    juce::ToggleButton pedalToggle;
    bool minorTonic = false;
    int keyStamp = -1;

private:
    struct TurnChordInKey
    {
        theory::Chord chord;
        theory::Slot slot;
    };
    TurnChordInKey chordOfTurn (const CadenceTurn& turn, int chord, const theory::KeyInEffect& key) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CadenceView)
};
} // namespace chords
