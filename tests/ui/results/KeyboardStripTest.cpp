/*
 * Tests the keyboard strip, which shows the sounding notes, plays keys with the mouse and holds
 * three range bars under the keys. Most tests call the view's own handlers with mouse events built
 * by hand, then read back the parameters, the queue of live MIDI messages or a painted image. The
 * processor is the shared state: ranges are stored in its parameters, and pressed keys go out
 * through its queue, which is emptied before a test counts messages. The last test opens a real
 * window and drags with the system's mouse, and is skipped where that cannot work.
 */
#include "ui/results/KeyboardStrip.h"

#include "i18n/Translate.h"
#include "processor/Parameters.h"
#include "processor/TonvexProcessor.h"
#include "tests/support/DisplayLock.h"
#include "tests/support/ProcessorFixture.h"
#include "tests/support/RealInput.h"
#include "tests/support/Snapshot.h"
#include "tests/ui/look/LookTestSupport.h"
#include "ui/look/Skin.h"
#include "ui/results/PlayingGuide.h"

#include <gtest/gtest.h>

namespace keyboardstriptest
{
namespace
{
using namespace testsupport;

// The strip's place in the keyboard card.
constexpr int stripW = 1116, stripH = 105;
// The values are the rows from top to bottom and also index the view's table of range parameters.
constexpr int bassRow = 0, chordRow = 1, melodyRow = 2;

// The tolerance applies to the sum over the three channels, not to each one. A colour that is off
// by 15, 15 and 10 just passes with 40. Transparency is ignored.
bool near (juce::Colour a, juce::Colour b, int tolerance = 40)
{
    return std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen()) + std::abs (a.getBlue() - b.getBlue()) <= tolerance;
}

// Builds a single left-button event. The view gets the current point and the point where the press
// began, both in its own coordinates, so no window is needed.
juce::MouseEvent mouseAt (juce::Component& c, juce::Point<float> at, juce::Point<float> down)
{
    auto& source = *juce::Desktop::getInstance().getMouseSource (0);
    const auto time = juce::Time::getCurrentTime();
    return juce::MouseEvent (source, at, juce::ModifierKeys::leftButtonModifier, juce::MouseInputSource::defaultPressure,
                             juce::MouseInputSource::defaultOrientation, juce::MouseInputSource::defaultRotation,
                             juce::MouseInputSource::defaultTiltX, juce::MouseInputSource::defaultTiltY, &c, &c, time, down, time, 1, false);
}

// One MIDI message of three bytes. The status is printed in hexadecimal, so 90 and 80 can be
// recognised as note on and note off, and the stream goes back to decimal for the rest.
struct Sent
{
    int status, note, velocity;
    bool operator== (const Sent& o) const { return status == o.status && note == o.note && velocity == o.velocity; }
    friend std::ostream& operator<< (std::ostream& os, const Sent& s) { return os << std::hex << s.status << std::dec << " " << s.note << " " << s.velocity; }
};

// Takes messages out in the order they were sent until the queue is empty. A call whose result is
// dropped clears what earlier steps left behind.
std::vector<Sent> drainLiveMidi (TonvexProcessor& p)
{
    std::vector<Sent> out;
    TonvexProcessor::LiveMidi m;
    while (p.liveMidiFifo.pop (m))
        out.push_back ({ m.bytes[0], m.bytes[1], m.bytes[2] });
    return out;
}

// Counts the host gestures of the range parameters.
struct GestureCounter : juce::AudioProcessorParameter::Listener
{
    int begun = 0, ended = 0;
    void parameterValueChanged (int, float) override {}
    void parameterGestureChanged (int, bool starting) override { (starting ? begun : ended) += 1; }
};

class StripFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The skin is global and outlives a test, so it is set here and put back afterwards for
        // the tests that follow.
        look::skinPalette (0);
        view.setSize (stripW, stripH);
    }
    void TearDown() override { look::skinPalette (0); }

    // Stores the two ends as given, even when they are too close or outside the keys. Several
    // tests depend on that to see how the view copes.
    void setRange (int row, int low, int high)
    {
        const auto& r = guide::KeyboardView::rangeRows[(size_t) row];
        setValue (r.lowId, low);
        setValue (r.highId, high);
    }
    void setValue (const char* id, int value)
    {
        auto* p = f->parameters.getParameter (id);
        // The host interface expects a value between 0 and 1, so the key number is converted
        // first.
        p->setValueNotifyingHost (p->convertTo0to1 ((float) value));
    }
    int value (const char* id) { return (int) f->parameters.getRawParameterValue (id)->load(); }
    std::pair<int, int> range (int row)
    {
        const auto& r = guide::KeyboardView::rangeRows[(size_t) row];
        return { value (r.lowId), value (r.highId) };
    }
    float keyCentre (int key) { return view.keyBounds (key).getCentreX(); }

    // A drag from one point to another with the view's own handlers.
    void drag (juce::Point<float> from, juce::Point<float> to)
    {
        // All three events carry the same starting point, as in a real drag, so the view can work
        // out how far the mouse has moved.
        view.mouseDown (mouseAt (view, from, from));
        view.mouseDrag (mouseAt (view, to, from));
        view.mouseUp (mouseAt (view, to, from));
    }

    // The view refers to the processor and sends a note off when it is destroyed. It is declared
    // second so that it goes first.
    ProcessorFixture f;
    guide::KeyboardView view { f.processor() };
};

