#pragma once

// The circle-of-fifths palette: chords with a major third on the outer ring, going clockwise by
// fifths from the parent major tonic at the top, and their relative minors on the inner ring.
// Every chord is handed out as a chromatic slot, so it keeps its exact quality in any key.

#include "ui/palettes/ChordSourceView.h"

#include <array>

namespace chords
{
class CircleView : public ChordSourceView
{
public:
    explicit CircleView (TonvexProcessor& owner);
    ~CircleView() override;

    bool chordAt (juce::Point<int> position, theory::Slot& slot, juce::Rectangle<int>& bounds) override;
    void paint (juce::Graphics&) override;
    // The type buttons lie on the circle's own face.
    bool paintsUnderControls() const noexcept override { return true; }
    void resized() override;

    /** The quality row a ring hands out for a chord type (clamped to 0..4). */
    static int ringQuality (int chordType, bool innerRing) noexcept;

    /** Written by the main panel's timer, then repainted: the degree of the current slot (the
        source of the suggestion outlines) and the degree that sounds (-1 none). */
    int selectedDegree = -1;
    int soundingDegree = -1;

    std::array<juce::TextButton, 5> typeButtons;
    int chordType = 0;

    // The right-hand column that the type buttons take.
    static constexpr int buttonColumnWidth = 130;

private:
    struct Geometry
    {
        float cx, cy, radius;
    };
    Geometry geometry() const noexcept;
    // Ring (true = inner) and sector 0..11 under a point, false off the rings.
    bool sectorAt (juce::Point<int> position, bool& inner, int& sector) const noexcept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CircleView)
};
} // namespace chords
