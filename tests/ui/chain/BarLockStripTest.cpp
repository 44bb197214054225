/*
 * Checks a strip that shows one cell per bar of the chord chain and lets a click lock or unlock
 * that bar of the composed melody. Most tests set up a chain on a processor fixture, give the
 * strip a fixed size, click at positions taken from cellBox and then read keptMelody from the
 * processor. The melody is either written straight into the processor's events, for exact note
 * starts, or composed by the processor itself. The last tests look at the state number the timer
 * compares and at painted pixels.
 */
#include "ui/chain/BarLockStrip.h"

#include "i18n/Translate.h"
#include "tests/support/ProcessorFixture.h"
#include "tests/support/Snapshot.h"
#include "tests/ui/look/LookTestSupport.h"
#include "ui/look/Skin.h"

#include <gtest/gtest.h>

namespace barlockstriptest
{
using namespace testsupport;

namespace
{
constexpr int stripWidth = 900, stripHeight = 26;

void setAutoMelody (TonvexProcessor& p, bool on)
{
    auto* parameter = p.parameters.getParameter ("autoMelody");
    // The host-facing value is normalised to the range 0 to 1, so a switch is fully on at 1.
    parameter->setValueNotifyingHost (on ? 1.0f : 0.0f);
}

// Writes the slots without a range check; the longest chain asked for here has 20.
theory::Progression evenChain (int slots, double bars)
{
    theory::Progression chain;
    chain.count = slots;
    for (int i = 0; i < slots; ++i)
        chain.slots[(size_t) i].bars = bars;
    return chain;
}

struct CellCase
{
    std::string name;
    theory::Progression chain;
    int expectedBars;
    int expectedCells;
};

// GoogleTest finds this through the argument's namespace and prints the case's name in place of
// its raw bytes.
void PrintTo (const CellCase& c, std::ostream* os) { *os << c.name; }

class BarLockCells : public ::testing::TestWithParam<CellCase>
{
};

TEST_P (BarLockCells, OneCellPerBarUpToThirtyTwo)
{
    const auto& c = GetParam();
    ProcessorFixture f;
    f.chain (c.chain);
    chords::BarLockStrip strip (f.processor());
    strip.setSize (stripWidth, stripHeight);
    // The bar count has no upper limit while the number of cells stops at 32, so the two are
    // checked apart: 20 slots of 2 bars give 40 bars but 32 cells.
    EXPECT_EQ (chords::BarLockStrip::barCount (c.chain), c.expectedBars);
    EXPECT_EQ (strip.cellCount(), c.expectedCells);
}

theory::Progression hairAboveTwo()
{
    auto chain = evenChain (10, 0.2);
    // Ten times 0.2 is 2 bars up to rounding, and this pushes the sum just above 2. Plain rounding
    // up would give 3, so the count has to tolerate such noise, while a real part of a bar, as in
    // 3 x 1.5 = 4.5, still rounds up to 5.
    chain.slots[0].bars += 1.0e-12;
    return chain;
}

INSTANTIATE_TEST_SUITE_P (BarLockStrip, BarLockCells,
                          ::testing::Values (CellCase { "ThreeSlotsOfOneAndAHalfBars", evenChain (3, 1.5), 5, 5 },
                                             CellCase { "TwoBarsGiveTwoCells", evenChain (2, 1.0), 2, 2 },
                                             CellCase { "SumAHairAboveTwoStaysTwo", hairAboveTwo(), 2, 2 },
                                             CellCase { "FortyBarsShowThirtyTwo", evenChain (20, 2.0), 40, 32 },
                                             CellCase { "EmptyChainHasNone", theory::Progression {}, 0, 0 }),
                          [] (const auto& testCase)
                          { return testCase.param.name; });

TEST (BarLockStrip, CellsSitAfterTheCaptionWithFourPixelGaps)
{
    ProcessorFixture f;
    f.chain (evenChain (4, 1.0));
    chords::BarLockStrip strip (f.processor());
    strip.setSize (stripWidth, stripHeight);
    EXPECT_EQ (strip.cellBox (0, 4), juce::Rectangle<float> (120.0f, 2.0f, 34.0f, 22.0f));
    // A cell of 34 px and a gap of 4 px make a step of 38, so cell 2 starts at 120 + 76 = 196.
    EXPECT_EQ (strip.cellBox (2, 4).getX(), 120.0f + 2 * 38.0f);
    EXPECT_EQ (strip.cellAt ({ 121.0f, 10.0f }, 4), 0);
    // Cell 0 ends at 154 and cell 1 starts at 158, so 155 hits neither. Vertically a cell covers 2
    // up to but not including 24, which is why y = 24 below is already outside.
    EXPECT_EQ (strip.cellAt ({ 155.0f, 10.0f }, 4), -1); // the gap
    EXPECT_EQ (strip.cellAt ({ 121.0f, 1.0f }, 4), -1); // above the cells
    EXPECT_EQ (strip.cellAt ({ 121.0f, 24.0f }, 4), -1); // below
    EXPECT_EQ (strip.cellAt ({ 60.0f, 10.0f }, 4), -1); // the caption
}

// The composed melody as the processor publishes it.
void publishMelody (TonvexProcessor& p, std::initializer_list<double> starts)
{
    // The event list is shared and guarded by this lock, so it is cleared and refilled in one
    // hold.
    const juce::SpinLock::ScopedLockType lock (p.melodyLock);
    p.melodyEvents.clear();
    int pitch = 60;
    for (double s : starts)
        p.melodyEvents.push_back ({ s, 0.5, pitch++, 80 });
}

std::vector<double> keptStarts (TonvexProcessor& p)
{
    std::vector<double> out;
    for (const auto& n : p.keptMelody.notes)
        out.push_back (n.start);
    return out;
}

TEST (BarLockStrip, LockingABarInThreeFourKeepsItsComposedNotes)
{
    ProcessorFixture f;
    f.chain (evenChain (4, 1.0)).metre (2).key (2, 1); // 3/4, D minor
    setAutoMelody (f.processor(), true);
    chords::BarLockStrip strip (f.processor());
    strip.setSize (stripWidth, stripHeight);
    // In 3/4 a bar lasts 3 beats, so bar index 2 covers beats 6 to 9. The start at 5.9999999999
    // counts as beat 6 within the tolerance, 8.99 is still inside, and 9.0 belongs to the next
    // bar.
    publishMelody (f.processor(), { 0.0, 3.0, 5.9999999999, 6.0, 7.5, 8.99, 9.0, 10.0 });

    const auto centre = strip.cellBox (2, 4).getCentre();
    strip.mouseDown (mouseAt (strip, centre.x, centre.y));
    // Bit n stands for bar n counted from zero, so the third bar sets the value 4.
    EXPECT_EQ (f->keptMelody.lockedBars, 1u << 2);
    EXPECT_EQ (keptStarts (f.processor()), (std::vector<double> { 5.9999999999, 6.0, 7.5, 8.99 }));
    EXPECT_EQ (f->keptMelody.key, 2);
    EXPECT_EQ (f->keptMelody.mode, 1);

    // A second bar adds its notes after the first's; unlocking forgets only its own.
    publishMelody (f.processor(), { 0.0, 1.0, 6.0 });
    const auto first = strip.cellBox (0, 4).getCentre();
    strip.mouseDown (mouseAt (strip, first.x, first.y));
    EXPECT_EQ (f->keptMelody.lockedBars, (1u << 2) | 1u);
    // Kept notes stand in the order their bars were locked, not in order of time. The note at 6.0
    // in the new melody is not taken: bar 2 was locked earlier and holds on to what it had then.
    EXPECT_EQ (keptStarts (f.processor()), (std::vector<double> { 5.9999999999, 6.0, 7.5, 8.99, 0.0, 1.0 }));

    // The same click on a locked bar unlocks it.
    strip.mouseDown (mouseAt (strip, centre.x, centre.y));
    EXPECT_EQ (f->keptMelody.lockedBars, 1u);
    EXPECT_EQ (keptStarts (f.processor()), (std::vector<double> { 0.0, 1.0 }));
}

TEST (BarLockStrip, KeptBarsSurviveRecomposition)
{
    ProcessorFixture f;
    f.chain ({ degreeSlot (0), degreeSlot (3), degreeSlot (4), degreeSlot (0) }).key (0, 0);
    setAutoMelody (f.processor(), true);
    f->regenerateMelody();
    chords::BarLockStrip strip (f.processor());
    strip.setSize (stripWidth, stripHeight);

    const auto cell = strip.cellBox (1, 4).getCentre();
    strip.mouseDown (mouseAt (strip, cell.x, cell.y));
    const auto kept = keptStarts (f.processor());
    // Without any kept note the comparison at the end would match two empty lists and prove
    // nothing.
    ASSERT_FALSE (kept.empty());

    f->stepMelodySeed();
    std::vector<std::pair<double, int>> barTwo;
    {
        const juce::SpinLock::ScopedLockType lock (f->melodyLock);
        // This chain is counted with 4 beats to the bar, so index 1 takes the notes starting from
        // beat 4 up to beat 8.
        for (const auto& n : f->melodyEvents)
            if (chords::BarLockStrip::barOfBeat (n.start, 4.0) == 1)
                barTwo.emplace_back (n.start, n.pitch);
    }
    std::vector<std::pair<double, int>> expected;
    for (const auto& n : f->keptMelody.notes)
        expected.emplace_back (n.start, n.pitch);
    // Starts and pitches must agree exactly and in the same order, since kept notes are to be
    // carried over and not composed again.
    EXPECT_EQ (barTwo, expected);
}

TEST (BarLockStrip, InertWhileTheAutoMelodyIsOffOrOutsideTheCells)
{
    ProcessorFixture f;
    f.chain (evenChain (4, 1.0));
    setAutoMelody (f.processor(), false);
    chords::BarLockStrip strip (f.processor());
    strip.setSize (stripWidth, stripHeight);
    // Bar 0 has notes to keep, so a click that wrongly took effect would show up in the kept notes
    // as well as in the mask.
    publishMelody (f.processor(), { 0.0, 1.0 });

    const auto cell = strip.cellBox (0, 4).getCentre();
    strip.mouseDown (mouseAt (strip, cell.x, cell.y));
    EXPECT_EQ (f->keptMelody.lockedBars, 0u);

    setAutoMelody (f.processor(), true);
    // With the melody on, only the position can stop the click: y = 1 lies above the cells, and 2
    // px past the right edge of cell 0 is the middle of the gap.
    strip.mouseDown (mouseAt (strip, cell.x, 1.0f));
    strip.mouseDown (mouseAt (strip, strip.cellBox (0, 4).getRight() + 2.0f, cell.y));
    EXPECT_EQ (f->keptMelody.lockedBars, 0u);
    EXPECT_TRUE (f->keptMelody.notes.empty());
}

TEST (BarLockStrip, TheTimerRepaintsOnlyWhenWhatItShowsChanged)
{
    ProcessorFixture f;
    f.chain (evenChain (3, 1.0));
    setAutoMelody (f.processor(), true);
    chords::BarLockStrip strip (f.processor());
    strip.timerCallback();
    const auto first = strip.lastState;
    // The state packs what is shown into one number: the locked mask shifted left by 8, twice the
    // count of 3, and 1 while the auto melody is on. Here that is 0 + 6 + 1 = 7; with bar 2 locked
    // and the melody off it becomes 1024 + 6 = 1030.
    EXPECT_EQ (first, 2 * 3 + 1);
    strip.timerCallback();
    EXPECT_EQ (strip.lastState, first);
    f->keptMelody.lockedBars = 4u;
    setAutoMelody (f.processor(), false);
    strip.timerCallback();
    EXPECT_EQ (strip.lastState, (4 << 8) + 2 * 3);
}

struct StripPaintCase
{
    std::string name;
    int skin;
    int language;
    bool autoMelody;
};

void PrintTo (const StripPaintCase& c, std::ostream* os) { *os << c.name; }

class BarLockPaint : public ::testing::TestWithParam<StripPaintCase>
{
};

TEST_P (BarLockPaint, DimsTheCellsWhileTheAutoMelodyIsOff)
{
    const auto& c = GetParam();
    // Skin and language are shared by the whole process, so both guards are in place before either
    // is changed.
    SkinGuard skins;
    LanguageGuard languages;
    i18n::uiLanguage.store (c.language);
    look::skinPalette (c.skin);
    ProcessorFixture f;
    f.chain (evenChain (12, 1.0));
    setAutoMelody (f.processor(), c.autoMelody);
    // Bits 1 and 3 are set, so cell 1, whose colour is read below, is a locked one.
    f->keptMelody.lockedBars = 0b1010u;
    chords::BarLockStrip strip (f.processor());
    strip.setSize (stripWidth, stripHeight);

    const auto image = paintToImage (strip, stripWidth, stripHeight);
    savePng (image, "BarLockStrip_" + juce::String (c.name));
    const auto lockedCell = strip.cellBox (1, 12);
    // Reads a point 3 px inside the lower left corner of the cell.
    const auto pixel = image.getPixelAt ((int) lockedCell.getX() + 3, (int) lockedCell.getBottom() - 3);
    const auto accent = look::SkinColours.accent;
    // Off, the cell is drawn at 0.4 opacity: 255 x 0.4 = 102, give or take 3. The red value is
    // compared in both states because JUCE returns the pixel's colour with the alpha divided out;
    // the wider tolerance there leaves room for the rounding this costs.
    EXPECT_NEAR (pixel.getAlpha(), c.autoMelody ? 255 : juce::roundToInt (255 * 0.4f), 3);
    EXPECT_NEAR (pixel.getRed(), accent.getRed(), 6);
}

INSTANTIATE_TEST_SUITE_P (BarLockStrip, BarLockPaint,
                          ::testing::Values (StripPaintCase { "DarkRussianOn", 0, i18n::russian, true },
                                             StripPaintCase { "DarkRussianOff", 0, i18n::russian, false },
                                             StripPaintCase { "HandDrawnEnglishOn", 1, i18n::english, true },
                                             StripPaintCase { "StudioEnglishOff", 2, i18n::english, false }),
                          [] (const auto& testCase)
                          { return testCase.param.name; });
} // namespace
} // namespace barlockstriptest