TEST_F (StripFixture, BarsLieUnderTheKeysInPartOrder)
{
    setRange (bassRow, 28, 52);
    setRange (chordRow, 48, 72);
    setRange (melodyRow, 60, 84);
    for (int row : { bassRow, chordRow, melodyRow })
    {
        const auto bar = view.rangeBounds (row);
        // The rows start at 63, 76 and 89, so the last one ends at 102 and fits into the height of
        // 105.
        EXPECT_FLOAT_EQ (bar.getY(), 63.0f + 13.0f * (float) row);
        EXPECT_FLOAT_EQ (bar.getHeight(), 13.0f);
    }
    const auto chords = view.rangeBounds (chordRow);
    EXPECT_FLOAT_EQ (chords.getX(), view.keyBounds (48).getX());
    EXPECT_FLOAT_EQ (chords.getRight(), view.keyBounds (72).getRight());

    const float middle = view.rangeBounds (bassRow).getCentreX();
    EXPECT_EQ (view.hitBar ({ middle, 76.0f }).row, bassRow) << "the shared border belongs to the upper row";
    EXPECT_EQ (view.hitBar ({ 700.0f, 76.5f }).row, chordRow) << "a row missed sideways hands on to the next";
    // Part 1 is the low end, 2 the high end and 3 the middle. A point on no bar gives row -1, as
    // for the point over the keys below.
    EXPECT_EQ (view.hitBar ({ chords.getX() + 5.0f, 80.0f }).part, 1);
    EXPECT_EQ (view.hitBar ({ chords.getRight() - 5.0f, 80.0f }).part, 2);
    EXPECT_EQ (view.hitBar ({ chords.getCentreX(), 80.0f }).part, 3);
    EXPECT_EQ (view.hitBar ({ chords.getCentreX(), 40.0f }).row, -1);
}

TEST_F (StripFixture, StoredRangesOutsideTheKeysAreDrawnInside)
{
    setRange (chordRow, 60, 62);
    // An octave means twelve keys with both ends counted, so a range starting at 60 is drawn up to
    // 71.
    EXPECT_FLOAT_EQ (view.rangeBounds (chordRow).getRight(), view.keyBounds (71).getRight()) << "at least an octave wide";
    setRange (chordRow, 30, 108);
    EXPECT_FLOAT_EQ (view.rangeBounds (chordRow).getRight(), view.keyBounds (96).getRight());
    setRange (chordRow, 24, 40);
    EXPECT_FLOAT_EQ (view.rangeBounds (chordRow).getX(), 0.0f);
    setRange (chordRow, 100, 108);
    const auto bar = view.rangeBounds (chordRow);
    // The whole stored range lies above the last key 96. The bar may shrink to almost nothing, but
    // it must not leave the strip or get a negative width.
    EXPECT_LE (bar.getRight(), (float) stripW + 0.5f);
    EXPECT_GE (bar.getWidth(), 0.0f);
}

