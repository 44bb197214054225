#pragma once

// The playing guide: how to play the chain on piano, guitar, ukulele or bass guitar, following
// playback. The instrument is the processor's `resultInstr`, read at every paint, so a repaint shows
// a changed choice. Piano: the notes fall onto a keyboard. Guitar and ukulele: one chord diagram per
// slot, with arrows that step through a chord's fingerings. Bass: the bass part as tablature above a
// fretboard with the current slot's notes.
//
// Message thread only. The chain is copied under its lock, playback values are read as atomics, and
// the chosen fingerings are written under `guitarShapesLock`. The layout rules below are pure
// functions so that they can be checked without painting.

#include "processor/Timeline.h"
#include "ui/results/GuitarShapes.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <atomic>
#include <vector>

class TonvexProcessor;

namespace guide
{
// The part colours of the guide and the keyboard strip.
namespace partColour
{
inline const juce::Colour bass { 0xff8a8aff }, chords { 0xffff8a8a }, melody { 0xff7fe08a };
}

/** A key is black when its pitch class is 1, 3, 6, 8 or 10. */
constexpr bool isBlackKey (int note) noexcept { return ((0x54a >> (((note % 12) + 12) % 12)) & 1) != 0; }

/** One number that changes whenever the sounding notes of any part or the chord's root change:
    the views repaint for playback when it moves. Reads only the processor's published atomics. */
juce::int64 soundingSignature (const TonvexProcessor& p) noexcept;

/** True when a note (0..127) is in one of the processor's sets of sounding notes (bit n of two words). */
bool isSounding (const std::array<std::atomic<juce::uint64>, 2>& notes, int note) noexcept;

/** The name of a pitch's class, with a flat where the key and mode spell it so ("Bb"), else a sharp. */
const char* pitchName (int pitch, int key, int mode) noexcept;

/** "C" followed by the octave in this program's naming, where middle C (60) is C3. */
juce::String octaveName (int note);

//==============================================================================
// Piano

/** The piano's keys, both drawn: from a C to the C above its last octave, at least three octaves
    and one key, grown downward first. An empty timeline shows 48..84. */
struct KeyRange
{
    int low = 36, high = 84;
};
KeyRange pianoKeyRange (const std::vector<offline::ArrangementNote>& timeline) noexcept;

/** Beats in a bar of a `timeSig` choice (0 follows the host's time signature), at least 1. */
int beatsPerBar (float timeSigChoice, int hostNumerator, int hostDenominator) noexcept;

/** Where the keys of a range lie across a width: white keys share it evenly, a black key is 0.62 of
    a white key wide and centred on the boundary before its white neighbour. */
struct PianoKeys
{
    KeyRange range;
    float keyWidth = 0.0f;

    PianoKeys (KeyRange r, float width) noexcept;
    int whiteIndex (int note) const noexcept;
    float left (int note) const noexcept;
    float width (int note) const noexcept;
};

//==============================================================================
// Guitar and ukulele

/** The card grid of the chord diagrams: the column count that gives the widest cards (at most 170)
    wins, a larger count only when more than half a pixel wider; the grid is centred and its last
    row's cards too. */
struct CardGrid
{
    int count = 0, cols = 1, rows = 0;
    float cellW = 0.0f, cellH = 0.0f, x0 = 0.0f, y0 = 0.0f;

