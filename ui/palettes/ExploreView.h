#pragma once

// The explore map: sixteen chord nodes around the tonic of the key in effect. Six inner nodes hold
// the key's safe chords, ten outer ones bold chords chosen by the mood; the genre decides how rich
// each chord is. Nodes are coloured by how many of their notes leave a reference scale: the key's,
// or with the dynamic mode a scale fitted anew to each chord clicked on the map. The settings live
// in the processor and are edited by the column of controls at the left.

#include "ui/palettes/ChordSourceView.h"
#include "ui/look/StepCombo.h"

#include <array>
#include <utility>

namespace chords
{
/** A ring entry: semitones above the tonic and the node's kind. */
struct ExploreRingEntry
{
    int semitones, kind;
};

using ExplorePairs = std::array<ExploreRingEntry, 16>;
using ExploreNodes = std::array<theory::Slot, 16>;

/** The 16 ring entries for a mode's minor flag and a mood (clamped to 0..2). */
ExplorePairs exploreRingPairs (bool minor, int mood) noexcept;

/** The twelve-bit pitch-class set of a scale. */
int scaleMask (int tonic, int mode) noexcept;

/** The scale (tonic, mode) that fits a chord best after a reference scale: every chord tone in it,
    few changes from the reference, common modes and the preferred tonic first. */
std::pair<int, int> fitDynamicMode (int chordMask, int chordRoot, int referenceMask, int preferredTonic) noexcept;

/** The name of a scale as the map's mode box shows it: the tonic spelled after its parent major
    key and the translated mode name in lower case ("Bb минор (эолийский)"). */
juce::String scaleName (int tonic, int mode);

class ExploreView : public ChordSourceView
{
public:
    explicit ExploreView (TonvexProcessor& owner);
    ~ExploreView() override;

    /** Writes the shift label from the processor's shift ("0", "+N" or "−N"). */
    void updateShiftLabel();

    bool chordAt (juce::Point<int> position, theory::Slot& slot, juce::Rectangle<int>& bounds) override;
    static ExploreNodes layoutNodes (const ExplorePairs& pairs, int genre, int shift) noexcept;
    void drawLinks (juce::Graphics& g, int nodeA, int nodeB);

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    /** The nodes in the key in effect with the processor's settings. */
    ExploreNodes currentNodes() const;
    /** A node's box (x, y, 96, 44) for this view's size. */
    juce::Rectangle<float> nodeBox (int node) const noexcept;

    juce::Label genreCaption, moodCaption, shiftCaption, shiftLabel;
    look::StepCombo genreCombo, moodCombo;
    juce::ToggleButton dynamicToggle;
    juce::TextButton shiftDownButton, shiftUpButton;

    int playedNode = -1;
    int dynamicTonic = 0, dynamicMode = 0;
    int referenceSignature = -1;

    // The three node colours by notes outside the reference scale; the same in every skin.
    static constexpr juce::uint32 inScaleColour = 0xff3f73d4, oneOutsideColour = 0xff5d7196, moreOutsideColour = 0xff4a4c53;

private:
    // Steps E.1-E.3 of a paint: the reference scale, reset when the shifted key changed.
    std::pair<int, int> referenceScale();
    juce::Point<float> nodeCentre (int node) const noexcept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ExploreView)
};
} // namespace chords