TEST_F (StripFixture, FindsBlackKeysFirstAndWhiteKeysBelowThem)
{
    const float csharp = keyCentre (61);
    EXPECT_EQ (view.keyAtPosition ({ csharp, 20.0f }), 61);
    // The centre of the black key lies about where its white neighbours meet, so one pixel to the
    // left makes the answer clearly 60.
    EXPECT_EQ (view.keyAtPosition ({ csharp - 1.0f, 40.0f }), 60) << "below the black keys the white key answers";
    EXPECT_EQ (view.keyAtPosition ({ view.keyBounds (64).getCentreX(), 40.0f }), 64);
    EXPECT_EQ (view.keyAtPosition ({ csharp, 59.0f }), -1);
    EXPECT_EQ (view.keyAtPosition ({ csharp, -1.0f }), -1);
    EXPECT_EQ (view.keyAtPosition ({ 1.0f, 50.0f }), 24);
    // Unlike keyAtPosition, which gives -1 off the keys, this one always answers with a key and
    // stops at 24 and 96. A drag that leaves the strip needs that.
    EXPECT_EQ (view.nearestKey (-50.0f), 24);
    EXPECT_EQ (view.nearestKey (5000.0f), 96);
    EXPECT_EQ (view.nearestKey (csharp + 0.1f), 61);
}

TEST_F (StripFixture, KeysPlayThroughTheLiveQueue)
{
    drainLiveMidi (f.processor());
    view.pressKey (60);
    EXPECT_EQ (drainLiveMidi (f.processor()), (std::vector<Sent> { { 0x90, 60, 100 } }));
    view.pressKey (60);
    EXPECT_TRUE (drainLiveMidi (f.processor()).empty()) << "pressing the held key again sends nothing";
    view.pressKey (62);
    // The old note ends before the new one starts, so only one key is ever held. The value -1
    // releases it without pressing another.
    EXPECT_EQ (drainLiveMidi (f.processor()), (std::vector<Sent> { { 0x80, 60, 0 }, { 0x90, 62, 100 } }));
    view.pressKey (-1);
    EXPECT_EQ (drainLiveMidi (f.processor()), (std::vector<Sent> { { 0x80, 62, 0 } }));
}

TEST_F (StripFixture, DraggingOverTheKeysMovesTheHeldNoteAndMouseUpReleasesIt)
{
    drainLiveMidi (f.processor());
    // At height 45 the white keys answer. Keys 64 and 65 have no black key between them, so the
    // move causes exactly one change of note.
    const juce::Point<float> from { view.keyBounds (64).getCentreX(), 45.0f }, to { view.keyBounds (65).getCentreX(), 45.0f };
    view.mouseDown (mouseAt (view, from, from));
    view.mouseDrag (mouseAt (view, to, from));
    // The mouse now goes straight down onto the bars. The drag began on a key, so it must neither
    // start another note nor take hold of a bar.
    view.mouseDrag (mouseAt (view, { to.x, 80.0f }, from));
    view.mouseUp (mouseAt (view, { to.x, 80.0f }, from));
    EXPECT_EQ (drainLiveMidi (f.processor()), (std::vector<Sent> { { 0x90, 64, 100 }, { 0x80, 64, 0 }, { 0x90, 65, 100 }, { 0x80, 65, 0 } }));
    EXPECT_EQ (view.heldNote(), -1);
}

TEST_F (StripFixture, AHeldKeyIsReleasedWhenTheStripGoes)
{
    // The inner block destroys the second strip while its key is still down. Without the note off
    // from its destructor the note would sound on.
    drainLiveMidi (f.processor());
    {
        guide::KeyboardView other (f.processor());
        other.setSize (stripW, stripH);
        other.pressKey (67);
    }
    EXPECT_EQ (drainLiveMidi (f.processor()), (std::vector<Sent> { { 0x90, 67, 100 }, { 0x80, 67, 0 } }));
}

// One drag of the chord bar: the stored range, where it is taken, where it goes and the range
// expected afterwards.
struct DragCase
{
    const char* name;
    int storedLow, storedHigh;
    int grab; // 1 low edge, 2 high edge, 3 the bar
    int grabKey; // where the bar is grabbed (its edges are grabbed at their ends)
    int toKey;
    int low, high;
};

class RangeDrags : public StripFixture, public ::testing::WithParamInterface<DragCase>
{
};

