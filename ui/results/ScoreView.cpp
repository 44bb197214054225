/*
 * Paints the chord chain as a score, scrolls it by whole lines and follows playback, and starts
 * its export. Each paint takes one copy of the chain, derives metre, key, chord spans and cursor
 * from it, builds voices from the cached timeline, lays them out again when the layout key
 * changes, then picks the scroll offset and draws. The timer runs while the view is visible and
 * decides through refreshAt whether the timeline or the picture needs renewing. Timeline, systems,
 * cursor and scroll position persist between paints, so the order inside paint matters: timeline,
 * cursor, voices, layout, scroll, drawing.
 */
#include "ui/results/ScoreView.h"

#include "core/RhythmFigures.h"
#include "core/Styles.h"
#include "i18n/Translate.h"
#include "processor/Folders.h"
#include "processor/TonvexProcessor.h"
#include "ui/look/Drawing.h"
#include "ui/look/Fonts.h"
#include "ui/look/MessageBox.h"
#include "ui/palettes/ChordLabels.h"
#include "ui/palettes/ProcessorKey.h"
#include "ui/results/PlayingGuide.h"
#include "ui/results/ScoreExport.h"
#include "ui/results/TabStrip.h"

#include <algorithm>
#include <cmath>

namespace score
{
namespace
{
constexpr juce::uint64 fnvPrime = 0x100000001B3ull;
constexpr int refreshMs = 33;
// refreshAt renders the timeline again once it is 301 ms old, and repaints after more than 400 ms
// even if nothing moved. For 4000 ms after a wheel step the view stays on the line the user chose
// instead of the playing one.
constexpr juce::uint32 timelineMaxAgeMs = 301, repaintMaxAgeMs = 400, followAfterWheelMs = 4000;

// The layout menu's items, in score-mode order: the menu text and the button's short name.
struct LayoutText
{
    const char* item;
    const char* caption;
};
// Indexed by score mode. Both strings are looked up through translate, and the menu's item ids are
// these indices plus one.
constexpr LayoutText layoutTexts[3] = {
    { "Фортепиано: аккорды и бас на двух нотоносцах", "Фортепиано" },
    { "Гитара: табулатура (аккорды и бас стиля)", "Табы" },
    { "Гитара: фингерстайл (мелодия, бас и перебор)", "Фингерстайл" },
};

// The chain's slots as the score marks them: their ticks and their chord symbols (or the rest text).
std::vector<SlotMark> slotMarks (const theory::Progression& chain, const ScoreTiming& timing, int key, int mode)
{
    std::vector<SlotMark> marks;
    double before = 0.0;
    for (int i = 0; i < chain.count; ++i)
    {
        const auto& slot = chain.slots[(size_t) i];
        SlotMark mark;
        // Both edges are rounded from the running sum rather than from each slot's own length, so
        // neighbours share an edge and rounding errors don't add up. With 16 ticks per bar, slots
        // of 0.5 and 1.5 bars become 0 to 8 and 8 to 32.
        mark.start = roundHalfAway (before * timing.ticksPerBar);
        before += slot.bars;
        mark.end = roundHalfAway (before * timing.ticksPerBar);
        mark.rest = slot.rest;
        mark.label = slot.rest ? i18n::translate ("пауза") : chords::chordLabelInKey (chain, i, key, mode);
        marks.push_back (mark);
    }
    return marks;
}

} // namespace

// Wraps the play position into the chain and finds the tick and slot under it. Export, a negative
// or non-finite position and a chain without length give the default cursor.
ScoreCursor scoreCursor (double playPosition, const theory::Progression& chain, int32_t ticksPerBar, bool exportMode) noexcept
{
    ScoreCursor c;
    const double total = theory::progressionBars (chain);
    if (exportMode || !std::isfinite (playPosition) || playPosition < 0.0 || !(total > 0.0))
        return c;
    c.shown = true;
    // Takes off the whole passes already played: in a chain of 4 bars, position 9.5 has two passes
    // behind it and becomes 1.5.
    c.bars = playPosition - std::floor (playPosition / total) * total;
    c.tick = (int32_t) std::floor ((double) ticksPerBar * c.bars);
    const int count = std::clamp (chain.count, 0, theory::maxSlots);
    // The last slot is the fallback for a position that rounding leaves at or past the final sum.
    c.slot = count - 1;
    double sum = 0.0;
    for (int i = 0; i < count; ++i)
    {
        sum += chain.slots[(size_t) i].bars;
        // The tolerance gives a position a hair before a slot's end to the next slot. With one-bar
        // slots, 1.5 fails against sum 1 and passes against sum 2, so the slot is 1.
        if (c.bars < sum - 1.0e-9)
        {
            c.slot = i;
            break;
        }
    }
    return c;
}

// Folds the notes, in order, into one number, so refreshAt can tell whether a new render differs
// and layOutIfChanged can include the notes in its key. Just start, end, pitch, part and the
// melody flag count; a change in any other field goes unnoticed.
juce::int64 timelineSignature (const std::vector<offline::ArrangementNote>& timeline) noexcept
{
    juce::uint64 h = (juce::uint64) timeline.size() * fnvPrime;
    for (const auto& n : timeline)
    {
        // Times count in thousandths of a bar, cut toward zero, so smaller shifts may leave the
        // signature as it was. The clamp keeps the product within the 64-bit integer's range
        // before the cast.
        auto truncated = [] (double bars)
        { return (juce::uint64) (juce::int64) std::clamp (bars * 1000.0, -1.0e15, 1.0e15); };
        // A note of pitch 60 in part 0, not melody, from 0 to 1.25 bars gives 0 * 31 + 1250 * 17 +
        // 420 = 21670. The unsigned arithmetic may wrap without harm.
        const juce::uint64 k = truncated (n.start) * 31u + truncated (n.end) * 17u + (juce::uint64) (7 * n.pitch + 3 * n.part + 5 * (n.melody ? 1 : 0));
        h = (h ^ k) * fnvPrime;
    }
    return (juce::int64) h;
}

ScoreView::ScoreView (TonvexProcessor& p, bool exportOnly) : processor (p), exportMode (exportOnly)
{
    // The paper has rounded corners, and in export mode no paper is drawn here, so whatever lies
    // behind must be painted too.
    setOpaque (false);
}

ScoreView::~ScoreView() = default;

std::vector<offline::ArrangementNote> ScoreView::renderTimeline() const
{
    // Straight timing over the whole chain: the swing is written as a mark instead.
    return offline::renderArrangement (processor, true, -1.0);
}

// Height kept free at the bottom for the fretboard strip of the guitar layouts. paint and
// mouseWheelMove both subtract it, so they agree on the area left for the music.
float ScoreView::reserve() const noexcept
{
    return !exportMode && shownLayout (juce::jlimit (0, 2, processor.scoreView.load())) != 0 ? fretboardStripHeight : 0.0f;
}

// Swing is shown if any of three sources asks for it: the swing amount, the style, or the bass
// rhythm figure. A user style in use replaces the built-in one, whose flag is then not looked at.
bool ScoreView::swingShown (const ScoreMetre& metre) const
{
    if (processor.param.swing->load() > 0.3f)
        return true;
    if (const auto userStyle = processor.userStyles.userStyleInUse())
    {
        if (userStyle->swung)
            return true;
    }
    else if (theory::builtinStyles()[(size_t) theory::styleIndex (processor.param.style->load())].swung)
        return true;
    // Value 0 means no figure; the others are one-based, so choice 1 reads figure 0.
    const int figure = (int) processor.param.bassStyle->load();
    return figure >= 1 && theory::rhythmForMeter (figure - 1, metre.quartersPerBar, metre.beatLength).swung == 1;
}

void ScoreView::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    // The export's picture is paper already, corners included.
    if (!exportMode)
    {
        g.setColour (colours::paper);
        g.fillRoundedRectangle (bounds, 7.0f);
    }
    // Must come before the voices and the layout key, which read timeline and timelineHash.
    renderTimelineIfStale();

