/*
 * Tests how the score view behaves over time: where the play cursor falls, how elapsed time and
 * timeline changes are detected, and how wheel, playback, timer and layout menu steer what is
 * shown. The live tests share a fixture that puts the view in a parent counting the wheel events
 * passed on, and replaces its clock with a variable moved by hand. Scrolling works on the systems
 * of the last layout, so a test paints before it turns the wheel.
 */
#include "ui/results/ScoreView.h"

#include "processor/TonvexProcessor.h"
#include "tests/support/ProcessorFixture.h"
#include "tests/support/Snapshot.h"

#include <gtest/gtest.h>

namespace scoreviewtest
{
namespace
{
using namespace testsupport;

struct CursorCase
{
    const char* name;
    // In bars; a negative value means stopped, and then bars and tick are 0 and slot is -1.
    double position;
    bool exportMode;
    bool shown;
    double bars;
    int tick, slot;
};

class ScoreCursors : public ::testing::TestWithParam<CursorCase>
{
};

TEST_P (ScoreCursors, WrapThePlayPositionIntoTheChain)
{
    const auto& c = GetParam();
    const auto chain = chainOf ({ degreeSlot (0), degreeSlot (3), degreeSlot (4, 0, 0.5) }); // 2.5 bars
    // The chain lasts 2.5 bars: position 3.0 wraps to 0.5, which at 96 ticks per bar is tick 48 of
    // slot 0, and 2.25 is tick 216. A position on a slot's end belongs to the next slot.
    const auto cursor = score::scoreCursor (c.position, chain, 96, c.exportMode);
    EXPECT_EQ (cursor.shown, c.shown);
    EXPECT_DOUBLE_EQ (cursor.bars, c.bars);
    EXPECT_EQ (cursor.tick, c.tick);
    EXPECT_EQ (cursor.slot, c.slot);
}

INSTANTIATE_TEST_SUITE_P (View, ScoreCursors,
                          ::testing::Values (CursorCase { "PastTheEndWrapsToHalfABar", 3.0, false, true, 0.5, 48, 0 },
                                             CursorCase { "OnASlotBoundaryIsTheNextSlot", 1.0, false, true, 1.0, 96, 1 },
                                             CursorCase { "InTheShortLastSlot", 2.25, false, true, 2.25, 216, 2 },
                                             CursorCase { "StoppedShowsNoCursor", -1.0, false, false, 0.0, 0, -1 },
                                             CursorCase { "TheExportShowsNoCursor", 1.5, true, false, 0.0, 0, -1 }),
                          [] (const auto& row)
                          { return std::string (row.param.name); });

TEST (ScoreClock, ElapsedTimeSurvivesTheCounterWrappingAround)
{
    // 0xffffff00 is 256 steps before the 32-bit counter wraps, and 100 more follow after it: 356
    // by unsigned subtraction.
    EXPECT_EQ (score::elapsedMs (100u, 0xffffff00u), 356u);
    EXPECT_EQ (score::elapsedMs (5000u, 1000u), 4000u);
    EXPECT_EQ (score::elapsedMs (7u, 7u), 0u);
}

TEST (ScoreTimelineSignature, NoticesAMovedNoteAndKeepsAnEqualTimeline)
{
    std::vector<offline::ArrangementNote> a (3);
    for (size_t i = 0; i < a.size(); ++i)
    {
        a[i].start = (double) i;
        a[i].end = (double) i + 1.0;
        a[i].pitch = 60 + (int) i;
    }
    auto b = a;
    EXPECT_EQ (score::timelineSignature (a), score::timelineSignature (b));
    // Each variant starts from a fresh copy of a and changes one thing, so a missed start, melody
    // flag or length cannot hide behind another change.
    b[1].start = 1.25;
    EXPECT_NE (score::timelineSignature (a), score::timelineSignature (b));
    b = a;
    b[2].melody = true;
    EXPECT_NE (score::timelineSignature (a), score::timelineSignature (b));
    b = a;
    b.pop_back();
    EXPECT_NE (score::timelineSignature (a), score::timelineSignature (b));
}

// A parent that counts the wheel events the score hands on.
struct WheelCatcher : juce::Component
{
    int caught = 0;
    // Not passed to the base class, which would hand the event further up; counting is the sole
    // effect.
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override { ++caught; }
};

// A plain function has no object to hold its state, so the time lives here and outlasts a test;
// the fixture sets it back.
juce::uint32 fakeNow = 100000;
juce::uint32 fakeClock() { return fakeNow; }

class ScoreViewed : public ::testing::Test
{
protected:
    ProcessorFixture f;
    WheelCatcher parent;
    score::ScoreView view { f.processor(), false };