TEST_P (RangeDrags, StayInsideTheKeysAsOneGesture)
{
    const auto& c = GetParam();
    setRange (chordRow, c.storedLow, c.storedHigh);
    GestureCounter gestures;
    // Both ends are watched even when only one edge is dragged, since a gesture is expected on
    // each of the two parameters.
    for (auto* id : { params::id::chordLo, params::id::chordHi })
        f->parameters.getParameter (id)->addListener (&gestures);

    const auto bar = view.rangeBounds (chordRow);
    const float y = bar.getCentreY();
    juce::Point<float> from;
    if (c.grab == 1)
        from = { bar.getX() + 2.0f, y };
    else if (c.grab == 2)
        from = { bar.getRight() - 2.0f, y };
    else
        from = { keyCentre (c.grabKey), y };
    // Makes sure the press lands on the intended part, as a wrong grab point would make the checks
    // below meaningless.
    ASSERT_EQ (view.hitBar (from).part, c.grab);
    // A target outside 24 to 96 has no key to aim at, so the mouse goes 40 pixels past that side
    // of the strip.
    const float toX = c.toKey < 24 ? -40.0f : (c.toKey > 96 ? (float) stripW + 40.0f : keyCentre (c.toKey));
    // The mouse also drifts 30 pixels down and leaves the bar's row. Only the sideways movement
    // may count once the bar is held.
    drag (from, { toX, y + 30.0f });

    EXPECT_EQ (range (chordRow), std::make_pair (c.low, c.high));
    // Two parameters with one gesture each give two begins and two ends, however far the drag
    // goes.
    EXPECT_EQ (gestures.begun, 2);
    EXPECT_EQ (gestures.ended, 2);
    for (auto* id : { params::id::chordLo, params::id::chordHi })
        f->parameters.getParameter (id)->removeListener (&gestures);
}

// An edge stops eleven keys from the other: with the low end at 48 the high end stops at 59. The
// whole bar keeps its width, so 60 to 65 moves both ends by 5, and at the top 48 to 72 becomes 72
// to 96. A stored range is first brought onto the keys: 80 to 108 counts as 80 to 96, and twelve
// keys down gives 68 to 84.
INSTANTIATE_TEST_SUITE_P (Strip, RangeDrags,
                          ::testing::Values (DragCase { "HighEdgeStopsAnOctaveAboveTheLow", 48, 72, 2, 0, 50, 48, 59 },
                                             DragCase { "HighEdgeStopsAtTheLastKey", 48, 72, 2, 0, 200, 48, 96 },
                                             DragCase { "LowEdgeStopsAtTheFirstKey", 48, 72, 1, 0, 0, 24, 72 },
                                             DragCase { "LowEdgeStopsAnOctaveBelowTheHigh", 48, 72, 1, 0, 80, 61, 72 },
                                             DragCase { "TheBarMovesWhole", 48, 72, 3, 60, 65, 53, 77 },
                                             DragCase { "TheBarStopsAtTheTop", 48, 72, 3, 60, 200, 72, 96 },
                                             DragCase { "TheBarStopsAtTheBottom", 48, 72, 3, 60, 0, 24, 48 },
                                             DragCase { "ANarrowStoredRangeIsTakenAsAnOctave", 60, 62, 3, 64, 64, 60, 71 },
                                             DragCase { "AStoredHighAboveTheKeysDoesNotJump", 80, 108, 3, 88, 88, 80, 96 },
                                             DragCase { "AStoredHighAboveTheKeysMovesDown", 80, 108, 3, 88, 76, 68, 84 },
                                             DragCase { "AStoredLowAboveTheKeysStaysOnThem", 100, 108, 3, 96, 200, 96, 96 }),
                          [] (const auto& row)
                          { return std::string (row.param.name); });

TEST_F (StripFixture, HoverMarksTheBarUnderTheMouse)
{
    setRange (melodyRow, 60, 84);
    const auto bar = view.rangeBounds (melodyRow);
    view.mouseMove (mouseAt (view, bar.getCentre(), bar.getCentre()));
    EXPECT_EQ (view.hovered().row, melodyRow);
    EXPECT_EQ (view.hovered().part, 3);
    // Leaving the strip must clear the mark, because no further move event arrives to do it.
    view.mouseExit (mouseAt (view, { -5.0f, -5.0f }, { -5.0f, -5.0f }));
    EXPECT_EQ (view.hovered().row, -1);
}