    float diagramHeight() const noexcept { return (cellW - 20.0f) * 1.18f; }
    juce::Rectangle<float> card (int slot) const noexcept;
};
CardGrid cardGrid (int slots, float width, float height) noexcept;

/** One diagram's fingering arrows as the last paint drew them. */
struct VariantArrows
{
    juce::Rectangle<float> previous, next;
    juce::String chordName; // the key of the chord's choice in `guitarShapes`
    int count = 0; // fingerings in the chord's list, 2 or more
};

/** An arrow is hit a little outside its drawn area too: 4 pixels on every side. */
bool arrowHit (juce::Rectangle<float> area, juce::Point<float> point) noexcept;

/** The fingering after one step: a stored choice outside the list counts as its nearest end, and the
    steps wrap around. */
int steppedVariant (int stored, int count, bool forward) noexcept;

/** The counter under a diagram with several fingerings: "2 / 5" for the second of five. */
juce::String variantCounter (int index, int count);

/** The ukulele's fingerings of a chord: its standard shape, then the cheapest shape of each fret
    window from 0 up that is cheap enough and new, up to eight. Cached for the process. */
const std::vector<guitar::GuitarShape>& ukuleleVariants (const theory::Chord& chord);

/** The key under which a chord's fingering choice is stored: the guitar's shape key, with "u:" in
    front on the ukulele. */
juce::String choiceKey (const theory::Chord& chord, bool ukulele);

//==============================================================================
// Bass guitar

inline constexpr int bassStrings[4] = { 28, 33, 38, 43 }; // E A D G, string 0 lowest

/** A bass note on a string and fret. */
struct BassTabNote
{
    double start = 0.0, end = 0.0; // bars from the chain's start
    int pitch = 0; // folded into 28..55
    int string = 0; // 0 E .. 3 G
    int fret = 0; // 0..12
};

/** The bass notes of a timeline on a four-string bass: each pitch folded by octaves into the neck's
    range and put on the string that costs least (higher frets, a stretch from where the hand was and
    the top of the neck cost more, open strings little); equal costs keep the lower string. */
std::vector<BassTabNote> fingerBass (const std::vector<offline::ArrangementNote>& timeline);

/** The cost of a fret for a hand at a position, as the fingering compares strings. */
float bassFretCost (int fret, float handPosition) noexcept;

/** The tablature's rows: four bars to a row, more when the rows would not fit. */
struct TabLayout
{
    int bars = 0, perRow = 1, rows = 1;
    float rowH = 0.0f, gap = 12.0f, barW = 0.0f;
};
TabLayout tabLayout (double totalBars, float width, float height) noexcept;

//==============================================================================
/** The playing-guide page. */
class ResultView : public juce::Component, public juce::SettableTooltipClient, private juce::Timer
{
public:
    explicit ResultView (TonvexProcessor& processor);
    ~ResultView() override;

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void visibilityChanged() override;

    /** Runs one step of the playback-following timer at a millisecond count; true when it asked for
        a repaint. */
    bool refreshAt (juce::uint32 nowMs);

    /** True while the view follows playback on its own timer (only while it is visible). */
    bool isFollowing() const noexcept { return isTimerRunning(); }

    /** What the last paints left behind: the piano's keys, the diagrams' arrows, the timeline. */
    KeyRange shownKeys() const noexcept { return { lowKey, highKey }; }
    const std::vector<VariantArrows>& shownArrows() const noexcept { return arrowHits; }
    const std::vector<offline::ArrangementNote>& shownTimeline() const noexcept { return timeline; }

private:
    void timerCallback() override;
    void ensureTimeline();
    void paintPiano (juce::Graphics&);
    void paintShapes (juce::Graphics&);
    void paintBass (juce::Graphics&);

    std::vector<VariantArrows> arrowHits;
    TonvexProcessor& processor;
    std::vector<offline::ArrangementNote> timeline;
    juce::int64 timelineHash = 0;
    bool timelineFresh = false; // false: the next paint renders the timeline
    bool refreshDue = false; // a paint rendered the first pass: the next tick renders the pass that plays
    juce::uint32 timelineRefreshMs = 0;
    juce::uint32 repaintMs = 0;
    double lastPlayPosition = -9.0;
    double lastLoopIndex = -2.0;
    juce::int64 lastPlaybackSignature = 0;
    int lowKey = 36, highKey = 84;

    JUCE_DECLARE_NON_COPYABLE (ResultView)
};

} // namespace guide