    const auto chain = chords::copyOfChain (processor);
    const auto home = chords::homeKeyOf (processor.param.key->load(), processor.param.mode->load());
    const int key = home.key, mode = home.mode;
    const auto metre = scoreMetre (processor.param.timeSig->load(), processor.hostTimeSigNumerator.load(),
                                   processor.hostTimeSigDenominator.load());
    const double totalBars = theory::progressionBars (chain);
    const auto timing = scoreTiming (metre, totalBars);

    // Written as a negated comparison so that a NaN length also ends up here.
    if (chain.count <= 0 || !(totalBars > 0.0))
    {
        paintEmptyChain (g);
        return;
    }

    const int scoreMode = juce::jlimit (0, 2, processor.scoreView.load());
    const int layoutMode = shownLayout (scoreMode);
    const auto metrics = scoreMetrics (layoutMode != 0, exportMode, bounds.getWidth());
    const auto signature = scoreKey (key, mode);
    const auto header = scoreHeader (metrics, signature, metre);
    const auto spans = chordSpans (chain, key, mode, timing);
    // Kept as a member because scrollPicture reads it to find the playing line; it must be set
    // before that call.
    cursor = scoreCursor (processor.loopBarPosition.load(), chain, timing.ticksPerBar, exportMode);

    const auto playTick = cursor.shown ? std::optional<int32_t> (cursor.tick) : std::nullopt;
    std::vector<GuitarSlot> slots;
    const auto voices = staffVoices (layoutMode, scoreMode, timing, metrics.sp, playTick, slots);