// The argument is the time in milliseconds, passed in so that the test needs no waiting. The calls
// depend on each other and must stay in this order.
TEST_F (StripFixture, RepaintsForTheTimerWhenNotesChangeAndFourTimesASecond)
{
    f.sounding ({}, {}, {});
    EXPECT_TRUE (view.refreshFromPlayback (1000));
    EXPECT_FALSE (view.refreshFromPlayback (1033));
    f.sounding ({ 60, 64, 67 }, {}, {}, 0);
    EXPECT_TRUE (view.refreshFromPlayback (1066));
    EXPECT_FALSE (view.refreshFromPlayback (1200));
    // This is 251 ms after the first repaint but only 185 after the one for the new notes, so a
    // change of notes does not put off the regular repaint.
    EXPECT_TRUE (view.refreshFromPlayback (1251));
}

TEST_F (StripFixture, LightsSoundingKeysWithADotOnTheRoot)
{
    setRange (bassRow, 28, 52);
    setRange (chordRow, 48, 72);
    setRange (melodyRow, 60, 84);
    // The lists are chords, bass and melody, followed by the root as a pitch class. Key 67 is in
    // two of them, to see which colour wins.
    f.sounding ({ 60, 63, 67 }, { 36 }, { 72, 67 }, 0);
    const auto image = paintToImage (view, stripW, stripH);
    savePng (image, "strip-probes");
    // Probes one pixel right of a key's centre. The height chooses what is seen: 10 and 20 lie on
    // the upper part of the keys, 49 near the bottom, where the root's dot is.
    auto at = [&] (int key, float y)
    { return image.getPixelAt ((int) (view.keyBounds (key).getCentreX() + 1.0f), (int) y); };
    EXPECT_TRUE (near (at (60, 20), guide::partColour::chords));
    EXPECT_TRUE (near (at (67, 20), guide::partColour::melody)) << "melody wins over chords";
    EXPECT_TRUE (near (at (36, 20), guide::partColour::bass));
    EXPECT_TRUE (near (at (63, 10), juce::Colour (0xffdd5555))) << "a black chord key";
    EXPECT_TRUE (near (at (62, 20), look::SkinColours.whiteKey));
    EXPECT_FALSE (near (image.getPixelAt ((int) view.keyBounds (60).getCentreX(), 49), guide::partColour::chords, 60)) << "the root's dot";
    // Key 72 has the root's pitch class too, but belongs to the melody, so it must stay in plain
    // melody colour.
    EXPECT_TRUE (near (image.getPixelAt ((int) view.keyBounds (72).getCentreX(), 49), guide::partColour::melody, 30)) << "no dot on a melody key";
    const auto chords = view.rangeBounds (chordRow);
    EXPECT_TRUE (near (image.getPixelAt ((int) chords.getX() + 1, (int) chords.getCentreY()), guide::partColour::chords, 60)) << "the bar's handle";
}

TEST_F (StripFixture, ScreenshotsInSkinsAndLanguages)
{
    setRange (bassRow, 28, 52);
    setRange (chordRow, 48, 72);
    setRange (melodyRow, 60, 84);
    f.sounding ({ 62, 66, 69 }, { 38 }, { 74 }, 2);
    for (int skin : { 0, 2, 11 })
        for (int language : { (int) i18n::russian, (int) i18n::english })
        {
            look::skinPalette (skin);
            // The language applies until the end of this turn of the loop, so the next one starts
            // clean.
            i18n::ScopedLanguageOverride scoped (language);
            // Stands in for the card that normally lies behind the strip, so that uncovered parts
            // show the panel colour the count below compares with.
            struct Card : juce::Component
            {
                void paint (juce::Graphics& g) override { g.fillAll (look::SkinColours.panel); }
            } card;
            card.addAndMakeVisible (view);
            view.setBounds (0, 0, stripW, stripH);
            const auto image = paintToImage (card, stripW, stripH);
            // The view belongs to the fixture and is used again in the next turn, while the card
            // ends with this one, so they are parted first.
            card.removeChildComponent (&view);
            const auto name = "strip-skin" + juce::String (skin) + "-" + i18n::languageCodes[language];
            savePng (image, name);
            const auto label = view.rangeBounds (melodyRow);
            int inked = 0;
            // Reads one row of pixels through the middle of the bar, starting 12 pixels in to stay
            // clear of the handle, and counts those that differ from the panel.
            for (int x = (int) label.getX() + 12; x < (int) label.getX() + 50; ++x)
                inked += near (image.getPixelAt (x, (int) label.getCentreY()), look::SkinColours.panel, 30) ? 0 : 1;
            EXPECT_GT (inked, 3) << name << ": the label";
        }
}

