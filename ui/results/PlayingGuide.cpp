/*
 * Keeps the playing guide in step with playback and turns clicks into fingering choices. While the
 * view is visible, a timer calls refreshAt, which renders the timeline again when it is stale and
 * asks for a repaint when something it compares has moved. Painting picks a drawing routine from
 * the processor's resultInstr and, for piano and bass, first makes sure a timeline exists. The
 * arrows in arrowHits link painting to mouseDown, which stores the new choice in the processor's
 * guitarShapes.
 */
#include "ui/results/PlayingGuide.h"

#include "core/PitchMasks.h"
#include "processor/TonvexProcessor.h"
#include "ui/look/Skin.h"
#include "ui/palettes/ProcessorKey.h"
#include "ui/results/ScoreView.h"

#include <algorithm>
#include <cmath>

namespace guide
{
namespace
{
constexpr int refreshMs = 33;
// A timeline older than the first limit is rendered again even if nothing asked for it, which is
// how chain edits get noticed. Past the second limit the view repaints even when nothing seems to
// have moved.
constexpr juce::uint32 timelineMaxAgeMs = 300, repaintMaxAgeMs = 401;
} // namespace

juce::int64 soundingSignature (const TonvexProcessor& p) noexcept
{
    const auto chordsLow = p.heldChordNotes[0].load (std::memory_order_relaxed);
    const auto chordsHigh = p.heldChordNotes[1].load (std::memory_order_relaxed);
    const auto bass = p.heldBassNotes[0].load (std::memory_order_relaxed);
    const auto melody = p.heldMelodyNotes[0].load (std::memory_order_relaxed);
    const auto root = (juce::uint64) (juce::int64) (p.chordRoot.load (std::memory_order_relaxed) + 2);
    return (juce::int64) (chordsLow ^ (3u * chordsHigh) ^ (5u * bass) ^ (7u * melody) ^ root);
}

bool isSounding (const std::array<std::atomic<juce::uint64>, 2>& notes, int note) noexcept
{
    if (note < 0 || note > 127)
        return false;
    // The upper bits pick the word and the lower six the bit: note 60 is bit 60 of word 0, note 64
    // is bit 0 of word 1.
    return ((notes[(size_t) (note >> 6)].load (std::memory_order_relaxed) >> (note & 63)) & 1u) != 0;
}

const char* pitchName (int pitch, int key, int mode) noexcept
{
    static constexpr const char* sharps[12] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    static constexpr const char* flats[12] = { "C", "Db", "D", "Eb", "E", "F", "Gb", "G", "Ab", "A", "Bb", "B" };
    const int pc = theory::pitchClass (pitch);
    return theory::prefersFlat (pc, key, mode) ? flats[pc] : sharps[pc];
}

juce::String octaveName (int note)
{
    return "C" + juce::String (std::floor ((double) note / 12.0) - 2.0, 0);
}

bool arrowHit (juce::Rectangle<float> area, juce::Point<float> point) noexcept
{
    const float left = area.getX() - 4.0f, top = area.getY() - 4.0f;
    return point.x >= left && point.x < left + std::max (0.0f, area.getWidth() + 8.0f) && point.y >= top && point.y < top + std::max (0.0f, area.getHeight() + 8.0f);
}

int steppedVariant (int stored, int count, bool forward) noexcept
{
    if (count <= 0)
        return 0;
    const int current = std::clamp (stored, 0, count - 1);
    // Adding count - 1 instead of subtracting 1 keeps the remainder from going negative: with five
    // fingerings, a step back from 0 gives 4.
    return forward ? (current + 1) % count : (current + count - 1) % count;
}

ResultView::ResultView (TonvexProcessor& p) : processor (p)
{
    setOpaque (false);
}

ResultView::~ResultView() = default;

void ResultView::visibilityChanged()
{
    if (isVisible())
    {
        // The chain may have changed while the timer was off, so the timeline kept from before
        // counts as stale.
        timelineFresh = false;
        startTimer (refreshMs);
    }
    else
    {
        stopTimer();
    }
}

void ResultView::timerCallback() { refreshAt (juce::Time::getMillisecondCounter()); }

bool ResultView::refreshAt (juce::uint32 now)
{
    // The timeline is rendered for the pass that plays now, so a style that varies from pass to pass
    // shows what is heard.
    const double song = processor.barPosition.load();
    const double position = processor.loopBarPosition.load();
    const double total = theory::progressionBars (chords::copyOfChain (processor));
    // Index of the pass that plays, or -1 when there is none: bar position 16 in an 8-bar chain is
    // pass 2. The small addend puts a position rounded just under a boundary into the new pass.
    // The finite check matters because a NaN index would differ from itself and force a render on
    // every tick.
    const double loop = total > 0.0 && position >= 0.0 && std::isfinite (song) ? std::floor (song / total + 1.0e-9) : -1.0;

    bool timelineChanged = false;
    if (!timelineFresh || refreshDue || now - timelineRefreshMs > timelineMaxAgeMs || loop != lastLoopIndex)
    {
        lastLoopIndex = loop;
        auto fresh = offline::renderArrangement (processor, false, loop >= 0.0 ? song : -1.0);
        const auto hash = score::timelineSignature (fresh);
        // An unchanged signature keeps the old notes and lets the check further down skip the
        // repaint.
        if (!timelineFresh || hash != timelineHash)
        {
            timeline = std::move (fresh);
            timelineHash = hash;
            timelineChanged = true;
        }
        timelineFresh = true;
        refreshDue = false;
        timelineRefreshMs = now;
    }

    const auto playing = soundingSignature (processor);
    if (!timelineChanged && position == lastPlayPosition && playing == lastPlaybackSignature && now - repaintMs < repaintMaxAgeMs)
        return false;
    lastPlayPosition = position;
    lastPlaybackSignature = playing;
    repaintMs = now;
    repaint();
    return true;
}

void ResultView::ensureTimeline()
{
    if (timelineFresh)
        return;
    // The next timer tick renders the pass that plays; until then the first pass stands in.
    timeline = offline::renderArrangement (processor, false, -1.0);
    timelineHash = score::timelineSignature (timeline);
    timelineFresh = true;
    refreshDue = true;
}

void ResultView::paint (juce::Graphics& g)
{
    g.setColour (look::SkinColours.inset.withAlpha ((juce::uint8) 0x8c));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 7.0f);

    switch (processor.resultInstr)
    {
        case 1:
        case 2:
            paintShapes (g);
            break;
        case 3:
            ensureTimeline();
            paintBass (g);
            break;
        default:
            ensureTimeline();
            paintPiano (g);
            break;
    }
}

void ResultView::mouseDown (const juce::MouseEvent& event)
{
    if (const int instrument = processor.resultInstr; instrument != 1 && instrument != 2)
        return;
    const auto point = event.position;
    for (const auto& arrows : arrowHits)
    {
        // The next arrow is tested first, so it wins where the enlarged areas of the two arrows
        // overlap.
        const bool next = arrowHit (arrows.next, point);
        if (!next && !arrowHit (arrows.previous, point))
            continue;
        const int stepped = steppedVariant (guitar::chosenGuitarVariant (processor, arrows.chordName), arrows.count, next);
        {
            const juce::ScopedLock lock (processor.guitarShapesLock);
            processor.guitarShapes[arrows.chordName] = stepped;
        }
        repaint();
        return;
    }
}

} // namespace guide