    LayoutInput input;
    input.voices = &voices;
    input.spans = &spans;
    input.timing = timing;
    input.metrics = metrics;
    input.header = header;
    input.key = signature;
    // The input and the picture hold pointers to voices and spans, locals of this paint, so
    // neither may be kept after it returns.
    layOutIfChanged (input, layoutMode, key, mode);

    const float area = bounds.getHeight() - reserve();
    ScorePicture picture;
    picture.areaHeight = area;
    // Needs the systems and content height that layOutIfChanged has just settled, and consumes its
    // relayoutPending flag.
    scrollPicture (picture, timing);

    picture.systems = &systems;
    picture.voices = &voices;
    picture.spans = &spans;
    picture.tabNotes = layoutMode != 0 ? &guitarTab.tabNotes : nullptr;
    picture.timing = timing;
    picture.metrics = metrics;
    picture.header = header;
    picture.key = signature;
    picture.playingSlot = cursor.slot;
    picture.cursor = cursor.shown;
    // Fractional ticks let the cursor move smoothly between the whole ticks of cursor.tick.
    picture.cursorTicks = (double) timing.ticksPerBar * cursor.bars;
    picture.swing = swingShown (metre);
    picture.labelFont = look::skinFont (1.65f * metrics.sp, true);
    picture.slots = slotMarks (chain, timing, key, mode);
    drawScore (g, picture);

    if (!exportMode)
    {
        drawScrollBar (g, bounds.getWidth(), area, contentHeight, scrollY);
        if (layoutMode != 0)
            drawFretboardStrip (g, bounds.getWidth(), bounds.getHeight(), guitarTab.tabNotes, slots,
                                processor.playingSlot.load(), playTick);
    }
}

// Renders just when the cache is marked stale, as visibilityChanged does on each showing. While
// the view is shown, later renders come from refreshAt.
void ScoreView::renderTimelineIfStale()
{
    if (!timelineFresh)
    {
        timeline = renderTimeline();
        timelineHash = timelineSignature (timeline);
        timelineRefreshMs = clockMs();
        timelineFresh = true;
    }
}