    ScoreViewed()
    {
        fakeNow = 100000;
        view.setClock (&fakeClock);
        parent.setBounds (0, 0, 1120, 284);
        parent.addAndMakeVisible (view);
        view.setBounds (0, 0, 1120, 284);
    }

    juce::Image paint()
    {
        juce::Image image (juce::Image::ARGB, view.getWidth(), view.getHeight(), true);
        juce::Graphics g (image);
        view.paint (g);
        return image;
    }

    // Calls the handler directly with a made-up event, so the effect is there on return. A
    // negative delta moves to later lines, a positive one back.
    void wheel (float deltaY)
    {
        auto& source = *juce::Desktop::getInstance().getMouseSource (0);
        const auto now = juce::Time::getCurrentTime();
        const juce::Point<float> at { 20.0f, 20.0f };
        const juce::MouseEvent event (source, at, {}, juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                      juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                                      juce::MouseInputSource::defaultTiltY, &view, &view, now, at, now, 0, false);
        juce::MouseWheelDetails details {};
        details.deltaY = deltaY;
        view.mouseWheelMove (event, details);
    }

    void longChain (int bars)
    {
        theory::Progression chain;
        chain.count = bars;
        for (int i = 0; i < bars; ++i)
            chain.slots[(size_t) i] = degreeSlot (i % 7, 3);
        f.chain (chain).key (0, 0).metre (1);
    }
};

TEST_F (ScoreViewed, AnEmptyChainShowsOnlyTheGreyHintAndHandsTheWheelOn)
{
    f.chain (theory::Progression {});
    const auto image = paint();
    savePng (image, "score-empty");
    EXPECT_EQ (view.shownContentHeight(), 0.0f);
    EXPECT_TRUE (view.shownSystems().empty());
    int grey = 0, ink = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto c = image.getPixelAt (x, y);
            if (c.getAlpha() < 255)
                continue; // the rounded corners
            // Below 0.25 is ink, from there to 0.75 is the hint's grey, and the rest is paper.
            if (c.getBrightness() < 0.25f)
                ++ink;
            else if (c.getBrightness() < 0.75f)
                ++grey;
        }
    EXPECT_GT (grey, 50) << "the hint is written";
    EXPECT_EQ (ink, 0) << "no staff, no note";
    // With no content there is nothing to scroll, so the parent receives the event.
    wheel (-1.0f);
    EXPECT_EQ (parent.caught, 1);
}

TEST_F (ScoreViewed, SmallWheelStepsAddUpToOneLineAtATime)
{
    longChain (24);
    paint();
    ASSERT_GT (view.shownContentHeight(), 284.0f) << "the score must be taller than the view";
    ASSERT_GT (view.shownSystems().size(), 3u);
    // Deltas add up until they reach a step: two give 0.08, the third 0.12, so the step lies
    // between these sums.
    wheel (-0.04f);
    wheel (-0.04f);
    EXPECT_EQ (view.firstShownSystem(), 0) << "0.08 is not yet a step";
    wheel (-0.04f);
    EXPECT_EQ (view.firstShownSystem(), 1);
    // What exceeds a step is not saved up: after the -5.0 event, +0.5 goes back a line at once.
    wheel (-5.0f);
    EXPECT_EQ (view.firstShownSystem(), 2) << "one step per event, whatever its size";
    wheel (0.5f);
    EXPECT_EQ (view.firstShownSystem(), 1);
    // 40 steps exceed the number of lines that 24 bars can fill, so the end is reached; the view
    // stops at the last line and keeps the surplus events from its parent.
    for (int i = 0; i < 40; ++i)
        wheel (-1.0f);
    EXPECT_EQ (view.firstShownSystem(), (int) view.shownSystems().size() - 1);
    EXPECT_EQ (parent.caught, 0);
}

TEST_F (ScoreViewed, PlaybackIsFollowedAgainFourSecondsAfterTheLastWheelStep)
{
    longChain (24);
    f.playing (22.5);
    paint();
    const int playingLine = view.firstShownSystem();
    ASSERT_GT (playingLine, 1) << "the playing line near the end is shown";
    const auto& line = view.shownSystems()[(size_t) playingLine];
    EXPECT_LE (line.firstBar, 22);
    EXPECT_GT (line.endBar, 22) << "bar 22 plays";
    EXPECT_LE (view.scrollOffset(), line.top) << "the first paint after a layout jumps straight to the line";

    wheel (1.0f);
    wheel (1.0f);
    paint();
    EXPECT_EQ (view.firstShownSystem(), playingLine - 2) << "the wheel wins while it is fresh";
    // The wait is strict: at exactly 4000 ms the wheel still wins, at 4001 playback takes over.
    fakeNow += 4000;
    paint();
    EXPECT_EQ (view.firstShownSystem(), playingLine - 2) << "not before four seconds have passed";
    fakeNow += 1;
    paint();
    EXPECT_EQ (view.firstShownSystem(), playingLine);

    f.stopped();
    wheel (1.0f);
    fakeNow += 10000;
    paint();
    EXPECT_EQ (view.firstShownSystem(), playingLine - 1) << "a stopped transport is not followed";
}

TEST_F (ScoreViewed, TheTimerRepaintsOnChangesAndAtLeastEvery401Ms)
{
    f.chain ({ degreeSlot (0), degreeSlot (4) }).stopped();
    const auto t = fakeNow;
    paint();
    // The paint above does not count as seen: refreshAt reports a change on its first call
    // regardless.
    EXPECT_TRUE (view.refreshAt (t)) << "nothing was seen yet";
    EXPECT_FALSE (view.refreshAt (t + 33));
    f.playing (0.5);
    EXPECT_TRUE (view.refreshAt (t + 66)) << "the play position moved";
    EXPECT_FALSE (view.refreshAt (t + 99));
    f.sounding ({ 60, 64, 67 });
    EXPECT_TRUE (view.refreshAt (t + 132)) << "other notes sound";
    EXPECT_FALSE (view.refreshAt (t + 165));
    // The last repaint was at t + 132, so the 401 ms limit plays no part in the next two checks.
    // The timeline was taken at t; 300 ms later is too soon, 301 is enough.
    f.chain ({ degreeSlot (0), degreeSlot (5) });
    EXPECT_FALSE (view.refreshAt (t + 300)) << "the timeline is rendered again only after 301 ms";
    EXPECT_TRUE (view.refreshAt (t + 301)) << "the chain changed";
    // Counted from the repaint at t + 301: 400 ms have passed here, 401 on the next line.
    EXPECT_FALSE (view.refreshAt (t + 701));
    EXPECT_TRUE (view.refreshAt (t + 702)) << "a still score repaints at least every 401 ms";
}

TEST_F (ScoreViewed, TheLayoutMenuTicksTheStoredModeAndChoosingStoresIt)
{
    // Item ids are the mode plus one, because a popup menu returns 0 when it is dismissed: mode 2
    // is id 3, and choosing id 1 stores mode 0.
    f->scoreView = 2;
    auto menu = view.layoutMenu();
    juce::PopupMenu::MenuItemIterator items (menu);
    int count = 0;
    while (items.next())
    {
        const auto& item = items.getItem();
        ++count;
        EXPECT_EQ (item.isTicked, item.itemID == 3) << item.itemID;
    }
    EXPECT_EQ (count, 3);
    view.chooseLayout (0);
    EXPECT_EQ (f->scoreView, 2) << "a dismissed menu changes nothing";
    view.chooseLayout (1);
    EXPECT_EQ (f->scoreView, 0);
    EXPECT_TRUE (score::ScoreView::layoutCaption (1).endsWith (juce::String::fromUTF8 ("  ▾")));
    EXPECT_EQ (score::ScoreView::layoutCaption (7), score::ScoreView::layoutCaption (2)) << "a stored mode is clamped";
}

TEST_F (ScoreViewed, TheGuitarModesLayOutOneStaffWithTablatureInsteadOfTheGrandStaff)
{
    longChain (4);
    f->scoreView = 0;
    paint();
    // A copy, not a reference, since the following paints replace the view's list.
    const auto piano = view.shownSystems();
    const float pianoHeight = view.shownContentHeight();
    for (const int mode : { 1, 2 })
    {
        f->scoreView = mode;
        paint();
        ASSERT_FALSE (view.shownSystems().empty()) << mode;
        EXPECT_NE (view.shownContentHeight(), pianoHeight) << "a guitar staff and its tablature are laid out, mode " << mode;
        EXPECT_FALSE (view.shownTab().empty()) << mode;
        for (const auto& note : view.shownTab())
        {
            EXPECT_GE (note.string, 0) << mode;
            EXPECT_LE (note.string, 5) << mode;
        }
    }
    f->scoreView = 0;
    paint();
    // Compared exactly: the same inputs must give the same positions, with nothing left over from
    // the guitar modes.
    EXPECT_EQ (view.shownSystems()[0].barXs, piano[0].barXs) << "back to the piano layout";
}
} // namespace
} // namespace scoreviewtest