//==============================================================================
// A real drag with the system's mouse

class StripInAWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The reason is null when everything needed is there. GoogleTest calls TearDown after a
        // skip as well, and the window and the lock are then still null.
        if (const char* missing = testsupport::missingForRealInput())
            GTEST_SKIP() << missing;
        // The lock is taken before the window opens and given back after it has closed, so two
        // tests do not move the same mouse at once.
        displayLock = std::make_unique<testsupport::DisplayLock>();
        auto* p = fixture->parameters.getParameter (params::id::chordLo);
        p->setValueNotifyingHost (p->convertTo0to1 (48.0f));
        p = fixture->parameters.getParameter (params::id::chordHi);
        p->setValueNotifyingHost (p->convertTo0to1 (72.0f));
        window = std::make_unique<Window> (fixture.processor());
        testsupport::showAsWindow (*window, { 20, 20 });
    }

    void TearDown() override
    {
        testsupport::closeWindow (window);
        displayLock.reset();
    }

    // Leaves a margin of 10 pixels around the strip, so its coordinates differ from the window's
    // and have to be converted.
    struct Window : juce::Component
    {
        explicit Window (TonvexProcessor& p) : strip (p)
        {
            addAndMakeVisible (strip);
            strip.setBounds (10, 10, stripW, stripH);
            setSize (stripW + 20, stripH + 20);
        }
        void paint (juce::Graphics& g) override { g.fillAll (look::SkinColours.panel); }
        guide::KeyboardView strip;
    };

    // Sends mouse commands and then waits the given milliseconds, which gives the window time to
    // receive the events.
    void run (const juce::String& commands, int settleMs) { testsupport::sendToWindow (*window, commands, settleMs); }

    static juce::String at (juce::Point<int> p) { return testsupport::xdotoolPoint (p); }

    testsupport::ProcessorFixture fixture;
    std::unique_ptr<Window> window;
    std::unique_ptr<testsupport::DisplayLock> displayLock;
};

TEST_F (StripInAWindow, DraggingTheChordBarsHighEdgeWidensTheRange)
{
    auto& strip = window->strip;
    const auto bar = strip.rangeBounds (chordRow);
    // The mouse commands work in screen coordinates. Two pixels inside the right end is where the
    // drag takes the high edge and not the whole bar.
    const auto from = strip.localPointToGlobal (juce::Point<float> (bar.getRight() - 2.0f, bar.getCentreY())).roundToInt();
    const auto to = strip.localPointToGlobal (juce::Point<float> (strip.keyBounds (84).getCentreX(), bar.getCentreY() + 20.0f)).roundToInt();
    run ("mousemove " + at (from) + " mousedown 1", 200);
    // The path is split into six moves, because a single jump would be less like a hand.
    // Multiplying before dividing makes the last step land exactly on the target, without a
    // rounding error.
    for (int step = 1; step <= 6; ++step)
        run ("mousemove " + at (from + (to - from) * step / 6), 80);
    run ("mouseup 1", 300);
    // Events from the system arrive through the message loop, so the test keeps it running until
    // the value is there. The comparison after it reports the real value if that never happens.
    testsupport::runMessageLoopUntil ([this]
                                      { return (int) fixture->parameters.getRawParameterValue (params::id::chordHi)->load() == 84; });
    EXPECT_EQ ((int) fixture->parameters.getRawParameterValue (params::id::chordHi)->load(), 84);
    // Only the high end was dragged, so the low end must still have its starting value.
    EXPECT_EQ ((int) fixture->parameters.getRawParameterValue (params::id::chordLo)->load(), 48);
    EXPECT_EQ (strip.dragged().row, -1) << "the drag is over";
}

} // namespace
} // namespace keyboardstriptest