void ScoreView::paintEmptyChain (juce::Graphics& g)
{
    // Drops everything laid out for the former chain. The empty systems force a new layout once
    // chords return, and the zero height lets the wheel pass to the parent.
    contentHeight = 0.0f;
    systems.clear();
    layoutKey = 0;
    cursor = {};
    g.setColour (colours::grey);
    g.setFont (look::skinFont (14.0f, false));
    g.drawText (i18n::translate ("Добавь аккорды в цепочку — здесь появятся их ноты"), getLocalBounds(),
                juce::Justification::centred, false);
}

std::vector<StaffVoice> ScoreView::staffVoices (int layoutMode, int scoreMode, const ScoreTiming& timing, float sp,
                                                std::optional<int32_t> playTick, std::vector<GuitarSlot>& slots)
{
    // In the piano layout chord notes on the treble staff and the bass line on the bass staff; in the
    // guitar layouts the arrangement on the guitar staff, an octave above the sound.
    std::vector<StaffVoice> voices;
    if (layoutMode != 0)
    {
        // The slots must be filled first, since the tab is worked out from them, and the voices
        // are then read from the updated tab notes. In the piano layout slots stays empty.
        slots = guitarSlots (processor, timing.ticksPerBar);
        guitarTab.update (timeline, (uint64_t) timelineHash, slots, timing, scoreMode);
        voices = guitarStaffVoices (guitarTab.tabNotes, timing, scoreMode, sp, playTick);
    }
    else
    {
        const auto notes = timelineNotes (timeline);
        voices.resize (2);
        // The last argument picks the staff: 0 for the treble voice, 1 for the bass voice.
        voices[0].events = buildVoiceEvents (collectStaffNotes (notes, timing, 0), timing, playTick);
        voices[1].events = buildVoiceEvents (collectStaffNotes (notes, timing, 1), timing, playTick);
        voices[1].treble = false;
    }
    return voices;
}

// Keeps the systems until a value in the key changes, because layOutScore draws each line off
// screen to measure it. Empty systems are laid out again whatever the key says.
void ScoreView::layOutIfChanged (const LayoutInput& input, int layoutMode, int key, int mode)
{
    const auto& timing = input.timing;
    const juce::uint64 tabKey = layoutMode != 0 ? guitarTab.tabKey : 0u;
    // A weighted sum that may wrap. Anything new that alters the layout has to join it, or old
    // systems stay on screen; the view's height is absent because it affects scrolling alone. Key
    // 2 with mode 1 enters as 1 + 24 = 25, times 977. The tab key counts as 0 in the piano layout,
    // so leftover guitar data can't trigger a relayout.
    juce::uint64 k = 7u * (juce::uint64) layoutMode + 977u * (juce::uint64) (juce::int64) (mode + 12 * key) + 131u * (juce::uint64) getWidth() + 7919u * (juce::uint64) timing.ticksPerBar + 104729u * (juce::uint64) timing.totalTicks + 3u * (exportMode ? 1u : 0u) + 31u * (juce::uint64) timelineHash + 61u * tabKey;
    if ((juce::int64) k != layoutKey || systems.empty())
    {
        layoutKey = (juce::int64) k;
        auto layout = layOutScore (input);
        systems = std::move (layout.systems);
        contentHeight = layout.contentHeight;
        // Makes the next scrollPicture jump to its target, since the old offset belonged to the
        // old lines.
        relayoutPending = true;
        ++layouts;
    }
}

