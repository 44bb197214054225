#pragma once

// The score page: the chain as music notation, drawn from the display timeline so that it shows
// what the chosen style plays. It follows playback (cursor, tinted slot, the playing line kept in
// view) on its own timer while visible, scrolls by whole lines with the wheel, and offers the
// layout menu and the save menu that the panel's buttons show. The guitar layouts add a tablature
// staff under each system and, on screen, a fretboard strip at the foot of the view. The export builds a second,
// off-screen view in export mode (larger staff space, no cursor, no scrolling).
//
// Message thread only. The chain is copied under its lock; playback values are read as atomics.

#include "processor/Timeline.h"
#include "ui/results/GuitarArrangement.h"
#include "ui/results/ScoreDrawing.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <optional>
#include <vector>

class TonvexProcessor;

namespace score
{

/** Milliseconds from `since` to `now` on the framework's 32-bit counter, correct across its wrap. */
inline juce::uint32 elapsedMs (juce::uint32 now, juce::uint32 since) noexcept { return now - since; }

/** The layout a score mode draws: 0 the piano grand staff, 1 the guitar staff with tablature of the
    style's chords and bass, 2 the guitar staff with tablature of the fingerstyle arrangement. */
inline int shownLayout (int scoreMode) noexcept { return juce::jlimit (0, 2, scoreMode); }

/** The cursor: where the play position falls in the chain, wrapped into it. */
struct ScoreCursor
{
    bool shown = false;
    double bars = 0.0; // wrapped position in bars
    int32_t tick = 0;
    int slot = -1; // the playing slot
};
ScoreCursor scoreCursor (double playPosition, const theory::Progression& chain, int32_t ticksPerBar, bool exportMode) noexcept;

/** A 64-bit signature of a display timeline, to notice when it changed. */
juce::int64 timelineSignature (const std::vector<offline::ArrangementNote>& timeline) noexcept;

class ScoreView : public juce::Component, public juce::SettableTooltipClient, private juce::Timer
{
public:
    ScoreView (TonvexProcessor& processor, bool exportMode);
    ~ScoreView() override;

    void paint (juce::Graphics&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void visibilityChanged() override;

    /** The layout menu of the score-mode button: three items, the current one ticked. */
    juce::PopupMenu layoutMenu() const;
    /** What choosing an item of the layout menu does (0, a dismissed menu, nothing). */
    void chooseLayout (int itemId);
    /** The score-mode button's caption for a stored mode. */
    static juce::String layoutCaption (int scoreMode);

    /** The save menu of the save-score button: PNG, PDF and MIDI. */
    static juce::PopupMenu exportMenu();
    /** Opens the save dialog for an item of the save menu in `chooser` (the panel's one file
        chooser, replacing any open one; it must outlive this view) and writes the file when the
        user picks one. The chooser is released once the dialog is over. */
    void saveScore (int itemId, std::unique_ptr<juce::FileChooser>& chooser);

    /** The lines of the last paint, and their height (0 for an empty chain). */
    const std::vector<ScoreSystem>& shownSystems() const noexcept { return systems; }
    float shownContentHeight() const noexcept { return contentHeight; }
    int firstShownSystem() const noexcept { return firstSystem; }
    float scrollOffset() const noexcept { return scrollY; }
    /** How many times the lines were laid out and measured. */
    int layoutCount() const noexcept { return layouts; }
    /** The cursor of the last paint. */
    const ScoreCursor& lastCursor() const noexcept { return cursor; }
    /** The strings and frets of the last paint in a guitar layout. */
    const std::vector<guitartab::TabNote>& shownTab() const noexcept { return guitarTab.tabNotes; }

    /** Runs one step of the refresh timer with a given millisecond count; true when it asked for a
        repaint. */
    bool refreshAt (juce::uint32 nowMs);
    /** Sets the millisecond counter the wheel and the timer read; tests use it. */
    void setClock (juce::uint32 (*clock)()) noexcept { clockMs = clock; }

private:
    void timerCallback() override;
    std::vector<offline::ArrangementNote> renderTimeline() const;
    float reserve() const noexcept;
    bool swingShown (const ScoreMetre& metre) const;

    // The steps of paint.
    void renderTimelineIfStale();
    // An empty chain: no lines, no cursor, a hint in their place.
    void paintEmptyChain (juce::Graphics&);
    // The staves' voices of a layout; in the guitar layouts also the slots' shapes and the tablature.
    std::vector<StaffVoice> staffVoices (int layoutMode, int scoreMode, const ScoreTiming& timing, float sp,
                                         std::optional<int32_t> playTick, std::vector<GuitarSlot>& slots);
    // Lays the lines out again when anything they depend on changed since the last layout.
    void layOutIfChanged (const LayoutInput& input, int layoutMode, int key, int mode);
    // Where the picture starts: the scroll position moves towards the lines to show, and the picture
    // names them once it is there.
    void scrollPicture (ScorePicture& picture, const ScoreTiming& timing);

    TonvexProcessor& processor;
    const bool exportMode;
    juce::uint32 (*clockMs)() = &juce::Time::getMillisecondCounter;

    std::vector<offline::ArrangementNote> timeline;
    juce::int64 timelineHash = 0;
    juce::uint32 timelineRefreshMs = 0;
    bool timelineFresh = false; // false: the next paint renders the timeline
    juce::uint32 repaintMs = 0;
    double lastPlayPosition = -9.0;
    juce::int64 lastPlaybackSignature = 0;
    std::vector<ScoreSystem> systems;
    juce::int64 layoutKey = 0;
    float contentHeight = 0.0f;
    float scrollY = 0.0f, scrollTarget = 0.0f;
    juce::uint32 lastWheelMs = 0;
    bool wheelUsed = false;
    int firstSystem = 0;
    float wheelAccumulator = 0.0f;
    bool relayoutPending = true;
    int layouts = 0;
    ScoreCursor cursor;
    GuitarTab guitarTab;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ScoreView)
    JUCE_DECLARE_NON_COPYABLE (ScoreView)
};

} // namespace score
