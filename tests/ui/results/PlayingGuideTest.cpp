/*
 * Tests the playing guide, which shows an arrangement as piano keys, guitar or ukulele cards, or
 * bass tablature, chosen by resultInstr. The layout and fingering functions are tested directly
 * with small tables. The drawing tests set up the processor through the fixture, paint a Page, and
 * probe pixels at places worked out from the same layout functions. What the view has rendered is
 * then read back from it, such as its keys, timeline and arrows. The palette is shared state, so
 * the fixture resets it around each test.
 */
#include "ui/results/PlayingGuide.h"

#include "i18n/Translate.h"
#include "processor/TonvexProcessor.h"
#include "tests/support/ProcessorFixture.h"
#include "tests/support/Snapshot.h"
#include "ui/look/Skin.h"
#include "ui/results/ScoreView.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace playingguidetest
{
namespace
{
using namespace testsupport;

// The page's place in the panel: every mode is painted at this size.
constexpr int viewW = 1120, viewH = 284;

// Times are in bars. Part 0 is used for chord notes and part 1 for the bass.
offline::ArrangementNote noteAt (double start, double end, int pitch, int part = 0, bool melody = false)
{
    offline::ArrangementNote n;
    n.start = start;
    n.end = end;
    n.pitch = pitch;
    n.part = (uint8_t) part;
    n.melody = melody;
    return n;
}

bool near (juce::Colour a, juce::Colour b, int tolerance = 40)
{
    // The three channel differences are added up and alpha is ignored. Colours that differ by 20
    // in red and 20 in green are 40 apart: near at the default tolerance, but not at 30.
    return std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen()) + std::abs (a.getBlue() - b.getBlue()) <= tolerance;
}

int countUnlike (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance = 30)
{
    int count = 0;
    // Clipping keeps the loops inside the image; an area wholly outside it counts 0.
    area = area.getIntersection (image.getBounds());
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            count += near (image.getPixelAt (x, y), colour, tolerance) ? 0 : 1;
    return count;
}

juce::MouseEvent clickAt (juce::Component& c, juce::Point<float> at)
{
    auto& source = *juce::Desktop::getInstance().getMouseSource (0);
    const auto time = juce::Time::getCurrentTime();
    // The component is given as both the event's target and its origin, so the position is in its
    // own coordinates. The tests hand the event straight to mouseDown, without the message loop.
    return juce::MouseEvent (source, at, juce::ModifierKeys::leftButtonModifier, juce::MouseInputSource::defaultPressure,
                             juce::MouseInputSource::defaultOrientation, juce::MouseInputSource::defaultRotation,
                             juce::MouseInputSource::defaultTiltX, juce::MouseInputSource::defaultTiltY, &c, &c, time, at, time, 1, false);
}

// The guide on the panel's background, as the page shows it.
struct Page : juce::Component
{
    explicit Page (TonvexProcessor& p) : view (p)
    {
        addAndMakeVisible (view);
        // Setting the size calls resized, which gives the view the whole page.
        setSize (viewW, viewH);
    }
    void resized() override { view.setBounds (getLocalBounds()); }
    void paint (juce::Graphics& g) override { g.fillAll (look::SkinColours.background); }

    // An overload beside the override above: this one renders the page and its child view into an
    // image of the panel's size.
    juce::Image paint() { return paintToImage (*this, viewW, viewH); }

    guide::ResultView view;
};

class GuideFixture : public ::testing::Test
{
protected:
    // The palette outlives a test, and the screenshot test switches it. Resetting before and after
    // keeps the colours independent of test order.
    void SetUp() override { look::skinPalette (0); }
    void TearDown() override { look::skinPalette (0); }

    // The dot calls set up the chain, key and playback; the arrow reaches the processor's own
    // members, such as resultInstr.
    ProcessorFixture f;
};

//==============================================================================
// Piano

struct RangeCase
{
    const char* name;
    int lowest, highest; // the timeline's pitches; lowest > highest: an empty timeline
    int lowKey, highKey;
};

class PianoKeyRanges : public ::testing::TestWithParam<RangeCase>
{
};

TEST_P (PianoKeyRanges, SpanAtLeastThreeOctavesFromACToAC)
{
    const auto& c = GetParam();
    std::vector<offline::ArrangementNote> timeline;
    // The higher note comes first, so the range can't be taken from the first and last entries.
    if (c.lowest <= c.highest)
        timeline = { noteAt (0.0, 1.0, c.highest), noteAt (0.5, 1.0, c.lowest) };
    const auto range = guide::pianoKeyRange (timeline);
    EXPECT_EQ (range.low, c.lowKey);
    EXPECT_EQ (range.high, c.highKey);
}

// Both ends are Cs, at least 36 semitones apart. Pitches 60 to 64 fit in 60 to 72, which grows
// down to 36. Pitches 25 to 30 already start at 24, so the range grows up to 60 instead.
INSTANTIATE_TEST_SUITE_P (Guide, PianoKeyRanges,
                          ::testing::Values (RangeCase { "ANarrowChordGrowsDownwardTwoOctaves", 60, 64, 36, 72 },
                                             RangeCase { "AWideSpreadIsCutAtTheEnds", 30, 100, 24, 108 },
                                             RangeCase { "AnEmptyTimelineShowsTheMiddle", 1, 0, 48, 84 },
                                             RangeCase { "LowNotesGrowUpward", 25, 30, 24, 60 }),
                          [] (const auto& row)
                          { return std::string (row.param.name); });

struct MetreCase
{
    const char* name;
    float timeSig;
    // The host's metre counts where timeSig is 0; the other rows pass 4/4 here and expect it to be
    // ignored.
    int hostNumerator, hostDenominator;
    int beats;
};

class GuideMetres : public ::testing::TestWithParam<MetreCase>
{
};

// A bar shows beats - 1 beat lines: one in 6/8, three in 12/8.
TEST_P (GuideMetres, GiveTheBeatsOfABar)
{
    const auto& c = GetParam();
    EXPECT_EQ (guide::beatsPerBar (c.timeSig, c.hostNumerator, c.hostDenominator), c.beats);
}

// Compound metres group three eighths into a beat: 6 / 3 = 2 and 12 / 3 = 4. Seven doesn't divide
// by three, so 7/8 counts its eighths. A host metre of 0/0 falls back to four beats.
INSTANTIATE_TEST_SUITE_P (Guide, GuideMetres,
                          ::testing::Values (MetreCase { "SixEightHasTwoBeats", 5.0f, 4, 4, 2 },
                                             MetreCase { "TwelveEightHasFour", 6.0f, 4, 4, 4 },
                                             MetreCase { "ThreeFour", 2.0f, 4, 4, 3 },
                                             MetreCase { "TheHostsSixEight", 0.0f, 6, 8, 2 },
                                             MetreCase { "TheHostsSevenEightCountsEighths", 0.0f, 7, 8, 7 },
                                             MetreCase { "NoHostMetreIsFourFour", 0.0f, 0, 0, 4 }),
                          [] (const auto& row)
                          { return std::string (row.param.name); });

TEST (GuideKeys, NameMiddleCAsC3)
{
    // The octave is the pitch divided by 12, less 2: 60 / 12 - 2 = 3.
    EXPECT_EQ (guide::octaveName (60), "C3");
    EXPECT_EQ (guide::octaveName (24), "C0");
    EXPECT_EQ (guide::octaveName (108), "C7");
}

TEST (GuideKeys, PlaceBlackKeysOnTheBoundaryOfTheirWhiteNeighbours)
{
    // Three octaves have 21 white keys, and the closing C makes 22. That C has 21 keys to its
    // left, hence 210 for key 84. C# is 6.2 wide and centred on 10, so it starts at 6.9.
    const guide::PianoKeys keys ({ 48, 84 }, 220.0f); // 22 white keys, 10 wide
    EXPECT_FLOAT_EQ (keys.keyWidth, 10.0f);
    EXPECT_FLOAT_EQ (keys.left (48), 0.0f);
    EXPECT_FLOAT_EQ (keys.left (50), 10.0f);
    EXPECT_FLOAT_EQ (keys.left (49) + keys.width (49) / 2.0f, 10.0f) << "C# sits on the C-D boundary";
    EXPECT_FLOAT_EQ (keys.width (49), 6.2f);
    EXPECT_FLOAT_EQ (keys.left (84), 210.0f);
}

TEST_F (GuideFixture, PianoLightsTheSoundingKeysAndFallsTheNotesInPartColours)
{
    f.chain ({ degreeSlot (0), degreeSlot (3), degreeSlot (4), degreeSlot (5) }).key (0, 0).playing (0.25);
    // The lists are the sounding chord, bass and melody notes. Key 64 is in both the first and the
    // last, to test which colour wins.
    f.sounding ({ 64 }, { 48 }, { 64 });
    f->resultInstr = 0;
    Page page (f.processor());
    const auto image = page.paint();
    savePng (image, "guide-piano-probes");

    const auto range = page.view.shownKeys();
    ASSERT_FALSE (page.view.shownTimeline().empty());
    const guide::PianoKeys keys (range, (float) viewW);
    // Probes the middle of a key 18 px above the bottom edge, well below the now line, so that
    // falling bars can't be hit.
    auto keyProbe = [&] (int key)
    { return image.getPixelAt ((int) (keys.left (key) + keys.width (key) / 2.0f), viewH - 18); };
    EXPECT_TRUE (near (keyProbe (64), guide::partColour::melody)) << "the melody wins over the chords on a shared key";
    EXPECT_TRUE (near (keyProbe (48), guide::partColour::bass));
    EXPECT_TRUE (near (keyProbe (62), look::SkinColours.whiteKey));

    // The now line lies 61 px above the bottom edge, at y 223 in this view.
    const float nowY = viewH - 61.0f;
    EXPECT_TRUE (near (image.getPixelAt (viewW - 3, (int) nowY), look::SkinColours.accent, 60)) << "the now line is bright while playing";

    // A chord note sounding now: its bar crosses the now line above its key, brightened.
    for (const auto& n : page.view.shownTimeline())
        if (n.part == 0 && !n.melody && n.start <= 0.25 && n.end > 0.25 && n.pitch >= range.low && n.pitch <= range.high)
        {
            // Eight pixels above the line is the part of the bar still to be played.
            const auto pixel = image.getPixelAt ((int) (keys.left (n.pitch) + keys.width (n.pitch) / 2.0f), (int) nowY - 8);
            EXPECT_GT (pixel.getRed(), 230) << "note " << n.pitch;
            EXPECT_GT (pixel.getGreen(), 140) << "note " << n.pitch;
            break;
        }
}

TEST_F (GuideFixture, PianoWhenStoppedShowsAFaintNowLineAndNoLitKeys)
{
    f.chain ({ degreeSlot (0), degreeSlot (4) }).key (0, 0).stopped();
    f->resultInstr = 0;
    Page page (f.processor());
    const auto image = page.paint();
    const auto range = page.view.shownKeys();
    const guide::PianoKeys keys (range, (float) viewW);
    for (int key = range.low; key <= range.high; ++key)
    {
        // Black keys have a colour of their own, so only the white ones are compared.
        if (!guide::isBlackKey (key))
        {
            ASSERT_TRUE (near (image.getPixelAt ((int) (keys.left (key) + keys.width (key) / 2.0f), viewH - 18), look::SkinColours.whiteKey)) << key;
        }
    }
    // The same spot that is bright during playback must not be close to the accent colour now.
    EXPECT_FALSE (near (image.getPixelAt (viewW - 3, viewH - 61), look::SkinColours.accent, 60));
}

//==============================================================================
// Guitar and ukulele

TEST (GuideCardGrid, OneSlotInAWideViewIsOneCentredCard)
{
    const auto grid = guide::cardGrid (1, (float) viewW, (float) viewH);
    EXPECT_EQ (grid.cols, 1);
    EXPECT_FLOAT_EQ (grid.cellW, 170.0f);
    EXPECT_FLOAT_EQ (grid.card (0).getCentreX(), viewW / 2.0f);
}

TEST (GuideCardGrid, FourSlotsIn800By300AreOneRowOfFullCards)
{
    // Four cards of 170 and three gaps of 10 take 710 of the 800 px, so one row holds them at full
    // width.
    const auto grid = guide::cardGrid (4, 800.0f, 300.0f);
    EXPECT_EQ (grid.cols, 4);
    EXPECT_EQ (grid.rows, 1);
    EXPECT_FLOAT_EQ (grid.cellW, 170.0f);
    EXPECT_NEAR (grid.cellH, 231.0f, 1.0e-3f);
    EXPECT_FLOAT_EQ (grid.card (1).getX() - grid.card (0).getRight(), 10.0f);
}

TEST (GuideCardGrid, CentresTheShortLastRow)
{
    const auto grid = guide::cardGrid (7, 600.0f, 700.0f);
    ASSERT_EQ (grid.cols, 3);
    // Index 6 is alone in the third row, and index 3 opens the full row above. Centring one card
    // under three leaves two cells and two gaps free, half on each side: one cell and one gap.
    EXPECT_FLOAT_EQ (grid.card (6).getX(), grid.card (3).getX() + (grid.cellW + 10.0f)) << "the seventh card sits under the middle one";
    EXPECT_FLOAT_EQ (grid.card (6).getY(), grid.card (3).getY() + grid.cellH + 10.0f);
}

TEST (GuideCardGrid, ManyChordsShrinkTheCardsToFitTheView)
{
    const auto grid = guide::cardGrid (32, (float) viewW, (float) viewH);
    // Gaps lie between cards, so there is one fewer than there are rows or columns. The half pixel
    // allows for rounding in the scaled sizes.
    EXPECT_LE ((float) grid.rows * grid.cellH + (float) (grid.rows - 1) * 10.0f, (float) viewH + 0.5f);
    EXPECT_LE ((float) grid.cols * grid.cellW + (float) (grid.cols - 1) * 10.0f, (float) viewW + 0.5f);
    EXPECT_GE (grid.cols * grid.rows, 32);
}

struct StepCase
{
    const char* name;
    // The stored choice may lie outside 0 to count - 1, as it is kept apart from the list it
    // indexes.
    int stored, count;
    bool forward;
    int expected;
};

class FingeringSteps : public ::testing::TestWithParam<StepCase>
{
};

TEST_P (FingeringSteps, WrapAroundTheList)
{
    const auto& c = GetParam();
    EXPECT_EQ (guide::steppedVariant (c.stored, c.count, c.forward), c.expected);
}

// A choice is clamped before it is stepped. A stored 7 of 3 becomes 2, and right wraps to 0;
// taking the remainder first would make it 1 and give 2. Likewise -4 becomes 0, and right gives 1.
INSTANTIATE_TEST_SUITE_P (Guide, FingeringSteps,
                          ::testing::Values (StepCase { "RightFromTheLastGoesToTheFirst", 2, 3, true, 0 },
                                             StepCase { "LeftFromTheFirstGoesToTheLast", 0, 3, false, 2 },
                                             StepCase { "AStoredSevenCountsAsTheLast", 7, 3, true, 0 },
                                             StepCase { "AStoredSevenStepsLeftFromTheLast", 7, 3, false, 1 },
                                             StepCase { "ANegativeChoiceCountsAsTheFirst", -4, 3, true, 1 }),
                          [] (const auto& row)
                          { return std::string (row.param.name); });

TEST (GuideArrows, HitFourPixelsAroundTheirArea)
{
    const juce::Rectangle<float> area (100.0f, 50.0f, 26.0f, 18.0f);
    // Grown by 4 the area spans x 96 to 130 and y 46 to 72. The right edge is excluded, so 129
    // hits and 130 misses.
    EXPECT_TRUE (guide::arrowHit (area, { 97.0f, 60.0f }));
    EXPECT_TRUE (guide::arrowHit (area, { 126.0f + 3.0f, 47.0f }));
    EXPECT_FALSE (guide::arrowHit (area, { 95.0f, 60.0f }));
    EXPECT_FALSE (guide::arrowHit (area, { 130.0f, 60.0f }));
    // The variant index counts from 0, the label from 1.
    EXPECT_EQ (guide::variantCounter (1, 5), "2 / 5");
}

TEST_F (GuideFixture, GuitarArrowsStepTheStoredFingeringOfEverySlotWithTheChord)
{
    f.chain ({ degreeSlot (0), degreeSlot (4), degreeSlot (0) }).key (0, 0).stopped();
    f->resultInstr = 1;
    Page page (f.processor());
    // Painted for its effect on the view, whose arrows are read next; the image isn't needed.
    page.paint();
    const auto arrows = page.view.shownArrows();
    ASSERT_EQ (arrows.size(), 3u) << "C, G and C each have several fingerings";
    EXPECT_EQ (arrows[0].chordName, arrows[2].chordName);
    EXPECT_EQ (arrows[0].chordName, "0:-1,0,4,7");
    const int count = arrows[0].count;
    ASSERT_GE (count, 3);

    {
        // The map of choices is shared, so it is written under its lock, and the block releases
        // the lock before the click. Starting at the last fingering makes the step right wrap to
        // 0.
        const juce::ScopedLock lock (f->guitarShapesLock);
        f->guitarShapes[arrows[0].chordName] = count - 1;
    }
    const auto next = arrows[2].next;
    // The click goes to the third card, but the choice is read under the first card's name: slots
    // with the same chord share one entry.
    page.view.mouseDown (clickAt (page.view, { next.getRight() + 3.0f, next.getCentreY() }));
    EXPECT_EQ (guitar::chosenGuitarVariant (f.processor(), arrows[0].chordName), 0) << "a click 3 px outside the right arrow still steps";

    const auto previous = arrows[0].previous;
    page.view.mouseDown (clickAt (page.view, { previous.getX() - 3.0f, previous.getCentreY() }));
    // Stepping left from 0 wraps back to the last fingering, this time through the first card's
    // arrow.
    EXPECT_EQ (guitar::chosenGuitarVariant (f.processor(), arrows[0].chordName), count - 1);

    page.view.mouseDown (clickAt (page.view, { next.getRight() + 6.0f, next.getCentreY() }));
    EXPECT_EQ (guitar::chosenGuitarVariant (f.processor(), arrows[0].chordName), count - 1) << "6 px outside is a miss";
    EXPECT_EQ (guitar::chosenGuitarVariant (f.processor(), arrows[1].chordName), 0) << "the G chord keeps its own choice";
}

TEST_F (GuideFixture, ClicksInThePianoAndBassModesChangeNoFingering)
{
    f.chain ({ degreeSlot (0) }).key (0, 0).stopped();
    f->resultInstr = 1;
    Page page (f.processor());
    page.paint();
    ASSERT_FALSE (page.view.shownArrows().empty());
    // The rectangle is copied while the guitar cards are shown. The loop then changes the mode
    // without painting again, so each click lands where an arrow used to be.
    const auto next = page.view.shownArrows()[0].next;
    for (int mode : { 0, 3 })
    {
        f->resultInstr = mode;
        page.view.mouseDown (clickAt (page.view, next.getCentre()));
        const juce::ScopedLock lock (f->guitarShapesLock);
        // Empty, not just unchanged: a click in these modes mustn't even store the default choice.
        EXPECT_TRUE (f->guitarShapes.empty()) << "mode " << mode;
    }
}

TEST_F (GuideFixture, TheCurrentCardIsOutlinedWithItsProgress)
{
    // The slots are one bar long, so 1.75 lies in the second slot, card 1, with three quarters of
    // it played.
    f.chain ({ degreeSlot (0), degreeSlot (3), degreeSlot (4), degreeSlot (5) }).key (0, 0).playing (1.75);
    f->resultInstr = 1;
    Page page (f.processor());
    const auto image = page.paint();
    savePng (image, "guide-guitar-probes");
    // The same count and size as the view's own grid, so the card positions match what was
    // painted.
    const auto grid = guide::cardGrid (4, (float) viewW, (float) viewH);
    const auto current = grid.card (1), other = grid.card (2);
    // The outline's stroke (1.6 wide from x + 0.6) covers the card's first column of pixels.
    EXPECT_TRUE (near (image.getPixelAt ((int) current.getX(), (int) current.getCentreY()), look::SkinColours.accent, 30));
    EXPECT_FALSE (near (image.getPixelAt ((int) other.getX(), (int) other.getCentreY()), look::SkinColours.accent, 90));
    // Three pixels in is past the outline, on the card's plain fill.
    EXPECT_TRUE (near (image.getPixelAt ((int) other.getX() + 3, (int) other.getCentreY()), look::SkinColours.card, 12));
    // Three quarters of the slot have played: the bar reaches past the middle but not to the end.
    const int barY = (int) (current.getBottom() - 4.0f);
    // The progress bar runs between insets of 6 px. At 0.75 it must cover the point at 0.7 and
    // stop short of the one at 0.8.
    EXPECT_TRUE (near (image.getPixelAt ((int) (current.getX() + 6.0f + 0.7f * (current.getWidth() - 12.0f)), barY), look::SkinColours.accent, 60));
    EXPECT_FALSE (near (image.getPixelAt ((int) (current.getX() + 6.0f + 0.8f * (current.getWidth() - 12.0f)), barY), look::SkinColours.accent, 60));
}

TEST_F (GuideFixture, UkuleleDiagramsHaveFourStringsAndRestsNone)
{
    f.chain ({ degreeSlot (0), restSlot(), degreeSlot (4) }).key (0, 0).stopped();
    // The rest takes a cell too, so the grid is made for three slots.
    const auto grid = guide::cardGrid (3, (float) viewW, (float) viewH);
    const float diagH = grid.diagramHeight();
    auto gridPixels = [&] (const juce::Image& image, int slot)
    {
        // The column where the guitar's lowest string runs; the ukulele's narrower grid is centred.
        const auto card = grid.card (slot);
        // A strip 4 px wide; pixels unlike the card's fill are the string and whatever is drawn
        // over it.
        return countUnlike (image, juce::Rectangle<float> (card.getX() + 24.0f, card.getY() + 45.0f, 4.0f, diagH - 30.0f).toNearestInt(), look::SkinColours.card);
    };
    f->resultInstr = 1;
    Page guitarPage (f.processor());
    const auto guitarImage = guitarPage.paint();
    // Both pages read the same processor, so the guitar image has to be painted before the mode
    // changes.
    f->resultInstr = 2;
    Page ukulelePage (f.processor());
    const auto ukuleleImage = ukulelePage.paint();
    savePng (ukuleleImage, "guide-ukulele-probes");

    EXPECT_GT (gridPixels (guitarImage, 0), 10);
    EXPECT_EQ (gridPixels (ukuleleImage, 0), 0);
    EXPECT_EQ (gridPixels (guitarImage, 1), 0) << "a rest shows no diagram";
    // The prefix sets ukulele chord names apart from guitar ones such as "0:-1,0,4,7".
    for (const auto& arrows : ukulelePage.view.shownArrows())
        EXPECT_TRUE (arrows.chordName.startsWith ("u:")) << arrows.chordName;
}

TEST (GuideUkulele, FingeringsAreDistinctAndStartWithTheStandardShape)
{
    theory::Chord c;
    c.root = 0;
    c.count = 3;
    // A major triad on C; count says how many intervals are in use.
    c.intervals = { 0, 4, 7 };
    const auto& list = guide::ukuleleVariants (c);
    ASSERT_GE (list.size(), 2u);
    EXPECT_LE (list.size(), 8u);
    EXPECT_EQ (list.front(), guitar::findUkulele (c));
    // Each pair is compared once, over the four frets that a ukulele's strings need.
    for (size_t i = 0; i < list.size(); ++i)
        for (size_t j = i + 1; j < list.size(); ++j)
            EXPECT_FALSE (std::equal (list[i].frets.begin(), list[i].frets.begin() + 4, list[j].frets.begin())) << i << " and " << j;
    // Equal addresses show that the second call returned the stored list and didn't build another.
    EXPECT_EQ (&guide::ukuleleVariants (c), &list) << "served from the cache";
}

//==============================================================================
// Bass guitar

struct BassCase
{
    const char* name;
    std::vector<int> pitches; // played one after another
    // Strings count from 0 at the lowest to 3 at the highest.
    int pitch, string, fret; // where the last one goes
};

class BassFingerings : public ::testing::TestWithParam<BassCase>
{
};

TEST_P (BassFingerings, FoldIntoTheNeckAndStayNearTheHand)
{
    const auto& c = GetParam();
    std::vector<offline::ArrangementNote> timeline;
    for (size_t i = 0; i < c.pitches.size(); ++i)
        timeline.push_back (noteAt ((double) i, (double) i + 1.0, c.pitches[i], 1));
    // Added last but starting at 0.0. The size check below fails if it is fingered, and tab.back()
    // must still be the last bass note.
    timeline.push_back (noteAt (0.0, 1.0, 60)); // a chord note, not fingered
    const auto tab = guide::fingerBass (timeline);
    ASSERT_EQ (tab.size(), c.pitches.size());
    EXPECT_EQ (tab.back().pitch, c.pitch);
    EXPECT_EQ (tab.back().string, c.string);
    EXPECT_EQ (tab.back().fret, c.fret);
}

// The open strings are 28, 33, 38 and 43, with twelve frets each, so the neck covers 28 to 55.
// Pitch 26 goes up to 38, the open D; 56 comes down to 44, the G string's first fret. Pitch 40
// could be fret 2 on the D string, but after 51 at fret 8 of the G string the hand is nearer to
// fret 7 on the A string.
INSTANTIATE_TEST_SUITE_P (Guide, BassFingerings,
                          ::testing::Values (BassCase { "LowDFoldsUpToTheOpenDString", { 26 }, 38, 2, 0 },
                                             BassCase { "TheHighestNoteIsTheGStringTwelfthFret", { 55 }, 55, 3, 12 },
                                             BassCase { "AboveTheNeckFoldsDownAnOctave", { 56 }, 44, 3, 1 },
                                             BassCase { "BNearTheHandIsOnTheAString", { 35 }, 35, 1, 2 },
                                             BassCase { "AHandUpTheNeckStaysThere", { 49, 50, 51, 40 }, 40, 1, 7 }),
                          [] (const auto& row)
                          { return std::string (row.param.name); });

TEST (BassFingeringCosts, PreferOpenStringsAndCloseFrets)
{
    // The second argument is where the hand is. At fret 2, staying costs 0.6 and every fret of
    // distance adds 0.9: three frets give 3.3, five give 5.1. An open string at 0.4 is cheaper
    // than even the fret under the hand.
    EXPECT_FLOAT_EQ (guide::bassFretCost (0, 2.0f), 0.4f);
    EXPECT_FLOAT_EQ (guide::bassFretCost (5, 2.0f), 3.3f);
    EXPECT_FLOAT_EQ (guide::bassFretCost (2, 2.0f), 0.6f);
    EXPECT_FLOAT_EQ (guide::bassFretCost (7, 2.0f), 5.1f);
}

TEST (BassTabRows, GrowWiderWhenRowsWouldNotFit)
{
    const auto oneRow = guide::tabLayout (8.0, (float) viewW, 210.0f); // room for one row of 70
    EXPECT_EQ (oneRow.perRow, 8);
    EXPECT_EQ (oneRow.rows, 1);
    // The extra height makes room for a second row, so eight bars split into 4 + 4. Each bar is
    // then (1120 - 56) / 4 = 266 px wide instead of half that.
    const auto twoRows = guide::tabLayout (8.0, (float) viewW, 284.0f);
    EXPECT_EQ (twoRows.perRow, 4);
    EXPECT_EQ (twoRows.rows, 2);
    EXPECT_FLOAT_EQ (twoRows.barW, (viewW - 56.0f) / 4.0f);
    EXPECT_GE (twoRows.gap, 12.0f);
    EXPECT_LE (twoRows.gap, 20.0f);
}

TEST_F (GuideFixture, BassMarksTheSoundingNoteOnTheTabAndTheFretboard)
{
    // Just after the start, so that the first bass note has begun; the assertion on first.start
    // below makes sure of it.
    f.chain ({ degreeSlot (0), degreeSlot (4) }).key (0, 0).playing (0.01);
    f->resultInstr = 3;
    Page page (f.processor());
    const auto image = page.paint();
    savePng (image, "guide-bass-probes");
    const auto notes = guide::fingerBass (page.view.shownTimeline());
    ASSERT_FALSE (notes.empty());
    const auto& first = notes.front();
    ASSERT_LT (first.start, 0.01);

    // The chain is two slots of one bar, hence 2.0.
    const auto tab = guide::tabLayout (2.0, (float) viewW, (float) viewH);
    const float boxX = 40.0f + (float) first.start * tab.barW + 4.0f;
    // The highest string is drawn on top, so string 3 lies on the first line and string 0 three
    // gaps lower. The box begins 7 px above its line, and the probe adds those 7 px again.
    const float boxY = 30.0f + (float) (3 - first.string) * tab.gap - 7.0f;
    EXPECT_TRUE (near (image.getPixelAt ((int) boxX + 1, (int) boxY + 7), look::SkinColours.accent, 60)) << "the sounding tab number is lit";

    const float fbTop = viewH - 114.0f, fretW = (viewW - 86.0f) / 12.0f;
    // An open string is marked left of the neck at x 51; other notes sit in the middle of their
    // fret. Fret 3 is 2.5 fret widths of about 86.2 px from x 70, near 285.
    const float x = first.fret == 0 ? 51.0f : 70.0f + ((float) first.fret - 0.5f) * fretW;
    // Four strings share 68 px, so they are about 22.7 px apart, again with the highest on top.
    const float y = fbTop + 12.0f + (float) (3 - first.string) * 68.0f / 3.0f;
    EXPECT_TRUE (near (image.getPixelAt ((int) x - 8, (int) y), look::SkinColours.accent, 60)) << "and its place on the neck";

    const auto cursorX = 40.0f + 0.01f * tab.barW - 1.0f;
    // The strip lies just above the first tab line at y 30, where the cursor stands out from the
    // background.
    EXPECT_GT (countUnlike (image, juce::Rectangle<float> (cursorX, 24.0f, 2.0f, 6.0f).toNearestInt(), look::SkinColours.background, 60), 0) << "the cursor";
}

TEST_F (GuideFixture, BassWhenStoppedMarksTheFirstSlotAndNothingSounds)
{
    f.chain ({ degreeSlot (0), degreeSlot (4) }).key (0, 0).stopped();
    f->resultInstr = 3;
    Page page (f.processor());
    const auto image = page.paint();
    const auto notes = guide::fingerBass (page.view.shownTimeline());
    ASSERT_FALSE (notes.empty());
    const float fbTop = viewH - 114.0f, fretW = (viewW - 86.0f) / 12.0f;
    const auto& first = notes.front();
    const float x = first.fret == 0 ? 51.0f : 70.0f + ((float) first.fret - 0.5f) * fretW;
    const float y = fbTop + 12.0f + (float) (3 - first.string) * 68.0f / 3.0f;
    EXPECT_FALSE (near (image.getPixelAt ((int) x - 7, (int) y), look::SkinColours.accent, 60));
    // Together with the check above: the spot is neither the accent of a sounding note nor the
    // bare card, so it has a quieter mark.
    EXPECT_FALSE (near (image.getPixelAt ((int) x - 7, (int) y), look::SkinColours.card, 6)) << "the first slot's note is marked";
}

//==============================================================================
// Every mode, empty and full

TEST_F (GuideFixture, AnEmptyChainShowsAHintInEveryMode)
{
    f.chain (theory::Progression {}).stopped();
    for (int mode : { 0, 1, 2, 3 })
    {
        f->resultInstr = mode;
        Page page (f.processor());
        const auto image = page.paint();
        savePng (image, "guide-empty-mode" + juce::String (mode));
        // A band of 720 by 40 px across the middle. A hundred unlike pixels are enough to show
        // text in it without depending on its wording.
        const int hint = countUnlike (image, { 200, 100, 720, 40 }, look::SkinColours.background, 40);
        EXPECT_GT (hint, 100) << "mode " << mode;
    }
}

TEST_F (GuideFixture, AnUnknownInstrumentIsDrawnAsPiano)
{
    f.chain ({ degreeSlot (0), degreeSlot (4) }).key (0, 0).stopped();
    f->resultInstr = 0;
    Page piano (f.processor());
    const auto expected = piano.paint();
    f->resultInstr = 9;
    // Built on the same processor with nothing else changed, so a difference can come only from
    // the instrument number.
    Page other (f.processor());
    const auto shown = other.paint();
    int differing = 0;
    // Every third pixel both ways, about one in nine, compared exactly and without a tolerance.
    for (int y = 0; y < viewH; y += 3)
        for (int x = 0; x < viewW; x += 3)
            differing += expected.getPixelAt (x, y) == shown.getPixelAt (x, y) ? 0 : 1;
    EXPECT_EQ (differing, 0);
}

// Screenshots to look at: each instrument in a dark and a light skin (and the glass skin's pills), in
// Russian and English.
TEST_F (GuideFixture, ScreenshotsOfEveryInstrument)
{
    f.chain ({ degreeSlot (0), degreeSlot (5), degreeSlot (3), chromaticSlot (10, 0), degreeSlot (4, 1), restSlot (0.5) }).key (2, 0).playing (1.4);
    f.sounding ({ 62, 66, 69 }, { 38 }, { 74 }, 2);
    for (int skin : { 0, 2 })
        for (int language : { (int) i18n::russian, (int) i18n::english })
            for (int mode : { 0, 1, 2, 3 })
            {
                // The skin and language are set before the page is built and painted. The language
                // override ends with each pass of the loop, while the palette stays until it is
                // set again or the fixture resets it.
                look::skinPalette (skin);
                i18n::ScopedLanguageOverride scoped (language);
                f->resultInstr = mode;
                Page page (f.processor());
                const auto image = page.paint();
                const auto name = "guide-mode" + juce::String (mode) + "-skin" + juce::String (skin) + "-" + i18n::languageCodes[language];
                savePng (image, name);
                // At least a twentieth of the picture, 15904 of 318080 pixels, must differ from
                // the current skin's background, so a blank page fails in any of the 16
                // combinations.
                EXPECT_GT (countUnlike (image, image.getBounds(), look::SkinColours.background, 20), viewW * viewH / 20) << name;
            }
}

//==============================================================================
// Following playback

TEST_F (GuideFixture, FollowsPlaybackOnlyWhileVisible)
{
    f.chain ({ degreeSlot (0) }).stopped();
    juce::Component parent;
    guide::ResultView view (f.processor());
    // addChildComponent leaves the view hidden, unlike addAndMakeVisible, so following must start
    // with setVisible. The parent isn't on the desktop, so the view's own visible flag is what
    // counts here.
    parent.addChildComponent (view);
    EXPECT_FALSE (view.isFollowing());
    view.setVisible (true);
    EXPECT_TRUE (view.isFollowing());
    view.setVisible (false);
    EXPECT_FALSE (view.isFollowing());
}

TEST_F (GuideFixture, RepaintsWhenPlaybackMovesAndAtLeastEvery401Ms)
{
    f.chain ({ degreeSlot (0), degreeSlot (4) }).key (0, 0).stopped();
    guide::ResultView view (f.processor());
    view.setSize (viewW, viewH);
    // The time in milliseconds is passed in, so the test needs no waiting. Ticks are mostly 33 ms
    // apart, and the result tells whether the view asked for a repaint.
    EXPECT_TRUE (view.refreshAt (10000)) << "the first tick renders and repaints";
    EXPECT_FALSE (view.refreshAt (10033));
    // 400 ms after the repaint at 10000 is still too early; the tick at 10402 is past the limit.
    EXPECT_FALSE (view.refreshAt (10400));
    EXPECT_TRUE (view.refreshAt (10402)) << "401 ms after the last repaint";
    f.playing (0.5);
    EXPECT_TRUE (view.refreshAt (10435)) << "the play position moved";
    // Nothing has changed since the last tick, and the repaint at 10435 started the interval
    // again.
    EXPECT_FALSE (view.refreshAt (10468));
    f.sounding ({ 60 });
    EXPECT_TRUE (view.refreshAt (10501)) << "a note sounds";
}

TEST_F (GuideFixture, RendersThePassThatPlays)
{
    f.chain ({ degreeSlot (0), degreeSlot (4) }).key (0, 0).stopped();
    guide::ResultView view (f.processor());
    view.setSize (viewW, viewH);
    // The first tick fills the timeline; the view isn't painted in this test.
    view.refreshAt (20000);
    ASSERT_FALSE (view.shownTimeline().empty());
    // A position of -1.0 stands for no playback, and the two timelines must match note for note.
    EXPECT_EQ (view.shownTimeline(), offline::renderArrangement (f.processor(), false, -1.0)) << "stopped: the first pass";

    // A timeline that differs only below a thousandth of a bar counts as unchanged and is kept.
    f.playing (0.5, 0, 2.5); // the second pass
    view.refreshAt (20033);
    // Signatures are compared because the view may keep its earlier timeline when the new one
    // differs too little, and then the notes needn't be exactly equal.
    EXPECT_EQ (score::timelineSignature (view.shownTimeline()), score::timelineSignature (offline::renderArrangement (f.processor(), false, 2.5)));
}

} // namespace
} // namespace playingguidetest