void ScoreView::scrollPicture (ScorePicture& picture, const ScoreTiming& timing)
{
    // Whole lines, centred in the area; while playing, the playing line.
    const float area = picture.areaHeight;
    if (exportMode)
    {
        scrollY = scrollTarget = 0.0f;
        picture.offsetY = 0.0f;
    }
    else if (contentHeight <= area)
    {
        scrollY = scrollTarget = 0.0f;
        // A negative offset moves the music down: 200 px of content in an area of 300 gives -50,
        // leaving 50 px above and below.
        picture.offsetY = -(area - contentHeight) / 2.0f;
    }
    else
    {
        const int n = (int) systems.size();
        // A new layout may have fewer lines than the one firstSystem was chosen in.
        int i = juce::jlimit (0, std::max (n - 1, 0), firstSystem);
        const bool wheelRecent = wheelUsed && elapsedMs (clockMs(), lastWheelMs) <= followAfterWheelMs;
        if (cursor.shown && !wheelRecent && n > 0)
            for (int j = 0; j < n; ++j)
            {
                const auto [from, to] = systemTicks (systems[(size_t) j], timing);
                // The tick ranges are half open, so a cursor on a boundary belongs to the later
                // line.
                if (cursor.tick >= from && cursor.tick < to)
                    i = j;
            }
        firstSystem = i;
        int last = i;
        const float blockTop = systems[(size_t) i].top;
        while (last + 1 < n && systems[(size_t) last + 1].top + systems[(size_t) last + 1].height - blockTop <= area)
            ++last;
        const float blockBottom = systems[(size_t) last].top + systems[(size_t) last].height;
        const float slack = std::max (0.0f, (area - (blockBottom - blockTop)) / 2.0f);
        scrollTarget = blockTop - slack;
        // Covers 45% of the remaining way per paint: from 0 toward 100 it goes to 45, then 69.75.
        // refreshAt keeps repainting while more than 0.5 px remain, and the snap below 0.6 px ends
        // the movement.
        scrollY += (scrollTarget - scrollY) * 0.45f;
        if (std::abs (scrollTarget - scrollY) < 0.6f || relayoutPending)
            scrollY = scrollTarget;
        picture.offsetY = scrollY;
        // The range of shown lines is set just at rest; during the movement, lines outside the
        // block are partly in view.
        if (std::abs (scrollTarget - scrollY) < 0.6f)
        {
            picture.shownFirst = i;
            picture.shownLast = last;
        }
    }
    relayoutPending = false;
}

// Moves the view by one line per step, or hands the event to the parent when the whole score fits.
void ScoreView::mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    if (contentHeight <= (float) getHeight() - reserve() + 1.0f)
    {
        juce::Component::mouseWheelMove (event, wheel);
        return;
    }
    // Small trackpad deltas add up until they make a step: three of -0.04 reach -0.12 and go one
    // line down. The sum then restarts at 0, so one large delta also moves a single line.
    wheelAccumulator += wheel.deltaY;
    if (std::abs (wheelAccumulator) < 0.1f)
        return;
    const int n = (int) systems.size();
    firstSystem = juce::jlimit (0, std::max (n - 1, 0), firstSystem + (wheelAccumulator < 0.0f ? 1 : -1));
    wheelAccumulator = 0.0f;
    lastWheelMs = clockMs();
    wheelUsed = true;
    repaint();
}

void ScoreView::visibilityChanged()
{
    if (exportMode)
        return;
    if (isVisible())
    {
        // No timer runs while hidden, so the chain may have changed since; the next paint renders
        // the timeline afresh.
        timelineFresh = false;
        startTimer (refreshMs);
    }
    else
    {
        stopTimer();
    }
}

void ScoreView::timerCallback() { refreshAt (clockMs()); }

// Repaints when the notes, play position or sounding signature changed, when scrolling is
// unfinished, or when the last repaint is too old. Returns whether it asked for a repaint. The age
// limit lets changes that alter no note, such as the swing mark, appear too.
bool ScoreView::refreshAt (juce::uint32 now)
{
    bool timelineChanged = false;
    // A stale timeline is left to the next paint, which renders it anyway.
    if (timelineFresh && elapsedMs (now, timelineRefreshMs) >= timelineMaxAgeMs)
    {
        auto fresh = renderTimeline();
        const auto hash = timelineSignature (fresh);
        if (hash != timelineHash)
        {
            timeline = std::move (fresh);
            timelineHash = hash;
            timelineChanged = true;
        }
        // Restarts the wait even when the hash matched, so an unchanged chain is not rendered on
        // every tick.
        timelineRefreshMs = now;
    }

    const auto playing = guide::soundingSignature (processor);
    const double position = processor.loopBarPosition.load();
    if (!timelineChanged && position == lastPlayPosition && playing == lastPlaybackSignature && elapsedMs (now, repaintMs) <= repaintMaxAgeMs && std::abs (scrollTarget - scrollY) <= 0.5f)
        return false;
    lastPlayPosition = position;
    lastPlaybackSignature = playing;
    repaintMs = now;
    repaint();
    return true;
}

