#pragma once

// The keyboard strip: piano keys from 24 to 96 (C0 to C6, middle C is C3) with a bar per part under
// them that spans the notes the part plays in. Dragging a bar's edge or the whole bar changes the
// range parameters as one host gesture; a click on a key plays it; the keys light in the colour of
// the part that sounds them, with a dot on the chord's root. It has no timer: the main panel's timer
// calls refreshFromPlayback.
//
// Message thread only. Sounding notes are read as atomics; played keys reach the audio thread
// through the processor's live MIDI queue, which never waits.

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

class TonvexProcessor;

namespace guide
{
class KeyboardView : public juce::Component, public juce::SettableTooltipClient
{
public:
    static constexpr int lowestKey = 24, highestKey = 96;
    static constexpr int minimumSpan = 11; // a range is at least an octave of keys
    static constexpr float whiteKeyHeight = 58.0f, blackKeyHeight = 34.8f, barTop = 63.0f, barHeight = 13.0f;

    /** A range row: its parameters, its colour and its label (a source text, shown translated). */
    struct RangeRow
    {
        const char* lowId;
        const char* highId;
        juce::uint32 colour;
        const char* label;
    };
    static const std::array<RangeRow, 3> rangeRows; // bass, chords, melody

    explicit KeyboardView (TonvexProcessor& processor);
    ~KeyboardView() override;

    void paint (juce::Graphics&) override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

    /** The bar of a row: its low key limited to 24..96, its high key at least an octave above that
        and at most 96. */
    juce::Rectangle<float> rangeBounds (int row) const;
    /** The key under a point, black keys first; -1 off the keys. */
    int keyAtPosition (juce::Point<float> point) const noexcept;
    /** The key whose centre is nearest to x (the lower one on a tie). */
    int nearestKey (float x) const noexcept;
    /** Holds a key: releases the held one and plays the new one (-1 holds none). */
    void pressKey (int key);

    /** What a bar hit test finds at a point: the row (-1 none) and 1 the low edge, 2 the high edge,
        3 the bar itself. */
    struct BarHit
    {
        int row = -1, part = 0;
    };
    BarHit hitBar (juce::Point<float> point) const;

    /** Called by the panel's timer: repaints when the sounding notes changed, and at least every
        250 ms. Returns true when it repainted. */
    bool refreshFromPlayback (juce::uint32 nowMs);

    /** The key rectangles of the strip's geometry. */
    juce::Rectangle<float> keyBounds (int key) const noexcept;
    float keyWidth() const noexcept { return (float) getWidth() / 43.0f; }

    int heldNote() const noexcept { return heldKey; }
    BarHit hovered() const noexcept { return { hoverRow, hoverPart }; }
    BarHit dragged() const noexcept { return { dragRow, dragPart }; }

private:
    int parameterValue (const char* id) const;
    void setParameterValue (const char* id, int value);

    // The passes of paint: the white keys with the octaves' names, the black keys over them, then
    // one range bar with its label. `root` is the chord's root pitch class, -1 for none.
    void paintWhiteKeys (juce::Graphics&, int root);
    void paintBlackKeys (juce::Graphics&, int root);
    void paintRangeBar (juce::Graphics&, int row, const juce::Font& labelFont);
    // A sounding chord or bass key of the root's pitch class carries a dot.
    bool showsRootDot (int key, int root) const noexcept;

    int heldKey = -1;
    TonvexProcessor& processor;
    int dragRow = -1, dragPart = 0;
    int dragStartLow = 0, dragStartHigh = 0, dragStartKey = 0;
    int hoverRow = -1, hoverPart = 0;

    std::array<juce::uint64, 7> shownState {};
    juce::uint32 lastPeriodicMs = 0;
    bool everRefreshed = false;

    JUCE_DECLARE_NON_COPYABLE (KeyboardView)
};
} // namespace guide
