#pragma once

// The shared behaviour of every chord palette: a press plays the chord under the mouse, a drag of
// 5 px carries it to the chain editor as a "chord:" description with its picture, a double click
// hands it to `onChord`. Also the chord-card painter and the table of usual next degrees.

#include "core/Theory.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstddef>
#include <functional>
#include <vector>

class TonvexProcessor;

namespace chords
{
/** The slot every hit test starts from: degree 0, type 0, no inversion, one bar, no bass, no key
    change. */
theory::Slot emptySlot() noexcept;

/** A chromatic slot (root above the tonic in effect, reduced modulo 12; quality row; bass above the
    tonic or -1), the other fields as the empty slot. */
theory::Slot chromaticChoice (int rootSemi, int quality, int bassSemi = -1) noexcept;

/** The chord of a quality-table row (clamped) on a root pitch class, without a bass. */
theory::Chord qualityChord (int rootPitchClass, int quality) noexcept;

/** The degrees that usually follow a scale degree (taken floor-modulo 7). Built once, read-only. */
const std::vector<int>& goodNextDegrees (int degree);

/** The outline colour of suggested next chords, readable on light and dark cards. */
juce::Colour suggestionColour();

/** Paints one chord card of the palettes in the current skin: the face, a band in the colour of
    the chord's category, the name and a small label under it. On skins with outlined cards the
    card's picture is kept (on the message thread) and copied on later paints of the same card. */
void drawChordCard (juce::Graphics& g, const theory::Chord& chord, const juce::String& name, const juce::String& label,
                    bool hovered, juce::Rectangle<float> area, float nameFontSize);

/** The "+" that adds a whole row of chords: an outline and the sign in the accent, fainter until
    hovered, on `surface` (what lies under the box). The sign takes the skin's text colour where the
    accent cannot be read there. */
void drawAddButton (juce::Graphics& g, juce::Rectangle<int> box, bool hovered, const juce::Font& font, juce::Colour surface);

/** At most this many card pictures are kept (a few palettes' worth); beyond it all are dropped. */
constexpr std::size_t cardPictureCapacity = 256;
/** Drops the kept card pictures; the next paint of each card paints it afresh. */
void dropCardPictures();
/** How many card pictures are kept. */
std::size_t cardPictureCount();

class ChordSourceView : public juce::Component
{
public:
    explicit ChordSourceView (TonvexProcessor& owner);
    ~ChordSourceView() override;

    /** Called with a chosen chord (double click, "+"). Set by the owner. */
    std::function<void (const theory::Slot&)> onChord;

    /** Whether the view paints its own face under its controls (and tells them, lendSurface); else
        they lie on the main panel's painting, which measures what is under each of them. */
    virtual bool paintsUnderControls() const noexcept { return false; }

    /** The chord under a local position: true with the slot and the area showing it. */
    virtual bool chordAt (juce::Point<int> position, theory::Slot& slot, juce::Rectangle<int>& bounds) = 0;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;

    /** The drag distance in pixels, rounded, from which a press becomes a drag. */
    static constexpr int dragThreshold = 5;

protected:
    /** Hands the drag to the container; the one place a drag leaves the view. */
    virtual void startChordDrag (juce::DragAndDropContainer& container, const juce::var& description, const juce::Image& picture);

    /** The base class's press: hit test into `hitSlot`, play on a hit. */
    void pressAt (juce::Point<int> position);
    /** Plays a chord once through the processor's audition queue. */
    void audition (const theory::Slot& slot);
    /** What the main panel paints under the view (look::surfaceOf), or the skin's panel colour where
        it has not said: the surface of every text the view draws straight on its background. */
    juce::Colour surface() const;
    /** Tells the view's own controls what they lie on, so their texts keep their contrast, where the
        view paints its own face under them. Called as the view paints; a control is repainted only
        when its surface changed. */
    void lendSurface (juce::Colour under);
    /** Whether the hover point lies inside an area (left and top inclusive). */
    bool hovering (juce::Rectangle<int> area) const noexcept { return area.contains (hoverPoint); }

public:
    TonvexProcessor& processor;
    juce::Point<int> hoverPoint { -1, -1 };
    bool pressed = false;
    bool dragging = false;
    theory::Slot hitSlot = emptySlot();
    juce::Rectangle<int> hitBounds;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChordSourceView)
};
} // namespace chords