// Ids start at 1 because a popup menu reports 0 when dismissed; chooseLayout subtracts the 1
// again.
juce::PopupMenu ScoreView::layoutMenu() const
{
    juce::PopupMenu menu;
    const int chosen = processor.scoreView;
    for (int m = 0; m < 3; ++m)
        menu.addItem (m + 1, i18n::translate (layoutTexts[m].item), true, chosen == m);
    return menu;
}

void ScoreView::chooseLayout (int itemId)
{
    if (itemId < 1 || itemId > 3)
        return;
    processor.scoreView = itemId - 1;
    repaint();
}

juce::String ScoreView::layoutCaption (int scoreMode)
{
    return i18n::translate (layoutTexts[juce::jlimit (0, 2, scoreMode)].caption) + juce::String::fromUTF8 ("  ▾");
}

juce::PopupMenu ScoreView::exportMenu()
{
    juce::PopupMenu menu;
    menu.addItem (exportPng, "PNG");
    menu.addItem (exportPdf, "PDF");
    menu.addItem (exportMidi, i18n::translate ("MIDI для нотного редактора (MuseScore, Sibelius, Finale)"));
    return menu;
}

// Opens the save dialog and returns at once; the file is written in the dialog's callback. The
// caller owns the chooser, and it must live at least as long as this view, because the callback
// reaches it through a plain pointer after checking just the view.
void ScoreView::saveScore (int itemId, std::unique_ptr<juce::FileChooser>& chooser)
{
    if (itemId <= 0)
        return;
    const juce::String extension = exportExtension (itemId);
    auto file = folders::chooserStart (juce::File::getSpecialLocation (juce::File::userDesktopDirectory))
                    .getChildFile (i18n::translate ("Ноты Quellory") + extension);
    // Suggests a free numbered name when the default one is taken.
    if (file.exists())
        file = file.getNonexistentSibling (true);

    // Destroys an earlier dialog before the new one is built, so the two don't exist side by side.
    chooser.reset();
    chooser = std::make_unique<juce::FileChooser> (i18n::translate ("Сохранить ноты"), file, "*" + extension);
    const int dialogFlags = juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles | juce::FileBrowserComponent::warnAboutOverwriting;
    auto* opened = chooser.get();
    chooser->launchAsync (dialogFlags, [safe = juce::WeakReference<ScoreView> (this), itemId, slot = &chooser, opened] (const juce::FileChooser& dialog)
                          {
                              const auto chosen = dialog.getResult();
                              // The panel counts as busy while it holds a chooser; this one is let go once
                              // its callback has returned, unless another dialog took its place meanwhile.
                              juce::MessageManager::callAsync ([safe, slot, opened]
                                                               {
                                                                   if (safe != nullptr && slot->get() == opened)
                                                                       slot->reset(); });
                              // A cancelled dialog returns an empty file. The view may also have
                              // been destroyed while the dialog was open, and its processor is
                              // needed below.
                              if (safe == nullptr || chosen == juce::File())
                                  return;
                              const auto target = exportTarget (chosen, itemId);
                              juce::String error;
                              if (!writeScoreFile (safe->processor, itemId, target, error))
                                  look::showFileFailure (i18n::translate ("Не получилось сохранить файл."), target); });
}

} // namespace score
